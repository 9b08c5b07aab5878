#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "store/errors.h"
#include "workload/distrib_req_p.h"
#include "workload/requests_p.h"
#include "workload_fixture.h"

namespace taviron::test {
namespace {

class RequestsTest : public StoreTest {
 protected:
  std::int64_t count(const std::string& sql, const std::vector<Value>& p = {}) {
    return value_int(db().scalar(sql, p));
  }
  std::map<std::string, std::string> pot_by_key() {
    std::map<std::string, std::string> out;
    Statement st = db().prepare("select Debut, RW, Client, Pot from interrog");
    while (st.step())
      out[st.column_text(0) + "/" + st.column_text(1) + "/" + st.column_text(2)] = st.column_text(3);
    return out;
  }
};

TEST_F(RequestsTest, SuiteReqShiftsByGreatestDebutPlusOne) {
  std::vector<Req> rows;
  for (int i = 0; i < 40; ++i)
    rows.push_back({i == 39 ? 37 : i % 37, i % 2 ? "1" : "0", "2" + std::to_string(i % 9 + 1),
                    std::to_string(i % 4 + 1)});
  // Unique keys: make (Debut, RW, Client) distinct by construction.
  std::set<std::tuple<std::int64_t, std::string, std::string>> seen;
  std::vector<Req> unique;
  for (auto& r : rows)
    if (seen.emplace(r.debut, r.rw, r.client).second) unique.push_back(r);
  insert_requests(db(), "demande", unique);
  insert_requests(db(), "interrog", burst("29", "1", 3, 500));  // stale rows, replaced
  suite_req(bd());
  auto expect = requests(db(), "demande");
  for (auto& r : expect) r.debut += 38;
  EXPECT_EQ(requests(db(), "interrog"), expect);
}

TEST_F(RequestsTest, SuiteReqOfEmptyDemandeEmptiesInterrog) {
  insert_requests(db(), "interrog", burst("21", "1", 3, 5));
  suite_req(bd());
  EXPECT_TRUE(requests(db(), "interrog").empty());
}

TEST_F(RequestsTest, SuiteReqRefusesStartTimesThatWouldNotFitAndKeepsInterrog) {
  insert_requests(db(), "demande", {{16384, "0", "21", "1"}});
  insert_requests(db(), "interrog", burst("21", "1", 2, 5));
  EXPECT_THROW(suite_req(bd()), UserError);
  EXPECT_EQ(requests(db(), "interrog"), burst("21", "1", 2, 5));
  // The largest start time that still fits after the shift.
  db().exec("update demande set Debut=16383");
  suite_req(bd());
  EXPECT_EQ(count("select Debut from interrog"), 32767);
}

class SelectionTest : public RequestsTest, public ::testing::WithParamInterface<PotSource> {};

TEST_P(SelectionTest, OnlyClientsAboveTheThresholdForAnItemArePotential) {
  const char* table = GetParam() == PotSource::demande ? "demande" : "interrog";
  std::vector<Req> rows;
  for (auto& r : burst("21", "2", 7, 0, 2)) rows.push_back(r);       // 7 of item 2: potential
  for (auto& r : burst("22", "2", 6, 0, 2)) rows.push_back(r);       // exactly 6: not
  for (auto& r : burst("23", "1", 7, 0, 3, "1")) rows.push_back(r);  // 7 of item 1: potential
  for (auto& r : burst("23", "3", 3, 1, 3)) rows.push_back(r);       // but not for item 3
  insert_requests(db(), table, rows);
  bd().settings.Seuil = 6;
  EXPECT_EQ(select_potentiels(bd(), GetParam()), 14);
  EXPECT_EQ(count("select count(*) from client_pot where Client='21' and Dt='2'"), 7);
  EXPECT_EQ(count("select count(*) from client_pot where Client='22'"), 0);
  EXPECT_EQ(count("select count(*) from client_pot where Client='23' and Dt='1'"), 7);
  EXPECT_EQ(count("select count(*) from client_pot where Dt='3'"), 0);
  EXPECT_EQ(count("select count(*) from client_pot where Trouv='0'"), 14);
  // The rows are those of the table itself, one per request.
  EXPECT_EQ(count(std::string("select count(*) from client_pot p join ") + table +
                  " t on t.Debut=p.Debut and t.RW=p.Rw and t.Client=p.Client and t.Dt=p.Dt"),
            14);
}

INSTANTIATE_TEST_SUITE_P(Sources, SelectionTest, ::testing::Values(PotSource::demande, PotSource::interrog));

TEST_F(RequestsTest, SelectionReplacesThePreviousPool) {
  db().exec("insert into client_pot (Debut, Rw, Client, Dt, Trouv) values (1, '0', '29', '4', '1')");
  bd().settings.Seuil = 0;
  insert_requests(db(), "demande", burst("21", "1", 1, 0));
  EXPECT_EQ(select_potentiels(bd(), PotSource::demande), 1);
  EXPECT_EQ(count("select count(*) from client_pot where Client='29'"), 0);
}

TEST_F(RequestsTest, MarkingFollowsClientAndItem) {
  std::vector<Req> rows = burst("21", "1", 7, 0);
  rows.push_back({100, "0", "21", "2"});
  rows.push_back({101, "0", "22", "1"});
  insert_requests(db(), "demande", rows);
  suite_req(bd());
  bd().settings.Seuil = 6;
  select_potentiels(bd(), PotSource::demande);
  marquer_potentiels(bd());
  EXPECT_EQ(count("select count(*) from interrog where Client='21' and Dt='1' and Pot='1'"), 7);
  EXPECT_EQ(count("select Pot from interrog where Client='21' and Dt='2'"), 0);
  EXPECT_EQ(count("select Pot from interrog where Client='22'"), 0);
  EXPECT_EQ(count("select count(*) from interrog where Pot is null"), 0);
}

// A tree of 6 clients: 21 is potential for item 1 with 10 requests; 22..25
// make requests of item 2 at times other than 21's.
class ProbaTest : public RequestsTest {
 protected:
  void SetUp() override {
    write_two_level_tree(db(), 6);
    std::vector<Req> rows = burst("21", "1", 10, 0, 2);  // times 0,2,..,18
    for (int c = 2; c <= 5; ++c) rows.push_back({1, "0", "2" + std::to_string(c), "2"});
    insert_requests(db(), "interrog", rows);
    bd().settings.Seuil = 6;
    ASSERT_EQ(select_potentiels(bd(), PotSource::interrog), 10);
  }
  std::int64_t moved() { return count("select count(*) from interrog where Dt='1' and Client<>'21'"); }
  // A client busy at every time of 21's requests, with items 2, 3, 4 in turn
  // so that it stays under the threshold for each.
  void busy_at_21s_times(const std::string& client) {
    auto rows = burst(client, "2", 10, 0, 2, "1");
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].dt = std::to_string(2 + i % 3);
    insert_requests(db(), "interrog", rows);
  }
};

TEST_F(ProbaTest, ThreeOfTenMovesExactlyThreeThenDrawsAmongTheRest) {
  ProbaResult r = proba(bd(), 3);
  EXPECT_EQ(r.moves, 3);
  EXPECT_EQ(moved(), 3);
  EXPECT_EQ(count("select count(*) from interrog where Dt='1' and Client<>'21' and Pot='0'"), 3);
  EXPECT_EQ(count("select count(*) from client_pot where Dt='0'"), 3);
  // Each marked pool row is the request that left 21.
  EXPECT_EQ(count("select count(*) from client_pot p join interrog i on i.Debut=p.Debut and i.RW=p.Rw "
                  "where p.Dt='0' and i.Client<>'21'"),
            3);
  proba(bd(), 3);
  EXPECT_EQ(moved(), 6);
  EXPECT_EQ(count("select count(*) from client_pot where Dt='0'"), 6);
  EXPECT_EQ(count("select count(*) from interrog"), 14);
}

TEST_F(ProbaTest, StepEndsWhenThePoolIsEmpty) {
  ProbaResult r = proba(bd(), 25);
  EXPECT_EQ(r.moves, 10);
  EXPECT_EQ(moved(), 10);
  EXPECT_EQ(count("select count(*) from client_pot where Dt<>'0'"), 0);
}

TEST_F(ProbaTest, ReceiverIsNeitherBusyAtThatTimeNorPotentialForTheItem) {
  // 22 is busy at every time of 21; 23 is potential for item 1 (14
  // requests at odd times above 100, more than one step can move); 26 is not in interrog at all. Only 24
  // and 25 can receive.
  busy_at_21s_times("22");
  insert_requests(db(), "interrog", burst("23", "1", 14, 101, 2));
  ASSERT_EQ(select_potentiels(bd(), PotSource::interrog), 24);
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    bd_->random = RandomSource(seed);
    Transaction tx(db());
    proba(bd(), 10);
    Statement st = db().prepare("select Client from interrog where Dt='1' and Debut<100");
    while (st.step())
      EXPECT_TRUE(st.column_text(0) == "24" || st.column_text(0) == "25" || st.column_text(0) == "21")
          << st.column_text(0);
    EXPECT_GT(count("select count(*) from interrog where Dt='1' and Debut<100 and Client<>'21'"), 0);
    // Requests of 23 may move too, but never onto 21 while 21 is potential.
    // tx is not committed: every seed starts from the same tables.
  }
}

