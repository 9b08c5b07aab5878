// Guards of the level table: no insert through the grid, level 0 keeps one
// node, replica counts stay within 0..Nb_noeud.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/structures.h"

namespace taviron {
namespace {

// Checks the rules that fire when the niveau table is edited through a cursor. SetUp generates a
// structure with levels 0 to 4, and level(n) returns a cursor placed on one of them. A refused
// change raises no exception: the cursor drops back to Browse or the row keeps its old values, so
// the tests look at state and stored values.
class LevelGuardsTest : public test::StoreTest {
 protected:
  void SetUp() override { test::generate_structure(bd(), {4, {0, 2}}); }
  Cursor level(int n) {
    Cursor c = bd().table("niveau");
    EXPECT_TRUE(c.locate("Niveau", std::int64_t{n}));
    return c;
  }
};

TEST_F(LevelGuardsTest, AnInsertOutsideLevelBuildingIsCancelledAtOnce) {
  Cursor c = bd().table("niveau");
  c.last();
  c.append();
  EXPECT_EQ(c.state(), CursorState::Browse);
  EXPECT_EQ(value_int(db().scalar("select count(*) from niveau")), 5);
  // This flag of the run context is what lets an append through; the same call just above was
  // cancelled while it was off.
  bd().ctx.building_levels = true;
  c.append();
  EXPECT_EQ(c.state(), CursorState::Insert);
  c.cancel();
}

TEST_F(LevelGuardsTest, NodeCountOfLevelZeroIsLockedOthersStay) {
  Cursor root = level(0);
  root.edit();
  // The edit ends inside set_field itself, before any post, and the count goes back to 1.
  root.set_field("Nb_noeud", std::int64_t{3});
  EXPECT_EQ(root.state(), CursorState::Browse);
  EXPECT_EQ(root.integer("Nb_noeud"), 1);

  Cursor three = level(3);
  three.edit();
  three.set_field("Nb_noeud", std::int64_t{12});
  three.post();
  EXPECT_EQ(value_int(db().scalar("select Nb_noeud from niveau where Niveau=3")), 12);
}

TEST_F(LevelGuardsTest, ReplicaCountsOutsideTheLevelRevertTheWholeRow) {
  struct Case {
    // Level 3 has 8 nodes here, so 8 and 0 are the accepted bounds and 9 and -1 lie one step
    // outside them.
    std::int64_t value;
    bool kept;
  } cases[] = {{8, true}, {0, true}, {9, false}, {-1, false}};
  for (const auto& k : cases) {
    db().exec("update niveau set Nb_repliq3=null, Bande=1000 where Niveau=3");
    Cursor c = level(3);
    c.edit();
    // Bande is changed first so that a refused replica count has another pending change to take
    // down with it.
    c.set_field("Bande", std::int64_t{77});
    c.set_field("Nb_repliq3", k.value);
    c.post();
    Value v = db().scalar("select Nb_repliq3 from niveau where Niveau=3");
    Value bande = db().scalar("select Bande from niveau where Niveau=3");
    if (k.kept) {
      EXPECT_EQ(value_int(v), k.value);
      EXPECT_EQ(value_int(bande), 77);
    } else {
      EXPECT_TRUE(is_null(v)) << k.value;
      EXPECT_EQ(value_int(bande), 1000) << "the other unposted change goes too";
    }
  }
}

}  // namespace
}  // namespace taviron
