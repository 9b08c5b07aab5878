// Building a tree: the level table's defaults, the field checks, the replica
// totals, node generation with fathers, bandwidths and initial replicas.
#include <gtest/gtest.h>

#include <map>

#include "store/errors.h"
#include "structure/distrib_p.h"
#include "support/fixtures.h"
#include "support/structures.h"

namespace taviron {
namespace {

// Drives the tree-building form through its steps and checks the tables it fills.
// leave_level_count and build_levels set up niveau, the Repliq flags choose the levels that may
// hold replicas, distribute_nodes checks the node counts and computes the replica totals,
// distribute_replicas shares them over the levels, and finish writes the nodes to distrib. The
// order matters: each step reads what the earlier ones left in the form or in niveau. The tests
// therefore edit niveau between two steps to create their cases.
class GenerationTest : public test::StoreTest {
 protected:
  // Lists the deepest level first, so the client level leads and the root's single node comes
  // last.
  std::vector<int> node_counts() {
    std::vector<int> counts;
    Statement st = db().prepare("select Nb_noeud from niveau order by Niveau desc");
    while (st.step()) counts.push_back(static_cast<int>(st.column_int(0)));
    return counts;
  }
  // Overwrites a default, so it belongs after build_levels, which fills the counts, and before
  // distribute_nodes, which checks them.
  void set_count(int level, int n) {
    db().exec("update niveau set Nb_noeud=? where Niveau=?", {std::int64_t{n}, std::int64_t{level}});
  }
  // An empty result means nothing was thrown, which lets accepted and refused inputs share one
  // comparison. Exceptions other than UserError pass through and fail the test.
  std::string message_of(const std::function<void()>& f) {
    try {
      f();
    } catch (const UserError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(GenerationTest, LevelTableDefaultsFollowTheLevelCount) {
  // A tree of n levels has n+1 rows, level 0 being the root. Counts double down to 64 at level 6;
  // doubling again would pass the maximum of 99, so deeper levels climb from 64 to 99 instead. The
  // expected steps match whole divisions of the gap of 35: 35/2 = 17 gives 82, and 35/3 = 11 gives
  // 88 and 77.
  std::map<int, std::vector<int>> expected = {
      {2, {4, 2, 1}},
      {3, {8, 4, 2, 1}},
      {4, {16, 8, 4, 2, 1}},
      {6, {64, 32, 16, 8, 4, 2, 1}},
      {7, {99, 64, 32, 16, 8, 4, 2, 1}},
      {8, {99, 82, 64, 32, 16, 8, 4, 2, 1}},
      {9, {99, 88, 77, 64, 32, 16, 8, 4, 2, 1}},
  };
  Tdistrib_f form(bd());
  for (const auto& [levels, counts] : expected) {
    form.leave_level_count(std::to_string(levels));
    form.build_levels();
    EXPECT_EQ(node_counts(), counts) << levels << " levels";
    EXPECT_EQ(value_text(db().scalar("select Repliq from niveau where Niveau=0")), "O");
    // Only the root level starts with a flag; the others are null, which is a third state beside O
    // and N.
    EXPECT_EQ(value_int(db().scalar("select count(*) from niveau where Repliq is not null")), 1);
    EXPECT_FALSE(bd().ctx.building_levels);
  }
}

TEST_F(GenerationTest, LevelCountFieldRefusesBadValues) {
  Tdistrib_f form(bd());
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {{"x", kMsgInvalidNumberLower},
               {"", kMsgInvalidNumberLower},
               {"2.5", kMsgInvalidNumberLower},
               {"12", kMsgLevelRange},
               {"1", kMsgLevelRange},
               {"-3", kMsgLevelRange},
               {"9", ""},
               {"02", ""}};
  for (const auto& k : cases) {
    // 5 is the result of no accepted case, so a refused text that still changed the field would
    // show.
    form.level_count = 5;
    EXPECT_EQ(message_of([&] { form.leave_level_count(k.text); }), k.message) << k.text;
    if (*k.message) {
      EXPECT_EQ(form.level_count, 5) << "a refused value is never used";
    }
  }
  // The last case, "02", is read as the number 2, the lowest level count accepted.
  EXPECT_EQ(form.level_count, 2);
}

TEST_F(GenerationTest, RepliqToggleNeverTouchesTheClientLevel) {
  Tdistrib_f form(bd());
  form.leave_level_count("3");
  form.build_levels();
  // With 3 levels, level 3 holds the clients: the toggle answers false and leaves the flag null.
  EXPECT_FALSE(form.toggle_repliq(3));
  EXPECT_TRUE(is_null(db().scalar("select Repliq from niveau where Niveau=3")));
  // The first toggle turns an empty flag into N, not O, so switching on an untouched level takes
  // two.
  EXPECT_TRUE(form.toggle_repliq(2));
  EXPECT_EQ(value_text(db().scalar("select Repliq from niveau where Niveau=2")), "N");
  EXPECT_TRUE(form.toggle_repliq(2));
  EXPECT_EQ(value_text(db().scalar("select Repliq from niveau where Niveau=2")), "O");
  EXPECT_TRUE(form.toggle_repliq(0));
  EXPECT_EQ(value_text(db().scalar("select Repliq from niveau where Niveau=0")), "N");
}

TEST_F(GenerationTest, SetRepliqReachesTheWantedFlagByDoubleClicks) {
  struct Case {
    const char* start;  // the flag before, "" for an empty one
    bool on;
    const char* after;
  } cases[] = {{"", true, "O"},   {"N", true, "O"},  {"O", true, "O"},
               {"O", false, "N"}, {"N", false, "N"}, {"", false, ""}};
  for (const Case& c : cases) {
    Tdistrib_f form(bd());
    form.leave_level_count("3");
    form.build_levels();
    // An empty flag is stored as null, as build_levels leaves it, not as an empty string.
    if (*c.start)
      db().exec("update niveau set Repliq=? where Niveau=1", {std::string(c.start)});
    else
      db().exec("update niveau set Repliq=null where Niveau=1");
    // True means the level has the wanted state, even when nothing had to change; false is kept
    // for levels that cannot be flagged.
    EXPECT_TRUE(form.set_repliq(1, c.on)) << c.start << " " << c.on;
    EXPECT_EQ(value_text(db().scalar("select Repliq from niveau where Niveau=1")), c.after)
        << c.start << " " << c.on;
  }
  Tdistrib_f form(bd());
  EXPECT_FALSE(form.set_repliq(3, true));  // the client level
  EXPECT_TRUE(is_null(db().scalar("select Repliq from niveau where Niveau=3")));
  EXPECT_FALSE(form.set_repliq(7, true));  // no such level
}

TEST_F(GenerationTest, NodeCountsMustGrowLevelByLevel) {
  Tdistrib_f form(bd());
  form.build_levels();  // 4 levels: 1, 2, 4, 8, 16
  db().exec("insert into distrib (Ordre, Noeud, Pere) values (1, '01', '01')");
  // Level 2 has 4 nodes, so 4 on level 3 is refused: each level needs more nodes than the one
  // above. The message ends with the smallest count allowed, here 4 + 1 = 5.
  set_count(3, 4);
  EXPECT_EQ(message_of([&] { form.distribute_nodes(); }), std::string(kMsgNodeCount) + "5");
  // The old tree is gone even though the new counts were refused.
  EXPECT_EQ(value_int(db().scalar("select count(*) from distrib")), 0);
  EXPECT_FALSE(form.finish_enabled);
  set_count(3, 5);
  set_count(1, 1);
  EXPECT_EQ(message_of([&] { form.distribute_nodes(); }), std::string(kMsgNodeCount) + "2");
  set_count(1, 2);
  // 99 is the largest count a level may have, so 100 is refused with its own message although it
  // does exceed level 3.
  set_count(4, 100);
  EXPECT_EQ(message_of([&] { form.distribute_nodes(); }), kMsgNodeCountMax);
  set_count(4, 99);
  form.distribute_nodes();
  EXPECT_TRUE(form.finish_enabled);
}

TEST_F(GenerationTest, ReplicaTotalsAreHalfTheReplicableNodesAndAtLeastOnePerLevel) {
  // The maximum is half the nodes on flagged levels, rounded up: 3 nodes give 2, 7 give 4, 15 give
  // 8. The minimum is the number of flagged levels.
  struct Case {
    std::vector<int> flagged;
    int maximum, minimum;
  } cases[] = {
      {{0}, 1, 1},           // one replicable node
      {{0, 1}, 2, 2},        // 3 nodes on 2 levels
      {{0, 1, 2}, 4, 3},     // 7 nodes on 3 levels
      {{1, 2}, 3, 2},        // 6 nodes on 2 levels
      {{0, 1, 2, 3}, 8, 4},  // 15 nodes
  };
  for (const auto& k : cases) {
    Tdistrib_f form(bd());
    form.build_levels();
    // Each level is set explicitly because build_levels flags the root, which the {1, 2} case has
    // to switch off.
    for (int level = 0; level < 4; ++level)
      form.set_repliq(level, std::find(k.flagged.begin(), k.flagged.end(), level) != k.flagged.end());
    form.distribute_nodes();
    EXPECT_EQ(form.maximum, k.maximum);
    EXPECT_EQ(form.minimum, k.minimum);
    // The field starts out with the maximum as its proposal.
    EXPECT_EQ(form.replica_count_text, std::to_string(k.maximum));
  }
}

TEST_F(GenerationTest, ReplicaCountFieldStaysBetweenMinimumAndMaximum) {
  Tdistrib_f form(bd());
  form.maximum = 8;
  form.minimum = 4;
  EXPECT_EQ(message_of([&] { form.leave_replica_count("9"); }), kMsgReplicaRange);
  EXPECT_EQ(message_of([&] { form.leave_replica_count("3"); }), kMsgReplicaRange);
  EXPECT_EQ(message_of([&] { form.leave_replica_count("a"); }), kMsgInvalidNumberLower);
  // Both bounds are allowed values; the lower one, 4, is accepted and becomes the total.
  form.leave_replica_count("4");
  EXPECT_EQ(form.replica_total, 4);
}

TEST_F(GenerationTest, SizeFieldIsRewrittenInNormalForm) {
  Tdistrib_f form(bd());
  EXPECT_EQ(form.leave_size("0100"), "100");
  // Exponent notation is refused, and the field keeps the last accepted text.
  EXPECT_EQ(message_of([&] { form.leave_size("1e3"); }), kMsgInvalidNumber);
  EXPECT_EQ(form.size_text, "100");
}

TEST_F(GenerationTest, ReplicasOfItemOneAreSharedByLevelSize) {
  // The root's share is 1/15*8 = 0.53, which rounds up to 1; the rounded shares 1, 1, 2 and 4 add
  // up to exactly 8.
  test::generate_structure(bd(), {4, {0, 1, 2, 3}});  // 15 replicable nodes, total 8
  std::vector<int> shares;
  Statement st = db().prepare("select Nb_repliq1 from niveau order by Niveau");
  while (st.step()) shares.push_back(static_cast<int>(st.column_int(0)));
  // level 0: 1; level 1: round(2/15*8)=1; level 2: round(4/15*8)=2; level 3: round(8/15*8)=4; clients 0
  EXPECT_EQ(shares, (std::vector<int>{1, 1, 2, 4, 0}));
}

TEST_F(GenerationTest, FourLevelsGiveThirtyOneNodesNumberedDeepestFirst) {
  test::generate_structure(bd(), {});
  EXPECT_EQ(value_int(db().scalar("select count(*) from distrib")), 31);
  // Ordre runs from the deepest level to the root, so the 16 clients take 1 to 16 and the root
  // takes the last number, 31.
  struct Range {
    char level;
    int first, last;
  } ranges[] = {{'4', 1, 16}, {'3', 17, 24}, {'2', 25, 28}, {'1', 29, 30}, {'0', 31, 31}};
  for (const auto& r : ranges) {
    // The first character of Noeud is the level and the rest the rank within it, so 416 is the
    // sixteenth node of level 4.
    Statement st =
        db().prepare("select min(Ordre), max(Ordre), count(*) from distrib where substr(Noeud,1,1)=?");
    st.bind(1, std::string(1, r.level));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.column_int(0), r.first) << r.level;
    EXPECT_EQ(st.column_int(1), r.last) << r.level;
    EXPECT_EQ(st.column_int(2), r.last - r.first + 1) << r.level;
  }
  // The root is its own father. Elsewhere each father here has two children, so child 16 of level
  // 4 belongs to father 8 of level 3.
  EXPECT_EQ(value_text(db().scalar("select Noeud||Pere from distrib where Ordre=31")), "0101");
  EXPECT_EQ(value_text(db().scalar("select Pere from distrib where Noeud='416'")), "38");
  EXPECT_EQ(value_text(db().scalar("select Pere from distrib where Noeud='22'")), "11");
  EXPECT_EQ(value_text(db().scalar("select Pere from distrib where Noeud='23'")), "12");
}

TEST_F(GenerationTest, FirstFathersTakeTheExtraChildren) {
  Tdistrib_f form(bd());
  form.leave_level_count("2");
  form.build_levels();
  // 5 nodes under 2 fathers do not divide evenly: each gets 2, and the one left over goes to the
  // first father, 11.
  set_count(2, 5);
  form.distribute_nodes();
  form.distribute_replicas();
  form.finish();
  std::vector<std::string> fathers;
  Statement st = db().prepare("select Pere from distrib where Noeud like '2%' order by Ordre");
  while (st.step()) fathers.push_back(st.column_text(0));
  EXPECT_EQ(fathers, (std::vector<std::string>{"11", "11", "11", "12", "12"}));
}

TEST_F(GenerationTest, VariableBandwidthDoublesUpwardsSkippingEightHundred) {
  Tdistrib_f form(bd());
  form.leave_level_count("9");
  form.build_levels();
  form.distribute_nodes();
  form.distribute_replicas();
  // Must be set before finish, which writes the bandwidths.
  form.variable_bandwidth = true;
  form.finish();
  std::vector<int> bands;
  Statement st = db().prepare("select Bande from niveau where Niveau>0 order by Niveau desc");
  while (st.step()) bands.push_back(static_cast<int>(st.column_int(0)));
  // From level 9 up to level 1 the value doubles, except that 400 is followed by 1000 instead of
  // 800. Level 5 is the fifth value, 2000. The root lies outside this series and keeps 1000.
  EXPECT_EQ(bands, (std::vector<int>{100, 200, 400, 1000, 2000, 4000, 8000, 16000, 32000}));
  EXPECT_EQ(value_int(db().scalar("select count(distinct Bande) from distrib where Noeud like '5%'")), 1);
  EXPECT_EQ(value_int(db().scalar("select Bande from distrib where Noeud like '5%' limit 1")), 2000);
  EXPECT_EQ(value_int(db().scalar("select Bande from distrib where Noeud='01'")), 1000);
}

TEST_F(GenerationTest, EachLevelReceivesExactlyTheWantedReplicas) {
  for (int seed_round = 0; seed_round < 5; ++seed_round) {
    Tdistrib_f form(bd());
    form.build_levels();
    form.toggle_repliq(2);
    form.toggle_repliq(2);  // empty -> N -> O
    form.toggle_repliq(3);
    form.toggle_repliq(3);
    form.distribute_nodes();
    form.distribute_replicas();
    // The shares just computed are replaced before finish, so the replicas must follow what niveau
    // says at that moment. Level 3 has 8 nodes and level 2 has 4, so the cases cover none, some
    // and all nodes of a level.
    db().exec("update niveau set Nb_repliq2=8, Nb_repliq3=3, Nb_repliq4=0 where Niveau=3");
    db().exec("update niveau set Nb_repliq2=1, Nb_repliq3=4, Nb_repliq4=2 where Niveau=2");
    form.finish();
    // The column name is joined into the SQL because a parameter can stand for a value only, not
    // for a column.
    auto held = [&](const char* col, char level) {
      return value_int(db().scalar(
          std::string("select count(*) from distrib where ") + col + ">=0 and substr(Noeud,1,1)=?",
          {std::string(1, level)}));
    };
    EXPECT_EQ(held("D2", '3'), 8);  // every node of the level
    EXPECT_EQ(held("D3", '3'), 3);
    EXPECT_EQ(held("D4", '3'), 0);
    EXPECT_EQ(held("D2", '2'), 1);
    EXPECT_EQ(held("D3", '2'), 4);
    EXPECT_EQ(held("D4", '2'), 2);
    EXPECT_EQ(held("D1", '4'), 0);
    EXPECT_EQ(held("D1", '1'), 0) << "level 1 is not flagged";
  }
}

TEST_F(GenerationTest, DataSizeStaysWithTheStructure) {
  Tdistrib_f form(bd());
  form.build_levels();
  form.distribute_nodes();
  form.distribute_replicas();
  form.leave_size("500");
  form.finish();
  EXPECT_EQ(bd().ctx.data_size_mb, 500);
  // Reopening shows that the size was written to the store with the tree and not just kept in ctx.
  reopen();
  EXPECT_EQ(bd().stored_data_size(), 500);
}

}  // namespace
}  // namespace taviron
