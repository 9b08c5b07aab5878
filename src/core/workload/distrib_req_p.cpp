#include "workload/distrib_req_p.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "store/bd_p.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/messages.h"
#include "store/option_table.h"
#include "store/row_batch.h"
#include "store/value.h"
#include "workload/requests_p.h"

namespace taviron {

std::vector<ItemClientCount> count_by_item_client(Database& db) {
  std::vector<ItemClientCount> rows;
  Statement st = db.prepare(
      "select Dt, Client, count(*) nbre from demande group by Dt, Client order by nbre desc, Dt, Client");
  while (st.step()) rows.push_back({st.column_text(0), st.column_text(1), st.column_int(2)});
  return rows;
}

std::vector<ItemKindClientCount> count_by_item_kind_client(Database& db) {
  std::vector<ItemKindClientCount> rows;
  Statement st = db.prepare(
      "select RW, Client, Dt, count(*) nbre from demande group by Dt, RW, Client order by Dt, RW, Client");
  while (st.step())
    rows.push_back({st.column_text(2), st.column_text(1), st.column_text(0), st.column_int(3)});
  return rows;
}

void Tdistrib_req_f::on_show() { load_grids(); }

void Tdistrib_req_f::load_grids() {
  by_item_kind_client = count_by_item_kind_client(bd_.db());
  by_item_client = count_by_item_client(bd_.db());
}

// Each client's start times grow by 3 on average, and the replayed copy in
// interrog adds the greatest of them plus one: with 5000 requests per client
// the replayed times stay within 32767 (the greatest seen lies near 31,800 on
// 99 clients). suite_req still refuses the rare workload that would not fit.
std::int64_t Tdistrib_req_f::max_mean() { return find_option("requetes", "moyenne")->max; }

void Tdistrib_req_f::dist_demande() {
  auto mean = parse_int(mean_text);
  if (!mean) throw UserError(kMsgInvalidNumber);

  Database& db = bd_.db();
  std::int64_t level = 0;
  std::int64_t n = 0;
  {
    Statement st = db.prepare("select Niveau, Nb_noeud from niveau order by Niveau desc limit 1");
    if (st.step()) {
      level = st.column_int(0);
      n = st.column_is_null(1) ? 0 : st.column_int(1);
    }
  }
  const std::int64_t bound = max_mean();
  if (*mean < 0 || *mean > bound) throw UserError(std::string(find_option("requetes", "moyenne")->refusal));

  Transaction tx(db);
  db.exec("delete from demande");
  db.exec("update distrib set Hr=-1");

  const std::int64_t total = std::int64_t{*mean} * n;
  bd_.random.reseed_from_clock();
  if (total <= 0) {
    tx.commit();
    return;
  }

  const int clients = static_cast<int>(n);
  std::vector<std::string> names(static_cast<std::size_t>(clients));
  for (int i = 0; i < clients; ++i)
    names[static_cast<std::size_t>(i)] = std::to_string(level) + std::to_string(i + 1);
  // The clients' clocks: every Hr starts at -1.
  std::vector<std::int64_t> hr(static_cast<std::size_t>(clients), -1);

  Statement insert = db.prepare("insert into demande (Client, RW, Debut, Dt) values (?, ?, ?, ?)");
  for (std::int64_t r = 0; r < total; ++r) {
    const auto i = static_cast<std::size_t>(bd_.random.uniform(clients));
    const std::int64_t t = hr[i] + bd_.random.uniform(5) + 1;
    hr[i] = t;
    const std::string rw = read_only ? std::string("0") : std::to_string(bd_.random.uniform(2));
    const std::string dt = single_item ? std::string("1") : std::to_string(bd_.random.uniform(4) + 1);
    insert.bind(1, names[i]).bind(2, rw).bind(3, t).bind(4, dt);
    insert.run();
  }

  // Each client's clock goes to every distrib row of that identifier (letter
  // case aside), found in one pass over distrib.
  std::unordered_map<std::string, std::size_t> client_of;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (hr[i] >= 0) client_of.emplace(to_lower(names[i]), i);
  std::vector<std::pair<std::int64_t, std::int64_t>> rows;  // rowid, Hr
  {
    Statement st = db.prepare("select rowid, Noeud from distrib where Noeud is not null");
    while (st.step())
      if (auto it = client_of.find(to_lower(st.column_text(1))); it != client_of.end())
        rows.emplace_back(st.column_int(0), hr[it->second]);
  }
  RowBatch set_hr = RowBatch::update(db, "distrib", "rowid", {"Hr"});
  for (auto [rowid, t] : rows) set_hr.add({rowid, t});
  set_hr.flush();
  tx.commit();
}

void Tdistrib_req_f::actualiser() { suite_req(bd_); }

void Tdistrib_req_f::distribuer() {
  Transaction tx(bd_.db());
  dist_demande();
  actualiser();
  tx.commit();
}

void Tdistrib_req_f::on_close() { bd_.rebuild_nb_donne(); }

}  // namespace taviron
