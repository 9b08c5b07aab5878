#include "strategies/ancetre_search.h"

#include <algorithm>
#include <map>

#include "store/bd_p.h"
#include "store/errors.h"
#include "strategies/ancetre_quorum_p.h"
#include "strategies/ancetre_rowa_p.h"

namespace taviron {

namespace {

constexpr double kStartCost = 100010000000.0;

struct Heavy {
  int node = -1;
  std::size_t pos = 0;  // in tree.clients
  std::int64_t r = 0, w = 0;
};

class Search {
 public:
  Search(RunFrame& frame, UserPort* progress, std::vector<Heavy> heavy)
      : f_(frame),
        tree_(frame.tree),
        progress_(progress),
        lookup_(frame.tree),
        costs_(frame.tree, frame.pricer) {
    rows_.resize(heavy.size());
    for (std::size_t i = 0; i < heavy.size(); ++i) {
      rows_[i].client = heavy[i].node;
      rows_[i].r = heavy[i].r;
      rows_[i].w = heavy[i].w;
    }
    heavy_ = std::move(heavy);
    fathers_level_ = static_cast<char>('0' + tree_.client_level - 1);
    root_ = tree_.index_of("01");
  }

  void trait_req() {
    balayer_niveaux();
    ajuster_destinations();
    f_.set_column(lookup_.column());
    f_.client_req = rows_;
  }

 private:
  int father(int n) const { return tree_.nodes[static_cast<std::size_t>(n)].father; }
  void step() {
    if (progress_) progress_->progress_step();
  }
  void quorum() { q_ = quorum_sizes(lookup_.holder_count()); }

  void place(const std::vector<int>& nodes) {
    std::vector<int> col(tree_.nodes.size(), -1);
    for (int n : nodes)
      if (n >= 0) col[static_cast<std::size_t>(n)] = 0;
    lookup_.reset(col);
  }

  // Cost of one heavy client under the current placement.
  double client_cost(std::size_t i, int* dest_out) {
    const Heavy& h = heavy_[i];
    int d = lookup_.dest(h.pos);
    if (d < 0)
      throw UserError("La donnée " + f_.item_id() + " n'a aucune réplique pour servir le client " +
                      tree_.nodes[static_cast<std::size_t>(h.node)].noeud);
    if (dest_out) *dest_out = d;
    ClientCost c = costs_.propa_transf(f_.protocol, d, f_.pricer.pair(h.node, d));
    double r = static_cast<double>(h.r), w = static_cast<double>(h.w);
    if (f_.protocol == Protocol::Rowa) return r * c.transfert + w * (c.maj + c.transfert);
    return r * c.transfert + w * c.maj;
  }

  void remember_majprov(int last_dest) {
    if (f_.protocol == Protocol::Vote && last_dest >= 0) f_.majprov = costs_.majprov_rows(last_dest);
  }

  double cout_global() {
    costs_.begin(lookup_.column(), q_, f_.protocol);
    double total = 0;
    int last = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) total += client_cost(i, &last);
    remember_majprov(last);
    return total;
  }

  void balayer_niveaux() {
    for (auto& r : rows_) r.dest = father(r.client);
    best_ = kStartCost;
    for (int level = 0; level < f_.niveau_rows() - 1; ++level) {
      step();
      std::vector<int> dests;
      for (const auto& r : rows_) dests.push_back(r.dest);
      place(dests);
      if (f_.protocol == Protocol::Vote) quorum();
      costs_.begin(lookup_.column(), q_, f_.protocol);
      double total = 0;
      int last = -1;
      for (std::size_t i = 0; i < rows_.size(); ++i) {
        total += client_cost(i, &last);
        rows_[i].sauv = rows_[i].dest;
        rows_[i].dest = father(rows_[i].dest);
      }
      remember_majprov(last);
      if (total < best_) {
        for (auto& r : rows_) r.dest_fin = r.sauv;
        best_ = total;
      }
    }
    place_final();
  }

  void place_final() {
    std::vector<int> fins;
    for (const auto& r : rows_) fins.push_back(r.dest_fin);
    std::vector<int> col(tree_.nodes.size(), -1);
    for (int n : fins)
      if (n >= 0) col[static_cast<std::size_t>(n)] = 0;
    if (f_.protocol == Protocol::Vote) {
      int n = 0;
      for (int v : col) n += v >= 0;
      q_ = quorum_sizes(n);
    }
    lookup_.reset(col);
  }

  void essayer_pere(int d, int p) {
    lookup_.set_state(d, -1);
    int saved = lookup_.state(p);
    d1s_[p] = saved;
    f_.d1s[p] = saved;
    lookup_.set_state(p, 0);
  }
  void annuler_pere(int p, int d) {
    lookup_.set_state(d, 0);
    lookup_.set_state(p, d1s_[p]);
  }

