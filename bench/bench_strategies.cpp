// Strategy runs on generated workloads: cascade, best client, common parent,
// the static run and best ancestor under both protocols, on the 9-level tree
// with replicas on every non-client level and on the 4-level default tree,
// beside the floor of writing one run's result rows. Peak memory as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>

#include "store/bd_p.h"
#include "store/row_batch.h"
#include "store/schema.h"
#include "strategies/strategy_commands.h"
#include "structure/distrib_p.h"

namespace taviron {
namespace {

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
std::unique_ptr<Env> make_env(int levels, bool replicas_everywhere) {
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

Env& env(int levels) {
  static std::map<int, std::unique_ptr<Env>> envs;
  auto& e = envs[levels];
  if (!e) e = make_env(levels, levels == 9);
  return *e;
}

void restore_placement(Tbd& bd) {
  bd.db().exec(
      "update distrib set D1=(select D1 from placement_orig p where p.Ordre=distrib.Ordre), "
      "D2=(select D2 from placement_orig p where p.Ordre=distrib.Ordre), "
      "D3=(select D3 from placement_orig p where p.Ordre=distrib.Ordre), "
      "D4=(select D4 from placement_orig p where p.Ordre=distrib.Ordre)");
}

void peak(benchmark::State& state) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["peak_rss_kb"] = static_cast<double>(u.ru_maxrss);
  state.counters["requests"] = static_cast<double>(
      value_int(env(static_cast<int>(state.range(0))).bd->db().scalar("select count(*) from interrog")));
}

// One run's result rows written to the store: Rep, Dest and a result column
// of every interrog row, in one transaction.
void BM_WriteFloor(benchmark::State& state) {
  Tbd& bd = *env(static_cast<int>(state.range(0))).bd;
  std::vector<std::int64_t> ids;
  std::vector<std::string> dests;
  Statement q = bd.db().prepare("select rowid, Client from interrog");
  while (q.step()) {
    ids.push_back(q.column_int(0));
    dests.push_back(q.column_text(1));
  }
  double v = 1;
  for (auto _ : state) {
    // The same grouped statements the runs write their result rows with.
    Transaction tx(bd.db());
    RowBatch rows = RowBatch::update(bd.db(), "interrog", "rowid", {"Rep", "Dest", "Repale2"});
    for (std::size_t i = 0; i < ids.size(); ++i) {
      double x = v + static_cast<double>(i % 97) / 7.0;
      rows.add({ids[i], x, dests[i], x});
    }
    rows.flush();
    tx.commit();
    v += 1;
  }
  peak(state);
}

template <class F>
void run_command(benchmark::State& state, F command, bool restore) {
  Tbd& bd = *env(static_cast<int>(state.range(0))).bd;
  bd.settings.Rowa = static_cast<int>(state.range(1));
  for (auto _ : state) {
    if (restore) {
      state.PauseTiming();
      restore_placement(bd);
      state.ResumeTiming();
    }
    CommandResult r = command(bd);
    benchmark::DoNotOptimize(r);
  }
  peak(state);
}

void BM_Cascade(benchmark::State& s) {
  run_command(
      s, [](Tbd& bd) { return simuler_cascade(bd); }, false);
}
void BM_Client(benchmark::State& s) {
  run_command(
      s, [](Tbd& bd) { return simuler_client(bd); }, false);
}
void BM_Commun(benchmark::State& s) {
  run_command(
      s, [](Tbd& bd) { return simuler_commun(bd, 6); }, false);
}
void BM_Brute(benchmark::State& s) {
  run_command(
      s, [](Tbd& bd) { return simuler_brute(bd); }, true);
}
void BM_Ancetre(benchmark::State& s) {
  run_command(
      s, [](Tbd& bd) { return simuler_ancetre(bd, false); }, true);
}

void args(benchmark::internal::Benchmark* b) {
  for (int levels : {9, 4})
    for (int rowa : {0, 1}) b->Args({levels, rowa});
  b->ArgNames({"levels", "rowa"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_WriteFloor)->Arg(9)->Arg(4)->ArgNames({"levels"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cascade)->Apply(args);
BENCHMARK(BM_Client)->Apply(args);
BENCHMARK(BM_Commun)->Apply(args);
BENCHMARK(BM_Brute)->Apply(args);
BENCHMARK(BM_Ancetre)->Apply(args);

}  // namespace
}  // namespace taviron

BENCHMARK_MAIN();
