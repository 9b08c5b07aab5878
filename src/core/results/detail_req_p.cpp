#include "results/detail_req_p.h"

#include "results/averages.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "store/named_queries.h"

namespace taviron {

namespace {

std::string history_select(Tbd& bd) {
  // The rows in the table's key order.
  return named_query(bd, NamedQuery::Query3).text() + "\norder by Debut, RW, Client";
}

}  // namespace

void historique_rows(Tbd& bd, const RowVisitor& row) {
  Statement st = bd.db().prepare(history_select(bd));
  std::vector<Value> values;
  while (st.step()) {
    values.clear();
    for (int i = 0; i < st.column_count(); ++i) values.push_back(st.column(i));
    row(values);
  }
}

ChartFigures historique(Tbd& bd, ResultFamily family, bool with_rows) {
  ChartFigures c;
  c.title = "Historique des requêtes";
  c.extra_title_lines = {""};
  c.bottom_title = "Requêtes";
  c.bottom_bold = true;
  c.label_column = "client";
  c.gradient = family == ResultFamily::Strategies;
  c.series = series_of(ResultWindow::HistoryChart, family);
  if (with_rows) c.data = query_rows(bd.db(), history_select(bd));
  c.data.columns.clear();
  for (const std::string& column : result_columns()) c.data.columns.push_back(to_lower(column));
  c.data.columns.push_back("client");
  return c;
}

}  // namespace taviron
