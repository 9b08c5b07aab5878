// TAuto_placem_f, the placement campaign: the two fixed placements the user
// saved ("_4", "_5") priced statically and the best ancestor run once
// (phase 1, interrog_0.db), then scenarios in which more reads become
// writes, both placements and the best ancestor re-priced for the changed
// items. The command "&Placements" (campaign_commands) runs tout or potentiel.
#pragma once

#include <vector>

#include "campaigns/read_campaign.h"

namespace taviron {

class Tbd;

class TAuto_placem_f : public SavedPlacementsCampaign {
 public:
  inline static const char* const kCaption = "Simulation automatique des stratégies";

  explicit TAuto_placem_f(Tbd& bd) : SavedPlacementsCampaign(bd) {}

  // Phase 1: remplir "_4" from save_dir and the static run into Repale (of
  // demande and interrog); the same with "_5" into Repale2; then the
  // best-ancestor run from Placement2.
  void suite1(CampaignFrame& frame) override;
  // A scenario: "_4" back and reevaluer into Repale, "_5" and Repale2, then
  // reevaluer_ancetre, for the flagged items.
  void suite2(CampaignFrame& frame) override;
  // Trunc(campaign_max / (items x nb_ecr)) x 3 + 6.
  int progress_maximum(int campaign_max, int items, int nb_ecr) const override;
  std::vector<ResultColumn> columns() const override;
};

}  // namespace taviron
