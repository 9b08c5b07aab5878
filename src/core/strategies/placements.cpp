/*
 * Picks the nodes that hold a replica and hands each placement rule to run_items, which calls it
 * once per item, prices the outcome and writes it. The cascade and client rules start from the
 * (client, item) counts of client_pot and set states for all four items at each call, so the
 * repeat for the next item finds the same states. The common rule treats the current item alone,
 * with the Trouv marks of its rows as a work list and a cousin threshold asked of the user
 * beforehand. These rules return false when client_pot is empty, which ends the run early.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "store/bd_p.h"
#include "store/errors.h"
#include "store/schema.h"
#include "store/strategy_table.h"
#include "strategies/brute_p.h"
#include "strategies/casc_p.h"
#include "strategies/clt_p.h"
#include "strategies/commun_p.h"

namespace taviron {

namespace {

// (client node, item) counts of client_pot, rows of a moved request (no
// item) and requesters outside the tree left out. Placement does not depend
// on the order the pairs come in.
struct PotCount {
  int client;
  int item;
  int count;
};

std::vector<PotCount> pot_counts(RunFrame& frame) {
  std::vector<PotCount> out;
  for (const PotPair& p : frame.pot_pairs()) {
    // Node states are indexed 0 to 3, so only the one-character texts 1 to 4 can be turned into an
    // index: item 3 becomes index 2.
    if (p.dt.size() != 1 || p.dt[0] < '1' || p.dt[0] > '4') continue;
    int c = frame.tree.index_of(p.client);
    if (c >= 0) out.push_back({c, p.dt[0] - '1', p.count});
  }
  return out;
}

// The result column the strategy table gives the strategy.
std::string column_of(std::string_view runner) { return std::string(find_strategy(runner)->column); }

}  // namespace

// Climbs from each requester's father with a budget i, placing a replica where i reaches the
// node's level and spending one unit each time. With a count of 10 and a seuil of 3, i starts at
// 3: a father of level 2 gets a replica (2 left), the next node of level 1 gets one (1 left), and
// the climb ends at level '0', which gets none.
bool Tcasc_f::placer_cascade(RunFrame& frame, int seuil) {
  if (frame.pot_pairs().empty()) return false;
  for (const PotCount& p : pot_counts(frame)) {
    if (seuil == 0) throw UserError("Division par zéro : le seuil vaut 0");
    int c = p.client;
    // The -1 makes a count equal to seuil still give 0: with seuil 5, counts 1 to 5 place nothing
    // and 6 gives a budget of 1.
    int i = (p.count - 1) / seuil;
    int a = frame.tree.nodes[static_cast<std::size_t>(c)].father;
    while (i > 0 && frame.tree.nodes[static_cast<std::size_t>(a)].level > '0') {
      int v = frame.tree.level_of(a);
      if (i >= v) {
        // The budget drops even when the replica was already there, so the result does not depend
        // on which client placed it first.
        if (frame.state(a, p.item) < 0) frame.set_state(a, p.item, 0);
        --i;
      }
      a = frame.tree.nodes[static_cast<std::size_t>(a)].father;
    }
  }
  return true;
}

RunOutcome Tcasc_f::proceder(RunFrame& frame, int seuil) {
  return run_items(
      frame, [seuil](RunFrame& f) { return placer_cascade(f, seuil); }, column_of("cascade"), false);
}

// The count plays no part here: one row is enough for the father to receive a replica, and clients
// with the same father just set the same 0 again.
bool Tclt_f::placer_client(RunFrame& frame) {
  if (frame.pot_pairs().empty()) return false;
  for (const PotCount& p : pot_counts(frame))
    frame.set_state(frame.tree.nodes[static_cast<std::size_t>(p.client)].father, p.item, 0);
  return true;
}

RunOutcome Tclt_f::proceder(RunFrame& frame) {
  return run_items(
      frame, [](RunFrame& f) { return placer_client(f); }, column_of("client"), false);
}

int suggested_seuil_cousins(Database& db, int seuil) {
  Value all = db.scalar("select count(*) from demande");
  Value clients = db.scalar("select count(distinct Client) from demande");
  Value items = db.scalar("select count(*) from nb_donne");
  if (value_int(clients) == 0 || value_int(items) == 0) return seuil;
  double nbre = static_cast<double>(value_int(all)) / static_cast<double>(value_int(clients));
  // With 120 requests, 10 clients and 4 items, m is 3; a seuil of 8 then leaves a gap of 5, halved
  // to 2, and 6 is suggested. An m at or above seuil leaves seuil unchanged.
  int m = static_cast<int>(std::nearbyint(nbre / static_cast<double>(value_int(items))));
  if (m < seuil) {
    int gap = seuil - m;
    int half = gap >= 0 ? gap / 2 : -((-gap + 1) / 2);
    return seuil - half;
  }
  return seuil;
}

bool seuil_cousins_acceptable(int answer, int seuil) { return answer <= seuil; }

std::string seuil_cousins_refusal(int answer, int seuil) {
  return "Le seuil des cousins (" + std::to_string(answer) +
         ") ne doit pas dépasser le seuil des clients potentiels (" + std::to_string(seuil) + ")";
}

std::string seuil_cousins_prompt(int seuil) {
  return "Le seuil des clients potentiels=" + std::to_string(seuil) + ". Le seuil suggéré=";
}

int demander_seuil_cousins(Tbd& bd) {
  int seuil = bd.settings.Seuil;
  std::string text = std::to_string(suggested_seuil_cousins(bd.db(), seuil));
  auto ask = [&](const std::string& def) {
    std::optional<std::string> a = bd.ui().input(kSeuilCousinsCaption, seuil_cousins_prompt(seuil), def);
    std::string s = a.value_or(def);
    std::size_t used = 0;
    // stoi stops at the first character it cannot use, so the length it consumed is compared with
    // the whole text: "12a" is refused instead of being read as 12.
    int h = 0;
    try {
      h = std::stoi(s, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != s.size()) throw ConversionError("'" + s + "' n'est pas un nombre entier valide");
    return h;
  };
  int h = ask(text);
  // A negative threshold would count every cousin: asked again, as above Seuil.
  while (h < 0 || !seuil_cousins_acceptable(h, seuil)) h = ask(std::to_string(h));
  bd.ctx.seuil_cousins = h;
  return h;
}

bool Tcommun_f::placer_commun(RunFrame& frame, int seuil_cousins) {
  std::vector<PotRow>& pot = frame.client_pot();
  if (pot.empty()) return false;
  const std::string& dt = frame.item_id();
  const GridTree& tree = frame.tree;
  // client_pot rows and demande counts of the item, by node.
  std::vector<std::vector<std::size_t>> rows_of(tree.nodes.size());
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < pot.size(); ++i) {
    if (pot[i].dt != dt) continue;
    pot[i].trouv = "0";
    int node = tree.index_of(pot[i].client);
    if (node >= 0) rows_of[static_cast<std::size_t>(node)].push_back(i);
    // A row whose client is not in the tree is queued too, so that the main loop reports it
    // instead of passing over it.
    order.push_back(i);
  }
  // The first untreated row is taken in the table's key order.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(pot[a].debut, pot[a].rw, pot[a].client) <
           std::tie(pot[b].debut, pot[b].rw, pot[b].client);
  });
  std::vector<int> asks(tree.nodes.size(), 0);
  for (const DemandRow& r : frame.demande()) {
    if (r.dt != dt) continue;
    int node = tree.index_of(r.client);
    if (node >= 0) ++asks[static_cast<std::size_t>(node)];
  }
  auto mark = [&](int node) {
    for (std::size_t i : rows_of[static_cast<std::size_t>(node)]) {
      pot[i].trouv = "1";
    }
  };
  auto father = [&](int n) { return tree.nodes[static_cast<std::size_t>(n)].father; };
  std::size_t next = 0;
  for (;;) {
    while (next < order.size() && pot[order[next]].trouv != "0") ++next;
    if (next == order.size()) break;
    const std::string& client = pot[order[next]].client;
    int c = tree.index_of(client);
    if (c < 0) throw UserError("Le client potentiel " + client + " n'est pas un noeud de l'arbre");
    // The replica goes to the father f unless a cousin, a node with the same grandfather g but
    // another father, asks more than the threshold; then it goes to g.
    int f = father(c), g = father(f);
    int target = f;
    for (std::size_t n = 0; n < tree.nodes.size(); ++n) {
      int ni = static_cast<int>(n);
      if (father(father(ni)) != g) continue;
      mark(ni);
      if (father(ni) != f && asks[n] > seuil_cousins) {
        target = g;
        // Cousins after this one stay unmarked, so their rows can still start a round of their
        // own.
        break;
      }
    }
    // The scan may have stopped before reaching c; without this mark the same row would be taken
    // again for ever.
    mark(c);
    frame.set_state(target, frame.item(), 0);
  }
  return true;
}

RunOutcome Tcommun_f::proceder(RunFrame& frame, int seuil_cousins) {
  return run_items(
      frame, [seuil_cousins](RunFrame& f) { return placer_commun(f, seuil_cousins); }, column_of("commun"),
      false);
}

RunOutcome Tbrute_f::proceder(RunFrame& frame, const std::string& column) {
  // No placement function is passed: the states the tree already holds are priced as they are, and
  // the result is also copied into demande.
  return run_items(frame, nullptr, column, true);
}

}  // namespace taviron
