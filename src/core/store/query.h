// A work query: SQL text built line by line with one named parameter (":d"),
// then opened as a read-only cursor or executed. Values go in as parameters,
// never spliced into the text.
#pragma once

#include <string>
#include <vector>

#include "store/cursor.h"
#include "store/value.h"

namespace taviron {

class Database;

class Query {
 public:
  explicit Query(Database& db) : db_(db) {}
  // Clears the text and the parameters.
  void clear();
  // Appends one line of SQL text.
  Query& add(std::string line);
  // Sets a named parameter ("d" or ":d").
  Query& param(std::string name, Value value);
  std::string text() const;
  // Runs the text as a select and returns a cursor over its rows.
  Cursor open() const;
  // Runs the text as a statement; returns the number of changed rows.
  std::int64_t exec() const;

 private:
  Database& db_;
  std::vector<std::string> lines_;
  Params params_;
};

}  // namespace taviron