TEST_F(ProbaTest, NoPossibleReceiverSkipsTheMoveAndNeverEmptiesTheClient) {
  // Every other client is busy at every time of 21's requests.
  for (int c = 2; c <= 5; ++c) busy_at_21s_times("2" + std::to_string(c));
  ASSERT_EQ(select_potentiels(bd(), PotSource::interrog), 10);
  auto before = snapshot(db(), "interrog");
  ProbaResult r = proba(bd(), 4);
  EXPECT_EQ(r.moves, 0);
  EXPECT_EQ(r.skipped, 4);
  EXPECT_EQ(snapshot(db(), "interrog"), before);
  EXPECT_EQ(count("select count(*) from client_pot where Dt='0'"), 0);
  EXPECT_EQ(count("select count(*) from interrog where Client is null or Client=''"), 0);
}

TEST_F(RequestsTest, ChangeStepOnAGeneratedWorkloadKeepsOneRequestPerClientAndTime) {
  generate_tree(bd(), 4);
  bd().settings.Seuil = 3;
  for (std::uint64_t seed : {11u, 12u, 13u}) {
    bd_->random = RandomSource(seed);
    Tdistrib_req_f form(bd());
    form.mean_text = "8";
    form.distribuer();
    std::int64_t pool = select_potentiels(bd(), PotSource::interrog);
    ASSERT_GT(pool, 20);
    auto before = requests(db(), "interrog");
    ProbaResult r = proba(bd(), pool / 2);
    EXPECT_GT(r.moves, 0);
    EXPECT_EQ(count("select count(*) from (select Debut, Client from interrog group by Debut, Client having "
                    "count(*)>1)"),
              0);
    auto after = requests(db(), "interrog");
    ASSERT_EQ(after.size(), before.size());
    std::set<Req> old_rows(before.begin(), before.end());
    int moved = 0;
    for (const auto& row : after) {
      if (old_rows.count(row)) continue;
      ++moved;
      // A moved request never sits with a client still potential for its item.
      EXPECT_EQ(count("select count(*) from client_pot where Client=? and Dt=?", {row.client, row.dt}), 0)
          << row.client << " " << row.dt;
    }
    EXPECT_EQ(moved, r.moves);
    EXPECT_EQ(count("select count(*) from client_pot where Dt='0'"), r.moves);
  }
}

