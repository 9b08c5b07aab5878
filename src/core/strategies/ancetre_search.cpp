#include "strategies/ancetre_search.h"

#include <algorithm>
#include <map>

#include "store/bd_p.h"
#include "store/errors.h"

namespace taviron {

namespace {

constexpr double kStartCost = 100010000000.0;

struct Heavy {
  int node = -1;
  std::size_t pos = 0;  // in tree.clients
  std::int64_t r = 0, w = 0;
};

// The search of one item: a level sweep, then a local search that moves a
// replica to its father or to the sons its clients come through, keeping a
// move when it does not price worse. Candidates are tried on the lookup as
// trials, so a refused move is undone without a new search. Returns the
// item's trace; the lookup is left on the final placement.
class Search {
 public:
  Search(RunFrame& frame, ReplicaLookup& lookup, UserPort* progress, std::vector<Heavy> heavy)
      : f_(frame),
        tree_(frame.tree),
        progress_(progress),
        lookup_(lookup),
        costs_(frame.tree, frame.pricer),
        heavy_(std::move(heavy)) {
    trace_.client_req.resize(heavy_.size());
    for (std::size_t i = 0; i < heavy_.size(); ++i) {
      trace_.client_req[i].client = heavy_[i].node;
      trace_.client_req[i].r = heavy_[i].r;
      trace_.client_req[i].w = heavy_[i].w;
    }
    fathers_level_ = static_cast<char>('0' + tree_.client_level - 1);
    root_ = tree_.index_of("01");
  }

  AncestorTrace trait_req() {
    balayer_niveaux();
    ajuster_destinations();
    trace_.column = lookup_.column();
    return std::move(trace_);
  }
  // The progress steps made so far.
  int steps() const { return steps_; }

 private:
  // Whether a pricing counts the quorum sizes of the placement first. Moving
  // a replica to its father keeps the sizes last counted (the quorum is
  // counted after each sweep placement, the sons' move and its undo, and the
  // final placement).
  enum class Count { quorum, keep };

  int father(int n) const { return tree_.nodes[static_cast<std::size_t>(n)].father; }
  char level_char(int n) const { return tree_.nodes[static_cast<std::size_t>(n)].level; }
  void step() {
    ++steps_;
    if (progress_) progress_->progress_step();
  }
  void count_quorum() {
    if (f_.protocol == Protocol::Vote) q_ = quorum_sizes(lookup_.holder_count());
  }

  // The price of the lookup's placement for the heavy clients: each one's
  // reads and writes at its serving holder's costs. Under majority vote the
  // last client's majprov rows join the trace. UserError when a client has
  // no holder.
  double price(Count count) {
    if (count == Count::quorum) count_quorum();
    costs_.begin(lookup_.column(), q_, f_.protocol);
    double total = 0;
    int last = -1;
    for (const Heavy& h : heavy_) {
      int d = lookup_.dest(h.pos);
      if (d < 0)
        throw UserError("La donnée " + f_.item_id() + " n'a aucune réplique pour servir le client " +
                        tree_.nodes[static_cast<std::size_t>(h.node)].noeud);
      last = d;
      ClientCost c = costs_.propa_transf(f_.protocol, d, f_.pricer.pair(h.node, d));
      double r = static_cast<double>(h.r), w = static_cast<double>(h.w);
      total += f_.protocol == Protocol::Rowa ? r * c.transfert + w * (c.maj + c.transfert)
                                             : r * c.transfert + w * c.maj;
    }
    if (f_.protocol == Protocol::Vote && last >= 0) trace_.majprov = costs_.majprov_rows(last);
    return total;
  }

  // The placement of exactly these nodes (negative entries skipped).
  void place(const std::vector<int>& nodes) {
    std::vector<int> col(tree_.nodes.size(), -1);
    for (int n : nodes)
      if (n >= 0) col[static_cast<std::size_t>(n)] = 0;
    lookup_.reset(col);
  }

  void balayer_niveaux() {
    std::vector<ClientReqRow>& rows = trace_.client_req;
    for (auto& r : rows) r.dest = father(r.client);
    best_ = kStartCost;
    std::vector<int> dests(rows.size());
    for (int level = 0; level < f_.niveau_rows() - 1; ++level) {
      step();
      for (std::size_t i = 0; i < rows.size(); ++i) dests[i] = rows[i].dest;
      place(dests);
      double total = price(Count::quorum);
      for (auto& r : rows) {
        r.sauv = r.dest;
        r.dest = father(r.dest);
      }
      if (total < best_) {
        for (auto& r : rows) r.dest_fin = r.sauv;
        best_ = total;
      }
    }
    place_final();
  }

  void place_final() {
    std::vector<int> fins;
    for (const auto& r : trace_.client_req) fins.push_back(r.dest_fin);
    place(fins);
    count_quorum();
  }

