/*
 * Brings a store to the declared schema inside one transaction. The step list holds no work of its
 * own: open_store compares the tables of all_tables() with what the file has, creates the missing
 * ones and rebuilds those short of a column, whatever older version the file records. The steps
 * supply the current version number and tell which columns an older copy may lack. The demande
 * triggers are set once the tables have their final shape, and the version is recorded last.
 */
#include "store/migrations.h"

#include <algorithm>

#include "store/database.h"
#include "store/errors.h"
#include "store/schema.h"

namespace taviron {

namespace {

bool holds_result_columns(std::string_view table) {
  return table == "demande" || table == "interrog" || table == "demande_sauv" || table == "interrog_sauv" ||
         table == "reponse";
}

std::vector<std::string> stored_columns(Database& db, const std::string& table) {
  std::vector<std::string> names;
  Statement st = db.prepare("select name from pragma_table_info(?)");
  st.bind(1, Value{table});
  while (st.step()) names.push_back(st.column_text(0));
  return names;
}

bool has_column(const std::vector<std::string>& names, const std::string& column) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return iequals(n, column); });
}

// The table again in its declared shape: the shared columns and the rowids
// copied, the missing ones left null, the old table dropped.
void rebuild(Database& db, const TableDef& def, const std::vector<std::string>& present) {
  const std::string scratch = def.name + "_migration";
  db.exec("DROP TABLE IF EXISTS \"" + scratch + "\"");
  db.exec(create_table_sql(def, scratch));
  // Naming rowid first keeps the row numbers through the copy. The same list serves both sides of
  // the INSERT, so columns pair up by name even when the two tables order them differently.
  std::string list = "rowid";
  for (const ColumnDef& c : def.columns)
    if (has_column(present, c.name)) list += ", \"" + c.name + "\"";
  db.exec("INSERT INTO \"" + scratch + "\" (" + list + ") SELECT " + list + " FROM \"" + def.name + "\"");
  db.exec("DROP TABLE \"" + def.name + "\"");
  db.exec("ALTER TABLE \"" + scratch + "\" RENAME TO \"" + def.name + "\"");
}

void record_version(Database& db, int version) {
  db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kVersionTable + " (Version INT NOT NULL)");
  db.exec(std::string("DELETE FROM ") + kVersionTable);
  db.exec(std::string("INSERT INTO ") + kVersionTable + " (Version) VALUES (?)",
          {Value{std::int64_t{version}}});
}

// Every change of demande's rows that can change its set of items or their
// first places (a row added or removed, an item changed) marks nb_donne out
// of date, whoever makes it. The triggers are in the file itself, so that any
// program writing demande marks it. A store without them (written before
// they existed) has no row in nb_donne_etat: nb_donne is then rebuilt once.
void mark_demande_changes(Database& db) {
  const char* mark = " BEGIN UPDATE nb_donne_etat SET A_jour = 0; END";
  // With no row in nb_donne_etat the subquery is null and the trigger does not fire. Once A_jour
  // is 0, further changes skip the update too.
  const char* when = " WHEN (SELECT A_jour FROM nb_donne_etat) = 1";
  db.exec(std::string("CREATE TRIGGER IF NOT EXISTS nb_donne_demande_ajout AFTER INSERT ON demande") + when +
          mark);
  db.exec(std::string("CREATE TRIGGER IF NOT EXISTS nb_donne_demande_retrait AFTER DELETE ON demande") +
          when + mark);
  db.exec(std::string("CREATE TRIGGER IF NOT EXISTS nb_donne_demande_donnee AFTER UPDATE OF Dt ON demande") +
          when + mark);
}

}  // namespace

const std::vector<MigrationStep>& migration_steps() {
  static const std::vector<MigrationStep> steps = {
      {1, "les tables telles qu'avant le numéro de version", {}, {}},
      {2, "nb_donne_etat : nb_donne tenu pour à jour tant que demande n'a pas changé", {}, {"nb_donne_etat"}},
      {3, "la colonne de résultats Repopt (l'optimum des petits arbres)", {{"", "Repopt"}}, {}},
      {4,
       "le dossier de sauvegarde courant et le journal des commandes, dans la base",
       {},
       {"dossier_sauv", "journal"}},
  };
  return steps;
}

// Reads the last step, so the steps must stay in ascending order.
int current_schema_version() { return migration_steps().back().version; }

bool added_after_first_version(std::string_view table, std::string_view column) {
  for (const MigrationStep& s : migration_steps()) {
    if (s.version <= 1) continue;
    // Repopt's step names no table, so the column gives true for interrog and false for distrib.
    for (const AddedColumn& c : s.columns)
      if (iequals(c.column, column) &&
          (c.table.empty() ? holds_result_columns(table) : iequals(c.table, table)))
        return true;
  }
  return false;
}

int stored_schema_version(Database& db) {
  if (!db.table_exists(kVersionTable)) return 1;
  Value v = db.scalar(std::string("select max(Version) from ") + kVersionTable);
  // An empty version_schema gives a null maximum, read as 1 like a missing table.
  return is_null(v) ? 1 : static_cast<int>(value_int(v));
}

void open_store(Database& db) {
  Transaction tx(db);
  const int stored = stored_schema_version(db);
  if (stored > current_schema_version())
    throw UserError("La base simul.db a été écrite par une version plus récente de TAVIRON (schéma " +
                    std::to_string(stored) + ", celle-ci connaît le schéma " +
                    std::to_string(current_schema_version()) + ") : elle n'est pas ouverte");
  for (const TableDef& t : all_tables()) {
    if (!db.table_exists(t.name)) {
      db.exec(create_table_sql(t, t.name));
      continue;
    }
    const std::vector<std::string> present = stored_columns(db, t.name);
    // Only missing columns count: a stored column that is no longer declared does not cause a
    // rebuild by itself, but its values are dropped when one happens.
    const bool complete = std::all_of(t.columns.begin(), t.columns.end(),
                                      [&](const ColumnDef& c) { return has_column(present, c.name); });
    if (!complete) rebuild(db, t, present);
  }
  ensure_entete_row(db);
  // Must follow the loop: the triggers need demande to exist, and a rebuild drops the old table
  // together with its triggers.
  mark_demande_changes(db);
  if (stored != current_schema_version() || !db.table_exists(kVersionTable))
    record_version(db, current_schema_version());
  tx.commit();
}

}  // namespace taviron