// A change campaign's steps through one ChangeSteps give, step for step, what
// as many calls of proba give (each reading the tables again): the same
// moves, the same tables, the same pool left; and each reported move is the
// request that changed client.
TEST_F(RequestsTest, ChangeStepsGiveWhatRepeatedProbaGives) {
  generate_tree(bd(), 4);
  bd().settings.Seuil = 3;
  bd_->random = RandomSource(21);
  Tdistrib_req_f form(bd());
  form.mean_text = "8";
  form.distribuer();
  const std::int64_t pool = select_potentiels(bd(), PotSource::interrog);
  ASSERT_GT(pool, 20);
  const std::int64_t per_step = pool / 6;
  struct Step {
    ProbaResult result;
    std::vector<std::string> interrog, client_pot;
  };
  auto run = [&](bool one_reading) {
    std::vector<Step> steps;
    Transaction tx(db());  // never committed: both runs start from the same tables
    bd_->random = RandomSource(5);
    std::optional<ChangeSteps> kept;
    if (one_reading) kept.emplace(bd());
    for (int k = 0; k < 8; ++k) {
      std::vector<ChangeMove> moves;
      ProbaResult r = one_reading ? kept->step(per_step, &moves) : proba(bd(), per_step);
      steps.push_back({r, snapshot(db(), "interrog"), snapshot(db(), "client_pot")});
      if (one_reading) {
        EXPECT_EQ(static_cast<std::int64_t>(kept->pool_size()),
                  count("select count(*) from client_pot where Dt<>'0'"))
            << "step " << k;
        EXPECT_EQ(static_cast<int>(moves.size()), r.moves) << "step " << k;
        for (const ChangeMove& m : moves)
          EXPECT_EQ(count("select count(*) from interrog where Debut=? and RW=? and Client=? and Pot='0'",
                          {m.debut, m.rw.str(), m.to.str()}),
                    1)
              << "step " << k << ": " << m.from.str() << " -> " << m.to.str() << " at " << m.debut;
      }
    }
    return steps;
  };
  std::vector<Step> again = run(false);
  std::vector<Step> once = run(true);
  ASSERT_EQ(once.size(), again.size());
  int moves = 0;
  for (std::size_t k = 0; k < once.size(); ++k) {
    EXPECT_EQ(once[k].result.moves, again[k].result.moves) << "step " << k;
    EXPECT_EQ(once[k].result.skipped, again[k].result.skipped) << "step " << k;
    EXPECT_EQ(once[k].interrog, again[k].interrog) << "step " << k;
    EXPECT_EQ(once[k].client_pot, again[k].client_pot) << "step " << k;
    moves += once[k].result.moves;
  }
  EXPECT_GT(moves, per_step) << "the steps moved requests over several steps";
}

