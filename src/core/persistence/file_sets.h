// Files written together: each file of a save or load is staged under a
// temporary name beside its target, a journal in data/ lists the set, and the
// files are renamed into place; sweep_interrupted_saves finishes or discards
// what an interrupted program left. Used by every save and load, and called
// once at the start of each program (runner and desktop) on its home.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace taviron {

class Database;
struct SavedTable;

// The temporary name a file is staged under: ".<name>.<16 hex digits>.tmp"
// in the target's folder. Whatever has such a name is debris once no program
// runs on the home.
std::filesystem::path staging_path(const std::filesystem::path& target);

// Flushes a file (or a folder's entries) to the disk; errors are ignored.
void flush_to_disk(const std::filesystem::path& path);

// One set of files that reach their targets together: after a crash, the
// next start leaves every target either as it was or with its new content,
// never some of each. Staged files are removed if the set is dropped.
class FileSet {
 public:
  // A set whose journal goes into home/data.
  explicit FileSet(std::filesystem::path home);
  ~FileSet();
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  // Stages the rows of the store's table as the single-table copy `target`.
  // Throws StoreError (nothing staged for it) when the copy cannot be written.
  void stage_table(Database& db, std::string_view table, const std::filesystem::path& target);
  // Stages a new copy of the store's table as `target` from `previous`, an
  // earlier copy of the same table that differs from the store only at the
  // given rows: its bytes, then each row written again by the engine from the
  // store (the copy's row of that place takes every column of the store's
  // row). Outside a transaction only. Throws StoreError (nothing staged) when
  // previous is no copy of the table or a row cannot be written.
  struct RowPlace {
    std::int64_t store_rowid = 0;  // the row in the store's table
    std::int64_t copy_rowid = 0;   // its place in the copy: its rank in rowid order, from 1
  };
  void stage_table_changes(Database& db, std::string_view table, const std::filesystem::path& previous,
                           const std::vector<RowPlace>& rows, const std::filesystem::path& target);
  // Stages checked rows as the single-table copy `target`. Throws StoreError.
  void stage_rows(const SavedTable& rows, const std::filesystem::path& target);
  // Stages the bytes of `source` as `target`. Throws StoreError.
  void stage_copy(const std::filesystem::path& source, const std::filesystem::path& target);

  bool empty() const { return staged_.empty(); }

  // Puts every staged file in place: the journal is written (the point after
  // which the set counts as written), then each file renamed over its target.
  // Throws StoreError, with nothing changed, when the journal cannot be written.
  void commit();

  // For a set that goes with a store transaction: writes the journal bound to
  // a token and stores the token in the store's user_version, inside the
  // caller's open transaction. finish() after that transaction commits puts
  // the files in place; if it never commits, the next start discards the set.
  void prepare(Database& store);
  void finish();

 private:
  // Stages `target` by write(staged path); `what` names it in the message.
  void stage(const std::filesystem::path& target, const std::string& what,
             const std::function<void(const std::filesystem::path&)>& write);
  void write_journal(std::int64_t token);
  void rename_all();
  void discard();

  std::filesystem::path home_;
  std::string id_;
  std::filesystem::path journal_;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> staged_;  // staged, target
  bool prepared_ = false;
  bool done_ = false;
};

// Run at the start of a program on its home, before any command: finishes the
// sets whose journal says they were written (and, for a set bound to a store
// transaction, whose token the store holds), discards the others, and removes
// every staged or half-written temporary file under data/ and sauv/. Never
// throws; what cannot be removed stays for the next start.
void sweep_interrupted_saves(const std::filesystem::path& home);

}  // namespace taviron
