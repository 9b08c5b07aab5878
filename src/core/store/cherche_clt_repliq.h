// The replica lookup: for each client, the nearest holder of the current item
// (fewest characters of path text, ties to the greater text), the path to it,
// the node before it and its father. Pure in-memory search plus the store
// procedure that writes the four fields of every client row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/grid_tree.h"

namespace taviron {

class Database;
class Tbd;

// One tree path from a client to a holder, climbing as the lookup climbs:
// the deeper end first, the holder's side first at equal levels.
struct CandidatePath {
  std::vector<int> nodes;  // client first, holder last
  int length = 0;          // characters of the path text
  int last_climbed = -1;   // last node climbed on the client's side, -1 when none
};

// Builds the path between client and holder. Throws StoreError when the
// fathers never meet (a broken tree).
CandidatePath tree_path(const GridTree& tree, int client, int holder);
// The path text: identifiers joined by "-".
std::string path_text(const GridTree& tree, const std::vector<int>& nodes);

// A path of more characters than this is never chosen.
inline constexpr int kNoPathLength = 101;

struct ClientPath {
  int client = -1;
  int dest = -1;          // serving holder, -1 when no node holds the item
  int avant = -1;         // node just before dest on the path
  int pere_dest = -1;     // father of dest
  std::string chemin;     // path text, empty when no holder
  std::vector<int> path;  // node indices, client first
  int last_climbed = -1;  // last node climbed on the client's side
};

// True when the candidate beats the best so far: shorter text, or the same
// length and a greater text.
bool better_path(const GridTree& tree, const CandidatePath& candidate, const CandidatePath* best);

// What the lookup of a tree whose every node but the root has its father one
// level up reads of the tree alone: its nodes by level, deepest first, and
// each node's sons. Built once per tree by a lookup that searches often.
struct LayeredIndex {
  bool layered = false;                    // the tree has that shape
  std::vector<std::vector<int>> children;  // when layered
  std::vector<int> order;                  // when layered
};
LayeredIndex layered_index(const GridTree& tree);

// Finds the serving holder of every client for the item (0..3), holders in
// Ordre order (the result does not depend on that order).
std::vector<ClientPath> lookup_paths(const GridTree& tree, int item);
// The same for an explicit set of holders.
std::vector<ClientPath> lookup_paths(const GridTree& tree, const std::vector<int>& holders);
// The same with the tree's index already built (layered_index of this tree).
std::vector<ClientPath> lookup_paths(const GridTree& tree, const LayeredIndex& index,
                                     const std::vector<int>& holders);
// Characters of the path text between client and holder, without building it.
int path_length(const GridTree& tree, int client, int holder);
// The serving holder of one client among the given holders.
ClientPath best_path_for(const GridTree& tree, int client, const std::vector<int>& holders);
// Completes one client's result from its best candidate (Avant and Pere_dest rules).
ClientPath finish_path(const GridTree& tree, int client, const CandidatePath* best);

// Writes Dest, Avant, Chemin and Pere_dest of each client row, in one
// transaction; a client without holder gets the four fields null.
void write_paths(Database& db, const GridTree& tree, const std::vector<ClientPath>& paths);

// The lookup kept up to date while a placement changes one node at a time:
// adding a holder compares it with every client's best path, removing one
// searches again only for the clients it served. Gives, after any sequence of
// changes, what lookup_paths gives for the resulting holder set.
class ReplicaLookup {
 public:
  // Borrows the tree (it must outlive the lookup); no holder yet.
  explicit ReplicaLookup(const GridTree& tree);
  // Replaces the holder set by the nodes whose value is 0 or more (one per
  // node, in tree order) and searches every client again.
  void reset(const std::vector<int>& column);
  // Sets one node's replica state, updating the clients it concerns.
  void set_state(int node, int value);
  int state(int node) const { return column_[static_cast<std::size_t>(node)]; }
  const std::vector<int>& column() const { return column_; }
  int holder_count() const { return holder_count_; }
  // Serving holder of the i-th client of tree.clients, -1 when none.
  int dest(std::size_t client_pos) const { return best_[client_pos].have ? best_[client_pos].dest : -1; }
  // Avant of the i-th client's result (the Avant rule of finish_path), -1
  // when it has no holder; builds no path text.
  int avant(std::size_t client_pos) const;
  // Full result of the i-th client (Avant and Pere_dest rules applied).
  ClientPath result(std::size_t client_pos) const;
  std::vector<ClientPath> results() const;
  // Changes since the last call: bumped whenever some client's result changes.
  std::uint64_t version() const { return version_; }

  // A trial: set_state calls after begin_trial() are recorded, so that
  // rollback_to(column) can put the lookup back as it was before the trial
  // without searching again, then move it to `column` (the same holder set
  // in the usual case); keep_trial() keeps the changes. One trial at a time;
  // reset() ends any trial.
  void begin_trial();
  void keep_trial();
  void rollback_to(const std::vector<int>& column);

 private:
  struct Best {
    bool have = false;
    int dest = -1;
    CandidatePath path;
  };
  void offer(std::size_t pos, int holder);
  void search(std::size_t pos);
  // Keeps the client's result as it was before the trial (first change only).
  void remember(std::size_t pos);
  const GridTree& tree_;
  LayeredIndex index_;
  std::vector<int> column_;
  std::vector<int> holders_;  // nodes with a state of 0 or more, tree order
  std::vector<Best> best_;
  int holder_count_ = 0;
  std::uint64_t version_ = 0;
  // The trial under way: the column and holders before it, and the results
  // of the clients it changed, each once (saved_in_ holds the trial's number).
  bool in_trial_ = false;
  std::uint64_t trial_ = 0;
  std::vector<int> trial_column_;
  std::vector<int> trial_holders_;
  std::vector<std::pair<std::size_t, Best>> trial_saved_;
  std::vector<std::uint64_t> saved_in_;
};

// The store procedure: reads distrib once, looks up every client for the item
// of ctx.cur_data_col and writes the results. Returns them.
std::vector<ClientPath> cherche_clt_repliq(Tbd& bd);

}  // namespace taviron