// Two potential requests at one start time, and one free client (each
// client holding requests at other times too): whichever
// is drawn first goes to the free client, and the other then goes to the
// client the first one left — into the very key the first request held.
// The step's writes meet no key held twice on the way, whatever the draw order.
TEST_F(RequestsTest, AStepMovesARequestIntoTheKeyAnotherMovedRequestLeft) {
  db().exec(
      "insert into interrog (Debut, RW, Client, Dt, Pot) values "
      "(10, '0', '41', '1', '1'), (10, '0', '42', '1', '1'), (20, '0', '43', '2', '0'), "
      "(30, '0', '41', '2', '0'), (40, '0', '42', '2', '0')");
  db().exec(
      "insert into client_pot (Debut, Rw, Client, Dt, Trouv) values "
      "(10, '0', '41', '1', '0'), (10, '0', '42', '1', '0')");
  std::set<std::string> first_drawn;
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Transaction tx(db());  // never committed: each seed starts from the same tables
    bd_->random = RandomSource(seed);
    ChangeSteps steps(bd());
    std::vector<ChangeMove> moves;
    ProbaResult r = steps.step(2, &moves);
    ASSERT_EQ(r.moves, 2);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].to.str(), "43") << "the only free client at start time 10";
    EXPECT_EQ(moves[1].to.str(), moves[0].from.str()) << "the client the first request left";
    first_drawn.insert(moves[0].from.str());
    std::set<std::string> at_ten;
    Statement st = db().prepare("select Client, Pot from interrog where Debut=10");
    while (st.step()) {
      at_ten.insert(st.column_text(0));
      EXPECT_EQ(st.column_text(1), "0");
    }
    EXPECT_EQ(at_ten, (std::set<std::string>{moves[0].to.str(), moves[1].to.str()}));
    EXPECT_EQ(count("select count(*) from client_pot where Dt='0'"), 2);
    EXPECT_EQ(count("select count(*) from interrog"), 5);
  }
  EXPECT_EQ(first_drawn, (std::set<std::string>{"41", "42"})) << "both draw orders were met";
}

// client_pot holds, row for row and in the same order, what the engine's
// grouped selection gives: the requests of the (client, item) pairs above
// Seuil, from either table; a null item never counts, the boundary Seuil
// itself is not above.
TEST_F(RequestsTest, PotentialRequestsAreThoseOfTheEnginesGroupedSelection) {
  generate_tree(bd(), 4);
  bd_->random = RandomSource(8);
  Tdistrib_req_f form(bd());
  form.mean_text = "9";
  form.distribuer();
  db().exec("update demande set Dt=null where rowid % 17 = 0");
  suite_req(bd());
  for (PotSource source : {PotSource::demande, PotSource::interrog}) {
    const std::string table = source == PotSource::demande ? "demande" : "interrog";
    for (int seuil : {0, 2, 3, 5, 100}) {
      SCOPED_TRACE(table + ", Seuil " + std::to_string(seuil));
      bd().settings.Seuil = seuil;
      std::int64_t n = select_potentiels(bd(), source);
      Statement expected = db().prepare("select a.Debut, a.RW, a.Client, a.Dt, '0' from " + table +
                                        " a where (a.Client, a.Dt) in (select b.Client, b.Dt from " + table +
                                        " b group by b.Client, b.Dt having count(*) > ?)");
      expected.bind(1, std::int64_t{seuil});
      std::vector<std::string> want = rows_as_text(expected);
      Statement got = db().prepare("select Debut, Rw, Client, Dt, Trouv from client_pot order by rowid");
      EXPECT_EQ(rows_as_text(got), want);
      EXPECT_EQ(n, static_cast<std::int64_t>(want.size()));
    }
  }
}

}  // namespace
}  // namespace taviron::test
