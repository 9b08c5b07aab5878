// The named queries open on the live tables and give the fields their
// readers use.
#include "store/named_queries.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace taviron {
namespace {

// Opens the named queries on a four-node tree and three rows of interrog, then checks the rows and
// fields they give. Coordinates are derived from Ordre and the response times are round numbers,
// so each expected value can be worked out by hand.
class NamedQueriesTest : public test::StoreTest {
 protected:
  void SetUp() override {
    test::write_tree(db(), {{"21", "11"}, {"22", "11"}, {"11", "01"}, {"01", "01"}}, 2);
    // Ordre follows the order in the list above, so 21, 22, 11 and 01 get X 10, 20, 30, 40 and Y
    // ten times as much.
    db().exec("update distrib set X=Ordre*10, Y=Ordre*100");
    db().exec(
        "insert into interrog (Debut, RW, Client, Dt, Repcas, Repcli) values "
        "(5, '0', '21', '1', 2.0, 4.0), (6, '1', '21', '1', 4.0, 8.0), (7, '1', '22', '2', 1.0, 1.0)");
  }
};

TEST_F(NamedQueriesTest, FatherLinesJoinEveryNodeToItsFather) {
  Cursor c = named_query(bd(), NamedQuery::Query1).open();
  // Four rows means the root is kept by the join, which works because it names itself as father.
  EXPECT_EQ(c.record_count(), 4);
  ASSERT_TRUE(c.locate("Noeud", std::string("21")));
  EXPECT_EQ(c.integer("perex"), 30);  // 11 is Ordre 3
  EXPECT_EQ(c.integer("perey"), 300);
  ASSERT_TRUE(c.locate("Noeud", std::string("01")));
  EXPECT_EQ(c.integer("perex"), c.integer("X"));  // the root is its own father
}

TEST_F(NamedQueriesTest, LayoutOrderHistoryAndPerClientAverages) {
  Cursor layout = named_query(bd(), NamedQuery::Query2).open();
  layout.first();
  EXPECT_EQ(layout.text("Noeud"), "21");
  layout.last();
  EXPECT_EQ(layout.text("Noeud"), "01");

  Cursor history = named_query(bd(), NamedQuery::Query3).open();
  EXPECT_EQ(history.record_count(), 3);
  // In this query the client field is a joined text: 22-1 matches the third row's Client 22 and RW
  // 1, not its Dt, which is 2.
  ASSERT_TRUE(history.locate("client", std::string("22-1")));

  Cursor averages = named_query(bd(), NamedQuery::Query8).open();
  ASSERT_EQ(averages.record_count(), 2);
  averages.first();
  EXPECT_EQ(averages.text("client"), "21");
  // Client 21 has two rows: (2 + 4) / 2 = 3 for repcas and (4 + 8) / 2 = 6 for repcli.
  EXPECT_DOUBLE_EQ(averages.number("repcas"), 3.0);
  EXPECT_DOUBLE_EQ(averages.number("repcli"), 6.0);
}

}  // namespace
}  // namespace taviron
