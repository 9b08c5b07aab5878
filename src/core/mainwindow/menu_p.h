// The store side of the main window: the start-up sequence's store steps and
// the enable/disable rules of the main menu by simulation family. The desktop
// window and every runner invocation call these.
#pragma once

#include <array>
#include <optional>

namespace taviron {

class Tbd;

// Whether the start-up steps may write: a read-only command shares the store
// with other readers and writes nothing.
enum class StartupAccess { ReadWrite, ReadOnly };

// What start-up does with Nb_ecr: the desktop program's start puts 1 back
// (Reset); a runner invocation or an export is not a new start of the
// desktop program and keeps the value `parametres` stored (Stored).
enum class NbEcrAtStart { Reset, Stored };

// Start-up steps that touch the store and the run context: save_dir,
// cur_data_col "D1", settings loaded, Nb_ecr := 1 (kept as stored under
// NbEcrAtStart::Stored), data_size_mb from the structure, move_source empty,
// view_width, nb_donne rebuilt (when demande changed since it was last
// built) and the replica
// lookup for item 1. ReadOnly skips the two writes (nb_donne and the lookup's
// fields). A damaged table throws (ConversionError, StoreError, UserError)
// and the remaining steps are skipped.
void startup_store_steps(Tbd& bd, int window_width, StartupAccess access = StartupAccess::ReadWrite,
                         NbEcrAtStart nb_ecr = NbEcrAtStart::Reset);

// The enabled state of the menu items that follow Simul.
struct MenuStates {
  bool simul_stratg = true;        // "&Simulation des stratégies"
  bool simul_plac = false;         // "Simulation / placements fixes"
  bool auto_stratg = true;         // "&Automatique" / "&Stratégies"
  bool auto_plac = false;          // "&Automatique" / "&Placements"
  bool auto_chang = false;         // "&Automatique" / "&Changement"
  bool nouveaux = false;           // "Nouveaux Clients potentiels"
  bool struct_placements = false;  // "&Resultats" / "&Structures" / "Placement1", "Placement2"
  bool operator==(const MenuStates&) const = default;
};

// The items MenuStates covers, in menu order: the caption the runner prints,
// the state's field and the object names of the main window's actions that
// follow it (one, or two for the saved placements).
struct MenuStateItem {
  const char* caption;
  bool MenuStates::*state;
  std::array<const char*, 2> actions;  // the second one null when unused
};
inline constexpr std::array<MenuStateItem, 7> kMenuStateItems{{
    {"Simulation des stratégies", &MenuStates::simul_stratg, {"Simul_stratg", nullptr}},
    {"Simulation / placements fixes", &MenuStates::simul_plac, {"Simul_plac", nullptr}},
    {"Automatique / Stratégies", &MenuStates::auto_stratg, {"auto_stratg", nullptr}},
    {"Automatique / Placements", &MenuStates::auto_plac, {"auto_plac", nullptr}},
    {"Automatique / Changement", &MenuStates::auto_chang, {"auto_chang", nullptr}},
    {"Nouveaux Clients potentiels", &MenuStates::nouveaux, {"Nouveaux1", nullptr}},
    {"Structures / Placement1, Placement2", &MenuStates::struct_placements, {"Struct_plac1", "Struct_plac2"}},
}};

// The states at start-up (the column for 0, whatever Simul holds).
MenuStates startup_menu_states();

// The states after the parameters window closes (placement1/2 under
// "&Structures" untouched) or after a load (they follow Simul too). For a
// Simul outside 0..2 nothing changes: returns the current states.
MenuStates menu_states_after_parameters(const MenuStates& current, int simul);
MenuStates menu_states_after_load(const MenuStates& current, int simul);

}  // namespace taviron
