/*
 * Builds the grids of the results window from interrog and the workload counts. One helper derives
 * the column list together with the matching select, so the full read, the row-by-row read and the
 * paged read agree on fields and order. resultats gathers whole grids, while request_rows hands
 * rows on and keeps none.
 */
#include "results/resultats_p.h"

#include "store/bd_p.h"
#include "store/database.h"
#include "workload/distrib_req_p.h"

namespace taviron {

namespace {

// Shared by the select and by the row window, so both give the rows in the same order.
constexpr const char* kRequestOrder = "Debut, RW, Client";

// The grid's titles and fields; the select of its rows.
Grid request_grid_shape(ResultFamily family, std::string& select) {
  std::vector<GridColumn> cols = {
      {"Debut", "Debut"}, {"RW", "R - W"}, {"Client", "Client"}, {"Dt", "Donnée"}};
  for (const Shown& s : shown_in(ResultWindow::RequestGrid, family))
    cols.push_back({s.column(), std::string(s.appearance->text)});
  // Titles, fields and select list grow in the same pass, so index i means the same column in all
  // three and in each row read.
  Grid g;
  std::string list;
  for (const auto& c : cols) {
    g.titles.push_back(c.title);
    g.data.columns.push_back(c.field);
    list += (list.empty() ? "" : ", ") + c.field;
  }
  select = "select " + list + " from interrog order by " + kRequestOrder;
  return g;
}

// The same vector is refilled for each row, so a visitor that needs a row later must copy it, as
// resultats does.
void each_row(Database& db, const std::string& select, const RowVisitor& visit) {
  Statement st = db.prepare(select);
  std::vector<Value> row;
  while (st.step()) {
    row.clear();
    for (int i = 0; i < st.column_count(); ++i) row.push_back(st.column(i));
    visit(row);
  }
}

}  // namespace

void request_rows(Tbd& bd, ResultFamily family, const RowVisitor& row) {
  std::string select;
  request_grid_shape(family, select);
  each_row(bd.db(), select, row);
}

RowWindow request_window(Tbd& bd, ResultFamily family) {
  std::string select;
  Grid shape = request_grid_shape(family, select);
  return RowWindow(bd.db(), "interrog", shape.data.columns, kRequestOrder);
}

ResultGrids resultats(Tbd& bd, bool with_requests) {
  Database& db = bd.db();
  ResultGrids r;
  r.family = result_family(bd.settings.Simul);
  r.seuil_label = "Seuil = " + std::to_string(bd.settings.Seuil);
  r.coherence = bd.settings.Rowa;
  std::string select;
  r.requests = request_grid_shape(r.family, select);
  if (with_requests)
    each_row(db, select, [&](const std::vector<Value>& row) { r.requests.data.rows.push_back(row); });

  r.by_client.titles = {"Donnée", "Client", "Nombre"};
  r.by_client.data.columns = {"Dt", "Client", "Nombre"};
  // A single count feeds both grids below; the values in each row must follow the order of the
  // columns declared just before.
  RequestCounts counts = count_requests(db);
  for (const auto& c : counts.by_item_client) r.by_client.data.rows.push_back({c.dt, c.client, c.nbre});

  r.by_kind.titles = {"Donnée", "Client", "R - W", "Nombre"};
  r.by_kind.data.columns = {"Dt", "Client", "RW", "Nombre"};
  for (const auto& c : counts.by_item_kind_client)
    r.by_kind.data.rows.push_back({c.dt, c.client, c.rw, c.nbre});
  return r;
}

}  // namespace taviron
