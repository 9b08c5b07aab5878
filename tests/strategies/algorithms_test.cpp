// Every row of the strategy table has its algorithm and every algorithm its
// row; a word outside the table is refused by name.
#include <gtest/gtest.h>

#include "store/errors.h"
#include "strategies/strategy_commands.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

TEST(Algorithms, EachRowOfTheStrategyTableHasOne) { EXPECT_NO_THROW(check_algorithms()); }

TEST(Algorithms, AnUnknownStrategyIsRefusedWithItsName) {
  test::TempHome home;
  Tbd bd(home.path());
  try {
    simuler(bd, "optimum-inconnu", {});
    FAIL() << "an unknown strategy ran";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Stratégie inconnue : optimum-inconnu");
  }
}

}  // namespace
}  // namespace taviron
