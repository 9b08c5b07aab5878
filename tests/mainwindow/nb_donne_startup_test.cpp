// nb_donne follows demande: the start-up rebuilds it when a row of demande
// was added or removed or changed item since it was last built (by this
// program or any other writing the file), and leaves it as it is otherwise.
#include <gtest/gtest.h>

#include "mainwindow/menu_p.h"
#include "store/database.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

std::vector<std::string> items_of(Tbd& bd) { return bd.data_items(); }

class NbDonne : public test::StoreTest {
 protected:
  void SetUp() override {
    db().exec(
        "insert into demande (Debut, RW, Client, Dt) values (1, '0', '21', '3'), (2, '1', '22', '1'), "
        "(3, '0', '21', '3')");
    bd().rebuild_nb_donne();
    ASSERT_EQ(items_of(bd()), (std::vector<std::string>{"3", "1"}));
    // A mark only a rebuild removes: the start-up keeps it while demande is unchanged.
    db().exec("insert into nb_donne (Dt) values ('x')");
  }
};

TEST_F(NbDonne, StartUpRebuildsOnlyAfterAChangeOfDemande) {
  struct Case {
    const char* name;
    const char* change;  // SQL on demande, as any program could run it
    std::vector<std::string> items;
  } cases[] = {
      {"nothing changed", "select 1", {"3", "1", "x"}},
      {"a kind changed", "update demande set RW='1' where Debut=1", {"3", "1", "x"}},
      {"a result written", "update demande set Rep=2.5, Repcas=2.5", {"3", "1", "x"}},
      {"a row added",
       "insert into demande (Debut, RW, Client, Dt) values (4, '0', '22', '4')",
       {"3", "1", "4"}},
      {"a row removed", "delete from demande where Debut=2", {"3"}},
      {"an item changed", "update demande set Dt='2' where Debut=1", {"2", "1", "3"}},
      {"first rows reordered", "delete from demande where Debut=1", {"1", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().exec("savepoint cas");
    db().exec(c.change);
    startup_store_steps(bd(), 1280);
    EXPECT_EQ(items_of(bd()), c.items);
    db().exec("rollback to cas");
    db().exec("release cas");
  }
}

TEST_F(NbDonne, ChangesMadeByAnotherProgramAreSeen) {
  {
    auto other = Database::open(home_.path() / "data" / "simul.db");
    other->exec("delete from demande where Dt='1'");
  }
  reopen();
  startup_store_steps(bd(), 1280);
  EXPECT_EQ(items_of(bd()), (std::vector<std::string>{"3"}));
}

TEST_F(NbDonne, AStoreWithoutItsStateIsRebuiltOnce) {
  // As a store of a build before the state was kept: no row in nb_donne_etat.
  db().exec("delete from nb_donne_etat");
  startup_store_steps(bd(), 1280);
  EXPECT_EQ(items_of(bd()), (std::vector<std::string>{"3", "1"}));
  db().exec("insert into nb_donne (Dt) values ('x')");
  startup_store_steps(bd(), 1280);
  EXPECT_EQ(items_of(bd()), (std::vector<std::string>{"3", "1", "x"}));
}

}  // namespace
}  // namespace taviron
