// Replica lookup on the largest tree the identifiers allow (9 levels, default
// counts, replicas on every non-client level) and on the 4-level default:
// the in-memory search alone, and the store procedure (one read of distrib,
// search, the four fields of every client written in one transaction).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>

#include "store/bd_p.h"
#include "store/cherche_clt_repliq.h"
#include "structure/distrib_p.h"

namespace fs = std::filesystem;
using namespace taviron;

namespace {

// Owns a generated tree in its own temporary folder. Each benchmark builds one ahead of its timed
// loop, so generation stays out of the figures.
struct Home {
  fs::path path;
  std::unique_ptr<Tbd> bd;
  explicit Home(int levels) {
    path = fs::temp_directory_path() / ("taviron-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(path);
    bd = std::make_unique<Tbd>(path, 1);
    Tdistrib_f form(*bd);
    bd->ctx.view_width = 1280;
    form.leave_level_count(std::to_string(levels));
    form.build_levels();
    // Levels count from 1 here and the last one, the clients', is left out: with 4 levels, 1, 2
    // and 3 get replicas.
    for (int level = 1; level < levels; ++level) form.set_repliq(level, true);
    form.distribute_nodes();
    form.distribute_replicas();
    form.finish();
  }
  ~Home() {
    // Members outlive the destructor body, so the store is released by hand before its folder is
    // deleted. The error code keeps a failed removal from throwing.
    bd.reset();
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void peak_memory(benchmark::State& state) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // The peak covers the whole process so far: a run also reports memory reached by earlier ones,
  // and the figure never falls.
  state.counters["peak_rss_kb"] = static_cast<double>(u.ru_maxrss);
}

void BM_LookupInMemory(benchmark::State& state) {
  Home home(static_cast<int>(state.range(0)));
  GridTree tree = load_grid_tree(home.bd->db());
  int holders = 0;
  // The comparison adds 1 for each node whose first entry is not negative.
  for (const auto& n : tree.nodes) holders += n.d[0] >= 0;
  for (auto _ : state) benchmark::DoNotOptimize(lookup_paths(tree, 0));
  state.counters["clients"] = static_cast<double>(tree.clients.size());
  state.counters["holders"] = holders;
  peak_memory(state);
}
BENCHMARK(BM_LookupInMemory)->Arg(4)->Arg(9)->Unit(benchmark::kMicrosecond);

void BM_ChercheCltRepliq(benchmark::State& state) {
  Home home(static_cast<int>(state.range(0)));
  // The store is not reset between iterations, so later ones work on rows already processed.
  for (auto _ : state) benchmark::DoNotOptimize(cherche_clt_repliq(*home.bd));
  peak_memory(state);
}
BENCHMARK(BM_ChercheCltRepliq)->Arg(4)->Arg(9)->Unit(benchmark::kMicrosecond);

void BM_ReadTree(benchmark::State& state) {
  Home home(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(load_grid_tree(home.bd->db()));
}
BENCHMARK(BM_ReadTree)->Arg(9)->Unit(benchmark::kMicrosecond);

void BM_WritePaths(benchmark::State& state) {
  Home home(static_cast<int>(state.range(0)));
  GridTree tree = load_grid_tree(home.bd->db());
  // Searched once, outside the loop: every iteration writes these same paths again.
  auto paths = lookup_paths(tree, 0);
  for (auto _ : state) write_paths(home.bd->db(), tree, paths);
}
BENCHMARK(BM_WritePaths)->Arg(9)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