  void essayer_fils(int d) {
    son_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      int fin = rows_[i].dest_fin;
      if (fin < 0 || tree_.nodes[static_cast<std::size_t>(fin)].level == fathers_level_) continue;
      int avant = lookup_.result(heavy_[i].pos).avant;
      std::pair<int, int> row{fin, avant};
      if (std::find(son_.begin(), son_.end(), row) == son_.end()) son_.push_back(row);
    }
    f_.son = son_;
    lookup_.set_state(d, -1);
    for (auto [dest, fils] : son_)
      if (dest == d && fils >= 0) lookup_.set_state(fils, 0);
    if (f_.protocol == Protocol::Vote) quorum();
  }
  void annuler_fils(int d) {
    lookup_.set_state(d, 0);
    for (auto [dest, fils] : son_)
      if (dest == d && fils >= 0) lookup_.set_state(fils, -1);
    if (f_.protocol == Protocol::Vote) quorum();
  }

  void ajuster_destinations() {
    std::size_t i = 0;
    while (i < rows_.size()) {
      step();
      int d = rows_[i].dest_fin;
      bool accepted = false;
      if (d >= 0 && d != root_) {
        int p = father(d);
        essayer_pere(d, p);
        double g = cout_global();
        if (g <= best_) {
          rows_[i].dest_fin = p;
          best_ = g;
          accepted = true;
        } else {
          annuler_pere(p, d);
        }
      }
      if (!accepted && d >= 0 && tree_.nodes[static_cast<std::size_t>(d)].level != fathers_level_) {
        essayer_fils(d);
        double e = cout_global();
        if (e < best_) {
          for (std::size_t k = 0; k < rows_.size(); ++k) rows_[k].dest_fin = lookup_.dest(heavy_[k].pos);
          best_ = e;
          accepted = true;
        } else {
          annuler_fils(d);
        }
      }
      i = accepted ? 0 : i + 1;
    }
    place_final();
  }

  RunFrame& f_;
  const GridTree& tree_;
  UserPort* progress_;
  ReplicaLookup lookup_;
  PlacementCosts costs_;
  std::vector<Heavy> heavy_;
  std::vector<ClientReqRow> rows_;
  std::vector<std::pair<int, int>> son_;
  std::map<int, int> d1s_;
  Quorums q_;
  double best_ = kStartCost;
  char fathers_level_ = '0';
  int root_ = -1;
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

// The search over the heavy clients given (the rule of an item without heavy
// client when there is none), then the lookup and the pricing.
void place_and_price(RunFrame& frame, UserPort* progress, std::vector<Heavy> heavy) {
  if (heavy.empty()) {
    if (frame.protocol == Protocol::Rowa) frame.init_ancetre();
  } else {
    Search search(frame, progress, std::move(heavy));
    search.trait_req();
  }
  ReplicaLookup lookup(frame.tree);
  lookup.reset(frame.column());
  frame.price_item(lookup);
}

}  // namespace

void ancetre_item(RunFrame& frame, UserPort* progress) {
  std::vector<Heavy> heavy = heavy_clients(frame, frame.bd.settings.Seuil);
  // Without threshold every requester of the item takes part; Seuil itself
  // is never changed.
  if (!heavy.empty() && frame.bd.settings.Seuil_anc) heavy = heavy_clients(frame, 0);
  place_and_price(frame, progress, std::move(heavy));
}

void ancetre_trait_req(RunFrame& frame, UserPort* progress) {
  int threshold = frame.bd.settings.Seuil_anc ? 0 : frame.bd.settings.Seuil;
  place_and_price(frame, progress, heavy_clients(frame, threshold));
}

RunOutcome ancetre_run(RunFrame& frame, UserPort* progress) {
  RunOutcome out;
  for (const std::string& dt : frame.items) {
    frame.begin_item(dt);
    if (progress) progress->progress_step();
    ancetre_item(frame, progress);
    ++out.items;
  }
  frame.write("Repanc", true);
  return out;
}

RunOutcome Tancetre_rowa_f::proceder_rowa() {
  RunFrame frame(bd_, Protocol::Rowa);
  return ancetre_run(frame, &bd_.ui());
}

void Tancetre_rowa_f::trait_req(RunFrame& frame) { ancetre_item(frame, &bd_.ui()); }

RunOutcome Tancetre_quorum_f::proceder_quorum() {
  RunFrame frame(bd_, Protocol::Vote);
  return ancetre_run(frame, nullptr);
}

void Tancetre_quorum_f::trait_req(RunFrame& frame) { ancetre_item(frame, nullptr); }

}  // namespace taviron
