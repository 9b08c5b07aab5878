// Tbd, the data module: owner of the store connection (data/simul.db under
// the program folder), of RunSettings, the run context and the random source.
// Every subsystem reaches the tables through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/cursor.h"
#include "store/database.h"
#include "store/query.h"
#include "store/random_source.h"
#include "store/run_context.h"
#include "store/run_settings.h"
#include "store/user_port.h"

namespace taviron {

class Tbd {
 public:
  // Store connection preparation: creates <program_folder>/data if needed, opens
  // simul.db there and creates every missing table. building_levels := false.
  explicit Tbd(std::filesystem::path program_folder, std::optional<std::uint64_t> seed = std::nullopt);
  Tbd(const Tbd&) = delete;
  Tbd& operator=(const Tbd&) = delete;

  Database& db() { return *db_; }
  const std::filesystem::path& program_folder() const { return program_folder_; }
  std::filesystem::path data_folder() const { return program_folder_ / "data"; }
  std::filesystem::path sauv_folder() const { return program_folder_ / "sauv"; }
  // The first value of save_dir: <program>/sauv/struct/0.
  std::string default_save_dir() const;

  // A cursor over a whole table; the level table comes with its guards.
  Cursor table(std::string_view name);
  // A new, empty work query on the store.
  Query query() { return Query(*db_); }

  // RunSettings from the entete row / to the entete row.
  void load_settings();
  void store_settings();

  // Empties nb_donne and fills it with the distinct items of demande (in the
  // order of their first rows), then records it up to date in nb_donne_etat.
  void rebuild_nb_donne();
  // rebuild_nb_donne when demande changed since nb_donne was last built (the
  // store's triggers mark every added, removed or re-itemed row of demande).
  void refresh_nb_donne();
  // The items of nb_donne, in table order.
  std::vector<std::string> data_items();
  // Niveau of the last row of niveau (the client level); -1 when empty.
  int client_level();
  // The data size the current structure was generated with (1000 when unknown).
  int stored_data_size();
  // Records the data size with the structure.
  void store_data_size(int mb);

  // The port messages and input boxes go to; a recording one until a window
  // or the runner sets its own (borrowed: it must outlive its use here).
  UserPort& ui() { return *ui_; }
  void set_ui(UserPort& port) { ui_ = &port; }

  RunSettings settings;
  RunContext ctx;
  RandomSource random;

 private:
  RecordingUserPort default_ui_;
  UserPort* ui_ = &default_ui_;
  std::filesystem::path program_folder_;
  std::unique_ptr<Database> db_;
};

// The guards of the level table: inserts refused outside building_levels,
// level 0's node count locked, replica counts outside 0..Nb_noeud reverted.
void install_level_guards(Cursor& niveau, const RunContext& ctx);

}  // namespace taviron
