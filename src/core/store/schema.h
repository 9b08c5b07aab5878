// The tables of the data folder: their columns (declared order), types, keys
// and required fields, and their creation in a database. Column names reach
// SQL text only after is_column() has checked them against this set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace taviron {

class Database;

enum class ColType { SmallInt, Integer, Float, Boolean, Text };

struct ColumnDef {
  std::string name;
  ColType type;
  int width = 0;  // characters, for Text
  bool required = false;
  bool extension = false;  // a column of ours that copies written by older versions may lack
};

struct TableDef {
  std::string name;                // lower-case table name
  std::vector<ColumnDef> columns;  // declared order
  std::vector<std::string> key;    // primary key columns, empty when none
};

// Every table of the data folder.
const std::vector<TableDef>& all_tables();
// The definition of a table by name (case-insensitive); throws StoreError if unknown.
const TableDef& table_def(std::string_view name);
// True when the table declares that column (case-insensitive).
bool is_column(const TableDef& table, std::string_view column);
// The column as declared (its exact spelling); throws StoreError if unknown.
const ColumnDef& column_def(const TableDef& table, std::string_view column);

// "CREATE TABLE <as_name> (...)" for the definition, with its key and checks.
std::string create_table_sql(const TableDef& table, std::string_view as_name);
// The column list of the definition, quoted and comma-separated, for SQL text.
std::string column_list(const TableDef& table);
// Inserts the design defaults row into an empty entete.
void ensure_entete_row(Database& db);

// The replica column of a data item, "D1".."D4"; throws StoreError otherwise.
std::string replica_column(std::string_view data_item);
// True for "D1".."D4" (any case).
bool is_replica_column(std::string_view column);

}  // namespace taviron
