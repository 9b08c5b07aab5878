// The result figures on large sequences: the history chart's rows for 49,500
// requests (99 clients × 500), the per-client chart over them, and the
// per-scenario charts reading 100 scenario files of 4,950 requests each
// (all requests, potential clients, new potential clients).
#include "bench_results.h"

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
using bench::Home;
using bench::sequence;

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
