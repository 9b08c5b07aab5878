// RunSettings round trip and the start-up rule for Nb_ecr.
#include <gtest/gtest.h>

#include "mainwindow/menu_p.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

// Follows the settings between three places: the RunSettings value, the single row of entete and
// the copy held by bd(). The start-up steps are run on prepared stores to see which values they
// reset in memory, which they leave stored, and how they refill the item list.
class RunSettingsTest : public test::StoreTest {};

TEST_F(RunSettingsTest, StoringThenLoadingGivesTheSameEightValues) {
  RunSettings s{9, true, 1, -1, true, 2, 35, 4};
  store_settings(db(), s);
  EXPECT_EQ(load_settings(db()), s);
  EXPECT_EQ(value_int(db().scalar("select count(*) from entete")), 1);
}

TEST_F(RunSettingsTest, StartUpPutsNbEcrBackToOneButKeepsTheStoredValue) {
  db().exec("update entete set Nb_ecr=5, Simul=1");
  reopen();
  startup_store_steps(bd(), 1280);
  EXPECT_EQ(bd().settings.Nb_ecr, 1);
  // Simul was stored in the same update and survives, so the reset touches Nb_ecr and not the
  // settings as a whole.
  EXPECT_EQ(bd().settings.Simul, 1);
  EXPECT_EQ(load_settings(db()).Nb_ecr, 5);
  bd().load_settings();  // as a load of saved settings does
  EXPECT_EQ(bd().settings.Nb_ecr, 5);
}

TEST_F(RunSettingsTest, StartUpGivesTheRunContextItsFirstValues) {
  // Leftover values are planted first; without them the checks below could pass on a context that
  // start-up never touched.
  bd().ctx.cur_data_col = "D3";
  bd().ctx.move_source = "7";
  startup_store_steps(bd(), 1500);
  EXPECT_EQ(bd().ctx.cur_data_col, "D1");
  EXPECT_EQ(bd().ctx.save_dir, (home_.path() / "sauv" / "struct" / "0").string());
  EXPECT_EQ(bd().ctx.view_width, 1500);
  EXPECT_EQ(bd().ctx.data_size_mb, 1000);
  EXPECT_TRUE(bd().ctx.move_source.empty());
  EXPECT_FALSE(bd().ctx.building_levels);
}

TEST_F(RunSettingsTest, StartUpRebuildsTheItemListFromTheWorkload) {
  db().exec("insert into nb_donne values ('4')");
  startup_store_steps(bd(), 1280);
  // Item 4 was listed but no request in demande names it, so the rebuild drops it.
  EXPECT_EQ(bd().data_items(), std::vector<std::string>{});
  db().exec(
      "insert into demande (Debut, RW, Client, Dt) values (1, '0', '31', '2'), (2, '0', '31', '2'), (3, '1', "
      "'32', '3')");
  startup_store_steps(bd(), 1280);
  auto items = bd().data_items();
  // The list is sorted because its order is not part of what is checked; item 2 occurs in two
  // requests and must appear once.
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<std::string>{"2", "3"}));
}

}  // namespace
}  // namespace taviron
