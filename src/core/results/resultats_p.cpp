#include "results/resultats_p.h"

#include "store/bd_p.h"
#include "store/database.h"
#include "workload/distrib_req_p.h"

namespace taviron {

namespace {

Grid request_grid(Database& db, ResultFamily family) {
  std::vector<GridColumn> cols = {
      {"Debut", "Debut"}, {"RW", "R - W"}, {"Client", "Client"}, {"Dt", "Donnée"}};
  for (const Shown& s : shown_in(ResultWindow::RequestGrid, family))
    cols.push_back({s.column(), std::string(s.appearance->text)});
  Grid g;
  std::string list;
  for (const auto& c : cols) {
    g.titles.push_back(c.title);
    g.data.columns.push_back(c.field);
    list += (list.empty() ? "" : ", ") + c.field;
  }
  Statement st = db.prepare("select " + list + " from interrog order by Debut, RW, Client");
  while (st.step()) {
    std::vector<Value> row;
    for (int i = 0; i < st.column_count(); ++i) row.push_back(st.column(i));
    g.data.rows.push_back(std::move(row));
  }
  return g;
}

}  // namespace

ResultGrids resultats(Tbd& bd) {
  Database& db = bd.db();
  ResultGrids r;
  r.family = result_family(bd.settings.Simul);
  r.seuil_label = "Seuil = " + std::to_string(bd.settings.Seuil);
  r.coherence = bd.settings.Rowa;
  r.requests = request_grid(db, r.family);

  r.by_client.titles = {"Donnée", "Client", "Nombre"};
  r.by_client.data.columns = {"Dt", "Client", "Nombre"};
  for (const auto& c : count_by_item_client(db)) r.by_client.data.rows.push_back({c.dt, c.client, c.nbre});

  r.by_kind.titles = {"Donnée", "Client", "R - W", "Nombre"};
  r.by_kind.data.columns = {"Dt", "Client", "RW", "Nombre"};
  for (const auto& c : count_by_item_kind_client(db))
    r.by_kind.data.rows.push_back({c.dt, c.client, c.rw, c.nbre});
  return r;
}

}  // namespace taviron
