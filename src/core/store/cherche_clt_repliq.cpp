#include "store/cherche_clt_repliq.h"

#include <algorithm>

#include "store/bd_p.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/row_batch.h"

namespace taviron {

namespace {

void append_text(const GridTree& tree, const std::vector<int>& nodes, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i) out += '-';
    out += tree.nodes[static_cast<std::size_t>(nodes[i])].noeud;
  }
}

// Compares the texts of two paths in character-code order, in reused buffers.
int compare_path_text(const GridTree& tree, const std::vector<int>& a, const std::vector<int>& b) {
  thread_local std::string ta, tb;
  append_text(tree, a, ta);
  append_text(tree, b, tb);
  return ta.compare(tb);
}

// The Avant rule: the last node climbed on the client's side when it lies
// below dest, the father of dest otherwise.
int avant_of(const GridTree& tree, int client, int dest, int last_climbed) {
  // A greater level is deeper. On a layered tree the result is the node just before dest on the
  // path: in c-p-r, ending at r, it is p; in c-p-r-q, ending at q, p is not deeper than q, so the
  // father r is taken.
  if (dest == client || last_climbed < 0 ||
      !(tree.nodes[static_cast<std::size_t>(last_climbed)].level >
        tree.nodes[static_cast<std::size_t>(dest)].level))
    return tree.nodes[static_cast<std::size_t>(dest)].father;
  return last_climbed;
}

}  // namespace

CandidatePath tree_path(const GridTree& tree, int client, int holder) {
  CandidatePath p;
  // At most one node per level on each side, and the meeting node.
  const int bound = std::max(0, tree.level_of(client)) + std::max(0, tree.level_of(holder)) + 1;
  p.nodes.reserve(static_cast<std::size_t>(bound));
  thread_local std::vector<int> down;
  down.clear();
  int meet = climb(
      tree, client, holder,
      [&](int n) {
        p.nodes.push_back(n);
        p.last_climbed = n;
      },
      [&](int n) { down.push_back(n); });
  if (meet < 0)
    throw StoreError("Chemin introuvable entre " + tree.nodes[static_cast<std::size_t>(client)].noeud +
                     " et " + tree.nodes[static_cast<std::size_t>(holder)].noeud);
  p.nodes.push_back(meet);
  for (auto it = down.rbegin(); it != down.rend(); ++it) p.nodes.push_back(*it);
  int len = -1;
  for (int n : p.nodes) len += static_cast<int>(tree.nodes[static_cast<std::size_t>(n)].noeud.size()) + 1;
  p.length = len;
  return p;
}

std::string path_text(const GridTree& tree, const std::vector<int>& nodes) {
  std::string s;
  append_text(tree, nodes, s);
  return s;
}

bool better_path(const GridTree& tree, const CandidatePath& c, const CandidatePath* best) {
  if (!best) return c.length <= kNoPathLength;  // the empty start text loses to any path
  if (c.length != best->length) return c.length < best->length;
  // At equal length the greater text wins: "a-r-c" replaces "a-r-b". Identical texts keep the
  // current best.
  return compare_path_text(tree, best->nodes, c.nodes) < 0;
}

// With no best path only client is filled in and the rest keeps its defaults; callers recognise
// this case by a negative dest.
ClientPath finish_path(const GridTree& tree, int client, const CandidatePath* best) {
  ClientPath r;
  r.client = client;
  if (!best) return r;
  r.path = best->nodes;
  r.last_climbed = best->last_climbed;
  r.dest = best->nodes.back();
  r.chemin = path_text(tree, best->nodes);
  r.pere_dest = tree.nodes[static_cast<std::size_t>(r.dest)].father;
  r.avant = avant_of(tree, client, r.dest, best->last_climbed);
  return r;
}

