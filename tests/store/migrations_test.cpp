// Opening a store brings it to the current schema: missing tables created,
// tables missing a declared column rebuilt in the declared order with their
// rows and rowids, the version recorded; a store of a later version is
// refused and left as it was.
#include "store/migrations.h"

#include <gtest/gtest.h>

#include "store/database.h"
#include "store/errors.h"
#include "store/schema.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

std::vector<std::string> column_names(Database& db, const std::string& table) {
  std::vector<std::string> names;
  Statement st = db.prepare("select name from pragma_table_info(?)");
  st.bind(1, Value{table});
  while (st.step()) names.push_back(st.column_text(0));
  return names;
}

std::vector<std::string> declared_names(const std::string& table) {
  std::vector<std::string> names;
  for (const ColumnDef& c : table_def(table).columns) names.push_back(c.name);
  return names;
}

class Migrations : public ::testing::Test {
 protected:
  test::TempHome home_;
  std::unique_ptr<Database> db_ = Database::open(home_.path() / "simul.db");
};

TEST_F(Migrations, TableMissingAColumnIsRebuiltWithItsRowsAndRowids) {
  // interrog as a build without Repale2 and Pot wrote it, rows out of rowid order.
  db_->exec(
      "create table interrog (Debut INT NOT NULL, RW TEXT NOT NULL, Client TEXT NOT NULL, Dest TEXT, "
      "Transfert "
      "REAL, Attente REAL, Maj REAL, Rep REAL, Repcas REAL, Repcli REAL, Repper REAL, Repanc REAL, Repale "
      "REAL, "
      "Dt TEXT, PRIMARY KEY (Debut, RW, Client))");
  db_->exec("insert into interrog (rowid, Debut, RW, Client, Dt, Repcas) values (9, 3, '1', '21', '2', 4.5)");
  db_->exec("insert into interrog (rowid, Debut, RW, Client, Dt, Repcas) values (5, 1, '0', '22', '1', 1.5)");

  open_store(*db_);

  EXPECT_EQ(column_names(*db_, "interrog"), declared_names("interrog"));
  Statement st =
      db_->prepare("select rowid, Debut, RW, Client, Dt, Repcas, Repale2, Pot from interrog order by rowid");
  EXPECT_EQ(test::rows_as_text(st),
            (std::vector<std::string>{"5|1|0|22|1|1.5|null|null|", "9|3|1|21|2|4.5|null|null|"}));
  EXPECT_EQ(stored_schema_version(*db_), current_schema_version());
  EXPECT_EQ(value_int(db_->scalar("select count(*) from entete")), 1) << "entete must hold its one row";
}

TEST_F(Migrations, EveryTableIsCreatedInAnEmptyStore) {
  open_store(*db_);
  for (const TableDef& t : all_tables())
    EXPECT_EQ(column_names(*db_, t.name), declared_names(t.name)) << t.name;
}

TEST_F(Migrations, StoreOfALaterVersionIsRefusedAndLeftAsItIs) {
  open_store(*db_);
  db_->exec("update entete set Seuil=9");
  db_->exec(std::string("update ") + kVersionTable + " set Version=?",
            {Value{std::int64_t{current_schema_version() + 1}}});
  db_->exec("drop table son");
  EXPECT_THROW(open_store(*db_), UserError);
  EXPECT_FALSE(db_->table_exists("son")) << "a refused store must not be changed";
  EXPECT_EQ(value_int(db_->scalar("select Seuil from entete")), 9);
}

TEST_F(Migrations, EachStepRaisesTheVersionByOne) {
  const auto& steps = migration_steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front().version, 1);
  for (std::size_t i = 1; i < steps.size(); ++i)
    EXPECT_EQ(steps[i].version, steps[i - 1].version + 1) << "step " << i << " (" << steps[i].summary << ")";
}

}  // namespace
}  // namespace taviron
