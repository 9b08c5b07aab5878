// The run-context values shared by several subsystems, with their first
// values. One instance lives in Tbd for the whole run.
#pragma once

#include <string>

namespace taviron {

struct RunContext {
  std::string cur_data_id;          // data item being simulated, "1".."4"
  std::string cur_data_col = "D1";  // its replica column, "D" + cur_data_id
  std::string save_dir;             // current save folder, no trailing separator
  std::string save_mode;            // "s" structure save, "r" campaign results
  int data_size_mb = 1000;          // size of one data item in MB
  int view_width = 1280;            // width over which the levels are spread
  int seuil_cousins = 0;            // cousins threshold of the common parent
  int campaign_max = 0;
  int pot_count = 0;
  double change_count = 0;
  bool building_levels = false;  // the level table is being rebuilt
  bool tree_drawn = false;
  std::string move_source;  // Ordre of the node whose replica moves
};

}  // namespace taviron