// Same count as the length in tree_path, without building the node list. The two must agree, since
// best_path_for and offer use this one to discard candidates before tree_path is called.
int path_length(const GridTree& tree, int client, int holder) {
  int len = -1;
  auto add = [&](int n) {
    len += static_cast<int>(tree.nodes[static_cast<std::size_t>(n)].noeud.size()) + 1;
  };
  int meet = climb(tree, client, holder, add, add);
  if (meet < 0) return tree_path(tree, client, holder).length;  // reports the broken tree
  add(meet);
  return len;
}

ClientPath best_path_for(const GridTree& tree, int client, const std::vector<int>& holders) {
  // Lengths first; paths are built only for the holders at the shortest length.
  thread_local std::vector<int> lengths;
  lengths.resize(holders.size());
  // Starting from the limit means that holders farther than kNoPathLength match no best length,
  // and a client with no others gets no path.
  int best_length = kNoPathLength;
  for (std::size_t i = 0; i < holders.size(); ++i) {
    lengths[i] = path_length(tree, client, holders[i]);
    best_length = std::min(best_length, lengths[i]);
  }
  CandidatePath best;
  bool have = false;
  for (std::size_t i = 0; i < holders.size(); ++i) {
    if (lengths[i] != best_length) continue;
    CandidatePath cand = tree_path(tree, client, holders[i]);
    if (better_path(tree, cand, have ? &best : nullptr)) {
      best = std::move(cand);
      have = true;
    }
  }
  return finish_path(tree, client, have ? &best : nullptr);
}

namespace {

// True when every node but one root has its father exactly one level up: then
// the climbing walk from a client to a holder is the path through their
// lowest common ancestor, and the search can be done once per subtree.
bool is_layered(const GridTree& tree) {
  // A root is a node that is its own father. Exactly one is required, so that any client and
  // holder share an ancestor.
  int roots = 0;
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    const GridNode& n = tree.nodes[i];
    if (n.father == static_cast<int>(i)) {
      ++roots;
    } else if (tree.nodes[static_cast<std::size_t>(n.father)].level + 1 != n.level) {
      return false;
    }
  }
  return roots == 1;
}

// The best way down from a node to a holder of its subtree: the length of
// the text after the node ("-x-...-h", empty when the node holds the item)
// and the first node below it on the way (-1 when the node holds); the text
// and the nodes follow the chain of first nodes.
struct Down {
  bool valid = false;
  int length = 0;
  int next = -1;
};

// The text of the way down through child u: "-u" and u's own way down.
void append_via(const GridTree& tree, const std::vector<Down>& down, int u, std::string& out) {
  for (; u >= 0; u = down[static_cast<std::size_t>(u)].next) {
    out += '-';
    out += tree.nodes[static_cast<std::size_t>(u)].noeud;
  }
}

int via_length(const GridTree& tree, const std::vector<Down>& down, int u) {
  return 1 + static_cast<int>(tree.nodes[static_cast<std::size_t>(u)].noeud.size()) +
         down[static_cast<std::size_t>(u)].length;
}

}  // namespace

LayeredIndex layered_index(const GridTree& tree) {
  LayeredIndex x;
  x.layered = is_layered(tree);
  if (!x.layered) return x;
  const std::size_t n = tree.nodes.size();
  x.children.assign(n, {});
  x.order.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    x.order[i] = static_cast<int>(i);
    int f = tree.nodes[i].father;
    if (f != static_cast<int>(i)) x.children[static_cast<std::size_t>(f)].push_back(static_cast<int>(i));
  }
  std::stable_sort(x.order.begin(), x.order.end(), [&](int a, int b) {
    return tree.nodes[static_cast<std::size_t>(a)].level > tree.nodes[static_cast<std::size_t>(b)].level;
  });
  return x;
}

