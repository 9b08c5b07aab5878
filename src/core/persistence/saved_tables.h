// Saved table files read and checked before anything is loaded: the rows of
// one single-table copy against its table's definition and rules, the tree a
// load would leave, and the replacement of a table by checked rows. Used by
// "Charger structure", "Charger requête", remplir and the fuzz target.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/value.h"

namespace taviron {

class Database;

// The checked rows of one table: one value per column of the table's
// definition, in declared order (a missing extension column reads null).
struct SavedTable {
  std::string table;                     // the base table, lower case
  std::string shown;                     // how messages name the source ("sauv/struct/3/distrib.db")
  std::vector<std::vector<Value>> rows;  // in the source's row order
  // How the tree and client checks name a row: "<shown>, <row_word> <n>",
  // n = first_row for rows[0]; a text file with a header starts at line 2.
  std::string row_word = "ligne";
  std::size_t first_row = 1;
};

// The value of `column` in row `row` of checked rows.
const Value& field(const SavedTable& rows, std::size_t row, std::string_view column);

// Reads and checks every row of the saved copy `file` of `table`: an SQLite
// file holding that table with every column of its definition; each value of
// its column's type (small integers within 16 bits, booleans 0 or 1, texts
// within their width), required and key fields present, keys unique; then the
// table's own rules: node identifiers, RW "0"/"1", Dt "1".."4", Debut not
// negative, niveau's levels 0, 1, 2... with 1 to 99 nodes, one entete row
// with every setting in range. Throws UserError "<shown>, ligne N : <reason>"
// (French) on the first fault. Reads only: the file is opened read-only.
SavedTable read_saved_table(std::string_view table, const std::filesystem::path& file,
                            const std::string& shown);

// The same reading and checks over the table `table` of an open store.
SavedTable read_store_table(Database& db, std::string_view table, const std::string& shown);

// The nodes of a tree, and the deepest level among them.
struct TreeNodes {
  std::set<std::string> nodes;
  int client_level = -1;
  bool has(const std::string& node) const { return nodes.contains(node); }
};

// Checks that the distrib rows form a tree: node identifiers unique, "01"
// its own father and the only node of level 0, every other father a node one
// level up (so every chain of fathers meets at the root); with `niveau`, no
// node deeper than its last level. Throws UserError naming the row. Returns
// the nodes.
TreeNodes check_tree(const SavedTable& distrib, const SavedTable* niveau);

// The nodes of the store's distrib (identifiers that are not node
// identifiers left out), for the checks of a load that keeps the tree.
TreeNodes tree_of_store(Database& db);

// Checks that every Client of the request rows (demande, interrog,
// client_pot) is a node of the tree's deepest level. Throws UserError.
void check_clients(const SavedTable& requests, const TreeNodes& tree);

// Replaces every row of the store's table by the checked rows, inside the
// caller's transaction (or its own savepoint). Throws StoreError.
void replace_table(Database& db, const SavedTable& rows);

// Writes the checked rows as a new single-table copy `file` (which must not
// exist). Throws StoreError; a partial file may remain for the caller to remove.
void write_table_copy(const SavedTable& rows, const std::filesystem::path& file);

// True for a node identifier: the level digit then 1 to 99 without leading zero.
bool is_node_id(std::string_view text);

}  // namespace taviron
