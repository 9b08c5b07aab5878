// TAuto_strateg_f, the strategy campaign: the four dynamic strategies once
// on the workload (phase 1, interrog_0.db), then scenarios in which more
// reads become writes, the three saved placements and the best ancestor
// re-priced for the changed items (interrog_<n>.db). The command
// "&Stratégies" (campaign_commands) runs tout or potentiel.
#pragma once

#include <vector>

#include "campaigns/read_campaign.h"

namespace taviron {

class Tbd;

class TAuto_strateg_f : public SavedPlacementsCampaign {
 public:
  inline static const char* const kCaption = "Simulation automatique des stratégies";

  explicit TAuto_strateg_f(Tbd& bd) : SavedPlacementsCampaign(bd) {}

  // Phase 1: initialiser and the cascade run, sauvgarder "_1"; the same with
  // best client ("_2") and common parent (cousins threshold of the context,
  // "_3"); then the best-ancestor run from the common-parent placement.
  void suite1(CampaignFrame& frame) override;
  // A scenario: each saved placement back ("_1", "_2", "_3") and reevaluer
  // into Repcas, Repcli, Repper for the flagged items; then
  // reevaluer_ancetre.
  void suite2(CampaignFrame& frame) override;
  // (Trunc(campaign_max / (items x nb_ecr)) + 2) x 4.
  int progress_maximum(int campaign_max, int items, int nb_ecr) const override;
  std::vector<ResultColumn> columns() const override;
};

}  // namespace taviron
