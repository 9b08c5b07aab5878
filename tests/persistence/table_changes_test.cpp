// A saved copy written from an earlier copy and the rows that changed since
// (save_table_file_changes): the same rows as a whole copy, at the same
// places, whatever column changed; a refusal leaves the target as it was.
#include <gtest/gtest.h>

#include "persistence/table_files.h"
#include "store/errors.h"
#include "support/fixtures.h"
#include "support_persistence.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

class TableChangesTest : public StoreTest {
 protected:
  TableChangesTest() {
    // Rowids out of key order and with a gap, as a table that was rewritten
    // in place holds them.
    db().exec(
        "insert into interrog (rowid, Debut, RW, Client, Dest, Rep, Repcas, Dt, Pot) values "
        "(7, 5, '0', '21', '11', 1.5, 1.5, '1', '1'), (3, 2, '1', '22', '01', 2.5, null, '2', '0'), "
        "(12, 9, '0', '23', null, null, 4.0, '1', '1'), (4, 1, '0', '21', '12', 3.0, 3.0, '2', '0')");
    dir_ = home_.path() / "copies";
    fs::create_directories(dir_);
    save_table_file(db(), "interrog", dir_ / "interrog_0.db");
  }

  std::vector<std::string> file_rows(const fs::path& file) {
    auto copy = Database::open(file, OpenMode::ReadOnly);
    return rows(*copy, "interrog");
  }

  fs::path dir_;
};

// The store rowid of each row and its place in the copies (rank in rowid order).
const std::vector<FileSet::RowPlace> kPlaces = {{3, 1}, {4, 2}, {7, 3}, {12, 4}};

FileSet::RowPlace place_of(std::int64_t rowid) {
  for (const auto& p : kPlaces)
    if (p.store_rowid == rowid) return p;
  return {};
}

TEST_F(TableChangesTest, ChangedRowsGiveTheWholeCopy) {
  struct Case {
    const char* name;
    const char* change;  // on the store, after the first copy
    std::vector<std::int64_t> changed;
  };
  const std::vector<Case> cases = {
      {"a read turned into a write", "update interrog set RW='1' where rowid=7", {7}},
      {"a request given another client (key column), Pot cleared",
       "update interrog set Client='23', Pot='0' where rowid=4",
       {4}},
      {"result columns set and cleared",
       "update interrog set Rep=null, Repcas=9.25, Dest='01' where rowid in (3, 12)",
       {3, 12}},
      {"no row changed", "select 1", {}},
      {"every row", "update interrog set Repanc=Debut*0.5", {3, 4, 7, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    save_table_file(db(), "interrog", dir_ / "interrog_0.db");
    db().exec(c.change);
    std::vector<FileSet::RowPlace> places;
    for (std::int64_t r : c.changed) places.push_back(place_of(r));
    save_table_file_changes(db(), "interrog", dir_ / "interrog_0.db", places, dir_ / "interrog_1.db");
    save_table_file(db(), "interrog", dir_ / "whole.db");
    EXPECT_EQ(file_rows(dir_ / "interrog_1.db"), file_rows(dir_ / "whole.db"));
    EXPECT_EQ(file_rows(dir_ / "interrog_1.db"), rows(db(), "interrog"));
    check_table_file("interrog", dir_ / "interrog_1.db");
  }
}

// More rows than one group of the update: every group is written.
TEST_F(TableChangesTest, ManyChangedRowsAreAllWritten) {
  db().exec("delete from interrog");
  db().exec(
      "with recursive n(k) as (select 1 union all select k + 1 from n where k < 5000) "
      "insert into interrog (Debut, RW, Client, Rep, Dt, Pot) select k, '0', '21', k * 0.5, '1', '0' from n");
  save_table_file(db(), "interrog", dir_ / "interrog_0.db");
  db().exec("update interrog set RW='1', Rep=Rep+1 where rowid % 5 <> 0");
  std::vector<FileSet::RowPlace> places;
  Statement st = db().prepare("select rowid from interrog where rowid % 5 <> 0 order by rowid");
  while (st.step()) places.push_back({st.column_int(0), st.column_int(0)});
  ASSERT_EQ(places.size(), 4000u);
  save_table_file_changes(db(), "interrog", dir_ / "interrog_0.db", places, dir_ / "interrog_1.db");
  EXPECT_EQ(file_rows(dir_ / "interrog_1.db"), rows(db(), "interrog"));
}

TEST_F(TableChangesTest, AnEarlierCopyThatCannotServeIsRefusedTargetKept) {
  save_table_file(db(), "interrog", dir_ / "interrog_1.db");
  const auto target_before = file_rows(dir_ / "interrog_1.db");
  db().exec("update interrog set RW='1' where rowid=7");
  save_table_file(db(), "distrib", dir_ / "distrib_1.db");
  struct Case {
    const char* name;
    fs::path previous;
    std::vector<FileSet::RowPlace> places;
  };
  const std::vector<Case> cases = {
      {"no earlier copy", dir_ / "interrog_9.db", {place_of(7)}},
      {"a copy of another table", dir_ / "distrib_1.db", {place_of(7)}},
      {"a place beyond the copy's rows", dir_ / "interrog_0.db", {{7, 5}}},
      {"a store row that no longer exists", dir_ / "interrog_0.db", {{99, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(save_table_file_changes(db(), "interrog", c.previous, c.places, dir_ / "interrog_1.db"),
                 StoreError);
    EXPECT_EQ(file_rows(dir_ / "interrog_1.db"), target_before);
  }
  // No staged file is left beside the target.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path().filename();
}

}  // namespace
}  // namespace taviron::test
