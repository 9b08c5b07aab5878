/*
 * Applies hand edits of the tree to the distrib table and tells the view what to repaint. A drop
 * either changes a node's father or finishes a replica move, depending on whether move_source was
 * set beforehand. Each edit checks its conditions first and returns an empty outcome when refused;
 * otherwise its writes and the replica lookup share one transaction.
 */
#include "mainwindow/structure_edit_p.h"

#include <string>

#include "store/bd_p.h"
#include "store/cherche_clt_repliq.h"
#include "store/errors.h"
#include "structure/distrib_p.h"

namespace taviron {

namespace {

struct NodeRow {
  std::string noeud;
  std::string pere;
  int d1 = -1;
  // The level is the first digit of Noeud, so a text starting with 2 is level 2; an empty one
  // gives -1, below every real level.
  int level() const { return noeud.empty() ? -1 : noeud[0] - '0'; }
};

NodeRow read_node(Tbd& bd, int ordre) {
  Statement st = bd.db().prepare("select Noeud, Pere, D1 from distrib where Ordre=?");
  st.bind(1, std::int64_t{ordre});
  if (!st.step()) throw StoreError("Noeud introuvable : a" + std::to_string(ordre));
  return {st.column_text(0), st.column_text(1), static_cast<int>(st.column_int(2))};
}

void set_d1(Tbd& bd, int ordre, int d1) {
  bd.db().exec("update distrib set D1=? where Ordre=?", {std::int64_t{d1}, std::int64_t{ordre}});
}

EditOutcome change_father(Tbd& bd, int dragged, int target) {
  NodeRow node = read_node(bd, dragged);
  NodeRow father = read_node(bd, target);
  if (node.level() != father.level() + 1) return {};
  Query siblings = bd.query();
  siblings.add("select a.* from distrib a where a.pere=:d").param("d", node.pere);
  // The count includes the dragged node itself, so fewer than two means that its father would be
  // left without children.
  if (siblings.open().record_count() < 2) return {};
  Transaction tx(bd.db());
  bd.db().exec("update distrib set Pere=? where Ordre=?", {father.noeud, std::int64_t{dragged}});
  // The layout has to run after the new father is stored, since it is the changed tree that must
  // be laid out.
  Tdistrib_f::distr_pixel(bd);
  cherche_clt_repliq(bd);
  tx.commit();
  return {true, true, {}};
}

EditOutcome move_replica(Tbd& bd, int source, int target) {
  NodeRow to = read_node(bd, target);
  // Refuses a client, and also a node that already holds a replica, whose D1 would otherwise be
  // overwritten.
  if (to.level() == bd.client_level() || to.d1 >= 0) return {};
  NodeRow from = read_node(bd, source);
  Transaction tx(bd.db());
  set_d1(bd, source, -1);
  // from was read before the source was cleared, so the target receives the old value: a source at
  // 0 ends at -1 and the target at 0.
  set_d1(bd, target, from.d1);
  cherche_clt_repliq(bd);
  tx.commit();
  return {true, false, {{target, true}, {source, false}}};
}

}  // namespace

EditOutcome drop_node(Tbd& bd, int dragged, std::optional<int> target) {
  std::string pending = bd.ctx.move_source;
  // Emptied before any check or store access, so a refused or failed drop cannot leave a move
  // waiting for the next one.
  bd.ctx.move_source.clear();
  if (!target) return {};
  if (pending.empty()) return change_father(bd, dragged, *target);
  if (pending == std::to_string(dragged)) return move_replica(bd, dragged, *target);
  return {};
}

PopupStates popup_states(bool panel_red) { return {!panel_red, panel_red, panel_red}; }

EditOutcome creer(Tbd& bd, int ordre) {
  // Called only for its check: it throws when no node has this Ordre, before anything is written.
  read_node(bd, ordre);
  Query q = bd.query();
  q.add("select max(d1) d1 from distrib");
  Cursor c = q.open();
  c.first();
  // The new replica takes the highest D1 in use: a maximum of 3 gives 3, while -1 (no holder),
  // null or no row gives 0.
  int d1 = c.eof() || c.null("d1") ? 0 : static_cast<int>(c.integer("d1"));
  if (d1 < 0) d1 = 0;
  Transaction tx(bd.db());
  set_d1(bd, ordre, d1);
  cherche_clt_repliq(bd);
  tx.commit();
  return {true, false, {{ordre, true}}};
}

EditOutcome supprimer(Tbd& bd, int ordre) {
  read_node(bd, ordre);
  Query q = bd.query();
  q.add("select * from distrib").add("where d1>=0");
  if (q.open().record_count() <= 1) return {};
  Transaction tx(bd.db());
  set_d1(bd, ordre, -1);
  cherche_clt_repliq(bd);
  tx.commit();
  return {true, false, {{ordre, false}}};
}

void deplacer(Tbd& bd, int ordre) { bd.ctx.move_source = std::to_string(ordre); }

}  // namespace taviron
