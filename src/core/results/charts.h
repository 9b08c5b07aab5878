// The result charts by name, as the runner and the desktop program's
// --exporter name them: clients, scenarios, potentiels, nouveaux, historique.
// Each builds the chart of the family that Simul chooses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/figures.h"
#include "results/moy_sena_p.h"

namespace taviron {

class Tbd;

enum class ChartKind { Clients, Scenarios, Potentiels, Nouveaux, Historique };

// The charts by name, in the order help texts list them.
struct ChartName {
  std::string_view name;
  ChartKind kind;
};
const std::vector<ChartName>& chart_names();
// The names joined by separator: "clients, scenarios, ...".
std::string chart_words(std::string_view separator);

// The kind named by `name`; nullopt for any other name.
std::optional<ChartKind> chart_kind(std::string_view name);

struct ChartResult {
  ChartFigures chart;
  std::string timing;  // the end message of the charts that report their time, else empty
};

// Builds the chart (the per-scenario ones refill reponse first, the store's
// or the connection's own as `where` says). Failures as the chart's own
// operation gives them.
ChartResult chart_figures(Tbd& bd, ChartKind kind, char decimal_separator,
                          ReponseTable where = ReponseTable::Store);

}  // namespace taviron
