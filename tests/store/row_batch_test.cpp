// Grouped row writes: every row lands whatever the group size, updates match
// their key, and names outside the schema are refused.
#include "store/row_batch.h"

#include <gtest/gtest.h>

#include "store/errors.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

// Feeds rows to insert and update batches and checks the tables with SQL once the batch is
// flushed. A batch fixes its table and columns when it is created, takes one row of values per
// add, and needs a final flush so that rows still waiting are written. Names are checked at
// creation, row width at add.
class RowBatchTest : public test::StoreTest {};

TEST_F(RowBatchTest, InsertsEveryRowAcrossFullGroupsAndATail) {
  // The counts sit just below, at and just above 128, with 0 and 300 for an empty batch and a
  // longer run.
  for (int n : {0, 1, 127, 128, 129, 300}) {
    db().exec("delete from maj");
    RowBatch rows = RowBatch::insert(db(), "maj", {"Noeud", "Dest", "Maj"});
    for (int i = 0; i < n; ++i) rows.add({std::to_string(i), std::string("x"), 0.5 * i});
    rows.flush();
    EXPECT_EQ(value_int(db().scalar("select count(*) from maj")), n);
    if (n) {
      // Row i stores 0.5 * i, so the sum is half of 0 + ... + (n - 1): 22425 for n = 300. With no
      // rows SQL gives null, hence the test on n.
      EXPECT_DOUBLE_EQ(value_float(db().scalar("select sum(Maj) from maj")), 0.5 * n * (n - 1) / 2);
    }
  }
}

TEST_F(RowBatchTest, UpdatesMatchTheirKeyByRowidOrColumn) {
  for (int i = 0; i < 200; ++i)
    db().exec("insert into distrib (Ordre, Noeud, Pere) values (?, ?, '01')",
              {std::int64_t{i + 1}, std::to_string(i)});
  RowBatch by_ordre = RowBatch::update(db(), "distrib", "Ordre", {"Dest", "Bande"});
  // Rows are added from the last key to the first, so matching by position instead of by key would
  // give wrong values.
  for (int i = 200; i >= 1; --i)
    by_ordre.add({std::int64_t{i}, "d" + std::to_string(i), std::int64_t{i * 10}});
  by_ordre.flush();
  EXPECT_EQ(value_int(db().scalar("select count(*) from distrib where Dest='d'||Ordre and Bande=Ordre*10")),
            200);

  // rowid is accepted as a key although it is SQLite's own name and not a column of the schema.
  RowBatch by_rowid = RowBatch::update(db(), "distrib", "rowid", {"Chemin"});
  by_rowid.add({std::int64_t{3}, std::string("a'b")});
  by_rowid.flush();
  EXPECT_EQ(value_text(db().scalar("select Chemin from distrib where rowid=3")), "a'b");
  EXPECT_EQ(value_int(db().scalar("select count(*) from distrib where Chemin is not null")), 1);
}

TEST_F(RowBatchTest, RefusesUnknownNamesAndRowsOfTheWrongWidth) {
  EXPECT_THROW(RowBatch::insert(db(), "maj; drop table maj", {"Noeud"}), StoreError);
  EXPECT_THROW(RowBatch::update(db(), "distrib", "Ordre", {"D1=0, D2"}), StoreError);
  EXPECT_THROW(RowBatch::update(db(), "distrib", "Nothing", {"D1"}), StoreError);
  RowBatch rows = RowBatch::insert(db(), "maj", {"Noeud", "Dest"});
  EXPECT_THROW(rows.add({std::string("1")}), StoreError);
}

}  // namespace
}  // namespace taviron