  // Moves d's replica to its father p, remembering p's state in D1s.
  void essayer_pere(int d, int p) {
    lookup_.set_state(d, -1);
    trace_.d1s[p] = lookup_.state(p);
    lookup_.set_state(p, 0);
  }
  // The placement annuler_pere gives: d holds again, p gets its saved state.
  std::vector<int> sans_pere(int d, int p) {
    std::vector<int> col = lookup_.column();
    col[static_cast<std::size_t>(d)] = 0;
    col[static_cast<std::size_t>(p)] = trace_.d1s[p];
    return col;
  }

  // Moves d's replica down to the nodes its clients come through (the son
  // rows: each heavy client's final holder with the node before it).
  void essayer_fils(int d) {
    std::vector<std::pair<int, int>> son;
    for (std::size_t i = 0; i < heavy_.size(); ++i) {
      int fin = trace_.client_req[i].dest_fin;
      if (fin < 0 || level_char(fin) == fathers_level_) continue;
      std::pair<int, int> row{fin, lookup_.avant(heavy_[i].pos)};
      if (std::find(son.begin(), son.end(), row) == son.end()) son.push_back(row);
    }
    trace_.son = std::move(son);
    lookup_.set_state(d, -1);
    for (auto [dest, fils] : *trace_.son)
      if (dest == d && fils >= 0) lookup_.set_state(fils, 0);
  }
  // The placement annuler_fils gives: d holds again, its sons hold nothing.
  std::vector<int> sans_fils(int d) {
    std::vector<int> col = lookup_.column();
    col[static_cast<std::size_t>(d)] = 0;
    for (auto [dest, fils] : *trace_.son)
      if (dest == d && fils >= 0) col[static_cast<std::size_t>(fils)] = -1;
    return col;
  }

  void ajuster_destinations() {
    std::vector<ClientReqRow>& rows = trace_.client_req;
    std::size_t i = 0;
    while (i < rows.size()) {
      step();
      int d = rows[i].dest_fin;
      bool accepted = false;
      if (d >= 0 && d != root_) {
        int p = father(d);
        lookup_.begin_trial();
        essayer_pere(d, p);
        double g = price(Count::keep);
        if (g <= best_) {
          lookup_.keep_trial();
          rows[i].dest_fin = p;
          best_ = g;
          accepted = true;
        } else {
          lookup_.rollback_to(sans_pere(d, p));
        }
      }
      if (!accepted && d >= 0 && level_char(d) != fathers_level_) {
        lookup_.begin_trial();
        essayer_fils(d);
        double e = price(Count::quorum);
        if (e < best_) {
          lookup_.keep_trial();
          for (std::size_t k = 0; k < rows.size(); ++k) rows[k].dest_fin = lookup_.dest(heavy_[k].pos);
          best_ = e;
          accepted = true;
        } else {
          lookup_.rollback_to(sans_fils(d));
          count_quorum();
        }
      }
      i = accepted ? 0 : i + 1;
    }
    place_final();
  }

