// Saved copies of tables: each is a single-table SQLite file holding one table
// named after its base table, with that table's columns and key. Used by the
// save and load procedures, the fixed placements and the scenario files.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "persistence/file_sets.h"

namespace taviron {

class Database;

// Writes the rows of the store's table into `file`, replacing it. The file is
// written beside its target and renamed into place, so an interrupted copy
// never leaves a half-written file. Throws StoreError on any failure.
void save_table_file(Database& db, std::string_view table, const std::filesystem::path& file);

// The same file as save_table_file gives, written from `previous`, an
// earlier copy of the table that differs from the store only at the given
// rows (FileSet::stage_table_changes): its bytes and those rows. Outside a
// transaction. Throws StoreError on any failure, the target left as it was.
void save_table_file_changes(Database& db, std::string_view table, const std::filesystem::path& previous,
                             const std::vector<FileSet::RowPlace>& rows, const std::filesystem::path& file);

// Replaces every row of the store's table with the rows of the saved file.
// The file must hold a table of that name with every column of the table
// (columns marked as extensions may be missing and are left null). Runs in one
// transaction: on any failure the table keeps its rows and StoreError is thrown.
void load_table_file(Database& db, std::string_view table, const std::filesystem::path& file);

// Checks that `file` is a saved copy of `table` (right table and columns)
// without loading it; throws StoreError with a clear message otherwise.
void check_table_file(std::string_view table, const std::filesystem::path& file);

// Copies the saved copy `source` of `table` to `target` after checking it
// with check_table_file. The bytes go to a file beside the target that is
// renamed into place, so the target is either the old file or the whole new
// one. Throws StoreError on any failure, leaving the target as it was.
void copy_table_file(std::string_view table, const std::filesystem::path& source,
                     const std::filesystem::path& target);

}  // namespace taviron
