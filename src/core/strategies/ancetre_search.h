// "Meilleur ancêtre" (the units ancetre_rowa_p and ancetre_quorum_p, written
// once for both protocols): per item the placement minimising its heavy
// clients' total response time, by a level sweep and a local search, then
// the pricing. The menu command and the campaigns call it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "strategies/run_frame.h"

namespace taviron {

class Database;
class UserPort;

// What the search of one item leaves besides the prices: its final placement
// and the rows of its work tables.
struct AncestorTrace {
  std::vector<int> column;               // the item's final placement, tree order
  std::vector<ClientReqRow> client_req;  // the heavy clients and their holders
  // The son rows of the last move to the sons, when one was tried.
  std::optional<std::vector<std::pair<int, int>>> son;
  // The majprov rows of the last majority-vote pricing.
  std::optional<std::vector<std::pair<int, double>>> majprov;
  std::map<int, int> d1s;  // node -> the state saved in D1s by a move to it
};

// The work tables after a run: each table as the last item that wrote it
// left it, D1s of every node saved by any item. write() stores them (D1s of
// distrib, client_req, son, majprov), leaving a table no item wrote as it is.
struct AncestorTables {
  std::optional<std::vector<ClientReqRow>> client_req;
  std::optional<std::vector<std::pair<int, int>>> son;
  std::optional<std::vector<std::pair<int, double>>> majprov;
  std::map<int, int> d1s;

  void add(AncestorTrace trace);
  void write(Database& db, const GridTree& tree) const;
};

// Runs the whole best-ancestor pass of the current item (after begin_item):
// no heavy client -> root alone under ROWA, placement unchanged under vote
// (no trace); otherwise the search (trait_req), its placement set on the
// frame. Then the pricing on that placement. Progress steps go to progress
// when it is not null (the ROWA module). UserError as the pricing.
std::optional<AncestorTrace> ancetre_item(RunFrame& frame, UserPort* progress);

// The searches a campaign has run, per item: the heavy clients searched for
// (node, reads, writes), the trace and the progress steps the search made.
// The search depends on nothing else on a given frame (tree, bandwidths,
// protocol), so a search over the same heavy clients is not run again.
struct AncestorMemo {
  struct Entry {
    std::vector<std::array<std::int64_t, 3>> heavy;
    AncestorTrace trace;
    int steps = 0;
  };
  std::map<std::string, Entry> by_item;
};

// The treatment of the current item as a campaign re-runs it: the search
// over the requesters above Seuil (every requester when Seuil_anc is set),
// without first testing that one is above Seuil; with no requester to serve,
// the rule of an item without heavy client (root alone under ROWA, placement
// unchanged under vote). Then the pricing. Returns the search's trace. With
// a memo (kept for one frame), the item's last search is taken again when
// its heavy clients are the same, its progress steps made again.
std::optional<AncestorTrace> ancetre_trait_req(RunFrame& frame, UserPort* progress,
                                               AncestorMemo* memo = nullptr);

// The run over nb_donne, results in Repanc of demande and interrog, the
// work tables of the run written with them.
RunOutcome ancetre_run(RunFrame& frame, UserPort* progress);

}  // namespace taviron
