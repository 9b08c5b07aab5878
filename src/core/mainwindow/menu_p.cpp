/*
 * Prepares the store and run context at start-up, and derives the menu states from the simulation
 * family. Both public rules reject a Simul outside 0..2 before calling family_states, which has no
 * check of its own.
 */
#include "mainwindow/menu_p.h"

#include "store/bd_p.h"
#include "store/cherche_clt_repliq.h"

namespace taviron {

void startup_store_steps(Tbd& bd, int window_width, StartupAccess access, NbEcrAtStart nb_ecr) {
  bd.ctx.save_dir = bd.default_save_dir();
  bd.ctx.cur_data_col = "D1";
  bd.load_settings();
  if (nb_ecr == NbEcrAtStart::Reset) bd.settings.Nb_ecr = 1;
  bd.ctx.data_size_mb = bd.stored_data_size();
  bd.ctx.move_source.clear();
  bd.ctx.view_width = window_width;
  if (access == StartupAccess::ReadOnly) return;
  bd.refresh_nb_donne();
  cherche_clt_repliq(bd);
}

MenuStates startup_menu_states() { return MenuStates{}; }

namespace {
// Works on a copy and leaves struct_placements as it came; only the load rule sets it. For simul
// 2, simul_stratg, auto_chang and nouveaux are on and the others it sets are off.
MenuStates family_states(MenuStates s, int simul) {
  s.simul_stratg = simul != 1;
  s.simul_plac = simul == 1;
  s.auto_stratg = simul == 0;
  s.auto_plac = simul == 1;
  s.auto_chang = simul == 2;
  s.nouveaux = simul == 2;
  return s;
}
}  // namespace

MenuStates menu_states_after_parameters(const MenuStates& current, int simul) {
  if (simul < 0 || simul > 2) return current;
  return family_states(current, simul);
}

MenuStates menu_states_after_load(const MenuStates& current, int simul) {
  if (simul < 0 || simul > 2) return current;
  MenuStates s = family_states(current, simul);
  s.struct_placements = simul == 1;
  return s;
}

}  // namespace taviron
