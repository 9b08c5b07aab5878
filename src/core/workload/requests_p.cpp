#include "workload/requests_p.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "store/bd_p.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/interned.h"
#include "store/ranked_pool.h"
#include "store/row_batch.h"
#include "store/strategy_table.h"

namespace taviron {

std::string replay_limit_message(std::int64_t last_debut) {
  return "Les dates de début rejouées dépasseraient " + std::to_string(kMaxDebut) +
         " : la dernière requête de la demande commence à " + std::to_string(last_debut) +
         ". Réduisez le nombre de requêtes.";
}

void suite_req(Tbd& bd, bool cleared_and_marked) {
  Database& db = bd.db();
  Transaction tx(db);
  db.exec("delete from interrog");
  Value last = db.scalar("select max(Debut) from demande");
  std::int64_t c = is_null(last) ? 0 : value_int(last);
  // The replayed times run up to c + (c + 1).
  if (c > kMaxDemandeDebut) throw UserError(replay_limit_message(c));
  if (cleared_and_marked)
    db.exec(
        "insert into interrog (Debut, RW, Client, Dt, " + each_result_column("{col}", ", ") +
            ", Pot) "
            "select a.Debut + ?, a.RW, a.Client, a.Dt, " +
            each_result_column("null", ", ") +
            ", "
            "case when (a.Client, a.Dt) in (select b.Client, b.Dt from client_pot b) then '1' else '0' end "
            "from demande a",
        {c + 1});
  else
    db.exec(
        "insert into interrog (Debut, RW, Client, Dt) "
        "select a.Debut + ?, a.RW, a.Client, a.Dt from demande a",
        {c + 1});
  tx.commit();
}

std::int64_t select_potentiels(Tbd& bd, PotSource source) {
  Database& db = bd.db();
  Transaction tx(db);
  db.exec("delete from client_pot");
  const std::string table = source == PotSource::demande ? "demande" : "interrog";
  // The (Client, Dt) pairs with more than Seuil requests, counted in one scan
  // (a null item never matches, as in the engine's comparison of pairs), kept
  // in a scratch table the copy then looks each row up in.
  std::unordered_map<std::string, std::pair<std::size_t, std::int64_t>> counts;
  std::vector<std::pair<std::string, std::string>> pairs;
  {
    Statement st = db.prepare("select Client, Dt from " + table + " where Dt is not null");
    std::string key;
    while (st.step()) {
      std::string client = st.column_text(0), dt = st.column_text(1);
      key = std::to_string(client.size()) + ':' + client + dt;
      auto [it, added] = counts.try_emplace(key, pairs.size(), 0);
      if (added) pairs.emplace_back(std::move(client), std::move(dt));
      ++it->second.second;
    }
  }
  db.exec("DROP TABLE IF EXISTS temp.paires_potentielles");
  db.exec("CREATE TEMP TABLE paires_potentielles (Client TEXT, Dt TEXT)");
  {
    Statement ins = db.prepare("insert into temp.paires_potentielles (Client, Dt) values (?, ?)");
    for (const auto& [key, place] : counts) {
      if (place.second <= bd.settings.Seuil) continue;
      const auto& [client, dt] = pairs[place.first];
      ins.bind(1, client).bind(2, dt);
      ins.run();
    }
  }
  std::int64_t n = db.exec(
      "insert into client_pot (Debut, Rw, Client, Dt, Trouv) "
      "select a.Debut, a.RW, a.Client, a.Dt, '0' from " +
          table + " a where (a.Client, a.Dt) in (select Client, Dt from temp.paires_potentielles)",
      {});
  db.exec("DROP TABLE temp.paires_potentielles");
  tx.commit();
  return n;
}

void marquer_potentiels(Tbd& bd, bool clear_results) {
  // One pass; the pairs of client_pot are read once into a transient index.
  // Without clear_results, a row that already carries its mark is not written.
  const std::string mark =
      "case when (Client, Dt) in (select b.Client, b.Dt from client_pot b) then '1' else '0' end";
  bd.db().exec(clear_results
                   ? "update interrog set " + each_result_column("{col}=null", ", ") + ", Pot=" + mark
                   : "update interrog set Pot=" + mark + " where Pot is not " + mark);
}

namespace {

// One request of interrog as a step sees it: its key, the client as its code.
struct KeyRow {
  std::int64_t debut;
  std::uint32_t client;
  Interned rw;
};

// One row of client_pot still in the pool.
struct PoolRow {
  std::int64_t debut;
  std::int64_t rowid;
  std::uint32_t client;
  Interned rw;
  std::uint32_t dt;  // code among State::dts
};

}  // namespace

// The clients are numbered in text order (the order candidates are listed
// in): a code per client of interrog or client_pot. interrog's keys are held
// in Debut order, so that the requests at one start time — whether a key is
// there, who is busy then — are a binary search and the few rows of that time.
struct ChangeSteps::State {
  std::vector<Interned> clients;  // by code
  std::vector<int> requests;      // by code: requests in interrog
  std::vector<KeyRow> keys;       // interrog, in Debut order
  std::vector<Interned> dts;      // the items of client_pot (Dt not null)
  std::vector<int> potential;     // client code * dts.size() + dt code: client_pot rows
  std::vector<PoolRow> rows;
  RankedPool pool{0};
  std::vector<std::uint64_t> busy_at;  // by code: the draw that found the client busy
  std::uint64_t draws = 0;
};

ChangeSteps::ChangeSteps(Tbd& bd) : bd_(bd), state_(std::make_unique<State>()) {
  Database& db = bd.db();
  State& s = *state_;
  // Codes first given in order of first sight, then renumbered in text order.
  std::unordered_map<std::string, std::uint32_t> seen;
  auto code_of = [&](std::string text) {
    auto [it, added] = seen.try_emplace(std::move(text), static_cast<std::uint32_t>(seen.size()));
    if (added) s.clients.emplace_back(it->first);
    return it->second;
  };
  auto dt_of = [&](const std::string& text) {
    for (std::size_t k = 0; k < s.dts.size(); ++k)
      if (s.dts[k] == text) return static_cast<std::uint32_t>(k);
    s.dts.emplace_back(text);
    return static_cast<std::uint32_t>(s.dts.size() - 1);
  };
  // interrog as a step needs it: its keys, who is busy at which time, and
  // how many requests each client holds.
  {
    s.keys.reserve(static_cast<std::size_t>(value_int(db.scalar("select count(*) from interrog"))));
    Statement st = db.prepare("select Debut, RW, Client from interrog");
    while (st.step()) s.keys.push_back({st.column_int(0), code_of(st.column_text(2)), st.column_text(1)});
  }
  // client_pot: rows per (client, item), and the pool of rows not yet moved.
  struct PotSeen {
    std::uint32_t client, dt;
  };
  std::vector<PotSeen> pot;
  {
    Statement st =
        db.prepare("select Debut, Rw, Client, Dt, rowid from client_pot order by Debut, Rw, Client");
    while (st.step()) {
      if (st.column_is_null(3)) continue;
      const std::string dt = st.column_text(3);
      PotSeen p{code_of(st.column_text(2)), dt_of(dt)};
      pot.push_back(p);
      if (dt != "0")
        s.rows.push_back({st.column_int(0), st.column_int(4), p.client, st.column_text(1), p.dt});
    }
  }
  // Text order of the clients.
  std::vector<std::uint32_t> order(s.clients.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::uint32_t>(k);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return s.clients[a].str() < s.clients[b].str(); });
  std::vector<std::uint32_t> renumber(order.size());
  std::vector<Interned> sorted(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    renumber[order[k]] = static_cast<std::uint32_t>(k);
    sorted[k] = s.clients[order[k]];
  }
  s.clients = std::move(sorted);
  s.requests.assign(s.clients.size(), 0);
  for (KeyRow& k : s.keys) {
    k.client = renumber[k.client];
    ++s.requests[k.client];
  }
  s.potential.assign(s.clients.size() * s.dts.size(), 0);
  for (const PotSeen& p : pot) ++s.potential[renumber[p.client] * s.dts.size() + p.dt];
  for (PoolRow& r : s.rows) r.client = renumber[r.client];
  std::stable_sort(s.keys.begin(), s.keys.end(),
                   [](const KeyRow& a, const KeyRow& b) { return a.debut < b.debut; });
  s.busy_at.assign(s.clients.size(), 0);
  s.pool = RankedPool(s.rows.size());
}

