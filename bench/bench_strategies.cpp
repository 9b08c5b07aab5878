// Strategy runs on generated workloads: cascade, best client, common parent,
// the static run and best ancestor under both protocols, on the 9-level tree
// with replicas on every non-client level and on the 4-level default tree,
// beside the floor of writing one run's result rows. Peak memory as a counter.
// The optimum's search on trees of 12, 16 and 20 nodes under both protocols,
// on every core and on one, its time per placement beside the floor of
// pricing one placement the plain way (the lookup searched again, the cost
// model's pricing of every client).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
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
#include "strategies/optimum_search.h"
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

// A tree of n nodes in memory: the root, two nodes on level 1, a third of
// the rest on level 2 and the others as clients, fathers taken in turn,
// bandwidths drawn; reads and writes drawn per client.
struct SmallTree {
  GridTree tree;
  std::vector<std::int64_t> reads, writes;
};
SmallTree small_tree(int n) {
  SmallTree t;
  const int level2 = (n - 3) / 3, clients = n - 3 - level2;
  std::mt19937 rng(static_cast<unsigned>(n));
  std::uniform_int_distribution<int> bande(10, 200), reads(0, 6), writes(0, 3);
  std::vector<std::vector<std::string>> levels = {{"01"}, {"11", "12"}, {}, {}};
  for (int i = 1; i <= level2; ++i) levels[2].push_back("2" + std::to_string(i));
  for (int i = 1; i <= clients; ++i) levels[3].push_back("3" + std::to_string(i));
  // Ordre: the deepest level first, the root last.
  int ordre = 1;
  for (int l = 3; l >= 0; --l)
    for (std::size_t i = 0; i < levels[static_cast<std::size_t>(l)].size(); ++i) {
      GridNode node;
      node.ordre = ordre++;
      node.noeud = levels[static_cast<std::size_t>(l)][i];
      const auto& up = levels[static_cast<std::size_t>(l == 0 ? 0 : l - 1)];
      node.pere = l == 0 ? "01" : up[i % up.size()];
      node.level = static_cast<char>('0' + l);
      node.bande = bande(rng);
      t.tree.nodes.push_back(node);
    }
  for (std::size_t i = 0; i < t.tree.nodes.size(); ++i) t.tree.by_noeud.emplace(t.tree.nodes[i].noeud, i);
  for (std::size_t i = 0; i < t.tree.nodes.size(); ++i) {
    GridNode& node = t.tree.nodes[i];
    node.father = t.tree.index_of(node.pere);
    if (node.level == '3') t.tree.clients.push_back(static_cast<int>(i));
  }
  t.tree.client_level = 3;
  for (std::size_t k = 0; k < t.tree.clients.size(); ++k) {
    t.reads.push_back(reads(rng));
    t.writes.push_back(writes(rng));
  }
  return t;
}

// The floor: one placement (about half the nodes) priced the plain way, as
// a strategy's pricing does it: the lookup searched again, then the cost
// model's pricing of every client. Seconds per placement.
double plain_placement(const SmallTree& t, Protocol protocol, int repeat) {
  PathPricer pricer(t.tree, 1000);
  ReplicaLookup lookup(t.tree);
  PlacementCosts costs(t.tree, pricer);
  std::vector<int> column(t.tree.nodes.size(), -1);
  for (std::size_t i = 0; i < column.size(); i += 2) column[i] = 0;
  int holders = 0;
  for (int c : column) holders += c >= 0;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < repeat; ++k) {
    lookup.reset(column);
    costs.begin(column, quorum_sizes(holders), protocol);
    double total = 0;
    for (std::size_t i = 0; i < t.tree.clients.size(); ++i) {
      const int d = lookup.dest(i);
      const ClientCost c = costs.transf_cout(protocol, d, pricer.pair(t.tree.clients[i], d));
      const double write = protocol == Protocol::Rowa ? c.maj + c.transfert : c.maj;
      total += static_cast<double>(t.reads[i]) * c.transfert + static_cast<double>(t.writes[i]) * write;
    }
    benchmark::DoNotOptimize(total);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeat;
}

// The search of one item; state.range(2): threads (0 every core). Counters:
// the placements priced, the wall time per placement and its ratio to the
// floor of pricing one placement the plain way, measured in the same run.
void BM_OptimumSearch(benchmark::State& state) {
  const SmallTree t = small_tree(static_cast<int>(state.range(0)));
  const Protocol protocol = state.range(1) ? Protocol::Vote : Protocol::Rowa;
  PathPricer pricer(t.tree, 1000);
  OptimumSearch search(t.tree, pricer, protocol);
  std::uint64_t priced = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    OptimumChoice c = search.search(t.reads, t.writes, {}, static_cast<unsigned>(state.range(2)));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    priced = c.priced;
    benchmark::DoNotOptimize(c);
  }
  const double per_placement =
      seconds / static_cast<double>(state.iterations()) / static_cast<double>(priced);
  state.counters["placements"] = static_cast<double>(priced);
  state.counters["ns_per_placement"] = per_placement * 1e9;
  state.counters["ratio_to_plain"] = per_placement / plain_placement(t, protocol, 20000);
}

// 12, 16 and 20 candidates on every core and on one; the node limit on one
// core (what an item costs there).
void optimum_args(benchmark::internal::Benchmark* b) {
  for (int n : {12, 16, 20})
    for (int rowa : {0, 1})
      for (int threads : {0, 1}) b->Args({n, rowa, threads});
  for (int rowa : {0, 1}) b->Args({kOptimumMaxCandidates, rowa, 1});
  b->ArgNames({"candidates", "rowa", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_OptimumSearch)->Apply(optimum_args);
BENCHMARK(BM_WriteFloor)->Arg(9)->Arg(4)->ArgNames({"levels"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cascade)->Apply(args);
BENCHMARK(BM_Client)->Apply(args);
BENCHMARK(BM_Commun)->Apply(args);
BENCHMARK(BM_Brute)->Apply(args);
BENCHMARK(BM_Ancetre)->Apply(args);

}  // namespace
}  // namespace taviron

BENCHMARK_MAIN();
