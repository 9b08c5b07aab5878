// "Moyenne par sénario" of "Statistiques": every scenario file interrog_<n>.db
// of save_dir is averaged into one row of reponse (all requests, the requests
// of potential clients, or of the scenario's own new potential clients), and
// the chart shows one bar group per scenario with the overall averages in its
// caption. The chart windows and `taviron-cli stats scenarios` show it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "results/figures.h"

namespace taviron {

class Tbd;

// Which requests of a scenario file are averaged.
enum class ScenarioSelection {
  Tous,        // "Tous les clients": every request
  Potentiels,  // "Clients potentiels": Pot = "1"
  Nouveaux,    // "Nouveaux Clients potentiels": clients above Seuil on the item in that file
};

// Where the per-scenario rows are kept: the store's reponse (the desktop's
// windows, which hold the writer's lock), or a reponse of this connection
// alone that shadows it (readers sharing a home: `stats`, `--exporter`),
// so that the store is never written and readers run side by side.
enum class ReponseTable { Store, Private };

struct ScenarioChart {
  ChartFigures chart;
  // "end - start    elapsed" for the strategy charts of potential and new
  // potential clients (empty otherwise): shown by the caller.
  std::string timing;
};

// The scenario files of a folder, in scenario-number order: every regular
// file whose name matches "interrog_*.db"; of several files with one
// number, the campaign's own "interrog_<n>.db" first, then the others in
// name order; names whose number part is not an integer come last, in name
// order.
std::vector<std::filesystem::path> scenario_files(const std::filesystem::path& folder);

// Refills reponse from the scenario files of save_dir and builds the chart of
// the form that the command and Simul choose. Seuil is first read back from
// entete for the potential-client selections. A file whose number part
// (after "interrog_", up to the first ".") is not an integer is skipped
// silently. Of several files with one scenario number the first of
// scenario_files is read (the campaign's own interrog_<n>.db) and the others
// are named in one warning line through the port. A file that is not a
// readable interrog table throws UserError naming the file (reponse keeps
// the rows stored before it). The new-potential-clients chart steps the
// port's progress bar once per file. The averages of the caption are written
// with `decimal_separator`.
ScenarioChart moyenne_par_scenario(Tbd& bd, ScenarioSelection selection, char decimal_separator,
                                   ReponseTable where = ReponseTable::Store);

}  // namespace taviron
