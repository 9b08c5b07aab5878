/*
 * Prices a walk through the grid tree as the sum of its hops, a hop being the data size over the
 * bandwidth of one of its two nodes. The same hop price serves paths given as text, as node lists
 * and as pairs of nodes. Pair prices are kept for the life of the PathPricer, so the tree must not
 * change under it.
 */
#include "costs/path_cost.h"

#include <cmath>
#include <limits>

#include "store/cherche_clt_repliq.h"
#include "store/errors.h"

namespace taviron {

namespace {

[[noreturn]] void zero_band(const std::string& noeud) {
  throw UserError("Division par zéro : la bande passante du lien du noeud " + noeud + " est nulle");
}

double hop_cost(const GridNode& prev, const GridNode& next, int size) {
  // The bandwidth is that of the deeper node, or of the greater identifier on equal levels, so a
  // hop costs the same both ways: size 100 over bande 20 gives 5.
  bool next_smaller = next.level != prev.level ? next.level < prev.level : next.noeud < prev.noeud;
  const GridNode& deeper = next_smaller ? prev : next;
  if (deeper.bande == 0) zero_band(deeper.noeud);
  return static_cast<double>(size) / static_cast<double>(deeper.bande);
}

}  // namespace

double cout_chemin(const GridTree& tree, std::string_view path, std::string_view start, int data_size_mb) {
  auto node = [&](std::string_view id) -> const GridNode& {
    int i = tree.index_of(id);
    if (i < 0) throw StoreError("Noeud inconnu sur le chemin : " + std::string(id));
    return tree.nodes[static_cast<std::size_t>(i)];
  };
  double sum = 0;
  // Path "A-B-C-" from A leaves "B-C-", priced as A to B plus B to C, while "A-" costs 0. A token
  // counts once its dash is met.
  if (path.size() <= start.size() + 1) return 0;
  std::string_view rest = path.substr(start.size() + 1);
  const GridNode* prev = &node(start);
  std::size_t from = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '-') continue;
    const GridNode& tok = node(rest.substr(from, i - from));
    sum += hop_cost(*prev, tok, data_size_mb);
    prev = &tok;
    from = i + 1;
  }
  return sum;
}

std::string tree_path_text(const GridTree& tree, int a, int b) {
  CandidatePath p = tree_path(tree, a, b);
  std::string s;
  for (int n : p.nodes) s += tree.nodes[static_cast<std::size_t>(n)].noeud + "-";
  return s;
}

// NaN marks a pair not priced yet, since 0 is a real price, that of a node to itself.
PathPricer::PathPricer(const GridTree& tree, int data_size_mb)
    : tree_(tree),
      size_(data_size_mb),
      cache_(tree.nodes.size() * tree.nodes.size(), std::numeric_limits<double>::quiet_NaN()) {}

double PathPricer::hop(int prev, int next) const {
  return hop_cost(tree_.nodes[static_cast<std::size_t>(prev)], tree_.nodes[static_cast<std::size_t>(next)],
                  size_);
}

double PathPricer::path(const std::vector<int>& nodes) const {
  double sum = 0;
  for (std::size_t i = 1; i < nodes.size(); ++i) sum += hop(nodes[i - 1], nodes[i]);
  return sum;
}

double PathPricer::walk(int a, int b) const {
  thread_local std::vector<int> down;
  down.clear();
  double sum = 0;
  int meet = climb(
      tree_, a, b, [&](int n) { sum += hop(n, tree_.nodes[static_cast<std::size_t>(n)].father); },
      [&](int n) { down.push_back(n); });
  if (meet < 0) return path(tree_path(tree_, a, b).nodes);  // reports the broken tree
  int prev = meet;
  // down was filled from b upwards, so it is read backwards to add the hops in travel order, as
  // path does.
  for (auto it = down.rbegin(); it != down.rend(); ++it) {
    sum += hop(prev, *it);
    prev = *it;
  }
  return sum;
}

double PathPricer::pair(int a, int b) {
  double& c = cache_[static_cast<std::size_t>(a) * tree_.nodes.size() + static_cast<std::size_t>(b)];
  if (std::isnan(c)) c = walk(a, b);
  return c;
}

// The level comes from the first digit of the identifier, not from the node's level field: "27"
// gives 2.
int node_level(const GridTree& tree, int node) {
  const std::string& id = tree.nodes[static_cast<std::size_t>(node)].noeud;
  if (id.empty() || id[0] < '0' || id[0] > '9')
    throw ConversionError("'" + id + "' n'est pas un niveau valide");
  return id[0] - '0';
}

}  // namespace taviron