ChangeSteps::~ChangeSteps() = default;

std::size_t ChangeSteps::pool_size() const { return static_cast<std::size_t>(state_->pool.visible()); }

ProbaResult ChangeSteps::step(std::int64_t change_count, std::vector<ChangeMove>* moves,
                              bool interrog_to_caller) {
  if (interrog_to_caller && !moves)
    throw StoreError("Changement : les déplacements n'ont pas de destinataire");
  Database& db = bd_.db();
  State& s = *state_;
  Transaction tx(db);
  bd_.random.reseed_from_clock();

  Statement move_request =
      db.prepare("update interrog set Client=?, Pot='0' where Debut=? and RW=? and Client=?");
  // The client_pot rows moved, marked once the step ends, in rowid order.
  std::vector<std::int64_t> marked;

  ProbaResult result;
  std::vector<std::uint32_t> candidates;
  const std::size_t dts = s.dts.size();
  std::int64_t i = 0;
  while (s.pool.visible() > 0 && i < change_count) {
    std::size_t index = s.pool.kth(bd_.random.uniform(s.pool.visible()));
    const PoolRow r = s.rows[index];
    i += 1;
    // interrog's requests at that start time: the one drawn, and who is busy.
    auto lo = std::lower_bound(s.keys.begin(), s.keys.end(), r.debut,
                               [](const KeyRow& k, std::int64_t d) { return k.debut < d; });
    KeyRow* request = nullptr;
    const std::uint64_t draw = ++s.draws;
    for (auto k = lo; k != s.keys.end() && k->debut == r.debut; ++k) {
      s.busy_at[k->client] = draw;
      if (k->client == r.client && k->rw == r.rw) request = &*k;
    }
    if (!request) {
      ++result.skipped;
      continue;
    }
    candidates.clear();
    for (std::uint32_t client = 0; client < s.clients.size(); ++client) {
      if (s.requests[client] == 0 || s.busy_at[client] == draw) continue;
      if (s.potential[client * dts + r.dt] > 0) continue;
      candidates.push_back(client);
    }
    if (candidates.empty()) {
      ++result.skipped;
      continue;
    }
    const std::uint32_t receiver =
        candidates[static_cast<std::size_t>(bd_.random.uniform(static_cast<int>(candidates.size())))];
    const std::string& to = s.clients[receiver].str();
    const std::string& from = s.clients[r.client].str();

    if (!interrog_to_caller) {
      move_request.bind(1, to).bind(2, r.debut).bind(3, r.rw.str()).bind(4, from);
      move_request.run();
    }
    marked.push_back(r.rowid);
    if (moves) moves->push_back({r.debut, r.rw, s.clients[r.client], s.clients[receiver]});

    request->client = receiver;
    --s.requests[r.client];
    ++s.requests[receiver];
    --s.potential[r.client * dts + r.dt];
    s.pool.hide(index);
    ++result.moves;
  }
  std::sort(marked.begin(), marked.end());
  RowBatch rows = RowBatch::update(db, "client_pot", "rowid", {"Dt"});
  for (std::int64_t rowid : marked) rows.add({rowid, std::string("0")});
  rows.flush();
  tx.commit();
  return result;
}

ProbaResult proba(Tbd& bd, std::int64_t change_count) { return ChangeSteps(bd).step(change_count); }

}  // namespace taviron
