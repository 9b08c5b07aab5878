#include "results/detail_req_p.h"

#include "results/averages.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "store/named_queries.h"
#include "store/strategy_table.h"

namespace taviron {

namespace {

constexpr const char* kHistoryOrder = "Debut, RW, Client";

// The chart's fields: the key and item, the result columns, the label.
std::vector<std::string> history_fields() {
  std::vector<std::string> fields = {"Debut", "RW", "Client", "Dt"};
  for (const std::string& column : result_columns()) fields.push_back(column);
  fields.emplace_back("Client||'-'||RW Requete");
  return fields;
}

// The rows in the table's key order.
std::string history_select() {
  std::string list;
  for (const std::string& f : history_fields()) list += (list.empty() ? "" : ", ") + f;
  return "select " + list + " from interrog order by " + kHistoryOrder;
}

}  // namespace

void historique_rows(Tbd& bd, const RowVisitor& row) {
  Statement st = bd.db().prepare(history_select());
  std::vector<Value> values;
  while (st.step()) {
    values.clear();
    for (int i = 0; i < st.column_count(); ++i) values.push_back(st.column(i));
    row(values);
  }
}

RowWindow historique_window(Tbd& bd) {
  return RowWindow(bd.db(), "interrog", history_fields(), kHistoryOrder);
}

ChartFigures historique(Tbd& bd, ResultFamily family, bool with_rows) {
  ChartFigures c;
  c.title = "Historique des requêtes";
  c.extra_title_lines = {""};
  c.bottom_title = "Requêtes";
  c.bottom_bold = true;
  // Each bar group is labelled "client-rw" as Query3 writes it; the rows also
  // carry their key and item (Debut, RW, Client, Dt), so that the requests of
  // two runs align in the CSV.
  c.label_column = "Requete";
  c.gradient = family == ResultFamily::Strategies;
  c.series = series_of(ResultWindow::HistoryChart, family);
  if (with_rows) c.data = query_rows(bd.db(), history_select());
  c.data.columns = {"Debut", "RW", "Client", "Dt"};
  for (const std::string& column : result_columns()) c.data.columns.push_back(column);
  c.data.columns.push_back("Requete");
  return c;
}

}  // namespace taviron
