// RowBatch: writes many rows with one statement per group of rows — inserts
// as multi-row VALUES, updates as UPDATE ... FROM (VALUES ...) matched on a
// key. Used wherever a command writes back a whole table's worth of results.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/value.h"

namespace taviron {

class RowBatch {
 public:
  // Rows inserted into `table` with the given columns (checked against the schema).
  static RowBatch insert(Database& db, const std::string& table, std::vector<std::string> columns);
  // Rows updated in `table`: each row is the key value ("rowid" or a column)
  // followed by the new values of `columns`.
  static RowBatch update(Database& db, const std::string& table, const std::string& key,
                         std::vector<std::string> columns);

  // Adds one row (values in the order given at construction); writes a full group.
  void add(const std::vector<Value>& row);
  // Writes what is left. Must be called before the batch goes away.
  void flush();

 private:
  RowBatch(Database& db, std::string head, std::string tail, int width, std::string single_sql,
           bool key_first);
  std::string sql(int rows) const;
  void write(int rows);

  Database* db_;
  std::string head_;  // text before the VALUES rows
  std::string tail_;  // text after them
  int width_;
  std::string single_sql_;  // one row, for a short tail
  bool key_first_;          // rows start with the key (updates)
  std::vector<Value> pending_;
  std::optional<Statement> full_;
  std::optional<Statement> single_;
};

}  // namespace taviron
