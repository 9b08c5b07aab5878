// Helpers of the persistence tests: a table's rows as comparable text.
#pragma once

#include <string>
#include <vector>

#include "store/database.h"
#include "store/schema.h"

namespace taviron::test {

// Every row of the table in rowid order, its values joined by "|".
inline std::vector<std::string> rows(Database& db, const std::string& table) {
  const TableDef& def = table_def(table);
  std::vector<std::string> out;
  Statement st = db.prepare("select " + column_list(def) + " from " + def.name + " order by rowid");
  while (st.step()) {
    std::string r;
    for (int i = 0; i < st.column_count(); ++i)
      r += (i ? "|" : "") + (st.column_is_null(i) ? "~" : st.column_text(i));
    out.push_back(r);
  }
  return out;
}

}  // namespace taviron::test
