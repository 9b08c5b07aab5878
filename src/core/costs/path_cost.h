// Path pricing shared by the ROWA and majority-vote cost models: the price of
// a path text (cout_chemin) and its index-based twin that sums the same hops
// in the same order, with the directed pair costs between nodes kept in memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/grid_tree.h"

namespace taviron {

// The price of a path text "start-n1-n2-...-" walked from start: each hop
// costs data_size_mb / Bande of the greater identifier of its two ends, summed
// in walking order. A path with no hop costs 0. Throws UserError when a hop
// crosses a Bande of 0, StoreError when a node of the text is unknown.
double cout_chemin(const GridTree& tree, std::string_view path, std::string_view start, int data_size_mb);

// The text of the tree path from a to b as cout_chemin reads it: identifiers
// each followed by "-".
std::string tree_path_text(const GridTree& tree, int a, int b);

// Hop and path prices on node indices; directed pair costs cached per pair.
class PathPricer {
 public:
  // Borrows the tree (it must outlive the pricer).
  PathPricer(const GridTree& tree, int data_size_mb);
  // One hop between neighbours prev and next; throws UserError on a Bande of 0.
  double hop(int prev, int next) const;
  // Sum of the hops of nodes[0] -> nodes[1] -> ..., in that order.
  double path(const std::vector<int>& nodes) const;
  // The tree path from a to b (the climbing rule of tree_path), priced from a.
  // Cached: the same pair is walked once.
  double pair(int a, int b);
  int data_size_mb() const { return size_; }

 private:
  double walk(int a, int b) const;
  const GridTree& tree_;
  int size_;
  std::vector<double> cache_;  // n*n, NaN until computed
};

// Level of a node as the cost models read it: its first character as a
// digit. Throws ConversionError otherwise.
int node_level(const GridTree& tree, int node);

}  // namespace taviron
