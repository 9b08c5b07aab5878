/*
 * Maps a chart's name to its kind, and a kind to the operation that builds its figures. The result
 * family is worked out from the Simul setting and passed to the per-client and history charts; the
 * three scenario kinds share one operation and differ only in the selection they give it. Only
 * those three fill the timing text.
 */
#include "results/charts.h"

#include "results/detail_req_p.h"
#include "results/moy_clt_p.h"
#include "results/moy_sena_p.h"
#include "store/bd_p.h"

namespace taviron {

// The match is exact, case included: "Clients" gives nullopt.
std::optional<ChartKind> chart_kind(std::string_view name) {
  if (name == "clients") return ChartKind::Clients;
  if (name == "scenarios") return ChartKind::Scenarios;
  if (name == "potentiels") return ChartKind::Potentiels;
  if (name == "nouveaux") return ChartKind::Nouveaux;
  if (name == "historique") return ChartKind::Historique;
  return std::nullopt;
}

ChartResult chart_figures(Tbd& bd, ChartKind kind, char decimal_separator) {
  const ResultFamily family = result_family(bd.settings.Simul);
  auto scenario = [&](ScenarioSelection s) {
    ScenarioChart sc = moyenne_par_scenario(bd, s, decimal_separator);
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
  // Reached only by a value outside the enumeration, since each named kind returns above.
  return {};
}

}  // namespace taviron
