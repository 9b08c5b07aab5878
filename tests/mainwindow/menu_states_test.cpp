// Menu states by simulation family at start-up, after the parameters window
// and after a load.
#include <gtest/gtest.h>

#include "mainwindow/menu_p.h"

namespace taviron {
namespace {

// One assertion covers the five remaining flags: a single true among them makes it fail.
TEST(MenuStates, StartUpUsesTheStrategiesColumn) {
  MenuStates s = startup_menu_states();
  EXPECT_TRUE(s.simul_stratg);
  EXPECT_TRUE(s.auto_stratg);
  EXPECT_FALSE(s.simul_plac || s.auto_plac || s.auto_chang || s.nouveaux || s.struct_placements);
}

// The braces fill MenuStates by position, so reordering its fields changes what these rows mean.
TEST(MenuStates, EachFamilyEnablesItsCommands) {
  struct Case {
    int simul;
    MenuStates after_parameters;
  } cases[] = {
      {0, {true, false, true, false, false, false, false}},
      {1, {false, true, false, true, false, false, false}},
      {2, {true, false, false, false, true, true, false}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(menu_states_after_parameters(startup_menu_states(), k.simul), k.after_parameters) << k.simul;
    MenuStates loaded = k.after_parameters;
    // The load is expected to match the parameters result except for this flag, which turns on for
    // family 1 alone.
    loaded.struct_placements = k.simul == 1;
    EXPECT_EQ(menu_states_after_load(startup_menu_states(), k.simul), loaded) << k.simul;
  }
}

// Family 1's load sets the flag; switching to family 0 through the parameters must not clear it.
TEST(MenuStates, ParametersLeaveTheSavedPlacementViewsAlone) {
  MenuStates loaded = menu_states_after_load(startup_menu_states(), 1);
  ASSERT_TRUE(loaded.struct_placements);
  EXPECT_TRUE(menu_states_after_parameters(loaded, 0).struct_placements);
}

// The starting mix matches neither the start-up states nor any family's row, so a reset to one of
// those would show. -1 and 3 lie just outside the known 0 to 2.
TEST(MenuStates, AnUnknownFamilyChangesNothing) {
  MenuStates odd{false, true, true, false, true, false, true};
  for (int simul : {-1, 3, 7}) {
    EXPECT_EQ(menu_states_after_parameters(odd, simul), odd);
    EXPECT_EQ(menu_states_after_load(odd, simul), odd);
  }
}

}  // namespace
}  // namespace taviron
