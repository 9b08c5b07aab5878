// GridTree: one read of distrib (and of the client level) held in memory, with
// father links resolved to indices. The replica lookup, the cost models and
// the strategies compute on it and write their results back to the tables.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace taviron {

class Database;

struct GridNode {
  int ordre = 0;
  std::string noeud;
  std::string pere;
  int father = -1;                       // index of the father in GridTree::nodes; the root points to itself
  char level = '0';                      // first character of the identifier
  int bande = 0;                         // bandwidth of the link to the father, MB/s
  std::array<int, 4> d{-1, -1, -1, -1};  // replica states of items 1..4
};

struct GridTree {
  std::vector<GridNode> nodes;  // in Ordre order
  std::vector<int> clients;     // nodes of the client level, in Ordre order
  int client_level = -1;        // Niveau of the last row of niveau

  // Index of the node with that identifier (exact match), -1 when absent.
  int index_of(std::string_view noeud) const;
  int index_of(const std::string& noeud) const;
  int index_of(const char* noeud) const { return index_of(std::string_view(noeud)); }
  // Level of a node as an integer (its first character).
  int level_of(int node) const { return nodes[static_cast<std::size_t>(node)].level - '0'; }
  std::unordered_map<std::string, int> by_noeud;
};

// The climbing walk between nodes a and b, the one rule of every tree path
// (lookup, path texts, path prices): while they differ, the deeper end climbs
// to its father — a when its level is greater, b otherwise. Calls up(n) for
// each node a leaves, in walking order, and down(n) for each node b leaves,
// from b upward. Returns the node where they meet, or -1 when the fathers
// never meet (a broken tree).
template <class Up, class Down>
int climb(const GridTree& tree, int a, int b, Up&& up, Down&& down) {
  std::size_t guard = 2 * tree.nodes.size() + 4;
  while (a != b) {
    if (guard-- == 0 || a < 0 || b < 0) return -1;
    const GridNode& na = tree.nodes[static_cast<std::size_t>(a)];
    const GridNode& nb = tree.nodes[static_cast<std::size_t>(b)];
    if (na.level > nb.level) {
      up(a);
      a = na.father;
    } else {
      down(b);
      b = nb.father;
    }
  }
  return a;
}

// Reads distrib (in Ordre order) and the last row of niveau. A father that
// names no node throws StoreError.
GridTree load_grid_tree(Database& db);

// 0..3 for the replica column "D1".."D4"; throws StoreError otherwise.
int replica_index(std::string_view column);

}  // namespace taviron
