/*
 * Prices replica placements against the store: the functions load the tree afresh from the
 * database, compute in memory, and write to maj, majprov, distrib and interrog. Two paths run
 * through the shared tables. store_chemin_repl_repl fills maj, which store_transf_cout then reads
 * to price every client and answer the requests in interrog; for a single node under Vote,
 * store_propa_maj fills majprov, which store_transf then reads, so the order of calls matters. The
 * Tappli_rowa_f and Tappli_quorum_f methods at the end only choose the protocol and the quorums.
 */
#include "costs/store_costs.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "costs/appli_quorum_p.h"
#include "costs/appli_rowa_p.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/row_batch.h"
#include "store/schema.h"

namespace taviron {

namespace {

// The tree together with one data item's replica column; column[i] belongs to tree.nodes[i], so
// the two must keep the same order and length.
struct ItemTree {
  GridTree tree;
  int item = 0;
  std::vector<int> column;
};

ItemTree load_item(Tbd& bd) {
  // The item comes from the current column name in the context, so the caller selects the data
  // item there before calling.
  ItemTree t{load_grid_tree(bd.db()), replica_index(bd.ctx.cur_data_col), {}};
  for (const auto& n : t.tree.nodes) t.column.push_back(n.d[static_cast<std::size_t>(t.item)]);
  return t;
}

// Turns a negative index into a StoreError, so callers can use the result as a subscript without a
// check of their own.
int node_or_fail(const GridTree& tree, const std::string& id) {
  int i = tree.index_of(id);
  if (i < 0) throw StoreError("Noeud inconnu : " + id);
  return i;
}

// Dest and Chemin of a node's row; UserError when the node has no Dest.
std::pair<int, std::string> dest_and_path(Tbd& bd, const GridTree& tree, const std::string& node) {
  Statement st = bd.db().prepare("select Dest, Chemin from distrib where Noeud=?");
  st.bind(1, node);
  if (!st.step()) throw StoreError("Noeud inconnu : " + node);
  // A null Dest is an error, but a null Chemin is accepted below and read as an empty path.
  if (st.column_is_null(0))
    throw UserError("La donnée " + bd.ctx.cur_data_id + " n'a aucune réplique pour servir le noeud " + node);
  return {node_or_fail(tree, st.column_text(0)), st.column_is_null(1) ? std::string() : st.column_text(1)};
}

// The statement must take the value as its first parameter and the node as its second. The update
// reaches every distrib row with that Noeud.
void set_field(Tbd& bd, const char* sql, double v, const std::string& node) { bd.db().exec(sql, {v, node}); }

}  // namespace

double store_cout_chemin(Tbd& bd, const std::string& path, const std::string& start) {
  GridTree tree = load_grid_tree(bd.db());
  return cout_chemin(tree, path, start, bd.ctx.data_size_mb);
}

int store_replica_count(Tbd& bd) {
  std::string col = bd.ctx.cur_data_col;
  // A column name cannot be a bound parameter, so it is checked against the known replica columns
  // before being joined into the SQL text.
  if (!is_replica_column(col)) throw StoreError("Colonne de réplique inconnue : " + col);
  // Null and negative entries both fail the >=0 test, so neither counts as a replica.
  return static_cast<int>(value_int(bd.db().scalar("select count(*) from distrib where " + col + ">=0")));
}

// Rebuilds maj from the pair rows of the current placement. The delete and the inserts share one
// transaction, so the old pairs give way to the new ones only at the commit.
void store_chemin_repl_repl(Tbd& bd) {
  ItemTree t = load_item(bd);
  PathPricer pricer(t.tree, bd.ctx.data_size_mb);
  PlacementCosts costs(t.tree, pricer);
  costs.begin(t.column, {});
  Transaction tx(bd.db());
  bd.db().exec("delete from maj");
  Statement ins = bd.db().prepare("insert into maj (Noeud, Dest, Maj) values (?, ?, ?)");
  for (const PairRow& r : costs.pair_rows()) {
    ins.bind(1, t.tree.nodes[static_cast<std::size_t>(r.noeud)].noeud)
        .bind(2, t.tree.nodes[static_cast<std::size_t>(r.dest)].noeud)
        .bind(3, r.maj);
    ins.run();
  }
  tx.commit();
}

void store_transf_cout(Tbd& bd, Protocol protocol, Quorums q) {
  GridTree tree = load_grid_tree(bd.db());
  Database& db = bd.db();
  // The pair table as it stands, in table order.
  struct MajRow {
    std::string noeud, dest;
    double maj;
  };
  std::vector<MajRow> maj;
  {
    // Rowid order fixes the order in which the Rowa branch adds these doubles, and floating-point
    // sums depend on that order.
    Statement st = db.prepare("select Noeud, Dest, Maj from maj order by rowid");
    while (st.step()) maj.push_back({st.column_text(0), st.column_text(1), st.column_float(2)});
  }
  Transaction tx(db);
  // Every client's costs first, by identifier; then written to each distrib
  // row of that identifier and to interrog in one pass each (a lookup by
  // Noeud per row would scan distrib every time).
  std::unordered_map<std::string, ClientCost> costs;
  Statement rows = db.prepare("select Noeud, Dest, Chemin from distrib order by Ordre");
  // Clients are recognised by the first character of their identifier: with client_level 3 the
  // text is "3", so "312" is priced and "21" is skipped. This holds for levels 0 to 9 only.
  std::string level(1, static_cast<char>('0' + tree.client_level));
  while (rows.step()) {
    std::string c = rows.column_text(0);
    if (c.empty() || c.substr(0, 1) != level) continue;
    if (rows.column_is_null(1))
      throw UserError("La donnée " + bd.ctx.cur_data_id + " n'a aucune réplique pour servir le client " + c);
    std::string d = rows.column_text(1);
    std::string chemin = rows.column_is_null(2) ? std::string() : rows.column_text(2);
    // cout_chemin expects every identifier to be followed by "-", so the last one of the stored
    // Chemin gets its own here.
    double t = cout_chemin(tree, chemin + "-", c, bd.ctx.data_size_mb);
    int v = node_level(tree, node_or_fail(tree, d));
    ClientCost cc;
    if (protocol == Protocol::Rowa) {
      // A pair counts when d is at either end. With d at level 2 and matching pairs of 1.5 and
      // 2.0, the cost is 2 + 1 + 3.5 = 6.5; with no matching pair it stays at 3.
      std::optional<double> sum;
      for (const auto& m : maj)
        if (m.noeud == d || m.dest == d) sum = sum.value_or(0.0) + m.maj;
      double mm = v + 1;
      if (sum) mm = mm + *sum;
      cc = {t, mm};
    } else {
      std::vector<double> asc;
      for (const auto& m : maj)
        if (m.noeud == d || m.dest == d) asc.push_back(m.maj);
      // vote_costs is handed the pair costs from cheapest to dearest, unlike the Rowa sum, which
      // keeps table order.
      std::sort(asc.begin(), asc.end());
      cc = vote_costs(v, t, asc, q);
    }
    // If a client has several distrib rows, the one last in Ordre decides its costs, and all its
    // rows then receive them.
    costs[c] = cc;
  }
  // distrib as interrog then reads it: the first row of each identifier.
  struct NodeCosts {
    Value maj, transfert, dest;
  };
  std::unordered_map<std::string, NodeCosts> nodes;
  {
    std::vector<std::vector<Value>> written;
    // The new values are gathered during this scan and written after it, so distrib does not
    // change under the statement reading it.
    Statement st = db.prepare("select rowid, Noeud, Maj, Transfert, Dest from distrib order by rowid");
    while (st.step()) {
      if (st.column_is_null(1)) continue;
      std::string id = st.column_text(1);
      NodeCosts n{st.column(2), st.column(3), st.column(4)};
      if (auto it = costs.find(id); it != costs.end()) {
        // The values follow the RowBatch below: the rowid key first, then Transfert, then Maj.
        written.push_back({st.column_int(0), it->second.transfert, it->second.maj});
        // The copy in memory takes the new costs too, so interrog is answered without reading
        // distrib again. Nodes that are not clients keep their stored values.
        n.maj = it->second.maj;
        n.transfert = it->second.transfert;
      }
      nodes.try_emplace(id, std::move(n));
    }
    RowBatch upd = RowBatch::update(db, "distrib", "rowid", {"Transfert", "Maj"});
    for (const auto& row : written) upd.add(row);
    upd.flush();
  }
  std::vector<std::vector<Value>> interrog_rows;
  Statement st = db.prepare("select rowid, Client, RW, Rep from interrog");
  while (st.step()) {
    const NodeCosts* n = nullptr;
    if (!st.column_is_null(1))
      if (auto it = nodes.find(st.column_text(1)); it != nodes.end()) n = &it->second;
    std::string rw = st.column_is_null(2) ? std::string() : st.column_text(2);
    Value rep = st.column(3);
    // RW "1" is a write. Rowa adds both costs, so Maj 6.5 and Transfert 2 give 8.5, and a null in
    // either gives null; Vote takes Maj alone, as vote_costs was already given the transfer price.
    // A read, "0", takes Transfert, and other RW values keep their Rep.
    if (rw == "1") {
      if (!n || is_null(n->maj))
        rep = std::monostate{};
      else if (protocol == Protocol::Rowa)
        rep = is_null(n->transfert) ? Value{} : Value{value_float(n->maj) + value_float(n->transfert)};
      else
        rep = n->maj;
    } else if (rw == "0") {
      rep = n ? n->transfert : Value{};
    }
    interrog_rows.push_back({st.column_int(0), rep, n ? n->dest : Value{}});
  }
  RowBatch upd = RowBatch::update(db, "interrog", "rowid", {"Rep", "Dest"});
  for (const auto& row : interrog_rows) upd.add(row);
  upd.flush();
  tx.commit();
}

void store_propa_maj(Tbd& bd, Protocol protocol, Quorums q, const std::string& node) {
  ItemTree t = load_item(bd);
  PathPricer pricer(t.tree, bd.ctx.data_size_mb);
  PlacementCosts costs(t.tree, pricer);
  costs.begin(t.column, q, protocol);
  // Looked up before the transaction opens, so an unknown node or a missing Dest stops the call
  // before anything is written.
  auto [dest, chemin] = dest_and_path(bd, t.tree, node);
  Transaction tx(bd.db());
  if (protocol == Protocol::Rowa) {
    // The transfer price is passed as 0 here because only cc.maj is stored.
    ClientCost cc = costs.propa_transf(protocol, dest, 0);
    set_field(bd, "update distrib set Maj=? where Noeud=?", cc.maj, node);
  } else {
    // majprov holds the rows of one destination at a time, so each call replaces those of the node
    // handled before.
    bd.db().exec("delete from majprov");
    Statement ins = bd.db().prepare("insert into majprov (Dest, Maj) values (?, ?)");
    for (auto [r, c] : costs.majprov_rows(dest)) {
      ins.bind(1, t.tree.nodes[static_cast<std::size_t>(r)].noeud).bind(2, c);
      ins.run();
    }
    double tt = cout_chemin(t.tree, chemin + "-", node, bd.ctx.data_size_mb);
    ClientCost cc = costs.propa_transf(protocol, dest, tt);
    set_field(bd, "update distrib set Maj=? where Noeud=?", cc.maj, node);
  }
  tx.commit();
}

void store_transf(Tbd& bd, Protocol protocol, Quorums q, const std::string& node) {
  GridTree tree = load_grid_tree(bd.db());
  Statement st = bd.db().prepare("select Chemin from distrib where Noeud=?");
  st.bind(1, node);
  if (!st.step()) throw StoreError("Noeud inconnu : " + node);
  std::string chemin = st.column_is_null(0) ? std::string() : st.column_text(0);
  double t = cout_chemin(tree, chemin + "-", node, bd.ctx.data_size_mb);
  if (protocol == Protocol::Vote) {
    std::vector<double> asc;
    // Under Vote these rows must come from store_propa_maj for the same node. The order by gives
    // quorum_sum its costs in ascending order.
    Statement mp = bd.db().prepare("select Maj from majprov order by Maj");
    while (mp.step()) asc.push_back(mp.column_float(0));
    t = quorum_sum(t, asc, q.read);
  }
  set_field(bd, "update distrib set Transfert=? where Noeud=?", t, node);
}

double Tappli_rowa_f::cout_chemin(const std::string& path, const std::string& start) {
  return store_cout_chemin(bd_, path, start);
}
void Tappli_rowa_f::chemin_repl_repl() { store_chemin_repl_repl(bd_); }
void Tappli_rowa_f::transf_cout() { store_transf_cout(bd_, Protocol::Rowa, {}); }
void Tappli_rowa_f::propa_Maj(const std::string& node) { store_propa_maj(bd_, Protocol::Rowa, {}, node); }
void Tappli_rowa_f::transf(const std::string& node) { store_transf(bd_, Protocol::Rowa, {}, node); }

// The sizes reflect the replica count at the time of the call, so it has to run again after the
// placement or the current data column changes.
void Tappli_quorum_f::quorum() {
  Quorums q = quorum_sizes(store_replica_count(bd_));
  write_quorum = q.write;
  read_quorum = q.read;
}
double Tappli_quorum_f::cout_chemin(const std::string& path, const std::string& start) {
  return store_cout_chemin(bd_, path, start);
}
void Tappli_quorum_f::chemin_repl_repl() { store_chemin_repl_repl(bd_); }
void Tappli_quorum_f::transf_cout() { store_transf_cout(bd_, Protocol::Vote, quorums()); }
void Tappli_quorum_f::propa_Maj(const std::string& node) {
  store_propa_maj(bd_, Protocol::Vote, quorums(), node);
}
void Tappli_quorum_f::transf(const std::string& node) { store_transf(bd_, Protocol::Vote, quorums(), node); }

}  // namespace taviron
