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

std::vector<ClientPath> cherche_clt_repliq(Tbd& bd) {
  GridTree tree = load_grid_tree(bd.db());
  auto paths = lookup_paths(tree, replica_index(bd.ctx.cur_data_col));
  write_paths(bd.db(), tree, paths);
  return paths;
}

}  // namespace taviron
