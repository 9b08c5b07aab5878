// The commands of the "Simulation" menu that run a strategy, a static
// simulation or a fixed placement: each calls its headless command of the core
// and then redraws the tree. Tmenu_f's constructor wires them in.
#pragma once

namespace taviron::gui {

class Tmenu_f;

// Registers Stratg_casc, Stratg_clt, Stratg_commun, Stratg_anc, Simul_brute,
// Plac_1, Plac_2, Plac_anc and Simul_optimum (with its stop dialog) on the window with set_command. Every
// handler runs the whole command in the core (one transaction: a failure is shown by the window's guard and
// changes no table), then redraws. Stratg_anc also shows the run's end - start - elapsed message after the
// redraw; Plac_anc does not. Before start-up has opened the store each one says so instead.
void wire_strategy_commands(Tmenu_f& menu);

}  // namespace taviron::gui
