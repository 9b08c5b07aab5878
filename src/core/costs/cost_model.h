// The response-time formulas of the two consistency protocols, computed in
// memory for one item's placement: pair rows of the maj table, the client
// costs of transf_cout, and propa_Maj/transf of one client. Shared by the
// store modules appli_rowa_p / appli_quorum_p and by the strategy runs.
#pragma once

#include <cstdint>
#include <vector>

#include "costs/path_cost.h"
#include "store/grid_tree.h"

namespace taviron {

enum class Protocol { Rowa = 0, Vote = 1 };

// The protocol of the Rowa setting: 0 ROWA, anything else majority vote.
inline Protocol protocol_of(int rowa) { return rowa == 0 ? Protocol::Rowa : Protocol::Vote; }

struct Quorums {
  int write = 0;
  int read = 0;
};
// write = n div 2 + 1, read = n - n div 2 for n replicas.
Quorums quorum_sizes(int replicas);

// One row of maj: two holders, the smaller identifier first, and the price
// of the tree path from the first to the second.
struct PairRow {
  int noeud = -1;
  int dest = -1;
  double maj = 0;
};

// Transfert and Maj of a client row.
struct ClientCost {
  double transfert = 0;
  double maj = 0;
};

// base plus the quorum - 1 first costs of ascending (all of them when there
// are fewer), added one by one in that order: the majority-vote sum of the
// nearest other holders.
double quorum_sum(double base, const std::vector<double>& ascending, int quorum);

// Majority vote over the other holders' costs from the serving holder, in
// ascending order: the write adds the write_quorum - 1 first to level + 1 + t,
// the read the read_quorum - 1 first to t.
ClientCost vote_costs(int level, double t, const std::vector<double>& ascending, Quorums q);

// Prices one placement of the current item. begin() takes the placement;
// the per-holder sums are then computed once per serving holder.
class PlacementCosts {
 public:
  // Borrows both (they must outlive this object).
  PlacementCosts(const GridTree& tree, PathPricer& pricer);

  // Takes a placement (replica states in tree order) and the quorum sizes
  // to price it with (ignored under ROWA).
  void begin(const std::vector<int>& column, Quorums quorums, Protocol protocol = Protocol::Vote);
  // The maj rows of the placement: holders by identifier, each pair once.
  std::vector<PairRow> pair_rows() const;
  // transf_cout's values for a client served by dest, its read path priced
  // as path_cost (the price of its Chemin).
  ClientCost transf_cout(Protocol protocol, int dest, double path_cost);
  // propa_Maj then transf for a client served by dest.
  ClientCost propa_transf(Protocol protocol, int dest, double path_cost);
  // The majprov rows of the last vote propa_Maj for dest: other holders in
  // tree order with the price from dest.
  std::vector<std::pair<int, double>> majprov_rows(int dest);
  int holder_count() const { return static_cast<int>(holders_.size()); }
  const Quorums& quorums() const { return quorums_; }

 private:
  struct PerDest {
    std::uint64_t stamp = 0;
    double rowa_sum = 0;      // sum of the maj rows naming dest
    double rowa_propa = 0;    // level + 1 plus the directed costs, in tree order
    std::vector<double> sym;  // maj rows naming dest, ascending (vote)
    std::vector<double> dir;  // directed costs from dest, ascending (vote)
  };
  PerDest& per(int dest);
  std::vector<int> rank_;  // position of each node in identifier order
  Protocol protocol_ = Protocol::Vote;
  const GridTree& tree_;
  PathPricer& pricer_;
  std::vector<int> holders_;        // tree order
  std::vector<int> holders_by_id_;  // identifier order
  Quorums quorums_;
  std::vector<PerDest> per_;
  std::uint64_t stamp_ = 0;
};

}  // namespace taviron
