/*
 * Keeps one run's data in memory, prices the items there and stores the outcome in a single
 * transaction. The RunFrame constructor loads the tree and all of interrog, while demande and
 * client_pot are read at their first use. For each item, run_items calls begin_item, lets the
 * placement set node states, resets the lookup from the resulting column and calls price_item;
 * write comes last and saves what the flags say has changed. The free functions before the class
 * methods work directly on the database tables instead.
 */
#include "strategies/run_frame.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "store/bd_p.h"
#include "store/errors.h"
#include "store/row_batch.h"
#include "store/schema.h"
#include "store/strategy_table.h"

namespace taviron {

namespace {

// Table and column names are pasted into SQL text, where they cannot be bound as parameters, so
// only names from a fixed list get through.
const std::string& checked_table(const std::string& table) {
  if (table != "demande" && table != "interrog") throw StoreError("Table de résultats inconnue : " + table);
  return table;
}

// Returns the name held in the table definition, not the caller's text, and accepts only Rep and
// the result columns even when the table has others.
std::string checked_column(const std::string& column, const std::string& table) {
  const TableDef& def = table_def(checked_table(table));
  if (is_column(def, column)) {
    const std::string& name = column_def(def, column).name;
    const auto& results = result_columns();
    if (name == "Rep" || std::find(results.begin(), results.end(), name) != results.end()) return name;
  }
  throw StoreError("Colonne de résultats inconnue : " + column);
}

// A workload made for another tree cannot be priced: every response time
// would stay empty.
std::string stranger_message(const std::string& requester) {
  return "Le demandeur " + requester + " n'est pas un client de l'arbre";
}

}  // namespace

// A negative index stands for no node and becomes a database null.
Value node_value(const GridTree& tree, int n) {
  if (n < 0) return std::monostate{};
  return tree.nodes[static_cast<std::size_t>(n)].noeud;
}

// Leaves only the current item's rows in demande and interrog, the others waiting in the save
// tables for crediter. Rows are copied before they are deleted, and the save tables are emptied
// first so that nothing from an earlier call comes back. A row with a null Dt fails the <> test in
// both statements and stays where it is.
void debiter(Tbd& bd) {
  Database& db = bd.db();
  Value dt = bd.ctx.cur_data_id;
  Transaction tx(db);
  db.exec("delete from demande_sauv");
  db.exec("insert into demande_sauv select * from demande where Dt<>?", {dt});
  db.exec("delete from demande where Dt<>?", {dt});
  db.exec("delete from interrog_sauv");
  db.exec("insert into interrog_sauv select * from interrog where Dt<>?", {dt});
  db.exec("delete from interrog where Dt<>?", {dt});
  tx.commit();
}

// Goes with one earlier debiter: the save tables are not emptied here, so a second call in a row
// would try to insert the same rows again.
void crediter(Tbd& bd) {
  Database& db = bd.db();
  Transaction tx(db);
  db.exec("insert into demande select * from demande_sauv");
  db.exec("insert into interrog select * from interrog_sauv");
  tx.commit();
}

// The comparison uses "is not" because <> yields null when either side is null, and an empty
// result column would then never be filled. No transaction is opened here, which lets write call
// it inside its own.
void charger(Tbd& bd, const std::string& column, const std::string& table) {
  std::string col = checked_column(column, table);
  // Rows that already hold their Rep are not written again.
  bd.db().exec("update " + table + " set " + col + "=Rep where " + col + " is not Rep");
}

// Gives every item one replica, on the row with the greatest Ordre; an empty distrib has no such
// row and is left alone.
void initialiser(Tbd& bd) {
  Database& db = bd.db();
  Transaction tx(db);
  db.exec("update distrib set D1=-1, D2=-1, D3=-1, D4=-1");
  Value last = db.scalar("select Ordre from distrib order by Ordre desc limit 1");
  if (!is_null(last)) {
    for (const std::string& dt : bd.data_items())
      db.exec("update distrib set " + replica_column(dt) + "=0 where Ordre=?", {last});
  }
  tx.commit();
}

// Touches the current item's column only, leaving its single replica on node 01.
void init_ancetre(Tbd& bd) {
  std::string col = bd.ctx.cur_data_col;
  if (!is_replica_column(col)) throw StoreError("Colonne de réplique inconnue : " + col);
  Transaction tx(bd.db());
  bd.db().exec("update distrib set " + col + "=-1");
  bd.db().exec("update distrib set " + col + "=0 where Noeud='01'");
  tx.commit();
}

RunFrame::RunFrame(Tbd& b, Protocol p)
    : bd(b),
      protocol(p),
      tree(load_grid_tree(b.db())),
      pricer(tree, b.ctx.data_size_mb),
      items(b.data_items()) {
  niveau_rows_ = static_cast<int>(value_int(bd.db().scalar("select count(*) from niveau")));
  // The inverse of tree.clients: from a node index to the client's position there, -1 for a node
  // that is not a client.
  pos_of_node_.assign(tree.nodes.size(), -1);
  for (std::size_t i = 0; i < tree.clients.size(); ++i)
    pos_of_node_[static_cast<std::size_t>(tree.clients[i])] = static_cast<int>(i);
  interrog.reserve(static_cast<std::size_t>(value_int(bd.db().scalar("select count(*) from interrog"))));
  // Requests repeat the same few texts, so index_of is called once per distinct text; texts that
  // match no node are remembered as well.
  std::unordered_map<std::string, int> node_of;  // requester and Dest texts seen, to their node
  auto node_index = [&](const std::string& id) {
    auto [it, added] = node_of.try_emplace(id, 0);
    if (added) it->second = tree.index_of(id);
    return it->second;
  };
  Statement st = bd.db().prepare("select rowid, Client, RW, Dt, Rep, Dest from interrog");
  while (st.step()) {
    RequestRow r;
    r.rowid = st.column_int(0);
    std::string client = st.column_is_null(1) ? std::string() : st.column_text(1);
    int node = st.column_is_null(1) ? -1 : node_index(client);
    r.pos = node < 0 ? -1 : pos_of_node_[static_cast<std::size_t>(node)];
    // The key is the index this row will have once pushed at the end of the loop body. A negative
    // pos covers both a text unknown to the tree and a node that is not a client; the text is kept
    // for the error message.
    if (r.pos < 0) strangers_.emplace(interrog.size(), std::move(client));
    if (!st.column_is_null(2)) {
      std::string rw = st.column_text(2);
      r.rw = rw == "0"   ? RequestRow::Kind::read
             : rw == "1" ? RequestRow::Kind::write
                         : RequestRow::Kind::other;
    }
    r.dt = dt_code(st.column_is_null(3) ? std::optional<std::string>() : st.column_text(3));
    std::size_t i = interrog.size();
    // A Rep that is not a floating-point number is kept aside as read, because write stores Rep
    // for every row, including those this run never prices.
    Value rep = st.column(4);
    if (std::holds_alternative<double>(rep)) {
      r.rep = std::get<double>(rep);
      r.rep_held = RequestRow::Held::number;
    } else if (!is_null(rep)) {
      r.rep_held = RequestRow::Held::as_read;
      odd_rep_.emplace(i, std::move(rep));
    }
    if (!st.column_is_null(5)) {
      Value dest = st.column(5);
      // A Dest that is not text gives -1, which also keeps the std::get in the test below from
      // being reached with the wrong type.
      int dest_node =
          std::holds_alternative<std::string>(dest) ? node_index(std::get<std::string>(dest)) : -1;
      // Dest keeps its letters as stored: a node reached through another spelling stays as read.
      if (dest_node >= 0 &&
          tree.nodes[static_cast<std::size_t>(dest_node)].noeud == std::get<std::string>(dest)) {
        r.dest = dest_node;
        r.dest_held = RequestRow::Held::node;
      } else {
        r.dest_held = RequestRow::Held::as_read;
        odd_dest_.emplace(i, std::move(dest));
      }
    }
    interrog.push_back(r);
  }
}

// Gives each distinct Dt text, null included, a small code, so that rows are compared by number.
// kNoDt itself is never handed out: it is the code begin_item uses for an item without requests.
std::uint16_t RunFrame::dt_code(const std::optional<std::string>& dt) {
  for (std::size_t k = 0; k < dt_texts_.size(); ++k)
    if (dt_texts_[k] == dt) return static_cast<std::uint16_t>(k);
  if (dt_texts_.size() >= kNoDt) throw StoreError("Trop de données différentes dans interrog");
  dt_texts_.push_back(dt);
  return static_cast<std::uint16_t>(dt_texts_.size() - 1);
}

std::optional<std::uint16_t> RunFrame::dt_code_of(const std::string& dt) const {
  for (std::size_t k = 0; k < dt_texts_.size(); ++k)
    if (dt_texts_[k] == dt) return static_cast<std::uint16_t>(k);
  return std::nullopt;
}

// The held flag and the side map must change together: a row marked as_read without an entry in
// odd_rep_ makes at() throw.
Value RunFrame::rep_value(std::size_t row) const {
  const RequestRow& r = interrog[row];
  switch (r.rep_held) {
    case RequestRow::Held::number:
      return r.rep;
    case RequestRow::Held::as_read:
      return odd_rep_.at(row);
    default:
      return std::monostate{};
  }
}

Value RunFrame::dest_value(std::size_t row) const {
  const RequestRow& r = interrog[row];
  switch (r.dest_held) {
    case RequestRow::Held::node:
      return node_value(tree, r.dest);
    case RequestRow::Held::as_read:
      return odd_dest_.at(row);
    default:
      return std::monostate{};
  }
}

// Read once and kept for the life of the frame, so later changes to the table are not seen.
const std::vector<DemandRow>& RunFrame::demande() {
  if (!demande_) {
    demande_.emplace();
    demande_->reserve(static_cast<std::size_t>(value_int(bd.db().scalar("select count(*) from demande"))));
    Statement st = bd.db().prepare("select Client, RW, Dt from demande");
    while (st.step()) demande_->push_back({st.column_text(0), st.column_text(1), st.column_text(2)});
  }
  return *demande_;
}

const std::vector<PotPair>& RunFrame::pot_pairs() {
  if (!pot_pairs_) {
    // Counted here rather than by a GROUP BY, which would sort the table.
    // From the rows when they are already read (the same storage order).
    pot_pairs_.emplace();
    std::unordered_map<std::string, std::size_t> index;
    auto count = [&](std::string client, std::string dt) {
      // The zero character keeps the two parts apart: without it, client 1 with item 23 and client
      // 12 with item 3 would share a key. The map holds positions, not pointers, since push_back
      // may move the pairs.
      auto [it, added] = index.try_emplace(client + '\0' + dt, pot_pairs_->size());
      if (added) pot_pairs_->push_back({std::move(client), std::move(dt), 0});
      ++(*pot_pairs_)[it->second].count;
    };
    if (client_pot_) {
      for (const PotRow& r : *client_pot_) count(r.client, r.dt);
    } else {
      Statement st = bd.db().prepare("select Client, Dt from client_pot");
      while (st.step()) count(st.column_text(0), st.column_text(1));
    }
  }
  return *pot_pairs_;
}

// Callers may change trouv through the returned reference; write compares it with trouv_stored to
// find the rows to update.
std::vector<PotRow>& RunFrame::client_pot() {
  if (!client_pot_) {
    client_pot_.emplace();
    // Read in storage order (cheaper than walking the key index); the step
    // that needs key order sorts what it visits.
    Statement st = bd.db().prepare("select rowid, Debut, Rw, Client, Dt, Trouv from client_pot");
    while (st.step()) {
      PotRow r;
      r.rowid = st.column_int(0);
      r.debut = st.column_is_null(1) ? 0 : st.column_int(1);
      r.rw = st.column_text(2);
      r.client = st.column_text(3);
      r.dt = st.column_text(4);
      r.trouv = st.column_text(5);
      r.trouv_stored = r.trouv;
      client_pot_->push_back(std::move(r));
    }
  }
  return *client_pot_;
}

// Must come before column, set_column, check_requesters and price_item, which all work on the item
// chosen here.
void RunFrame::begin_item(const std::string& dt) {
  bd.ctx.cur_data_id = dt;
  bd.ctx.cur_data_col = replica_column(dt);
  item_ = replica_index(bd.ctx.cur_data_col);
  item_id_ = dt;
  // Stays kNoDt when no request names the item, so no row matches it and pricing leaves interrog
  // untouched.
  item_dt_ = kNoDt;
  for (std::size_t k = 0; k < dt_texts_.size(); ++k)
    if (dt_texts_[k] == dt) item_dt_ = static_cast<std::uint16_t>(k);
  // A non-empty value tells write to empty the save tables.
  debited_ = dt;
}

// The item is an index from 0 to 3 and need not be the current one. The flag is what makes write
// store the column; a state changed directly in the tree would not be saved by itself.
void RunFrame::set_state(int node, int item, int value) {
  tree.nodes[static_cast<std::size_t>(node)].d[static_cast<std::size_t>(item)] = value;
  column_written_[static_cast<std::size_t>(item)] = true;
}

std::vector<int> RunFrame::column() const {
  std::vector<int> c;
  c.reserve(tree.nodes.size());
  for (const auto& n : tree.nodes) c.push_back(n.d[static_cast<std::size_t>(item_)]);
  return c;
}

// Expects one value per node, in tree order, the form that column returns.
void RunFrame::set_column(const std::vector<int>& c) {
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) tree.nodes[i].d[static_cast<std::size_t>(item_)] = c[i];
  column_written_[static_cast<std::size_t>(item_)] = true;
}

