// The best-ancestor search under both protocols, and the incremental replica
// lookup it relies on.
#include <gtest/gtest.h>

#include <random>

#include "store/cherche_clt_repliq.h"
#include "store/migrations.h"
#include "store/schema.h"
#include "store/user_port.h"
#include "strategies/ancetre_search.h"
#include "strategies/run_frame.h"
#include "strategies/strategy_commands.h"
#include "strategies/strategy_fixture.h"

namespace taviron {
namespace {

using Set = std::set<std::string>;

class AncetreTest : public test::StrategyTest {};

TEST_F(AncetreTest, NoHeavyClientRootUnderRowaUntouchedUnderVote) {
  add("41", "1", 3);
  finish_workload();
  db().exec("update distrib set D1=0 where Noeud in ('31', '24')");
  bd().settings.Rowa = 1;
  simuler_ancetre(bd(), false);
  EXPECT_EQ(holders("D1"), (Set{"31", "24"}));
  EXPECT_EQ(value("select Repanc from interrog"), 10.0) << "priced on its own placement";
  bd().settings.Rowa = 0;
  simuler_ancetre(bd(), false);
  EXPECT_EQ(holders("D1"), (Set{"01"}));
  EXPECT_EQ(value("select Repanc from interrog"), 40.0);
  EXPECT_EQ(value("select Repanc from demande"), value("select Rep from demande"));
}

TEST_F(AncetreTest, ReadsPullTheReplicaToTheFather) {
  add("41", "1", 9);
  add("42", "1", 1, 1);  // light
  finish_workload();
  for (int rowa : {0, 1}) {
    bd().settings.Rowa = rowa;
    simuler_ancetre(bd(), false);
    EXPECT_EQ(holders("D1"), (Set{"31"})) << rowa;
    EXPECT_EQ(value_text(db().scalar("select Client || Dest_fin || R || W || Nb_req from client_req")),
              "4131909");
  }
}

// Writes only, every hop 1 s: a move up trades one hop for one level, so every
// height has the same total. Moves up of equal total are taken up to the
// root, and the move down from the root (equal too) is refused.
TEST_F(AncetreTest, EqualTotalsMoveUpNotDown) {
  test::write_tree(db(), tree5(1000), 4);
  add("41", "1", 0, 8);
  finish_workload();
  for (int rowa : {0, 1}) {
    bd().settings.Rowa = rowa;
    simuler_ancetre(bd(), false);
    EXPECT_EQ(holders("D1"), (Set{"01"})) << rowa;
    EXPECT_EQ(value_text(db().scalar("select Dest_fin from client_req")), "01");
    EXPECT_EQ(value("select Repanc from interrog limit 1"), 5.0);
  }
}

TEST_F(AncetreTest, TwoLevelTreeTriesTheRootOnly) {
  test::write_tree(db(), {{"11", "01"}, {"12", "01"}, {"01", "01"}}, 1);
  add("11", "1", 9, 2);
  finish_workload();
  for (int rowa : {0, 1}) {
    bd().settings.Rowa = rowa;
    RecordingUserPort port;
    bd().set_ui(port);
    simuler_ancetre(bd(), true);
    EXPECT_EQ(holders("D1"), (Set{"01"}));
    // One step for the item, one for the root level, one visit of 11's row.
    EXPECT_EQ(port.progress_steps, rowa == 0 ? 3 : 0);
    EXPECT_EQ(port.progress_runs, 1);
    EXPECT_EQ(port.progress_labels, (std::vector<std::string>{kAncestorProgressLabel}));
  }
}

TEST_F(AncetreTest, WithoutThresholdEveryRequesterCountsAndSeuilStays) {
  add("41", "1", 9);
  add("46", "1", 2);  // light, far away
  finish_workload();
  bd().settings.Seuil_anc = true;
  simuler_ancetre(bd(), false);
  EXPECT_EQ(value_int(db().scalar("select count(*) from client_req")), 2);
  EXPECT_EQ(bd().settings.Seuil, 5);
  EXPECT_EQ(holders("D1"), (Set{"31", "35"}));
  // No client above Seuil: no heavy client, Seuil_anc notwithstanding.
  db().exec("delete from demande; delete from interrog;");
  add("41", "1", 4);
  finish_workload();
  simuler_ancetre(bd(), false);
  EXPECT_EQ(holders("D1"), (Set{"01"}));
}

TEST_F(AncetreTest, ProgressCountsItemsLevelsAndVisits) {
  add("41", "1", 9);
  add("45", "2", 2);  // item 2 has no heavy client
  finish_workload();
  RecordingUserPort port;
  bd().set_ui(port);
  simuler_ancetre(bd(), true);
  // 2 items + 4 levels of item 1 + one visit of 41's row (31 cannot move up
  // at a lower total, and is on the fathers' level: no move down).
  EXPECT_EQ(port.progress_steps, 2 + 4 + 1);
  int before = port.progress_steps;
  simuler_ancetre(bd(), false);
  EXPECT_EQ(port.progress_steps - before, before) << "the same run counts the same steps";
}

// A campaign's search taken from its memo gives what a search run anew
// gives: the placement, every price and the progress steps; once the heavy
// clients change, the memo's older search is not taken.
TEST_F(AncetreTest, AMemoizedSearchGivesWhatASearchRunAnewGives) {
  add("41", "1", 9);
  add("42", "1", 1, 1);  // light
  add("46", "1", 3, 1);  // light, far away
  finish_workload();
  // The same requests, client 46 heavy instead of 41.
  std::vector<DemandRow> other;
  for (int k = 0; k < 9; ++k) other.push_back({std::string("46"), std::string("0"), std::string("1")});
  other.push_back({std::string("41"), std::string("0"), std::string("1")});
  struct Outcome {
    std::vector<int> column;
    std::vector<std::string> prices;
    int steps = 0;
    bool operator==(const Outcome&) const = default;
  };
  for (auto [name, protocol] :
       {std::pair{"ROWA", Protocol::Rowa}, std::pair{"majority vote", Protocol::Vote}}) {
    SCOPED_TRACE(name);
    RunFrame frame(bd(), protocol);
    AncestorMemo memo;
    auto run = [&](AncestorMemo* m) {
      RecordingUserPort port;
      frame.begin_item("1");
      ancetre_trait_req(frame, &port, m);
      Outcome o{frame.column(), {}, port.progress_steps};
      for (std::size_t i = 0; i < frame.interrog.size(); ++i)
        o.prices.push_back(value_text(frame.rep_value(i)) + "@" + value_text(frame.dest_value(i)));
      return o;
    };
    const Outcome anew = run(nullptr);
    EXPECT_GT(anew.steps, 0);
    EXPECT_EQ(run(&memo), anew) << "the search that fills the memo";
    EXPECT_EQ(run(&memo), anew) << "the search taken from the memo";
    frame.set_demande(other);
    const Outcome changed = run(nullptr);
    EXPECT_NE(changed.column, anew.column) << "the fixture moves the replica";
    EXPECT_EQ(run(&memo), changed) << "other heavy clients";
  }
}

TEST(ReplicaLookupTest, IncrementalChangesMatchAFullLookup) {
  auto db = Database::open_memory();
  open_store(*db);
  std::vector<test::TreeNode> nodes = test::StrategyTest::tree5();
  // A wider level so that identifier lengths differ (29 beats 210).
  for (int k = 5; k <= 12; ++k)
    nodes.insert(nodes.begin(), {"3" + std::to_string(k + 1), k % 2 ? "22" : "24"});
  for (int k = 1; k <= 12; ++k)
    nodes.insert(nodes.begin(), {"4" + std::to_string(k + 6), "3" + std::to_string(k % 13 + 1)});
  test::write_tree(*db, nodes, 4);
  GridTree tree = load_grid_tree(*db);
  ReplicaLookup lookup(tree);
  std::mt19937 rng(7);
  std::vector<int> col(tree.nodes.size(), -1);
  col[tree.nodes.size() - 1] = 0;
  lookup.reset(col);
  for (int step = 0; step < 400; ++step) {
    int n = static_cast<int>(rng() % tree.nodes.size());
    int v = static_cast<int>(rng() % 3) - 1;
    lookup.set_state(n, v);
    col[static_cast<std::size_t>(n)] = v;
    std::vector<int> holders;
    for (std::size_t i = 0; i < col.size(); ++i)
      if (col[i] >= 0) holders.push_back(static_cast<int>(i));
    auto full = lookup_paths(tree, holders);
    auto inc = lookup.results();
    ASSERT_EQ(full.size(), inc.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
      ASSERT_EQ(inc[i].dest, full[i].dest) << "step " << step;
      ASSERT_EQ(inc[i].chemin, full[i].chemin);
      ASSERT_EQ(inc[i].avant, full[i].avant);
    }
  }
}

}  // namespace
}  // namespace taviron
