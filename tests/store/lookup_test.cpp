// The replica lookup: nearest holder by path text length, ties to the greater
// text, Avant and Pere_dest, and a defined result when nothing holds the item.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "store/cherche_clt_repliq.h"
#include "store/errors.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

using test::TreeNode;

// Writes small trees, runs the replica lookup for one item column and compares the four columns it
// stores on client rows. Row carries those columns, run() names the item column in the run context
// before starting the lookup, and row() reads one node back. The last test skips the stored
// columns: it loads random trees and compares the search over subtrees with a plain walk over the
// holders, field by field.
struct Row {
  std::string dest, avant, pere_dest, chemin;
  // A default Row is four empty strings, which is also how a row with null columns reads back, so
  // Row{} stands for no result.
  bool operator==(const Row&) const = default;
};

// GoogleTest uses this to print both rows when a comparison fails.
std::ostream& operator<<(std::ostream& o, const Row& r) {
  return o << "{" << r.dest << " " << r.avant << " " << r.pere_dest << " " << r.chemin << "}";
}

class LookupTest : public test::StoreTest {
 protected:
  Row row(const std::string& client) {
    Statement st = db().prepare("select Dest, Avant, Pere_dest, Chemin from distrib where Noeud=?");
    st.bind(1, client);
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // Row cannot do.
    EXPECT_TRUE(st.step()) << client;
    return {st.column_text(0), st.column_text(1), st.column_text(2), st.column_text(3)};
  }
  void run(const std::string& col = "D1") {
    bd().ctx.cur_data_col = col;
    cherche_clt_repliq(bd());
  }
  // Builds a node that holds item 1 or nothing at all: D1 is 0 for a holder and -1 otherwise, and
  // D2 to D4 stay at -1.
  static TreeNode n(std::string id, std::string pere, bool holds = false) {
    return {std::move(id), std::move(pere), 100, {holds ? 0 : -1, -1, -1, -1}};
  }
};

// Root 01; 11 and 12; 21 under 11; clients 31 and 32 under 21; holders 11 and 32.
std::vector<TreeNode> worked_example() {
  return {{"31", "21"}, {"32", "21", 100, {0, -1, -1, -1}},
          {"21", "11"}, {"11", "01", 100, {0, -1, -1, -1}},
          {"12", "01"}, {"01", "01"}};
}

TEST_F(LookupTest, EqualLengthsGoToTheGreaterPathText) {
  test::write_tree(db(), worked_example(), 3);
  run();
  // From 31, holder 11 gives 31-21-11 and holder 32 gives 31-21-32, both 8 characters, so the
  // greater text wins. Avant is the node just before the destination on the path, and Pere_dest is
  // the destination's father.
  EXPECT_EQ(row("31"), (Row{"32", "21", "21", "31-21-32"}));
  EXPECT_EQ(row("32"), (Row{"32", "21", "21", "32"}));
  EXPECT_EQ(row("21"), (Row{}));  // only client rows are written
}

TEST_F(LookupTest, TheResultDoesNotDependOnTheOrderOfHolders) {
  auto nodes = worked_example();
  // The fixed seed repeats the same shuffles in each run, so a failure can be reproduced.
  std::mt19937 g(3);
  for (int round = 0; round < 6; ++round) {
    std::shuffle(nodes.begin(), nodes.end(), g);
    test::write_tree(db(), nodes, 3);
    run();
    EXPECT_EQ(row("31"), (Row{"32", "21", "21", "31-21-32"}));
  }
}

TEST_F(LookupTest, FewerCharactersWinAtTheSameNumberOfLinks) {
  // Client 31 under 21; holders 29 and 210, both two links away through 11.
  std::vector<TreeNode> nodes = {n("31", "21"), n("21", "11")};
  // Adds 22 to 210 under 11; with 21 already there, the level has ten nodes and its last
  // identifier is one character longer.
  for (int i = 2; i <= 10; ++i) nodes.push_back(n("2" + std::to_string(i), "11", i == 9 || i == 10));
  nodes.push_back(n("11", "01"));
  nodes.push_back(n("01", "01"));
  test::write_tree(db(), nodes, 3);
  run();
  // 31-21-11-29 has 11 characters and 31-21-11-210 has 12, so length settles it before the tie
  // rule is needed.
  EXPECT_EQ(row("31"), (Row{"29", "11", "11", "31-21-11-29"}));
}

TEST_F(LookupTest, HolderOnTheAncestryIsReachedClimbing) {
  std::vector<TreeNode> nodes = {n("41", "31"),       n("42", "31"), n("31", "21"),
                                 n("21", "11", true), n("11", "01"), n("01", "01", true)};
  test::write_tree(db(), nodes, 4);
  run();
  // The root holds the item too, but 41-31-21 is 8 characters against 14 for the climb to 01.
  EXPECT_EQ(row("41"), (Row{"21", "31", "11", "41-31-21"}));
}

TEST_F(LookupTest, AClientHoldingTheItemServesItself) {
  std::vector<TreeNode> nodes = {n("21", "11", true), n("22", "11"), n("11", "01"), n("01", "01", true)};
  test::write_tree(db(), nodes, 2);
  run();
  // The path is the client's own identifier, which no path to another node can undercut. With no
  // earlier node on it, Avant falls back to the client's father.
  EXPECT_EQ(row("21"), (Row{"21", "11", "11", "21"}));
  // The root is a holder as well, and 22-11-01 is as long as 22-11-21; the greater text picks the
  // sibling.
  EXPECT_EQ(row("22"), (Row{"21", "11", "11", "22-11-21"}));
}

