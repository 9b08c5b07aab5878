/*
 * Ties the strategy campaign to the shared phase 1 and scenario runs, giving the scenarios the
 * flags of the changed items so that the rest keep their prices.
 */
#include "campaigns/Auto_strateg_p.h"

#include "campaigns/campaign_runs.h"

namespace taviron {

void TAuto_strateg_f::suite1(CampaignFrame& frame) { run_phase1(bd(), frame, CampaignKind::Strategies); }

void TAuto_strateg_f::suite2(CampaignFrame& frame) {
  run_scenario(frame, CampaignKind::Strategies, &changed_items());
}

int TAuto_strateg_f::progress_maximum(int campaign_max, int items, int nb_ecr) const {
  // With 5 scenarios: 28.
  return (scenarios_for(campaign_max, items, nb_ecr) + 2) * 4;
}

std::vector<ResultColumn> TAuto_strateg_f::columns() const {
  return campaign_result_columns(CampaignKind::Strategies);
}

}  // namespace taviron
