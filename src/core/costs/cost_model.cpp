/*
 * Prices one placement of an item under ROWA or majority vote, from the path prices a PathPricer
 * gives. begin must come first: it lists the holders and opens a new stamp, and the sums of a
 * serving holder are then worked out on first use and kept until the next begin. The two client
 * pricings share those sums but differ in the direction the paths are walked and the order the
 * costs are added.
 */
#include "costs/cost_model.h"

#include <algorithm>

namespace taviron {

// The sizes add up to replicas + 1, so a read quorum and a write quorum share a holder: 4 replicas
// give write 3 and read 2, 5 give 3 and 3.
Quorums quorum_sizes(int replicas) { return Quorums{replicas / 2 + 1, replicas - replicas / 2}; }

// With base 2, costs 1, 3, 4 and quorum 3 the result is 2 + 1 + 3 = 6; the serving holder is the
// vote not added.
double quorum_sum(double base, const std::vector<double>& ascending, int quorum) {
  for (int k = 1; k <= static_cast<int>(ascending.size()) && k <= quorum - 1; ++k)
    base += ascending[static_cast<std::size_t>(k - 1)];
  return base;
}

ClientCost vote_costs(int level, double t, const std::vector<double>& ascending, Quorums q) {
  // The read takes no more holders than the write.
  return {quorum_sum(t, ascending, std::min(q.read, q.write)), quorum_sum(level + 1 + t, ascending, q.write)};
}

PlacementCosts::PlacementCosts(const GridTree& tree, PathPricer& pricer)
    : rank_(tree.nodes.size()), tree_(tree), pricer_(pricer), per_(tree.nodes.size()) {
  std::vector<int> order(tree.nodes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return tree.nodes[static_cast<std::size_t>(a)].noeud < tree.nodes[static_cast<std::size_t>(b)].noeud;
  });
  // Inverts order: identifiers 2, 0, 1 in tree order give order {1, 2, 0} and rank_ {2, 0, 1}.
  for (std::size_t i = 0; i < order.size(); ++i)
    rank_[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
}

void PlacementCosts::begin(const std::vector<int>& column, Quorums quorums, Protocol protocol) {
  // Makes the entries of per_ stale without clearing them.
  ++stamp_;
  protocol_ = protocol;
  quorums_ = quorums;
  holders_.clear();
  for (std::size_t i = 0; i < column.size(); ++i)
    if (column[i] >= 0) holders_.push_back(static_cast<int>(i));
  holders_by_id_ = holders_;
  std::sort(holders_by_id_.begin(), holders_by_id_.end(), [&](int a, int b) {
    return rank_[static_cast<std::size_t>(a)] < rank_[static_cast<std::size_t>(b)];
  });
}

std::vector<PairRow> PlacementCosts::pair_rows() const {
  std::vector<PairRow> rows;
  for (std::size_t i = 0; i < holders_by_id_.size(); ++i)
    for (std::size_t j = i + 1; j < holders_by_id_.size(); ++j)
      rows.push_back(
          {holders_by_id_[i], holders_by_id_[j], pricer_.pair(holders_by_id_[i], holders_by_id_[j])});
  return rows;
}

PlacementCosts::PerDest& PlacementCosts::per(int dest) {
  PerDest& p = per_[static_cast<std::size_t>(dest)];
  if (p.stamp == stamp_) return p;
  p.stamp = stamp_;
  int drank = rank_[static_cast<std::size_t>(dest)];
  bool vote = protocol_ == Protocol::Vote;
  // Rows of maj that name dest, in table order (identifier order).
  p.rowa_sum = 0;
  p.sym.clear();
  for (int r : holders_by_id_) {
    if (r == dest) continue;
    // Walked from the smaller identifier, as in pair_rows; the reverse walk adds the hops in
    // another order and may round differently.
    double c = drank < rank_[static_cast<std::size_t>(r)] ? pricer_.pair(dest, r) : pricer_.pair(r, dest);
    p.rowa_sum += c;
    if (vote) p.sym.push_back(c);
  }
  p.rowa_propa = node_level(tree_, dest) + 1;
  p.dir.clear();
  for (int r : holders_) {
    if (r == dest) continue;
    double c = pricer_.pair(dest, r);
    p.rowa_propa += c;
    if (vote) p.dir.push_back(c);
  }
  if (vote) {
    std::sort(p.sym.begin(), p.sym.end());
    std::sort(p.dir.begin(), p.dir.end());
  }
  return p;
}

// A Vote call needs a begin for Vote, since per fills sym and dir under that protocol alone.
ClientCost PlacementCosts::transf_cout(Protocol protocol, int dest, double t) {
  PerDest& p = per(dest);
  int v = node_level(tree_, dest);
  if (protocol == Protocol::Rowa) return {t, (v + 1) + p.rowa_sum};
  return vote_costs(v, t, p.sym, quorums_);
}

ClientCost PlacementCosts::propa_transf(Protocol protocol, int dest, double t) {
  PerDest& p = per(dest);
  if (protocol == Protocol::Rowa) return {t, p.rowa_propa};
  int v = node_level(tree_, dest);
  return {quorum_sum(t, p.dir, quorums_.read), quorum_sum(v + 1 + t, p.dir, quorums_.write)};
}

std::vector<std::pair<int, double>> PlacementCosts::majprov_rows(int dest) {
  std::vector<std::pair<int, double>> rows;
  for (int r : holders_)
    if (r != dest) rows.emplace_back(r, pricer_.pair(dest, r));
  return rows;
}

}  // namespace taviron