namespace {

std::vector<ClientPath> lookup_layered(const GridTree& tree, const LayeredIndex& index,
                                       const std::vector<char>& holds) {
  const std::size_t n = tree.nodes.size();
  const std::vector<std::vector<int>>& children = index.children;
  // Texts are compared only between candidates of the same length, in
  // reused buffers.
  thread_local std::string ta, tb;
  std::vector<Down> down(n);
  // Shorter text wins, then the greater text (the prefix before it is shared).
  for (int v : index.order) {
    Down& best = down[static_cast<std::size_t>(v)];
    if (holds[static_cast<std::size_t>(v)]) {
      best.valid = true;
      continue;  // nothing below is shorter than the node itself
    }
    for (int u : children[static_cast<std::size_t>(v)]) {
      if (!down[static_cast<std::size_t>(u)].valid) continue;
      const int length = via_length(tree, down, u);
      if (best.valid) {
        if (length > best.length) continue;
        if (length == best.length) {
          ta.clear();
          tb.clear();
          append_via(tree, down, best.next, ta);
          append_via(tree, down, u, tb);
          if (!(ta < tb)) continue;
        }
      }
      best.valid = true;
      best.length = length;
      best.next = u;
    }
  }

  std::vector<ClientPath> out;
  out.reserve(tree.clients.size());
  std::vector<int> ancestors;
  std::vector<int> prefix_lengths;  // characters of the ids from the client to each ancestor
  for (int c : tree.clients) {
    ancestors.clear();
    prefix_lengths.clear();
    int prefix_len = -1;
    for (int a = c;; a = tree.nodes[static_cast<std::size_t>(a)].father) {
      ancestors.push_back(a);
      prefix_len += static_cast<int>(tree.nodes[static_cast<std::size_t>(a)].noeud.size()) + 1;
      prefix_lengths.push_back(prefix_len);
      if (tree.nodes[static_cast<std::size_t>(a)].father == a) break;
    }
    // The whole text of a candidate: meeting at ancestor j, through u (-1: j holds).
    auto full_text = [&](std::size_t j, int u, std::string& text) {
      text.clear();
      for (std::size_t k = 0; k <= j; ++k) {
        if (k) text += '-';
        text += tree.nodes[static_cast<std::size_t>(ancestors[k])].noeud;
      }
      if (u >= 0) append_via(tree, down, u, text);
    };
    // The best candidate so far: meeting level j, the child it goes down through.
    bool have = false;
    std::size_t best_j = 0;
    int best_u = -1;
    int best_total = 0;
    for (std::size_t j = 0; j < ancestors.size(); ++j) {
      int a = ancestors[j];
      auto consider = [&](int u) {
        int total = prefix_lengths[j] + (u < 0 ? 0 : via_length(tree, down, u));
        if (total > kNoPathLength) return;
        if (have && total > best_total) return;
        if (have && total == best_total) {
          full_text(best_j, best_u, ta);
          full_text(j, u, tb);
          if (!(ta < tb)) return;
        }
        have = true;
        best_j = j;
        best_u = u;
        best_total = total;
      };
      if (holds[static_cast<std::size_t>(a)]) consider(-1);
      if (j == 0) continue;  // a client has no children
      int from = ancestors[j - 1];
      for (int u : children[static_cast<std::size_t>(a)]) {
        if (u == from || !down[static_cast<std::size_t>(u)].valid) continue;
        consider(u);
      }
    }
    if (!have) {
      out.push_back(finish_path(tree, c, nullptr));
      continue;
    }
    CandidatePath best;
    best.nodes.assign(ancestors.begin(), ancestors.begin() + static_cast<long>(best_j) + 1);
    for (int u = best_u; u >= 0; u = down[static_cast<std::size_t>(u)].next) best.nodes.push_back(u);
    best.length = best_total;
    best.last_climbed = best_j ? ancestors[best_j - 1] : -1;
    out.push_back(finish_path(tree, c, &best));
  }
  return out;
}

}  // namespace

std::vector<ClientPath> lookup_paths(const GridTree& tree, const std::vector<int>& holders) {
  return lookup_paths(tree, layered_index(tree), holders);
}

std::vector<ClientPath> lookup_paths(const GridTree& tree, const LayeredIndex& index,
                                     const std::vector<int>& holders) {
  if (index.layered) {
    std::vector<char> holds(tree.nodes.size(), 0);
    for (int h : holders) holds[static_cast<std::size_t>(h)] = 1;
    return lookup_layered(tree, index, holds);
  }
  std::vector<ClientPath> out;
  out.reserve(tree.clients.size());
  for (int c : tree.clients) out.push_back(best_path_for(tree, c, holders));
  return out;
}

