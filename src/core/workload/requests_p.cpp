#include "workload/requests_p.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "store/bd_p.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/ranked_pool.h"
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

struct PoolRow {
  std::int64_t debut;
  std::string rw;
  std::string client;
  std::string dt;
};

}  // namespace

struct ChangeSteps::State {
  std::set<std::tuple<std::int64_t, std::string, std::string>> keys;
  std::map<std::pair<std::int64_t, std::string>, int> busy;
  std::map<std::string, int> clients;  // text order: the order candidates are listed in
  std::map<std::pair<std::string, std::string>, int> potential;
  std::vector<PoolRow> rows;
  RankedPool pool{0};
};

ChangeSteps::ChangeSteps(Tbd& bd) : bd_(bd), state_(std::make_unique<State>()) {
  Database& db = bd.db();
  State& s = *state_;
  // interrog as a step needs it: its keys, who is busy at which time, and
  // how many requests each client holds.
  {
    Statement st = db.prepare("select Debut, RW, Client from interrog");
    while (st.step()) {
      std::int64_t debut = st.column_int(0);
      std::string client = st.column_text(2);
      s.keys.emplace(debut, st.column_text(1), client);
      ++s.busy[{debut, client}];
      ++s.clients[client];
    }
  }
  // client_pot: rows per (client, item), and the pool of rows not yet moved.
  {
    Statement st = db.prepare("select Debut, Rw, Client, Dt from client_pot order by Debut, Rw, Client");
    while (st.step()) {
      PoolRow r{st.column_int(0), st.column_text(1), st.column_text(2), st.column_text(3)};
      if (st.column_is_null(3)) continue;
      ++s.potential[{r.client, r.dt}];
      if (r.dt != "0") s.rows.push_back(std::move(r));
    }
  }
  s.pool = RankedPool(s.rows.size());
}

ChangeSteps::~ChangeSteps() = default;

std::size_t ChangeSteps::pool_size() const { return static_cast<std::size_t>(state_->pool.visible()); }

ProbaResult ChangeSteps::step(std::int64_t change_count, std::vector<ChangeMove>* moves) {
  Database& db = bd_.db();
  State& s = *state_;
  Transaction tx(db);
  bd_.random.reseed_from_clock();

  Statement move_request =
      db.prepare("update interrog set Client=?, Pot='0' where Debut=? and RW=? and Client=?");
  Statement mark_moved = db.prepare("update client_pot set Dt='0' where Debut=? and Rw=? and Client=?");

  ProbaResult result;
  std::vector<const std::string*> candidates;
  std::int64_t i = 0;
  while (s.pool.visible() > 0 && i < change_count) {
    std::size_t index = s.pool.kth(bd_.random.uniform(s.pool.visible()));
    const PoolRow r = s.rows[index];
    i += 1;
    if (!s.keys.contains({r.debut, r.rw, r.client})) {
      ++result.skipped;
      continue;
    }
    candidates.clear();
    for (const auto& [client, count] : s.clients) {
      if (count == 0) continue;
      auto b = s.busy.find({r.debut, client});
      if (b != s.busy.end() && b->second > 0) continue;
      auto p = s.potential.find({client, r.dt});
      if (p != s.potential.end() && p->second > 0) continue;
      candidates.push_back(&client);
    }
    if (candidates.empty()) {
      ++result.skipped;
      continue;
    }
    const std::string receiver =
        *candidates[static_cast<std::size_t>(bd_.random.uniform(static_cast<int>(candidates.size())))];

    move_request.bind(1, receiver).bind(2, r.debut).bind(3, r.rw).bind(4, r.client);
    move_request.run();
    mark_moved.bind(1, r.debut).bind(2, r.rw).bind(3, r.client);
    mark_moved.run();
    if (moves) moves->push_back({r.debut, r.rw, r.client, receiver});

    s.keys.erase({r.debut, r.rw, r.client});
    s.keys.emplace(r.debut, r.rw, receiver);
    --s.busy[{r.debut, r.client}];
    ++s.busy[{r.debut, receiver}];
    --s.clients[r.client];
    ++s.clients[receiver];
    --s.potential[{r.client, r.dt}];
    ++s.potential[{r.client, "0"}];
    s.pool.hide(index);
    ++result.moves;
  }
  tx.commit();
  return result;
}

ProbaResult proba(Tbd& bd, std::int64_t change_count) { return ChangeSteps(bd).step(change_count); }

}  // namespace taviron
