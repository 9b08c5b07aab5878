// Sweep plans: the check of a plan of 10^8 runs (four lists of 100 values),
// refused from the lengths of its lists, beside its floor measured in the
// same run: the check of a plan of one run. Also one run built alone from a
// plan at the limit (100,000 runs), which is what a sweep does per run. Peak
// memory as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "experiments/plan.h"
#include "store/errors.h"

namespace {

using namespace taviron;

std::string numbers(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += (i > 1 ? "," : "") + std::to_string(i);
  return out;
}

const std::string kHuge = R"({"structure": {"niveaux": [4]}, "requetes": {"moyenne": [)" + numbers(100) +
                          R"(]}, "parametres": {"seuil": [)" + numbers(100) + R"(], "nb-ecr": [)" +
                          numbers(100) + R"(]}, "simuler": ["cascade"], "graines": [)" + numbers(100) + "]}";
const std::string kOne =
    R"({"structure": {"niveaux": [4]}, "requetes": {"moyenne": [5]}, "simuler": ["cascade"], "graines": [1]})";
const std::string kAtLimit = R"({"structure": {"niveaux": [4]}, "requetes": {"moyenne": [)" + numbers(100) +
                             R"(]}, "parametres": {"seuil": [)" + numbers(100) +
                             R"(]}, "simuler": ["cascade", "brute"], "graines": [)" + numbers(10) + "]}";

void peak(benchmark::State& state) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["peak_rss_kb"] = static_cast<double>(u.ru_maxrss);
}

void BM_Floor_PlanOfOneRun(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(experiments::parse_plan(kOne));
  peak(state);
}
BENCHMARK(BM_Floor_PlanOfOneRun)->Unit(benchmark::kMicrosecond);

void BM_PlanOf10e8RunsRefused(benchmark::State& state) {
  benchmark::IterationCount refused = 0;
  for (auto _ : state) {
    try {
      experiments::parse_plan(kHuge);
    } catch (const UserError&) {
      ++refused;
    }
  }
  if (refused != state.iterations()) state.SkipWithError("the plan of 10^8 runs was accepted");
  peak(state);
}
BENCHMARK(BM_PlanOf10e8RunsRefused)->Unit(benchmark::kMicrosecond);

void BM_OneRunOfAPlanAtTheLimit(benchmark::State& state) {
  const experiments::Plan plan = experiments::parse_plan(kAtLimit);
  std::uint64_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(experiments::run_at(plan, k));
    k = (k + 7919) % experiments::run_count(plan);
  }
  peak(state);
}
BENCHMARK(BM_OneRunOfAPlanAtTheLimit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
