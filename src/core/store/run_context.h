// The run-context values shared by several subsystems, with their first
// values. One instance lives in Tbd for the whole run.
#pragma once

#include <functional>
#include <string>

namespace taviron {

class Database;

// What the save-folder dialog saves: a structure under sauv/struct, or a
// run's results under sauv/result/<protocol> with the request files.
enum class SaveMode { structure, results };

struct RunContext {
  std::string cur_data_id;          // data item being simulated, "1".."4"
  std::string cur_data_col = "D1";  // its replica column, "D" + cur_data_id
  std::string save_dir;             // current save folder, no trailing separator
  SaveMode save_mode = SaveMode::structure;
  int data_size_mb = 1000;       // size of one data item in MB
  int view_width = 1280;         // width over which the levels are spread
  int seuil_cousins = 0;         // cousins threshold of the common parent
  bool building_levels = false;  // the level table is being rebuilt
  std::string move_source;       // Ordre of the node whose replica moves
  // What the runner records of the command being run (its journal entry),
  // for the command's own commit to write with its tables when the command
  // commits outside the runner's transaction (saves and loads), given the
  // save folder that commit records; emptied by the commit that writes it.
  // Empty when nothing waits.
  std::function<void(Database&, const std::string& save_dir)> pending_record;
};

}  // namespace taviron