std::vector<ClientPath> lookup_paths(const GridTree& tree, int item) {
  std::vector<int> holders;
  // A value of 0 or more in the item's column means that the node holds it; a negative one means
  // that it does not.
  for (std::size_t i = 0; i < tree.nodes.size(); ++i)
    if (tree.nodes[i].d[static_cast<std::size_t>(item)] >= 0) holders.push_back(static_cast<int>(i));
  return lookup_paths(tree, holders);
}

void write_paths(Database& db, const GridTree& tree, const std::vector<ClientPath>& paths) {
  Transaction tx(db);
  // Each row added gives the key Ordre first, then the four columns in this order.
  RowBatch rows = RowBatch::update(db, "distrib", "Ordre", {"Dest", "Avant", "Chemin", "Pere_dest"});
  auto id = [&](int n) -> Value {
    if (n < 0) return std::monostate{};
    return tree.nodes[static_cast<std::size_t>(n)].noeud;
  };
  // A client without a path gets null in all four columns, so values from an earlier search do not
  // remain.
  for (const auto& p : paths)
    rows.add({std::int64_t{tree.nodes[static_cast<std::size_t>(p.client)].ordre}, id(p.dest), id(p.avant),
              p.dest < 0 ? Value{} : Value{p.chemin}, id(p.pere_dest)});
  rows.flush();
  tx.commit();
}

ReplicaLookup::ReplicaLookup(const GridTree& tree)
    : tree_(tree),
      index_(layered_index(tree)),
      column_(tree.nodes.size(), -1),
      best_(tree.clients.size()),
      saved_in_(tree.clients.size(), 0) {}

// Saves a client's best path the first time it changes in a trial. Later calls find the trial
// number in saved_in_ and do nothing, so the saved copy stays the one from before the trial. It
// must be called before best_[pos] is modified.
void ReplicaLookup::remember(std::size_t pos) {
  if (!in_trial_ || saved_in_[pos] == trial_) return;
  saved_in_[pos] = trial_;
  trial_saved_.emplace_back(pos, best_[pos]);
}

void ReplicaLookup::offer(std::size_t pos, int holder) {
  Best& b = best_[pos];
  int client = tree_.clients[pos];
  if (b.have) {
    int len = path_length(tree_, client, holder);
    // Only a strictly longer path is dropped here; one of equal length can still win on its text.
    if (len > b.path.length) return;
  }
  CandidatePath cand = tree_path(tree_, client, holder);
  if (better_path(tree_, cand, b.have ? &b.path : nullptr)) {
    remember(pos);
    b.path = std::move(cand);
    b.dest = holder;
    b.have = true;
    ++version_;
  }
}

void ReplicaLookup::search(std::size_t pos) {
  remember(pos);
  best_[pos] = Best{};
  ++version_;
  // Lengths first; paths are built only for the holders at the shortest
  // length, which alone can win.
  const int client = tree_.clients[pos];
  thread_local std::vector<int> lengths;
  lengths.resize(holders_.size());
  int shortest = kNoPathLength + 1;
  for (std::size_t i = 0; i < holders_.size(); ++i) {
    lengths[i] = path_length(tree_, client, holders_[i]);
    shortest = std::min(shortest, lengths[i]);
  }
  for (std::size_t i = 0; i < holders_.size(); ++i)
    if (lengths[i] == shortest) offer(pos, holders_[i]);
}

