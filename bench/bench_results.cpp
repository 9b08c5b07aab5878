// The result figures on large sequences: the history chart's rows for 49,500
// requests (99 clients × 500), the per-client chart over them, and the
// per-scenario charts reading 100 scenario files of 4,950 requests each
// (all requests, potential clients, new potential clients).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "persistence/table_files.h"
#include "results/charts.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "structure/distrib_p.h"

namespace {

using namespace taviron;

struct Home {
  Home() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("taviron-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
  }
  ~Home() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// `rows` requests of the 99 clients straight into interrog (the generator
// bounds a workload to what Debut can number): Debut = row / 99, kind, item
// and Pot drawn, every result column filled.
void fill_interrog(Tbd& bd, int rows) {
  Database& db = bd.db();
  std::vector<std::string> clients;
  {
    Statement st = db.prepare("select Noeud from distrib where substr(Noeud, 1, 1) = '8' order by Ordre");
    while (st.step()) clients.push_back(st.column_text(0));
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> time(0.5, 12.0);
  Transaction tx(db);
  db.exec("delete from interrog");
  Statement ins = db.prepare(
      "insert into interrog (Debut, RW, Client, Dt, Pot, Repcas, Repcli, Repper, Repanc, Repale, Repale2) "
      "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (int i = 0; i < rows; ++i) {
    const std::size_t c = static_cast<std::size_t>(i) % clients.size();
    ins.bind(1, Value{std::int64_t{i / static_cast<int>(clients.size())}});
    ins.bind(2, Value{std::string(rng() % 4 == 0 ? "1" : "0")});
    ins.bind(3, Value{clients[c]});
    ins.bind(4, Value{std::to_string(1 + rng() % 4)});
    ins.bind(5, Value{std::string(c % 5 == 0 ? "1" : "0")});
    for (int k = 6; k <= 11; ++k) ins.bind(k, Value{time(rng)});
    ins.run();
  }
  tx.commit();
}

// The 9-level default tree (99 clients) and `rows` requests.
void sequence(Tbd& bd, int rows) {
  Tdistrib_f form(bd);
  form.leave_level_count("9");
  form.build_levels();
  form.distribute_nodes();
  form.distribute_replicas();
  form.finish();
  fill_interrog(bd, rows);
}

void BM_history_figures_49500(benchmark::State& state) {
  Home home;
  Tbd bd(home.path, 1);
  sequence(bd, 49500);
  std::size_t groups = 0;
  for (auto _ : state) {
    ChartResult r = chart_figures(bd, ChartKind::Historique, '.');
    groups = r.chart.data.rows.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_history_figures_49500)->Unit(benchmark::kMillisecond);

void BM_per_client_figures_49500(benchmark::State& state) {
  Home home;
  Tbd bd(home.path, 1);
  sequence(bd, 49500);
  for (auto _ : state) {
    ChartResult r = chart_figures(bd, ChartKind::Clients, '.');
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_per_client_figures_49500)->Unit(benchmark::kMillisecond);

// 100 scenario files of 4,950 requests in save_dir; range(0) is the selection
// (0 all, 1 potential clients, 2 new potential clients).
void BM_scenarios_100_files_4950(benchmark::State& state) {
  Home home;
  Tbd bd(home.path, 1);
  sequence(bd, 4950);
  std::filesystem::path dir = home.path / "sauv" / "result" / "rowa" / "1";
  std::filesystem::create_directories(dir);
  bd.ctx.save_dir = dir.string();
  for (int n = 0; n < 100; ++n)
    save_table_file(bd.db(), "interrog", dir / ("interrog_" + std::to_string(n) + ".db"));
  const ChartKind kinds[] = {ChartKind::Scenarios, ChartKind::Potentiels, ChartKind::Nouveaux};
  const ChartKind kind = kinds[state.range(0)];
  std::size_t groups = 0;
  for (auto _ : state) {
    Transaction tx(bd.db());
    ChartResult r = chart_figures(bd, kind, '.');
    tx.commit();
    groups = r.chart.data.rows.size();
  }
  state.counters["groups"] = static_cast<double>(groups);
  state.counters["rows"] = static_cast<double>(value_int(bd.db().scalar("select count(*) from interrog")));
}
BENCHMARK(BM_scenarios_100_files_4950)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
