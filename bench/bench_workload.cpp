// Request generation, the replayed sequence, the selection of potential
// requests and their marking on the 9-level default tree (99 clients), for a
// mean of 50 and of 500 requests per client; one change step of 10 %; and
// each generator choice on 495,000 requests (mean 5000), as a ratio to the
// uniform draw timed in the same iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <random>

#include "bench_support.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "store/random_source.h"
#include "store/value.h"
#include "structure/distrib_p.h"
#include "workload/distrib_req_p.h"
#include "workload/request_generator.h"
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

// The generator's choices, one per benchmark argument; 0 is the uniform draw.
struct NamedChoices {
  const char* name;
  GeneratorChoices choices;
};
const NamedChoices kChoices[] = {
    {"uniforme", {}},
    {"ecritures=20", {.write_percent = 20}},
    {"zipf-donnees=1", {.zipf_items = 1.0}},
    {"zipf-clients=1", {.zipf_clients = 1.0}},
    {"clients-chauds=10,part-chaude=80", {.hot_clients = 10, .hot_percent = 80}},
    {"localite=50", {.locality_percent = 50}},
    {"arrivees=poisson", {.arrivals = Arrivals::poisson}},
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The draw alone (in memory, over the clients with their ancestors) or the
// whole "Distribuer" (draw, demande written, interrog rebuilt); the
// counter ratio_uniforme divides the choice's time by the uniform draw's,
// both measured in each iteration.
void choice_benchmark(benchmark::State& state, bool whole) {
  const NamedChoices& c = kChoices[state.range(0)];
  state.SetLabel(c.name);
  Home home;
  Tbd bd(home.path, 1);
  nine_level_tree(bd);
  const std::vector<WorkloadClient> clients = workload_clients(bd.db(), true);
  const std::int64_t total = 5000 * static_cast<std::int64_t>(clients.size());
  auto run = [&](const GeneratorChoices& choices) {
    if (!whole) {
      RandomSource random(7);
      benchmark::DoNotOptimize(draw_requests(choices, clients, total, random));
      return;
    }
    Tdistrib_req_f form(bd);
    form.mean_text = "5000";
    form.writes_text = std::to_string(choices.write_percent);
    form.zipf_items_text = format_float(choices.zipf_items);
    form.zipf_clients_text = format_float(choices.zipf_clients);
    form.hot_clients_text = std::to_string(choices.hot_clients);
    form.hot_share_text = std::to_string(choices.hot_percent);
    form.locality_text = std::to_string(choices.locality_percent);
    form.arrivals = choices.arrivals;
    form.distribuer();
  };
  double choice_seconds = 0;
  double uniform_seconds = 0;
  // A choice that concentrates the requests on few clients can pass the
  // replayed start-time limit on this many requests: "Distribuer" refuses it.
  if (whole) try {
      run(c.choices);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    run(c.choices);
    choice_seconds += seconds_since(start);
    state.PauseTiming();
    start = std::chrono::steady_clock::now();
    run(GeneratorChoices{});
    uniform_seconds += seconds_since(start);
    state.ResumeTiming();
  }
  state.counters["requests"] = static_cast<double>(total);
  state.counters["ratio_uniforme"] = uniform_seconds > 0 ? choice_seconds / uniform_seconds : 0;
}

void BM_choice_draw(benchmark::State& state) { choice_benchmark(state, false); }
void BM_choice_distribuer(benchmark::State& state) { choice_benchmark(state, true); }
BENCHMARK(BM_choice_draw)->DenseRange(0, std::size(kChoices) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_choice_distribuer)->DenseRange(0, std::size(kChoices) - 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
