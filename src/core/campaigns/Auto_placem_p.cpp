/*
 * Ties the placement campaign to the shared phase 1 and scenario runs, giving the scenarios the
 * flags of the changed items so that the rest keep their prices.
 */
#include "campaigns/Auto_placem_p.h"

#include "campaigns/campaign_runs.h"

namespace taviron {

void TAuto_placem_f::suite1(CampaignFrame& frame) { run_phase1(bd(), frame, CampaignKind::Placements); }

void TAuto_placem_f::suite2(CampaignFrame& frame) {
  run_scenario(frame, CampaignKind::Placements, &changed_items());
}

int TAuto_placem_f::progress_maximum(int campaign_max, int items, int nb_ecr) const {
  // With 4 scenarios: 18.
  return scenarios_for(campaign_max, items, nb_ecr) * 3 + 6;
}

std::vector<ResultColumn> TAuto_placem_f::columns() const {
  return campaign_result_columns(CampaignKind::Placements);
}

}  // namespace taviron
