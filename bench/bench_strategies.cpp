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

#include "bench_grid.h"
#include "bench_support.h"
#include "store/bd_p.h"
#include "store/row_batch.h"
#include "store/schema.h"
#include "strategies/strategy_commands.h"
#include "structure/distrib_p.h"

namespace taviron {
namespace {

using bench::Env;
using bench::make_env;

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
  const auto [ids, dests] = bench::interrog_clients(bd.db());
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
