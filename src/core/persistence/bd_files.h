// The store procedures of Tbd that copy whole tables between the data folder
// and the save folder save_dir: sauv (a scenario file), sauvgarder, remplir
// and enreg (the tree). A copy that fails shows its message and the command
// goes on. Called by the save commands and the fixed placements.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "persistence/file_sets.h"

namespace taviron {

class Tbd;

// Suffixes are "_" followed by decimal digits ("_0", "_4"); anything else
// throws StoreError before a path is built.
void check_suffix(const std::string& suffix);

// interrog -> save_dir/interrog<suffix>.db; message suffix + "db" on failure.
void sauv(Tbd& bd, const std::string& suffix);
// sauv, returning whether the file was written.
bool sauv_written(Tbd& bd, const std::string& suffix);
// sauv(suffix) from the scenario file of previous_suffix in save_dir, which
// holds interrog as it stood but for the given rows: that file's bytes and
// those rows copied again (save_table_file_changes). When that cannot be
// done, sauv(suffix) itself. Returns whether the file was written.
bool sauv_changes(Tbd& bd, const std::string& suffix, const std::string& previous_suffix,
                  const std::vector<FileSet::RowPlace>& rows);
// distrib -> save_dir/distrib<suffix>.db; message "db" on failure.
void sauvgarder(Tbd& bd, const std::string& suffix);
// save_dir/distrib<suffix>.db -> distrib; message "db" on failure.
void remplir(Tbd& bd, const std::string& suffix);
// distrib -> data/distrib<suffix>.db; message "db" on failure.
void enreg(Tbd& bd, const std::string& suffix);
// "Placement1" / "Placement2": sauvgarder and enreg as one set, the copy in
// save_dir and the copy in data/ both new or both as they were. Message "db"
// for each file not written, then UserError: nothing is changed. While
// save_dir does not exist yet (a home that never saved a structure), only
// the copy in data/ is written: the one the placement runs and campaigns
// read. Returns whether the copy in save_dir was written too.
bool sauver_placement(Tbd& bd, const std::string& suffix);

// Several files saved as one set (FileSet): each file that cannot be staged
// shows its message; commit() writes every file or none.
class SaveSet {
 public:
  explicit SaveSet(Tbd& bd);
  // Stages the store's table as `file`; on failure shows `message`.
  void table(const std::string& table, const std::filesystem::path& file, const std::string& message);
  // Stages the saved copy `source` of `table` as `target`; on failure shows
  // `message`. A missing source shows `message` too but, when `optional`,
  // leaves the set whole: the target is then left as it is.
  void copy(const std::string& table, const std::filesystem::path& source,
            const std::filesystem::path& target, const std::string& message, bool optional);
  // Writes the set when every file was staged, bound to a store commit that
  // also writes the bookkeeping (write_bookkeeping: `save_dir`, by default
  // the current one, and the runner's pending record). Otherwise writes
  // nothing and throws UserError: `what` (as "Structure non sauvegardée"),
  // the files not written and the folder they were for.
  void commit(const std::string& what);
  void commit(const std::string& what, const std::filesystem::path& save_dir);

 private:
  Tbd& bd_;
  FileSet set_;
  std::vector<std::string> failed_;
  std::string reason_;
  std::filesystem::path folder_;
};

// Copies one table to a file / from a file, showing `message` when it fails;
// returns whether the copy was made. The file is replaced atomically; the
// table is replaced in one transaction, and only by rows that pass the checks
// of read_saved_table (a distrib must form a tree).
bool copy_table_out(Tbd& bd, const std::string& table, const std::filesystem::path& file,
                    const std::string& message);
bool copy_table_in(Tbd& bd, const std::string& table, const std::filesystem::path& file,
                   const std::string& message);

}  // namespace taviron
