// The versions of the store's schema and the steps between them. A home
// records the version it was last brought to in the table version_schema;
// opening it runs, in one transaction, what the steps after that version
// add (tables, columns), keeping every row, then records the current
// version. Tbd calls open_store on every start; a new result column or table
// is a new step at the end of migration_steps().
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace taviron {

class Database;

// A column a step adds to a table; `table` empty: to every table that holds
// the result columns (demande, interrog, their _sauv copies and reponse).
struct AddedColumn {
  std::string_view table;
  std::string_view column;
};

struct MigrationStep {
  int version;               // the version the step brings the store to
  std::string_view summary;  // what it adds, for a reader of this list
  std::vector<AddedColumn> columns;
  std::vector<std::string_view> tables;
};

// Version 1 is the store as it was before versions were recorded; every
// later step adds to it.
const std::vector<MigrationStep>& migration_steps();
int current_schema_version();
inline constexpr const char* kVersionTable = "version_schema";

// The version the store records; 1 for a store without version_schema.
int stored_schema_version(Database& db);
// Brings the store to the current version in one transaction: every missing
// table created, every table that lacks a declared column rebuilt in the
// declared column order with its rows (and their rowids), the one row of
// entete, the version recorded. A store of a later version is refused with
// a French message and left as it is.
void open_store(Database& db);
// True when some step after version 1 adds this column to this table: a
// copy written before that step may lack it.
bool added_after_first_version(std::string_view table, std::string_view column);

}  // namespace taviron