void ReplicaLookup::reset(const std::vector<int>& column) {
  in_trial_ = false;
  column_ = column;
  column_.resize(tree_.nodes.size(), -1);
  holders_.clear();
  for (std::size_t i = 0; i < column_.size(); ++i)
    if (column_[i] >= 0) holders_.push_back(static_cast<int>(i));
  holder_count_ = static_cast<int>(holders_.size());
  // One full search, then the incremental updates start from its results.
  std::vector<ClientPath> found = lookup_paths(tree_, index_, holders_);
  for (std::size_t i = 0; i < best_.size(); ++i) {
    Best b;
    if (found[i].dest >= 0) {
      b.have = true;
      b.dest = found[i].dest;
      b.path.nodes = std::move(found[i].path);
      b.path.length = static_cast<int>(found[i].chemin.size());
      b.path.last_climbed = found[i].last_climbed;
    }
    best_[i] = std::move(b);
  }
  ++version_;
}

void ReplicaLookup::set_state(int node, int value) {
  int& cur = column_[static_cast<std::size_t>(node)];
  bool was = cur >= 0, now = value >= 0;
  cur = value;
  // Only the sign matters to the search: going from 0 to 5 updates the column and leaves the paths
  // alone.
  if (was == now) return;
  if (now) {
    ++holder_count_;
    holders_.insert(std::lower_bound(holders_.begin(), holders_.end(), node), node);
    // A new holder adds one candidate per client, so comparing it with the current best is enough.
    for (std::size_t i = 0; i < best_.size(); ++i) offer(i, node);
  } else {
    --holder_count_;
    // The node must leave the list before the searches below, or they would find it again. Clients
    // whose best path ends elsewhere keep it, as losing another candidate cannot change their
    // best.
    holders_.erase(std::lower_bound(holders_.begin(), holders_.end(), node));
    for (std::size_t i = 0; i < best_.size(); ++i)
      if (best_[i].have && best_[i].dest == node) search(i);
  }
}

// Copies the column and the holder list at once, but best paths only as they change, through
// remember. Raising the trial number makes all earlier marks in saved_in_ out of date without
// clearing them.
void ReplicaLookup::begin_trial() {
  in_trial_ = true;
  ++trial_;
  trial_column_ = column_;
  trial_holders_ = holders_;
  trial_saved_.clear();
}

void ReplicaLookup::keep_trial() { in_trial_ = false; }

// Undoes an open trial from its saved copies, then brings any remaining differences with the given
// column in through set_state. The trial is closed first, so those updates are not recorded. The
// column must have at least as many entries as column_.
void ReplicaLookup::rollback_to(const std::vector<int>& column) {
  if (in_trial_) {
    in_trial_ = false;
    for (auto& [pos, best] : trial_saved_) best_[pos] = std::move(best);
    trial_saved_.clear();
    column_.swap(trial_column_);
    holders_.swap(trial_holders_);
    holder_count_ = static_cast<int>(holders_.size());
    ++version_;
  }
  for (std::size_t n = 0; n < column_.size(); ++n)
    if (column_[n] != column[n]) set_state(static_cast<int>(n), column[n]);
}

// Gives the same node as the avant of finish_path without building the path text, and -1 when the
// client has no path.
int ReplicaLookup::avant(std::size_t pos) const {
  const Best& b = best_[pos];
  if (!b.have) return -1;
  return avant_of(tree_, tree_.clients[pos], b.path.nodes.back(), b.path.last_climbed);
}

ClientPath ReplicaLookup::result(std::size_t pos) const {
  const Best& b = best_[pos];
  return finish_path(tree_, tree_.clients[pos], b.have ? &b.path : nullptr);
}

std::vector<ClientPath> ReplicaLookup::results() const {
  std::vector<ClientPath> out;
  out.reserve(best_.size());
  for (std::size_t i = 0; i < best_.size(); ++i) out.push_back(result(i));
  return out;
}

std::vector<ClientPath> cherche_clt_repliq(Tbd& bd) {
  // The tree is loaded from the store at each call, so the holders considered are those stored at
  // that moment, for the data column current in the run context.
  GridTree tree = load_grid_tree(bd.db());
  auto paths = lookup_paths(tree, replica_index(bd.ctx.cur_data_col));
  write_paths(bd.db(), tree, paths);
  return paths;
}

}  // namespace taviron