// The in-memory counterpart of the SQL function of the same name; the last node stands for the
// greatest Ordre because the nodes are kept in that order.
void RunFrame::initialiser() {
  for (auto& n : tree.nodes) n.d = {-1, -1, -1, -1};
  column_written_ = {true, true, true, true};
  if (tree.nodes.empty()) return;
  for (const std::string& dt : items)
    tree.nodes.back().d[static_cast<std::size_t>(replica_index(replica_column(dt)))] = 0;
}

void RunFrame::init_ancetre() {
  for (auto& n : tree.nodes) n.d[static_cast<std::size_t>(item_)] = n.noeud == "01" ? 0 : -1;
  column_written_[static_cast<std::size_t>(item_)] = true;
}

// Lets a caller fail before a long search; price_item makes the same check, but only once the
// placement is known.
void RunFrame::check_requesters() const {
  for (std::size_t i = 0; i < interrog.size(); ++i)
    if (interrog[i].dt == item_dt_ && interrog[i].pos < 0)
      throw UserError(stranger_message(strangers_.at(i)));
}

// Works out one cost per client, then copies it to that client's requests of the current item. The
// path, cost and pair results replace those of the previous item, so write finds only the last
// priced item's there, while Rep and Dest build up in interrog over all items.
void RunFrame::price_item(const ReplicaLookup& lookup) {
  // Checked before anything is changed, so a refused item leaves the earlier results as they were.
  if (lookup.holder_count() == 0)
    throw UserError("La donnée " + item_id_ +
                    " n'a aucune réplique : les temps de réponse ne peuvent pas être calculés");
  if (protocol == Protocol::Vote) quorums_ = quorum_sizes(lookup.holder_count());
  PlacementCosts costs(tree, pricer);
  costs.begin(lookup.column(), quorums_, protocol);
  last_pairs_ = costs.pair_rows();
  last_paths_ = lookup.results();
  have_lookup_ = true;
  last_costs_.assign(tree.clients.size(), ClientCost{});
  for (std::size_t i = 0; i < tree.clients.size(); ++i) {
    int d = lookup.dest(i);
    last_costs_[i] = costs.transf_cout(protocol, d, pricer.pair(tree.clients[i], d));
  }
  for (std::size_t i = 0; i < interrog.size(); ++i) {
    RequestRow& r = interrog[i];
    if (r.dt != item_dt_) continue;
    int pos = r.pos;
    if (pos < 0) throw UserError(stranger_message(strangers_.at(i)));
    const ClientCost& c = last_costs_[static_cast<std::size_t>(pos)];
    if (r.rw != RequestRow::Kind::other) {
      // With a transfert of 2 and a maj of 5, a read gets 2 and a write gets 7 under Rowa, but 5
      // under the other protocol, where maj is taken alone.
      r.rep = r.rw == RequestRow::Kind::read ? c.transfert
              : protocol == Protocol::Rowa   ? c.maj + c.transfert
                                             : c.maj;
      r.rep_held = RequestRow::Held::number;
      odd_rep_.erase(i);
    }
    // Cleared first so that a client whose lookup found no holder ends with a null Dest, not the
    // one read from the table. This also applies to rows that are neither read nor write, whose
    // Rep is kept.
    r.dest_held = RequestRow::Held::null;
    odd_dest_.erase(i);
    int d = last_paths_[static_cast<std::size_t>(pos)].dest;
    if (d >= 0) {
      r.dest = d;
      r.dest_held = RequestRow::Held::node;
    }
  }
  priced_any_ = true;
}

