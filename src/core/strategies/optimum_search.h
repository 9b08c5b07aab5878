// The exact optimum of one item's placement on a small tree: every non-empty
// set of the tree's nodes is priced with the lookup and the cost formulas
// the strategies share, and the set with the smallest total response time
// over the item's requests wins. Used by the "optimum" strategy
// (strategy_commands) and its benchmark.
//
// Equal totals: two totals within kOptimumTieTolerance of the smallest one
// (relative) are equal, so that a tie the model makes is not decided by the
// rounding of a sum taken in another order; among equal totals the set with
// fewer replicas wins, then the one whose sorted list of Ordre values comes
// first. The choice does not depend on the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "costs/cost_model.h"
#include "costs/path_cost.h"
#include "store/grid_tree.h"

namespace taviron {

// The most candidate nodes the search takes on: 2^24 - 1 placements per
// item take about 12 s on one core (bench_strategies), under a minute for
// the four items together.
inline constexpr int kOptimumMaxCandidates = 24;
inline constexpr double kOptimumTieTolerance = 1e-9;

// What the caller sees of a search under way: progress(done, total) and
// stop(), both called on the calling thread before the search and a few
// times a second during it; a true stop() ends the search without a result.
struct SearchControl {
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
  std::function<bool()> stop;
};

struct OptimumChoice {
  bool stopped = false;
  std::vector<int> holders;  // node indices, in tree order (= Ordre order)
  double total = 0;          // the item's summed response times for that set
  std::uint64_t priced = 0;  // placements priced
};

class OptimumSearch {
 public:
  // Reads the tree's paths and prices once (the pricer's cache is filled
  // here, on the calling thread). UserError when the tree has more than
  // kOptimumMaxCandidates nodes.
  OptimumSearch(const GridTree& tree, PathPricer& pricer, Protocol protocol);

  // reads[i] / writes[i]: the item's read and write requests of the i-th
  // client of tree.clients. threads 0: every core.
  OptimumChoice search(const std::vector<std::int64_t>& reads, const std::vector<std::int64_t>& writes,
                       const SearchControl& control = {}, unsigned threads = 0) const;

  int candidates() const { return n_; }

  // True when a beats b under the tie rule (fewer replicas, then the first
  // sorted list of Ordre values); bit i is node i.
  static bool preferred(std::uint32_t a, std::uint32_t b);

 private:
  friend class OptimumWorker;
  const GridTree& tree_;
  Protocol protocol_;
  int n_ = 0;
  std::vector<int> level1_;                                     // level + 1 of each node
  std::vector<int> by_identifier_;                              // nodes in identifier order
  std::vector<double> sym_;                                     // n*n: the maj row's price between d and r
  std::vector<std::vector<std::pair<int, double>>> ascending_;  // per node: other nodes by sym price
  // Per client of tree.clients: nodes by the lookup's preference, the rank of
  // each node in it (n when out of reach), the price of its path to each node.
  std::vector<std::vector<int>> preference_;
  std::vector<std::vector<int>> rank_;
  std::vector<std::vector<double>> path_;
};

class RunFrame;
struct RunOutcome;

inline constexpr const char* kOptimumStopped =
    "Recherche de l'optimum arrêtée : aucun placement ni temps de réponse n'est changé";

// The strategy on a frame: for each item, its read and write requests
// counted per client, the search, the chosen set placed (0 on its nodes, -1
// on the others), the lookup and the pricing; then write() with the result
// column. The node limit is checked before the first item; a stop throws
// UserError(kOptimumStopped) before anything is written. progress sees the
// placements of every item together.
RunOutcome optimum_run(RunFrame& frame, const SearchControl& control, const std::string& result_column);

}  // namespace taviron
