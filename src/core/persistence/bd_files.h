// The store procedures of Tbd that copy whole tables between the data folder
// and the save folder save_dir: sauv (a scenario file), sauvgarder, remplir
// and enreg (the tree). A copy that fails shows its message and the command
// goes on. Called by the save commands and the fixed placements.
#pragma once

#include <filesystem>
#include <string>

namespace taviron {

class Tbd;

// Suffixes are "_" followed by decimal digits ("_0", "_4"); anything else
// throws StoreError before a path is built.
void check_suffix(const std::string& suffix);

// interrog -> save_dir/interrog<suffix>.db; message suffix + "db" on failure.
void sauv(Tbd& bd, const std::string& suffix);
// distrib -> save_dir/distrib<suffix>.db; message "db" on failure.
void sauvgarder(Tbd& bd, const std::string& suffix);
// save_dir/distrib<suffix>.db -> distrib; message "db" on failure.
void remplir(Tbd& bd, const std::string& suffix);
// distrib -> data/distrib<suffix>.db; message "db" on failure.
void enreg(Tbd& bd, const std::string& suffix);

// Copies one table to a file / from a file, showing `message` when it fails;
// returns whether the copy was made.
bool copy_table_out(Tbd& bd, const std::string& table, const std::filesystem::path& file,
                    const std::string& message);
bool copy_table_in(Tbd& bd, const std::string& table, const std::filesystem::path& file,
                   const std::string& message);

}  // namespace taviron