  RunFrame& f_;
  const GridTree& tree_;
  UserPort* progress_;
  ReplicaLookup& lookup_;
  PlacementCosts costs_;
  std::vector<Heavy> heavy_;
  AncestorTrace trace_;
  Quorums q_;
  double best_ = kStartCost;
  char fathers_level_ = '0';
  int root_ = -1;
  int steps_ = 0;
};

// The requesters of the item with more than threshold requests, by identifier,
// with their reads and writes.
std::vector<Heavy> heavy_clients(RunFrame& frame, int threshold) {
  std::map<std::string, Heavy> by_client;
  std::map<std::string, std::int64_t> total;
  for (const DemandRow& r : frame.demande()) {
    if (r.dt != frame.item_id()) continue;
    Heavy& h = by_client[r.client];
    ++total[r.client];
    if (r.rw == "0") ++h.r;
    if (r.rw == "1") ++h.w;
  }
  std::vector<Heavy> out;
  for (auto& [client, h] : by_client) {
    if (total[client] <= threshold) continue;
    int node = frame.tree.index_of(client);
    int pos = node < 0 ? -1 : frame.client_pos(node);
    if (pos < 0) throw UserError("Le demandeur " + client + " n'est pas un client de l'arbre");
    h.node = node;
    h.pos = static_cast<std::size_t>(pos);
    out.push_back(h);
  }
  return out;
}

}  // namespace

namespace {

std::vector<std::array<std::int64_t, 3>> memo_key(const std::vector<Heavy>& heavy) {
  std::vector<std::array<std::int64_t, 3>> key;
  key.reserve(heavy.size());
  for (const Heavy& h : heavy) key.push_back({h.node, h.r, h.w});
  return key;
}

// The search over the heavy clients given (the rule of an item without heavy
// client when there is none), then the pricing. With a memo, the search of
// the same heavy clients is taken from it: the same placement, the same
// progress steps.
std::optional<AncestorTrace> place_and_price(RunFrame& frame, UserPort* progress, std::vector<Heavy> heavy,
                                             AncestorMemo* memo = nullptr) {
  ReplicaLookup lookup(frame.tree);
  std::optional<AncestorTrace> trace;
  if (heavy.empty()) {
    if (frame.protocol == Protocol::Rowa) frame.init_ancetre();
    lookup.reset(frame.column());
  } else if (memo) {
    auto key = memo_key(heavy);
    auto it = memo->by_item.find(frame.item_id());
    if (it != memo->by_item.end() && it->second.heavy == key) {
      for (int k = 0; progress && k < it->second.steps; ++k) progress->progress_step();
      trace = it->second.trace;
      frame.set_column(trace->column);
      lookup.reset(frame.column());
    } else {
      Search search(frame, lookup, progress, std::move(heavy));
      trace = search.trait_req();
      frame.set_column(trace->column);
      memo->by_item[frame.item_id()] = AncestorMemo::Entry{std::move(key), *trace, search.steps()};
    }
  } else {
    trace = Search(frame, lookup, progress, std::move(heavy)).trait_req();
    frame.set_column(trace->column);
  }
  frame.price_item(lookup);
  return trace;
}

}  // namespace

std::optional<AncestorTrace> ancetre_item(RunFrame& frame, UserPort* progress) {
  std::vector<Heavy> heavy = heavy_clients(frame, frame.bd.settings.Seuil);
  // Without threshold every requester of the item takes part; Seuil itself
  // is never changed.
  if (!heavy.empty() && frame.bd.settings.Seuil_anc) heavy = heavy_clients(frame, 0);
  return place_and_price(frame, progress, std::move(heavy));
}

std::optional<AncestorTrace> ancetre_trait_req(RunFrame& frame, UserPort* progress, AncestorMemo* memo) {
  int threshold = frame.bd.settings.Seuil_anc ? 0 : frame.bd.settings.Seuil;
  return place_and_price(frame, progress, heavy_clients(frame, threshold), memo);
}

void AncestorTables::add(AncestorTrace trace) {
  client_req = std::move(trace.client_req);
  if (trace.son) son = std::move(trace.son);
  if (trace.majprov) majprov = std::move(trace.majprov);
  for (auto [node, v] : trace.d1s) d1s[node] = v;
}

void write_d1s(Database& db, const GridTree& tree, const std::map<int, int>& d1s) {
  Statement st = db.prepare("update distrib set D1s=? where Ordre=?");
  for (auto [node, v] : d1s) {
    st.bind(1, std::int64_t{v}).bind(2, std::int64_t{tree.nodes[static_cast<std::size_t>(node)].ordre});
    st.run();
  }
}

void write_client_req(Database& db, const GridTree& tree, const std::vector<ClientReqRow>& rows) {
  db.exec("delete from client_req");
  Statement ins = db.prepare(
      "insert into client_req (Client, R, W, Dest, Dest_fin, Sauv, Nb_req) values (?, ?, ?, ?, ?, ?, ?)");
  for (const ClientReqRow& r : rows) {
    ins.bind(1, node_value(tree, r.client)).bind(2, r.r).bind(3, r.w).bind(4, node_value(tree, r.dest));
    ins.bind(5, node_value(tree, r.dest_fin)).bind(6, node_value(tree, r.sauv)).bind(7, r.r + r.w);
    ins.run();
  }
}

void write_son(Database& db, const GridTree& tree, const std::vector<std::pair<int, int>>& rows) {
  db.exec("delete from son");
  Statement ins = db.prepare("insert into son (Dest, Fils) values (?, ?)");
  for (auto [d, f] : rows) {
    ins.bind(1, node_value(tree, d)).bind(2, node_value(tree, f));
    ins.run();
  }
}

void write_majprov(Database& db, const GridTree& tree, const std::vector<std::pair<int, double>>& rows) {
  db.exec("delete from majprov");
  Statement ins = db.prepare("insert into majprov (Dest, Maj) values (?, ?)");
  for (auto [n, c] : rows) {
    ins.bind(1, node_value(tree, n)).bind(2, c);
    ins.run();
  }
}

void AncestorTables::write(Database& db, const GridTree& tree) const {
  write_d1s(db, tree, d1s);
  if (client_req) write_client_req(db, tree, *client_req);
  if (son) write_son(db, tree, *son);
  if (majprov) write_majprov(db, tree, *majprov);
}

RunOutcome ancetre_run(RunFrame& frame, UserPort* progress) {
  RunOutcome out;
  AncestorTables tables;
  for (const std::string& dt : frame.items) {
    frame.begin_item(dt);
    if (progress) progress->progress_step();
    if (auto trace = ancetre_item(frame, progress)) tables.add(std::move(*trace));
    ++out.items;
  }
  Transaction tx(frame.bd.db());
  frame.write("Repanc", true);
  tables.write(frame.bd.db(), frame.tree);
  tx.commit();
  return out;
}

}  // namespace taviron
