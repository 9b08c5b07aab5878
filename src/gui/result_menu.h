// The commands of "&Resultats" and "Statistiques": the request grids, the
// saved structures and paths, the per-client, per-scenario and history
// charts, each a modal window over what the core returns; and the chart
// export of `taviron --exporter`, which renders a chart without showing it.
#pragma once

#include <QString>
#include <filesystem>

namespace taviron::gui {

class Tmenu_f;

// Registers Result_req, Struct_casc .. Struct_plac2, Chemin_casc ..
// Chemin_commun, Moy_clt, Moy_sena_tous, Moy_sena_pot, Nouveaux1 and Hist_req
// on the window with set_command.
void wire_result_commands(Tmenu_f& menu);

// The decimal separator of the user's locale.
char decimal_separator();

// `--exporter KIND FILE`: builds the chart KIND (clients, scenarios,
// potentiels, nouveaux, historique) of the program folder `home`, with
// save_dir as the runner leaves it, and saves it as PNG or SVG by the file's
// suffix, without showing a window. Returns an empty text on success, else
// the French message to print.
QString export_chart(const std::filesystem::path& home, const QString& kind, const QString& file);

}  // namespace taviron::gui
