// The store created on first start: every table with its columns and keys,
// the one settings row, and the refusal of empty required fields.
#include "store/schema.h"

#include <gtest/gtest.h>

#include "store/errors.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

using test::StoreTest;

// Compares the store made on first start with the table definitions in the code, then tries
// statements that its constraints must refuse. The fixture opens a new store for each test, and
// reopen() closes the loop by starting again on the same one. The last checks cover the
// item-to-column mapping and the text of a failed statement.
class SchemaTest : public StoreTest {};

TEST_F(SchemaTest, FirstStartCreatesEveryTableWithItsColumns) {
  for (const auto& def : all_tables()) {
    ASSERT_TRUE(db().table_exists(def.name)) << def.name;
    // Ordering by cid returns the columns as declared, so the comparison below checks their order
    // as well as their names.
    Statement st = db().prepare("select name from pragma_table_info(?) order by cid");
    st.bind(1, def.name);
    std::vector<std::string> names;
    while (st.step()) names.push_back(st.column_text(0));
    // The sizes must agree before the loop indexes both lists, and this also catches a surplus
    // column.
    ASSERT_EQ(names.size(), def.columns.size()) << def.name;
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], def.columns[i].name);
  }
  EXPECT_TRUE(std::filesystem::exists(home_.path() / "data" / "simul.db"));
}

TEST_F(SchemaTest, SettingsRowHoldsTheDesignDefaults) {
  EXPECT_EQ(value_int(db().scalar("select count(*) from entete")), 1);
  RunSettings s = load_settings(db());
  EXPECT_EQ(s.Seuil, 6);
  EXPECT_EQ(s.Nb_ecr, 1);
  EXPECT_EQ(s.Prob, 0);
  EXPECT_EQ(s.Rowa, 0);
  EXPECT_EQ(s.Pot, 0);
  EXPECT_EQ(s.Simul, 0);
  EXPECT_FALSE(s.Attente);
  EXPECT_FALSE(s.Seuil_anc);
}

TEST_F(SchemaTest, ReopeningKeepsTablesAndDoesNotAddASecondSettingsRow) {
  db().exec("insert into nb_donne values ('3')");
  reopen();
  EXPECT_EQ(value_int(db().scalar("select count(*) from entete")), 1);
  EXPECT_EQ(value_text(db().scalar("select Dt from nb_donne")), "3");
}

TEST_F(SchemaTest, RequiredFieldsAreRefusedWhenEmpty) {
  EXPECT_THROW(db().exec("insert into niveau (Nb_noeud) values (3)"), StoreError);
  // An empty string is refused here, not just a null, so NOT NULL alone would not be enough.
  EXPECT_THROW(db().exec("insert into client_pot (Debut, Client) values (1, '')"), StoreError);
  EXPECT_THROW(db().exec("insert into client_req (R) values (1)"), StoreError);
  // The rule holds for updates of an existing row too.
  EXPECT_THROW(db().exec("update entete set Seuil=null"), StoreError);
}

TEST_F(SchemaTest, RequestTablesRefuseADuplicateKey) {
  db().exec("insert into demande (Debut, RW, Client, Dt) values (3, '0', '31', '1')");
  // The key is Debut, RW and Client. Another Dt does not make the row new, while another RW, as
  // below, does.
  EXPECT_THROW(db().exec("insert into demande (Debut, RW, Client, Dt) values (3, '0', '31', '2')"),
               StoreError);
  db().exec("insert into demande (Debut, RW, Client, Dt) values (3, '1', '31', '2')");
}

TEST(ReplicaColumn, OnlyTheFourItemsNameAColumn) {
  EXPECT_EQ(replica_column("1"), "D1");
  EXPECT_EQ(replica_column("4"), "D4");
  // The item must match exactly. A column name is no item, and neither is a valid digit with text
  // after it.
  for (const char* bad : {"0", "5", "", "1;", "D1", "1' or '1'='1"})
    EXPECT_THROW(replica_column(bad), StoreError) << bad;
  // The check on column names ignores case but covers the whole name, so D1s fails despite its
  // valid start.
  EXPECT_TRUE(is_replica_column("d3"));
  EXPECT_FALSE(is_replica_column("D5"));
  EXPECT_FALSE(is_replica_column("D1s"));
}

TEST_F(SchemaTest, FailedStatementCarriesTheEngineMessage) {
  try {
    db().exec("select * from nowhere");
    // Reached when exec does not throw; without it the test would pass with nothing checked.
    FAIL();
  } catch (const StoreError& e) {
    // Looks for the table name alone, so the test does not hang on the rest of the sentence.
    EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos);
  }
}

}  // namespace
}  // namespace taviron
