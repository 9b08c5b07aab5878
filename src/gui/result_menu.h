// The commands of "&Resultats" and "Statistiques": the request grids, the
// saved structures and paths, the per-client, per-scenario and history
// charts, each a modal window over what the core returns.
#pragma once

#include <QString>

namespace taviron::gui {

class Tmenu_f;

// Registers Result_req, Struct_casc .. Struct_plac2, Chemin_casc ..
// Chemin_commun, Moy_clt, Moy_sena_tous, Moy_sena_pot, Nouveaux1 and Hist_req
// on the window with set_command.
void wire_result_commands(Tmenu_f& menu);

// The decimal separator of the user's locale.
char decimal_separator();

}  // namespace taviron::gui
