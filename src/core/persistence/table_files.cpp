#include "persistence/table_files.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <vector>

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
    auto copy = Database::open(file, OpenMode::ReadOnly);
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
      shape.positions.push_back(static_cast<int>(it - names.begin()));
    }
  }
  return shape;
}

std::string sql_name(const std::string& name) {
  std::string r = "\"";
  for (char c : name) {
    r += c;
    if (c == '"') r += '"';
  }
  return r + "\"";
}

}  // namespace

void save_table_file(Database& db, std::string_view table, const fs::path& file) {
  const TableDef& def = table_def(table);
  std::error_code ec;
  if (!fs::is_directory(file.parent_path(), ec))
    throw StoreError("Dossier introuvable : " + file.parent_path().filename().string());
  std::random_device rd;
  fs::path tmp = file;
  tmp += ".tmp" + std::to_string(rd());
  try {
    {
      auto copy = Database::open(tmp, OpenMode::Plain);
      Transaction tx(*copy);
      copy->exec(create_table_sql(def, def.name));
      std::string marks;
      for (std::size_t i = 0; i < def.columns.size(); ++i) marks += i ? ", ?" : "?";
      Statement ins = copy->prepare("insert into " + sql_name(def.name) + " (" + column_list(def) +
                                    ") values (" + marks + ")");
      Statement sel =
          db.prepare("select " + column_list(def) + " from " + sql_name(def.name) + " order by rowid");
      while (sel.step()) {
        for (int i = 0; i < static_cast<int>(def.columns.size()); ++i) ins.bind(i + 1, sel.column(i));
        ins.run();
      }
      tx.commit();
    }
    fs::rename(tmp, file);
  } catch (const std::exception& e) {
    fs::remove(tmp, ec);
    throw StoreError(std::string("Copie de ") + def.name + " impossible : " + e.what());
  }
}

void load_table_file(Database& db, std::string_view table, const fs::path& file) {
  const TableDef& def = table_def(table);
  auto copy = open_copy(file);
  CopyShape shape = read_shape(*copy, def, file);
  std::string cols;
  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    if (shape.positions[i] < 0) continue;
    if (!cols.empty()) cols += ", ";
    cols += sql_name(def.columns[i].name);
  }
  std::vector<std::vector<Value>> rows;
  {
    Statement sel =
        copy->prepare("select " + cols + " from " + sql_name(shape.table_name) + " order by rowid");
    while (sel.step()) {
      std::vector<Value> r;
      for (int i = 0; i < sel.column_count(); ++i) r.push_back(sel.column(i));
      rows.push_back(std::move(r));
    }
  }
  copy.reset();
  std::string marks;
  for (std::size_t i = 0, n = 0; i < def.columns.size(); ++i)
    if (shape.positions[i] >= 0) marks += n++ ? ", ?" : "?";
  Transaction tx(db);
  db.exec("delete from " + sql_name(def.name));
  Statement ins = db.prepare("insert into " + sql_name(def.name) + " (" + cols + ") values (" + marks + ")");
  for (const auto& r : rows) {
    for (std::size_t i = 0; i < r.size(); ++i) ins.bind(static_cast<int>(i + 1), r[i]);
    ins.run();
  }
  tx.commit();
}

void check_table_file(std::string_view table, const fs::path& file) {
  const TableDef& def = table_def(table);
  auto copy = open_copy(file);
  read_shape(*copy, def, file);
}

void copy_table_file(std::string_view table, const fs::path& source, const fs::path& target) {
  check_table_file(table, source);
  std::error_code ec;
  if (!fs::is_directory(target.parent_path(), ec))
    throw StoreError("Dossier introuvable : " + target.parent_path().filename().string());
  std::random_device rd;
  fs::path tmp = target;
  tmp += ".tmp" + std::to_string(rd());
  try {
    fs::copy_file(source, tmp, fs::copy_options::overwrite_existing);
    fs::rename(tmp, target);
  } catch (const std::exception& e) {
    fs::remove(tmp, ec);
    throw StoreError("Copie de " + source.filename().string() + " impossible : " + e.what());
  }
}

}  // namespace taviron
