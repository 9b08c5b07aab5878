/*
 * Builds the in-memory tree from distrib and niveau. Rows are read, sorted by Ordre, indexed by
 * identifier and only then linked to their fathers. The links and the client list are positions in
 * nodes, so that vector must not be reordered afterwards.
 */
#include "store/grid_tree.h"

#include <algorithm>

#include "store/database.h"
#include "store/errors.h"
#include "store/schema.h"

namespace taviron {

int GridTree::index_of(std::string_view noeud) const { return index_of(std::string(noeud)); }

int GridTree::index_of(const std::string& noeud) const {
  auto it = by_noeud.find(noeud);
  return it == by_noeud.end() ? -1 : it->second;
}

GridTree load_grid_tree(Database& db) {
  GridTree t;
  Value lvl = db.scalar("select Niveau from niveau order by Niveau desc limit 1");
  // A null result, as from an empty niveau, becomes -1 and leaves clients empty.
  t.client_level = is_null(lvl) ? -1 : static_cast<int>(value_int(lvl));
  // Read in storage order and sort here: cheaper than walking the key index.
  Statement st = db.prepare("select Ordre, Noeud, Pere, Bande, D1, D2, D3, D4 from distrib");
  while (st.step()) {
    GridNode n;
    n.ordre = static_cast<int>(st.column_int(0));
    n.noeud = st.column_text(1);
    n.pere = st.column_text(2);
    n.bande = static_cast<int>(st.column_int(3));
    // Columns 4 to 7 fill d[0] to d[3]; a null becomes -1, distinct from a stored 0.
    for (int k = 0; k < 4; ++k)
      n.d[static_cast<std::size_t>(k)] =
          st.column_is_null(4 + k) ? -1 : static_cast<int>(st.column_int(4 + k));
    n.level = n.noeud.empty() ? '\0' : n.noeud[0];
    t.nodes.push_back(std::move(n));
  }
  std::sort(t.nodes.begin(), t.nodes.end(),
            [](const GridNode& a, const GridNode& b) { return a.ordre < b.ordre; });
  t.by_noeud.reserve(t.nodes.size());
  // emplace keeps the first entry, so a repeated identifier resolves to its earliest position.
  for (std::size_t i = 0; i < t.nodes.size(); ++i) t.by_noeud.emplace(t.nodes[i].noeud, static_cast<int>(i));
  // Levels are compared as one character: 2 becomes '2', while a level outside 0..9 matches no
  // node.
  char client_char =
      t.client_level >= 0 && t.client_level <= 9 ? static_cast<char>('0' + t.client_level) : '\0';
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    GridNode& n = t.nodes[i];
    // Needs the complete index, since a father may sort after its child.
    int f = t.index_of(n.pere);
    if (f < 0) throw StoreError("Le père " + n.pere + " du noeud " + n.noeud + " n'existe pas");
    n.father = f;
    if (client_char && n.level == client_char) t.clients.push_back(static_cast<int>(i));
  }
  return t;
}

int replica_index(std::string_view column) {
  // Checked before column[1] is read; "D3" then gives '3' - '1' = 2.
  if (!is_replica_column(column)) throw StoreError("Colonne de réplique inconnue : " + std::string(column));
  return column[1] - '1';
}

}  // namespace taviron