TEST_F(LookupTest, TheRootIsTheMeetingPointOfLastResort) {
  std::vector<TreeNode> nodes = {n("21", "11"), n("22", "12", true), n("11", "01"), n("12", "01"),
                                 n("01", "01")};
  test::write_tree(db(), nodes, 2);
  run();
  // The two clients share no ancestor below 01, so the path climbs to the root and comes down
  // through 12.
  EXPECT_EQ(row("21"), (Row{"22", "12", "12", "21-11-01-12-22"}));
}

TEST_F(LookupTest, ItemColumnSelectsTheHolders) {
  std::vector<TreeNode> nodes = {{"21", "11", 100, {-1, -1, 0, -1}},
                                 {"22", "11"},
                                 {"11", "01", 100, {0, -1, -1, -1}},
                                 {"01", "01", 100, {0, -1, 0, -1}}};
  test::write_tree(db(), nodes, 2);
  run("D3");
  EXPECT_EQ(row("22"), (Row{"21", "11", "11", "22-11-21"}));
  run("D1");
  // With D1 the holders are 11 and 01, and 22-11 is the shorter path. It has one link, so Avant is
  // the client itself.
  EXPECT_EQ(row("22"), (Row{"11", "22", "01", "22-11"}));
}

TEST_F(LookupTest, NoHolderLeavesEveryClientWithoutADestination) {
  std::vector<TreeNode> nodes = {n("21", "11"), n("22", "11"), n("11", "01", true), n("01", "01")};
  test::write_tree(db(), nodes, 2);
  run();
  // Proves that the first run stored a destination; otherwise the emptiness checked below could
  // come from rows that were never written.
  ASSERT_EQ(row("21").dest, "11");
  db().exec("update distrib set D1=-1");
  run();
  for (const char* c : {"21", "22"}) {
    EXPECT_EQ(row(c), (Row{})) << c;
    // Row{} cannot tell null from an empty string, so this query checks that Dest is really null.
    EXPECT_EQ(value_int(db().scalar("select count(*) from distrib where Noeud=? and Dest is null",
                                    {std::string(c)})),
              1);
  }
}

TEST_F(LookupTest, AFatherThatNamesNoNodeIsReported) {
  std::vector<TreeNode> nodes = {n("21", "19"), n("11", "01"), n("01", "01", true)};
  test::write_tree(db(), nodes, 2);
  EXPECT_THROW(run(), StoreError);
}

TEST_F(LookupTest, AnUnknownColumnNeverReachesTheStore) {
  test::write_tree(db(), worked_example(), 3);
  EXPECT_THROW(run("D1>=0 or 1=1 --"), StoreError);
  // Noeud is a real column of distrib, but not an item column, so being in the schema is not
  // enough.
  EXPECT_THROW(run("Noeud"), StoreError);
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

// Random layered trees with random holders: the subtree search must choose
// exactly what the walk over every holder chooses.
class LookupEquivalenceTest : public test::StoreTest {};

TEST_F(LookupEquivalenceTest, SubtreeSearchAgreesWithTheWalkOverEveryHolder) {
  std::mt19937 g(11);
  for (int round = 0; round < 40; ++round) {
    int levels = 2 + static_cast<int>(g() % 5);
    std::vector<test::TreeNode> nodes;
    // The list starts with the single root. Each further level gets 1 to 12 more nodes than the
    // one above, with 99 as the ceiling.
    std::vector<int> counts = {1};
    for (int l = 1; l <= levels; ++l)
      counts.push_back(std::min(99, counts.back() + 1 + static_cast<int>(g() % 12)));
    for (int l = levels; l >= 0; --l) {
      for (int i = 1; i <= counts[static_cast<std::size_t>(l)]; ++i) {
        // An identifier is the level digit followed by the rank, so a level with more than nine
        // nodes mixes two and three characters, and paths with equal links can differ in length.
        std::string id = std::to_string(l) + std::to_string(i);
        // The root names itself as father; other nodes draw one at random from the level above, so
        // some fathers may have no children.
        std::string pere =
            l == 0 ? "01"
                   : std::to_string(l - 1) +
                         std::to_string(1 +
                                        g() % static_cast<unsigned>(counts[static_cast<std::size_t>(l - 1)]));
        // About one node in seven holds the item, on any level. Nothing forces a holder to exist,
        // so a round without one would compare the empty results.
        int holds = g() % 7 == 0 ? 0 : -1;
        nodes.push_back({id, pere, 100, {holds, -1, -1, -1}});
      }
    }
    test::write_tree(db(), nodes, levels);
    GridTree tree = load_grid_tree(db());
    std::vector<int> holders;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i)
      if (tree.nodes[i].d[0] >= 0) holders.push_back(static_cast<int>(i));
    auto fast = lookup_paths(tree, holders);
    ASSERT_EQ(fast.size(), tree.clients.size());
    for (std::size_t k = 0; k < fast.size(); ++k) {
      // Results come in the order of tree.clients, so the same index serves both sides.
      // best_path_for tries the holders for one client and acts as the reference.
      ClientPath slow = best_path_for(tree, tree.clients[k], holders);
      EXPECT_EQ(fast[k].dest, slow.dest) << "round " << round;
      EXPECT_EQ(fast[k].chemin, slow.chemin) << "round " << round;
      EXPECT_EQ(fast[k].avant, slow.avant) << "round " << round;
      EXPECT_EQ(fast[k].pere_dest, slow.pere_dest) << "round " << round;
      EXPECT_EQ(fast[k].path, slow.path) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace taviron
