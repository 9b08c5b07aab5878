// Request generation, the replayed sequence, the selection of potential
// requests and their marking on the 9-level default tree (99 clients), for a
// mean of 50 and of 500 requests per client; and one change step of 10 %.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "bench_support.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "structure/distrib_p.h"
#include "workload/distrib_req_p.h"
#include "workload/requests_p.h"

namespace {

using namespace taviron;

using bench::Home;
using bench::nine_level_tree;

void BM_generation_sequence_selection_marking(benchmark::State& state) {
  Home home;
  Tbd bd(home.path, 1);
  nine_level_tree(bd);
  bd.settings.Seuil = static_cast<int>(state.range(0)) / 5;  // a client asks about mean / 4 times per item
  std::int64_t rows = 0;
  for (auto _ : state) {
    Transaction tx(bd.db());
    Tdistrib_req_f form(bd);
    form.mean_text = std::to_string(state.range(0));
    form.dist_demande();
    suite_req(bd);
    select_potentiels(bd, PotSource::demande);
    marquer_potentiels(bd);
    tx.commit();
    rows = value_int(bd.db().scalar("select count(*) from demande"));
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["requests"] = static_cast<double>(rows);
}
BENCHMARK(BM_generation_sequence_selection_marking)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_change_step_ten_percent(benchmark::State& state) {
  Home home;
  Tbd bd(home.path, 1);
  nine_level_tree(bd);
  bd.settings.Seuil = static_cast<int>(state.range(0)) / 5;
  Tdistrib_req_f form(bd);
  form.mean_text = std::to_string(state.range(0));
  form.distribuer();
  std::int64_t moves = 0;
  for (auto _ : state) {
    Transaction tx(bd.db());
    suite_req(bd);
    std::int64_t pool = select_potentiels(bd, PotSource::interrog);
    moves = proba(bd, pool / 10).moves;
    tx.commit();
  }
  state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_change_step_ten_percent)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
