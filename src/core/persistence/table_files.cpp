/*
 * Saves, loads, checks and copies single-table SQLite files. Saving stages the table in a FileSet
 * and then commits it; loading has read_saved_table check every row before replace_table touches
 * the store. check_table_file, which copy_table_file runs first, is lighter: it looks at the
 * table's name and columns and not at the values.
 */
#include "persistence/table_files.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "persistence/file_sets.h"
#include "persistence/saved_tables.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/schema.h"

namespace fs = std::filesystem;

namespace taviron {

namespace {

// Opens a saved copy read-only; throws StoreError when it is not an SQLite file.
std::unique_ptr<Database> open_copy(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw StoreError("Fichier introuvable : " + file.filename().string());
  try {
    auto copy = Database::open(file, OpenMode::ReadCopy);
    // SQLite does not read a file's content when it opens it, so this first query is what makes a
    // file of another format fail here, inside the try.
    copy->scalar("select count(*) from sqlite_master");
    return copy;
  } catch (const StoreError& e) {
    throw StoreError("Le fichier " + file.filename().string() + " n'est pas une table lisible : " + e.what());
  }
}

// The name the copy gives the table, and the position of each definition
// column among the copy's columns (-1 when missing).
struct CopyShape {
  std::string table_name;
  std::vector<int> positions;
};

// Matches columns by name without regard to case, so their order in the copy is free and extra
// columns are ignored.
CopyShape read_shape(Database& copy, const TableDef& def, const fs::path& file) {
  CopyShape shape;
  {
    Statement st = copy.prepare("select name from sqlite_master where type='table' and lower(name)=lower(?)");
    st.bind(1, def.name);
    if (!st.step())
      throw StoreError("Le fichier " + file.filename().string() + " ne contient pas la table " + def.name);
    shape.table_name = st.column_text(0);
  }
  std::vector<std::string> names;
  {
    Statement st = copy.prepare("select name from pragma_table_info(?)");
    st.bind(1, shape.table_name);
    while (st.step()) names.push_back(to_lower(st.column_text(0)));
  }
  for (const auto& c : def.columns) {
    auto it = std::find(names.begin(), names.end(), to_lower(c.name));
    if (it == names.end()) {
      if (!c.extension)
        throw StoreError("Le fichier " + file.filename().string() + " n'a pas le champ " + c.name +
                         " de la table " + def.name);
      shape.positions.push_back(-1);
    } else {
      // For a definition a, b and a copy holding b, a, the positions are 1, 0.
      shape.positions.push_back(static_cast<int>(it - names.begin()));
    }
  }
  return shape;
}

}  // namespace

void save_table_file(Database& db, std::string_view table, const fs::path& file) {
  // One file: its rename is the whole commit, no journal is needed.
  FileSet set(file.parent_path());
  set.stage_table(db, table, file);
  set.commit();
}

void save_table_file_changes(Database& db, std::string_view table, const fs::path& previous,
                             const std::vector<FileSet::RowPlace>& rows, const fs::path& file) {
  FileSet set(file.parent_path());
  // Rows not listed come from `previous`, so a changed row left out of `rows` would keep its old
  // values in the new file.
  set.stage_table_changes(db, table, previous, rows, file);
  set.commit();
}

void load_table_file(Database& db, std::string_view table, const fs::path& file) {
  // The file is read and checked in full before replace_table starts, so a refused file leaves the
  // store's rows untouched.
  replace_table(db, read_saved_table(table, file, file.filename().string()));
}

void check_table_file(std::string_view table, const fs::path& file) {
  const TableDef& def = table_def(table);
  auto copy = open_copy(file);
  // The shape itself is dropped: what counts is that read_shape throws when the table or a column
  // that is not an extension is missing.
  read_shape(*copy, def, file);
}

void copy_table_file(std::string_view table, const fs::path& source, const fs::path& target) {
  check_table_file(table, source);
  std::error_code ec;
  if (!fs::is_directory(target.parent_path(), ec))
    throw StoreError("Dossier introuvable : " + target.parent_path().filename().string());
  fs::path tmp = staging_path(target);
  try {
    fs::copy_file(source, tmp);
    // The bytes must reach the disk before the rename; otherwise a power cut could leave the
    // target's name on incomplete data. The directory is flushed afterwards so that the rename
    // itself lasts.
    flush_to_disk(tmp);
    fs::rename(tmp, target);
    flush_to_disk(target.parent_path());
  } catch (const std::exception& e) {
    // The error_code form keeps a failed removal from throwing in place of the error being
    // reported.
    fs::remove(tmp, ec);
    throw StoreError("Copie de " + source.filename().string() + " impossible (" + e.what() + ")");
  }
}

}  // namespace taviron
