// Cursor behaviour the forms rely on: key order, locate, filters, moves,
// edit/insert/post/cancel and read-only fields.
#include "store/cursor.h"

#include <gtest/gtest.h>

#include "store/errors.h"
#include "store/query.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

// Runs table and query cursors over a small fixed store and compares what they show with the rows
// planted here. SetUp builds a seven-node tree in distrib and four requests in demande, so
// expected positions and counts follow from those two lists. Tests that write go through edit or
// append, then set_field, then post or cancel, and most of them read the result back with plain
// SQL, because the cursor's own view would not prove what reached the table.
class CursorTest : public test::StoreTest {
 protected:
  void SetUp() override {
    test::write_tree(
        db(),
        {{"31", "21"}, {"32", "21"}, {"33", "22"}, {"21", "11"}, {"22", "11"}, {"11", "01"}, {"01", "01"}},
        3);
    // The rows go in out of key order, and two share Debut 2, so a cursor that kept insertion
    // order or sorted on Debut alone could be told apart.
    db().exec(
        "insert into demande (Debut, RW, Client, Dt) values (5, '1', '32', '1'), (2, '0', '31', '2'), "
        "(2, '1', '33', '1'), (9, '0', '31', '1')");
  }
};

TEST_F(CursorTest, TableRowsComeInKeyOrder) {
  Cursor c = bd().table("demande");
  std::vector<std::string> seen;
  for (c.first(); !c.eof(); c.next()) seen.push_back(c.text("Debut") + c.text("RW") + c.text("Client"));
  EXPECT_EQ(seen, (std::vector<std::string>{"2031", "2133", "5132", "9031"}));
}

TEST_F(CursorTest, LocateIgnoresCaseAndStaysPutWhenNothingMatches) {
  // The lower-case letter is stored so that the search for 3A differs from the data in case, just
  // as noeud differs from the column name.
  db().exec("update distrib set Noeud='3a' where Noeud='33'");
  Cursor c = bd().table("distrib");
  ASSERT_TRUE(c.locate("noeud", std::string("3A")));
  EXPECT_EQ(c.text("Noeud"), "3a");
  EXPECT_FALSE(c.locate("Noeud", std::string("99")));
  EXPECT_EQ(c.text("Noeud"), "3a");
}

TEST_F(CursorTest, FiltersSelectRowsByEqualityPrefixAndDifference) {
  struct Case {
    const char* table;
    const char* filter;
    int rows;
  } cases[] = {
      {"demande", "rw='0'", 2},     {"demande", "rw='0' and Client='31'", 2},   {"demande", "Dt<>'1'", 1},
      {"distrib", "noeud='3*'", 3}, {"distrib", "noeud='2*' and pere='11'", 2}, {"distrib", "noeud='0*'", 1},
  };
  for (const auto& k : cases) {
    Cursor c = bd().table(k.table);
    c.set_filter(k.filter);
    c.set_filtered(true);
    EXPECT_EQ(c.record_count(), k.rows) << k.filter;
    c.set_filtered(false);
    // Each filter leaves out at least one row, so switching it off must raise the count: back to 4
    // for demande, 7 for distrib.
    EXPECT_GT(c.record_count(), k.rows) << k.filter;
  }
}

TEST_F(CursorTest, FilterNamingAnUnknownFieldIsRefused) {
  Cursor c = bd().table("demande");
  EXPECT_THROW(c.set_filter("nothing='1'"), StoreError);
  // The field exists here; it is the value without quotes that is refused, and already by
  // set_filter, before the filter is switched on.
  EXPECT_THROW(c.set_filter("rw=0"), StoreError);
}

TEST_F(CursorTest, MoveByStopsAtTheEnds) {
  Cursor c = bd().table("distrib");
  c.first();
  EXPECT_EQ(c.move_by(3), 3);
  EXPECT_EQ(c.text("Noeud"), "21");
  // The return value is the distance really covered: from row 4, a move of -10 stops at row 1 and
  // gives -3.
  EXPECT_EQ(c.move_by(-10), -3);
  EXPECT_EQ(c.record_number(), 1);
  c.move_by(100);
  EXPECT_TRUE(c.eof());
}

TEST_F(CursorTest, PostWritesAndCancelRevertsEveryUnpostedChange) {
  Cursor c = bd().table("distrib");
  ASSERT_TRUE(c.locate("Noeud", std::string("21")));
  c.edit();
  c.set_field("D1", std::int64_t{0});
  c.set_field("Bande", std::int64_t{400});
  c.cancel();
  EXPECT_EQ(c.integer("D1"), -1);
  // Bande was never posted, so the table must still hold the 100 it had before the edit.
  EXPECT_EQ(value_int(db().scalar("select Bande from distrib where Noeud='21'")), 100);
  c.edit();
  c.set_field("D1", std::int64_t{0});
  c.post();
  EXPECT_EQ(value_int(db().scalar("select D1 from distrib where Noeud='21'")), 0);
  EXPECT_EQ(c.text("Noeud"), "21");
}

TEST_F(CursorTest, InsertedRowTakesItsPlaceInKeyOrder) {
  Cursor c = bd().table("demande");
  c.append();
  c.set_field("Debut", std::int64_t{3});
  c.set_field("RW", std::string("0"));
  c.set_field("Client", std::string("32"));
  c.post();
  // Key (3, 0, 32) sorts after the two rows with Debut 2 and before Debut 5, hence place 3
  // although the row was appended.
  EXPECT_EQ(c.record_number(), 3);
  EXPECT_EQ(c.record_count(), 5);
  // Key values are given in the order Debut, RW, Client. This row was fourth and the insert pushes
  // it to fifth.
  ASSERT_TRUE(c.find_key({std::int64_t{9}, std::string("0"), std::string("31")}));
  EXPECT_EQ(c.record_number(), 5);
}

TEST_F(CursorTest, ReadOnlyFieldsAndQueryCursorsRefuseWrites) {
  Cursor c = bd().table("distrib");
  c.set_read_only("Noeud", true);
  c.first();
  c.edit();
  EXPECT_THROW(c.set_field("Noeud", std::string("99")), StoreError);
  Query q = bd().query();
  q.add("select a.* from distrib a").add("where a.pere=:d").param("d", std::string("21"));
  Cursor r = q.open();
  EXPECT_EQ(r.record_count(), 2);
  // A query cursor already refuses edit, whereas the table cursor above accepts edit and refuses
  // the one locked field.
  EXPECT_THROW(r.edit(), StoreError);
}

TEST_F(CursorTest, AQuoteInAValueCannotChangeTheStatement) {
  Query q = bd().query();
  // The bound text is compared as a whole with pere, so no row matches. Spliced into the
  // statement, it would make the condition true for all 7 rows.
  q.add("select count(*) n from distrib").add("where pere=:d").param("d", std::string("21' or '1'='1"));
  EXPECT_EQ(q.open().integer("n"), 0);
  Cursor c = bd().table("distrib");
  ASSERT_TRUE(c.locate("Noeud", std::string("31")));
  c.edit();
  c.set_field("Chemin", std::string("x'); delete from distrib; --"));
  c.post();
  EXPECT_EQ(value_int(db().scalar("select count(*) from distrib")), 7);
}

}  // namespace
}  // namespace taviron