// Everything goes through one transaction committed at the very end, so an exception on the way,
// such as an unknown result column, comes before any commit.
void RunFrame::write(const std::string& result_column, bool also_demande) {
  Database& db = bd.db();
  Transaction tx(db);
  // distrib: the replica columns written, and for clients the last lookup
  // and pricing, one statement per row.
  std::vector<std::string> replica_cols;
  for (int k = 0; k < 4; ++k)
    if (column_written_[static_cast<std::size_t>(k)]) replica_cols.push_back("D" + std::to_string(k + 1));
  std::vector<std::string> client_cols = replica_cols;
  for (const char* c : {"Dest", "Avant", "Chemin", "Pere_dest", "Transfert", "Maj"}) client_cols.push_back(c);
  std::optional<RowBatch> node_rows, client_rows;
  if (!replica_cols.empty()) node_rows.emplace(RowBatch::update(db, "distrib", "Ordre", replica_cols));
  if (have_lookup_) client_rows.emplace(RowBatch::update(db, "distrib", "Ordre", client_cols));
  std::vector<Value> row;
  for (std::size_t n = 0; n < tree.nodes.size(); ++n) {
    int pos = pos_of_node_[n];
    // A client row carries the lookup columns as well as the replica columns; other nodes get the
    // replica columns only, and are skipped when none was written.
    RowBatch* batch = have_lookup_ && pos >= 0 ? &*client_rows : (node_rows ? &*node_rows : nullptr);
    if (!batch) continue;
    row.clear();
    // The key comes first, then the values in the exact order of the column lists built above; a
    // change to one must be made in the other.
    row.push_back(std::int64_t{tree.nodes[n].ordre});
    for (int k = 0; k < 4; ++k)
      if (column_written_[static_cast<std::size_t>(k)])
        row.push_back(std::int64_t{tree.nodes[n].d[static_cast<std::size_t>(k)]});
    if (batch == &*client_rows) {
      const ClientPath& p = last_paths_[static_cast<std::size_t>(pos)];
      const ClientCost& c = last_costs_[static_cast<std::size_t>(pos)];
      for (const Value& v :
           {node_value(tree, p.dest), node_value(tree, p.avant), p.dest < 0 ? Value{} : Value{p.chemin},
            node_value(tree, p.pere_dest), Value{c.transfert}, Value{c.maj}})
        row.push_back(v);
    }
    batch->add(row);
  }
  if (node_rows) node_rows->flush();
  if (client_rows) client_rows->flush();
  // The table is replaced as a whole and ends with the pairs of the last priced item.
  if (have_lookup_) {
    db.exec("delete from maj");
    RowBatch ins = RowBatch::insert(db, "maj", {"Noeud", "Dest", "Maj"});
    for (const PairRow& r : last_pairs_)
      ins.add({node_value(tree, r.noeud), node_value(tree, r.dest), r.maj});
    ins.flush();
  }
  if (client_pot_) {
    // client_pot_ holds every row of the table: when they all end with one
    // mark, one statement sets it where it differs.
    const auto& pot = *client_pot_;
    // An empty first mark also goes to the row-by-row branch, which writes only the marks that
    // differ from those read.
    bool one_mark =
        !pot.empty() && !pot.front().trouv.empty() &&
        std::all_of(pot.begin(), pot.end(), [&](const PotRow& r) { return r.trouv == pot.front().trouv; });
    if (one_mark) {
      if (std::any_of(pot.begin(), pot.end(), [](const PotRow& r) { return r.trouv != r.trouv_stored; }))
        db.exec("update client_pot set Trouv=?1 where Trouv is not ?1", {pot.front().trouv.str()});
    } else {
      RowBatch rows = RowBatch::update(db, "client_pot", "rowid", {"Trouv"});
      for (const PotRow& r : pot)
        if (r.trouv != r.trouv_stored) rows.add({r.rowid, r.trouv.str()});
      rows.flush();
    }
  }
  // interrog: Rep and Dest of the priced rows, and Rep into the result
  // column of every row, in one pass.
  std::string result = result_column.empty() ? std::string() : checked_column(result_column, "interrog");
  if (priced_any_ || !result.empty()) {
    std::vector<std::string> cols = {"Rep", "Dest"};
    if (!result.empty()) cols.push_back(result);
    RowBatch rows = RowBatch::update(db, "interrog", "rowid", cols);
    for (std::size_t i = 0; i < interrog.size(); ++i) {
      // Rows that were not priced are written too, with the Rep and Dest they were read with, so
      // only the result column changes for them.
      Value rep = rep_value(i);
      if (result.empty())
        rows.add({interrog[i].rowid, rep, dest_value(i)});
      else
        rows.add({interrog[i].rowid, rep, dest_value(i), rep});
    }
    rows.flush();
  }
  // In demande the column is filled from that table's own Rep, not from the prices held in memory.
  if (!result.empty() && also_demande) charger(bd, result, "demande");
  // Requests are never moved out of demande and interrog while a run prices
  // in memory: the save tables end empty.
  if (!debited_.empty()) {
    db.exec("delete from demande_sauv");
    db.exec("delete from interrog_sauv");
  }
  tx.commit();
}

// Runs the items in order and writes once at the end. An empty placement function means the states
// are priced as they stand.
RunOutcome run_items(RunFrame& frame, const std::function<bool(RunFrame&)>& placement,
                     const std::string& result_column, bool also_demande) {
  RunOutcome out;
  ReplicaLookup lookup(frame.tree);
  for (const std::string& dt : frame.items) {
    frame.begin_item(dt);
    if (placement && !placement(frame)) {
      // The states, marks and prices obtained so far are still saved, but no result column is
      // filled; out.items counts the items priced before the stop.
      out.stopped = true;
      frame.write("", false);
      return out;
    }
    // Must follow the placement, since the lookup is reset from the column as it stands at this
    // moment.
    lookup.reset(frame.column());
    frame.price_item(lookup);
    ++out.items;
  }
  frame.write(result_column, also_demande);
  return out;
}

}  // namespace taviron
