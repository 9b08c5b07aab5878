#include "store/cherche_clt_repliq.h"

#include <algorithm>

#include "store/bd_p.h"
#include "store/database.h"
#include "store/errors.h"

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

}  // namespace

CandidatePath tree_path(const GridTree& tree, int client, int holder) {
  CandidatePath p;
  thread_local std::vector<int> down;
  down.clear();
  int a = client, b = holder;
  std::size_t guard = 2 * tree.nodes.size() + 4;
  while (a != b) {
    if (guard-- == 0)
      throw StoreError("Chemin introuvable entre " + tree.nodes[static_cast<std::size_t>(client)].noeud +
                       " et " + tree.nodes[static_cast<std::size_t>(holder)].noeud);
    const GridNode& na = tree.nodes[static_cast<std::size_t>(a)];
    const GridNode& nb = tree.nodes[static_cast<std::size_t>(b)];
    if (na.level > nb.level) {
      p.nodes.push_back(a);
      p.last_climbed = a;
      a = na.father;
    } else {
      down.push_back(b);
      b = nb.father;
    }
  }
  p.nodes.push_back(a);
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
  if (!best) return c.length < 101;
  if (c.length != best->length) return c.length < best->length;
  return compare_path_text(tree, best->nodes, c.nodes) < 0;
}

ClientPath finish_path(const GridTree& tree, int client, const CandidatePath* best) {
  ClientPath r;
  r.client = client;
  if (!best) return r;
  r.path = best->nodes;
  r.dest = best->nodes.back();
  r.chemin = path_text(tree, best->nodes);
  r.pere_dest = tree.nodes[static_cast<std::size_t>(r.dest)].father;
  r.avant = best->last_climbed;
  if (r.dest == client || r.avant < 0 ||
      !(tree.nodes[static_cast<std::size_t>(r.avant)].level > tree.nodes[static_cast<std::size_t>(r.dest)].level))
    r.avant = r.pere_dest;
  return r;
}

std::vector<ClientPath> lookup_paths(const GridTree& tree, const std::vector<int>& holders) {
  std::vector<ClientPath> out;
  out.reserve(tree.clients.size());
  for (int c : tree.clients) {
    CandidatePath best;
    bool have = false;
    for (int h : holders) {
      CandidatePath cand = tree_path(tree, c, h);
      if (better_path(tree, cand, have ? &best : nullptr)) {
        best = std::move(cand);
        have = true;
      }
    }
    out.push_back(finish_path(tree, c, have ? &best : nullptr));
  }
  return out;
}

std::vector<ClientPath> lookup_paths(const GridTree& tree, int item) {
  std::vector<int> holders;
  for (std::size_t i = 0; i < tree.nodes.size(); ++i)
    if (tree.nodes[i].d[static_cast<std::size_t>(item)] >= 0) holders.push_back(static_cast<int>(i));
  return lookup_paths(tree, holders);
}

void write_paths(Database& db, const GridTree& tree, const std::vector<ClientPath>& paths) {
  Transaction tx(db);
  Statement st = db.prepare("update distrib set Dest=?, Avant=?, Chemin=?, Pere_dest=? where Ordre=?");
  auto id = [&](int n) -> Value {
    if (n < 0) return std::monostate{};
    return tree.nodes[static_cast<std::size_t>(n)].noeud;
  };
  for (const auto& p : paths) {
    st.bind(1, id(p.dest));
    st.bind(2, id(p.avant));
    st.bind(3, p.dest < 0 ? Value{} : Value{p.chemin});
    st.bind(4, id(p.pere_dest));
    st.bind(5, std::int64_t{tree.nodes[static_cast<std::size_t>(p.client)].ordre});
    st.run();
  }
  tx.commit();
}

namespace {

// Characters of the text of tree_path(client, holder), without building it.
int path_length(const GridTree& tree, int a, int b) {
  int len = -1;
  std::size_t guard = 2 * tree.nodes.size() + 4;
  while (a != b) {
    if (guard-- == 0) return 1 << 20;  // tree_path reports the broken tree
    const GridNode& na = tree.nodes[static_cast<std::size_t>(a)];
    const GridNode& nb = tree.nodes[static_cast<std::size_t>(b)];
    if (na.level > nb.level) {
      len += static_cast<int>(na.noeud.size()) + 1;
      a = na.father;
    } else {
      len += static_cast<int>(nb.noeud.size()) + 1;
      b = nb.father;
    }
  }
  return len + static_cast<int>(tree.nodes[static_cast<std::size_t>(a)].noeud.size()) + 1;
}

}  // namespace

ReplicaLookup::ReplicaLookup(const GridTree& tree)
    : tree_(tree), column_(tree.nodes.size(), -1), best_(tree.clients.size()) {}

void ReplicaLookup::offer(std::size_t pos, int holder) {
  Best& b = best_[pos];
  int client = tree_.clients[pos];
  if (b.have) {
    int len = path_length(tree_, client, holder);
    if (len > b.path.length) return;
  }
  CandidatePath cand = tree_path(tree_, client, holder);
  if (better_path(tree_, cand, b.have ? &b.path : nullptr)) {
    b.path = std::move(cand);
    b.dest = holder;
    b.have = true;
    ++version_;
  }
}

void ReplicaLookup::search(std::size_t pos) {
  best_[pos] = Best{};
  ++version_;
  for (std::size_t h = 0; h < column_.size(); ++h)
    if (column_[h] >= 0) offer(pos, static_cast<int>(h));
}

void ReplicaLookup::reset(const std::vector<int>& column) {
  column_ = column;
  column_.resize(tree_.nodes.size(), -1);
  holder_count_ = 0;
  for (int v : column_)
    if (v >= 0) ++holder_count_;
  for (std::size_t i = 0; i < best_.size(); ++i) search(i);
}

void ReplicaLookup::set_state(int node, int value) {
  int& cur = column_[static_cast<std::size_t>(node)];
  bool was = cur >= 0, now = value >= 0;
  cur = value;
  if (was == now) return;
  if (now) {
    ++holder_count_;
    for (std::size_t i = 0; i < best_.size(); ++i) offer(i, node);
  } else {
    --holder_count_;
    for (std::size_t i = 0; i < best_.size(); ++i)
      if (best_[i].have && best_[i].dest == node) search(i);
  }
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
  GridTree tree = load_grid_tree(bd.db());
  auto paths = lookup_paths(tree, replica_index(bd.ctx.cur_data_col));
  write_paths(bd.db(), tree, paths);
  return paths;
}

}  // namespace taviron
