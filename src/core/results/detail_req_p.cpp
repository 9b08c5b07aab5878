#include "results/detail_req_p.h"

#include "results/averages.h"
#include "store/bd_p.h"
#include "store/named_queries.h"

namespace taviron {

ChartFigures historique(Tbd& bd, ResultFamily family) {
  ChartFigures c;
  c.title = "Historique des requêtes";
  c.extra_title_lines = {""};
  c.bottom_title = "Requêtes";
  c.bottom_bold = true;
  c.label_column = "client";
  c.gradient = family == ResultFamily::Strategies;
  c.series = series_of(ResultWindow::HistoryChart, family);
  // The rows in the table's key order.
  c.data = query_rows(bd.db(), named_query(bd, NamedQuery::Query3).text() + "\norder by Debut, RW, Client");
  c.data.columns.clear();
  for (const std::string& column : result_columns()) c.data.columns.push_back(to_lower(column));
  c.data.columns.push_back("client");
  return c;
}

}  // namespace taviron
