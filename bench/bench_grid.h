// The benchmark grids: a generated tree (the 9-level one with replicas on
// every non-client level, or a smaller default one) with 50 requests per
// client on average over the four items, Seuil 6 and the potential clients
// selected, in a temporary program folder. Shared by the strategy and
// campaign benchmarks.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/bd_p.h"
#include "structure/distrib_p.h"

namespace taviron::bench {

struct Env {
  std::filesystem::path home;
  std::unique_ptr<Tbd> bd;
  ~Env() {
    bd.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
};

// The tree, 50 requests per client on average, Seuil 6, potential clients.
inline std::unique_ptr<Env> make_env(int levels, bool replicas_everywhere) {
  auto env = std::make_unique<Env>();
  std::string tmpl = (std::filesystem::temp_directory_path() / "taviron-bench-XXXXXX").string();
  env->home = mkdtemp(tmpl.data());
  env->bd = std::make_unique<Tbd>(env->home, 12345);
  Tbd& bd = *env->bd;
  Database& db = bd.db();
  Transaction tx(db);
  Tdistrib_f form(bd);
  form.on_show();
  form.leave_level_count(std::to_string(levels));
  form.build_levels();
  if (replicas_everywhere)
    for (int l = 1; l < levels; ++l) form.set_repliq(l, true);
  form.distribute_nodes();
  form.distribute_replicas();
  if (replicas_everywhere)
    db.exec(
        "update niveau set Nb_repliq2=Nb_repliq1, Nb_repliq3=(Nb_repliq1+1)/2, Nb_repliq4=(Nb_repliq1+2)/3");
  form.finish();
  bd.load_settings();
  bd.settings.Seuil = 6;
  bd.settings.Rowa = 0;
  bd.store_settings();
  bd.ctx.data_size_mb = bd.stored_data_size();

  std::mt19937 rng(2024);
  auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  std::vector<std::string> clients;
  std::string lvl = std::to_string(bd.client_level());
  Statement st = db.prepare("select Noeud from distrib where substr(Noeud, 1, 1)=? order by Ordre");
  st.bind(1, lvl);
  while (st.step()) clients.push_back(st.column_text(0));
  Statement ins = db.prepare("insert into demande (Debut, RW, Client, Dt) values (?, ?, ?, ?)");
  const int total = static_cast<int>(clients.size()) * 50;
  std::vector<int> count(clients.size(), 0), clock(clients.size(), 0);
  for (int k = 0; k < total; ++k)
    count[static_cast<std::size_t>(uni(0, static_cast<int>(clients.size()) - 1))]++;
  for (std::size_t c = 0; c < clients.size(); ++c)
    for (int k = 0; k < count[c]; ++k) {
      clock[c] += uni(1, 5);
      ins.bind(1, std::int64_t{clock[c]})
          .bind(2, std::to_string(uni(0, 1)))
          .bind(3, clients[c])
          .bind(4, std::to_string(uni(1, 4)));
      ins.run();
    }
  db.exec(
      "insert into interrog (Debut, RW, Client, Dt) select Debut + (select max(Debut) + 1 from demande), RW, "
      "Client, Dt from demande");
  db.exec(
      "insert into client_pot select a.Debut, a.RW, a.Client, a.Dt, '0' from demande a where a.Client in "
      "(select b.Client from demande b where b.Dt=a.Dt group by b.Client having count(*)>6)");
  bd.rebuild_nb_donne();
  // TAVIRON_BENCH_CACHE_KB: page cache of the connection, to compare settings.
  if (const char* kb = std::getenv("TAVIRON_BENCH_CACHE_KB"))
    db.exec("PRAGMA cache_size=-" + std::to_string(std::atoi(kb)));
  db.exec("create table placement_orig as select Ordre, D1, D2, D3, D4 from distrib");
  tx.commit();
  return env;
}

}  // namespace taviron::bench
