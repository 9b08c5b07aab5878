/*
 * Turns a chart's word into its kind and runs the operation that builds it. One static table of
 * name and kind pairs feeds both the help text and the lookup, so a word that is listed is also a
 * word that is accepted. The client and history charts are handed the family derived from Simul,
 * whereas the scenario charts get none and settle it themselves from the same setting.
 */
#include "results/charts.h"

#include "results/detail_req_p.h"
#include "results/moy_clt_p.h"
#include "results/moy_sena_p.h"
#include "store/bd_p.h"

namespace taviron {

const std::vector<ChartName>& chart_names() {
  static const std::vector<ChartName> names = {{"clients", ChartKind::Clients},
                                               {"scenarios", ChartKind::Scenarios},
                                               {"potentiels", ChartKind::Potentiels},
                                               {"nouveaux", ChartKind::Nouveaux},
                                               {"historique", ChartKind::Historique}};
  return names;
}

std::string chart_words(std::string_view separator) {
  std::string out;
  for (const ChartName& c : chart_names())
    out += (out.empty() ? "" : std::string(separator)) + std::string(c.name);
  return out;
}

std::optional<ChartKind> chart_kind(std::string_view name) {
  // The match is exact, case included: "clients" is found, "Clients" is not.
  for (const ChartName& c : chart_names())
    if (c.name == name) return c.kind;
  return std::nullopt;
}

ChartResult chart_figures(Tbd& bd, ChartKind kind, char decimal_separator, ReponseTable where) {
  const ResultFamily family = result_family(bd.settings.Simul);
  auto scenario = [&](ScenarioSelection s) {
    ScenarioChart sc = moyenne_par_scenario(bd, s, decimal_separator, where);
    return ChartResult{std::move(sc.chart), std::move(sc.timing)};
  };
  switch (kind) {
    case ChartKind::Clients:
      return {moyenne_par_client(bd, family, decimal_separator), {}};
    case ChartKind::Scenarios:
      return scenario(ScenarioSelection::Tous);
    case ChartKind::Potentiels:
      return scenario(ScenarioSelection::Potentiels);
    case ChartKind::Nouveaux:
      return scenario(ScenarioSelection::Nouveaux);
    case ChartKind::Historique:
      return {historique(bd, family), {}};
  }
  // Reached only by a value outside the enumerators; it gives an empty chart.
  return {};
}

}  // namespace taviron
