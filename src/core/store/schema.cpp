/*
 * Declares the store's tables as data and derives lookups and SQL text from them. make_tables()
 * runs once, on the first call of all_tables(), takes the result columns from the strategy table
 * and marks the columns that came with later versions. Lookups by name ignore case and end in
 * StoreError or false for an unknown name, while the SQL builders keep the declared order and
 * spelling. The last functions fill an empty entete and guard the names of the replica columns.
 */
#include "store/schema.h"

#include <algorithm>
#include <cctype>

#include "store/database.h"
#include "store/errors.h"
#include "store/migrations.h"
#include "store/run_settings.h"
#include "store/strategy_table.h"

namespace taviron {

namespace {

ColumnDef si(std::string n, bool req = false) { return {std::move(n), ColType::SmallInt, 0, req}; }
ColumnDef in(std::string n) { return {std::move(n), ColType::Integer, 0, false}; }
ColumnDef fl(std::string n) { return {std::move(n), ColType::Float, 0, false}; }
ColumnDef bo(std::string n) { return {std::move(n), ColType::Boolean, 0, false}; }
ColumnDef tx(std::string n, int w, bool req = false) { return {std::move(n), ColType::Text, w, req}; }

// One Float column per distinct result column, so a strategy with a new column widens demande,
// interrog, reponse and both _sauv tables without a change here.
std::vector<ColumnDef> result_column_defs() {
  std::vector<ColumnDef> c;
  for (const std::string& name : result_columns()) c.push_back(fl(name));
  return c;
}

// Shared by demande, interrog and their _sauv tables. with_pot moves Dt as well as adding Pot, so
// the two layouts do not match by position: the fifth column is Dt in demande but Transfert in
// interrog. Copies between them have to name their columns.
std::vector<ColumnDef> request_columns(bool with_pot) {
  // interrog keeps Dt after the result columns; demande keeps it after Dest.
  std::vector<ColumnDef> c = {si("Debut"), tx("RW", 1), tx("Client", 3), tx("Dest", 3)};
  if (!with_pot) c.push_back(tx("Dt", 1));
  for (const char* f : {"Transfert", "Attente", "Maj", "Rep"}) c.push_back(fl(f));
  for (ColumnDef& r : result_column_defs()) c.push_back(std::move(r));
  if (with_pot) {
    c.push_back(tx("Dt", 1));
    c.push_back(tx("Pot", 1));
  }
  return c;
}

std::vector<TableDef> make_tables() {
  std::vector<TableDef> t;
  // Taille is written as a full ColumnDef because the helpers above leave the last member,
  // extension, at false.
  t.push_back({"niveau",
               {si("Niveau", true),
                si("Nb_noeud"),
                tx("Repliq", 1),
                si("Initial"),
                si("Decalage"),
                si("Bande"),
                si("Nb_repliq1"),
                si("Nb_repliq2"),
                si("Nb_repliq3"),
                si("Nb_repliq4"),
                {"Taille", ColType::Integer, 0, false, true}},
               {"Niveau"}});
  t.push_back({"distrib",
               {si("Ordre"), tx("Noeud", 3), tx("Avant", 3), tx("Dest", 3), tx("Pere_dest", 3), tx("Pere", 3),
                fl("Maj"), fl("Transfert"), fl("Attente"), si("X"), si("Y"), si("D1"), si("D1s"), si("Bande"),
                tx("Chemin", 100), si("Hr"), si("D2"), si("D3"), si("D4")},
               {"Ordre"}});
  t.push_back({"demande", request_columns(false), {"Debut", "RW", "Client"}});
  t.push_back({"interrog", request_columns(true), {"Debut", "RW", "Client"}});
  t.push_back({"entete",
               {si("Seuil", true), bo("Attente"), si("Rowa"), si("Pot"), bo("Seuil_anc"), si("Simul"),
                si("Prob"), si("Nb_ecr")},
               {}});
  t.push_back({"client_pot",
               {si("Debut"), tx("Rw", 1), tx("Client", 3, true), tx("Dt", 1), tx("Trouv", 1)},
               {"Debut", "Rw", "Client"}});
  t.push_back({"client_req",
               {tx("Client", 3, true), in("R"), in("W"), tx("Dest", 3), tx("Dest_fin", 3), tx("Sauv", 3),
                in("Nb_req")},
               {}});
  t.push_back({"maj", {tx("Noeud", 3), tx("Dest", 3), fl("Maj")}, {}});
  t.push_back({"majprov", {tx("Dest", 3), fl("Maj")}, {}});
  t.push_back({"son", {tx("Dest", 3), tx("Fils", 3)}, {}});
  std::vector<ColumnDef> reponse = {si("Client")};
  for (ColumnDef& r : result_column_defs()) reponse.push_back(std::move(r));
  t.push_back({"reponse", std::move(reponse), {}});
  t.push_back({"nb_donne", {tx("Dt", 1)}, {}});
  t.push_back({"nb_donne_etat", {si("A_jour")}, {}});
  t.push_back({"demande_sauv", request_columns(false), {}});
  t.push_back({"interrog_sauv", request_columns(true), {}});
  // The program's bookkeeping, committed with the tables it describes: the
  // current save folder (relative to sauv/, one row) and the journal of the
  // runner's commands (one JSON entry per row, in order).
  t.push_back({"dossier_sauv", {tx("Dossier", 0, true)}, {}});
  // Numero is not marked required, yet it gets NOT NULL from create_table_sql() because it is the
  // key.
  t.push_back({"journal", {in("Numero"), tx("Entree", 0, true)}, {"Numero"}});
  // Columns added since the first recorded version may be missing from copies written before.
  for (TableDef& table : t)
    for (ColumnDef& c : table.columns)
      if (added_after_first_version(table.name, c.name)) c.extension = true;
  return t;
}

// SQLite makes a column an alias of the rowid when it is the only key column and its type is
// exactly INTEGER. niveau, distrib and journal have such one-column keys, so the type returned
// here decides whether their rowid stays separate from the key.
const char* sql_type(ColType t) {
  switch (t) {
    case ColType::SmallInt:
    case ColType::Integer:
    case ColType::Boolean:
      return "INT";  // not "INTEGER": a one-column key must not become the rowid
    case ColType::Float:
      return "REAL";
    case ColType::Text:
      return "TEXT";
  }
  return "";
}

}  // namespace

// The list is not changed after it is built, so references that table_def() and column_def()
// return into it stay valid for the rest of the run.
const std::vector<TableDef>& all_tables() {
  static const std::vector<TableDef> tables = make_tables();
  return tables;
}

const TableDef& table_def(std::string_view name) {
  for (const auto& t : all_tables())
    if (iequals(t.name, name)) return t;
  throw StoreError("Table inconnue : " + std::string(name));
}

bool is_column(const TableDef& table, std::string_view column) {
  return std::any_of(table.columns.begin(), table.columns.end(),
                     [&](const ColumnDef& c) { return iequals(c.name, column); });
}

const ColumnDef& column_def(const TableDef& table, std::string_view column) {
  for (const auto& c : table.columns)
    if (iequals(c.name, column)) return c;
  throw StoreError("Champ inconnu : " + table.name + "." + std::string(column));
}

std::string create_table_sql(const TableDef& table, std::string_view as_name) {
  std::string sql = "CREATE TABLE \"" + std::string(as_name) + "\" (";
  bool first = true;
  for (const auto& c : table.columns) {
    if (!first) sql += ", ";
    first = false;
    sql += "\"" + c.name + "\" " + sql_type(c.type);
    // This comparison is exact, unlike the lookups above, so a key must be spelt as its column is:
    // client_pot uses "Rw" in both places. With another case the column would lose its NOT NULL
    // here.
    bool key = std::find(table.key.begin(), table.key.end(), c.name) != table.key.end();
    // SQLite accepts nulls in the key columns of an ordinary table unless they are declared NOT
    // NULL, hence the test on key. The length check follows required alone: in client_pot an empty
    // Client is refused, while an empty Rw passes although it is part of the same key.
    if (c.required || key) {
      sql += " NOT NULL";
      if (c.required && c.type == ColType::Text) sql += " CHECK (length(\"" + c.name + "\") > 0)";
    }
  }
  if (!table.key.empty()) {
    sql += ", PRIMARY KEY (";
    for (std::size_t i = 0; i < table.key.size(); ++i) {
      if (i) sql += ", ";
      sql += "\"" + table.key[i] + "\"";
    }
    sql += ")";
  }
  sql += ")";
  return sql;
}

std::string column_list(const TableDef& table) {
  std::string s;
  for (const auto& c : table.columns) {
    if (!s.empty()) s += ", ";
    s += "\"" + c.name + "\"";
  }
  return s;
}

// Leaves an existing row untouched. On an empty table store_settings() takes its insert branch,
// inside a transaction that it opens itself.
void ensure_entete_row(Database& db) {
  if (value_int(db.scalar("select count(*) from entete")) == 0) store_settings(db, default_settings());
}

// Only four names can come out, which makes the result fit for SQL text: "3" gives "D3", while "",
// "5" and "12" throw.
std::string replica_column(std::string_view data_item) {
  if (data_item.size() == 1 && data_item[0] >= '1' && data_item[0] <= '4')
    return "D" + std::string(data_item);
  throw StoreError("Donnée inconnue : " + std::string(data_item));
}

// The length test keeps out D1s of distrib, which begins like a replica column.
bool is_replica_column(std::string_view column) {
  return column.size() == 2 && (column[0] == 'D' || column[0] == 'd') && column[1] >= '1' && column[1] <= '4';
}

}  // namespace taviron
