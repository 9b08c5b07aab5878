/*
 * Collects SQL lines and named parameters, which open and exec use without clearing, so a query
 * can run again with changed values.
 */
#include "store/query.h"

#include "store/database.h"

namespace taviron {

void Query::clear() {
  lines_.clear();
  params_.clear();
}

Query& Query::add(std::string line) {
  lines_.push_back(std::move(line));
  return *this;
}

Query& Query::param(std::string name, Value value) {
  // Normalised before the search, so "d" and ":d" share one entry and a second call replaces the
  // value.
  if (name.empty() || name.front() != ':') name = ":" + name;
  for (auto& p : params_) {
    if (p.first == name) {
      p.second = std::move(value);
      return *this;
    }
  }
  params_.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::string Query::text() const {
  std::string s;
  for (const auto& l : lines_) {
    if (!s.empty()) s += '\n';
    s += l;
  }
  return s;
}

Cursor Query::open() const { return Cursor::over_query(db_, text(), params_); }

std::int64_t Query::exec() const {
  Statement st = db_.prepare(text());
  for (const auto& [name, value] : params_) st.bind(name, value);
  // Steps to the end, dropping any rows, before the changes are counted.
  while (st.step()) {
  }
  return db_.changes();
}

}  // namespace taviron
