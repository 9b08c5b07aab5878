// TAuto_chang_f, the change campaign: the four dynamic strategies once on
// the rebuilt request sequence, their placements saved ("_1", "_2", "_3",
// "_6", interrog_0.db), then scenarios in which the change step moves a
// further share of the potential clients' requests to other clients and the
// four placements are re-priced over every item. demande is never changed.
// The command "&Changement" (campaign_commands) runs tout.
#pragma once

#include "campaigns/read_campaign.h"

namespace taviron {

class Tbd;

inline constexpr const char* kMaxTauxCaption = "Nombre max du taux à changer";

class TAuto_chang_f {
 public:
  inline static const char* const kCaption = "Simulation automatique / changement";

  explicit TAuto_chang_f(Tbd& bd) : bd_(bd) {}

  // Phase 1: the three runs after initialiser with sauvgarder "_1", "_2",
  // "_3", then the best-ancestor run and sauvgarder "_6".
  void suite1(CampaignFrame& frame);
  // A scenario: each of the four placements back and reevaluer over every
  // item into Repcas, Repcli, Repper and Repanc.
  void suite2(CampaignFrame& frame);

  // The campaign: the maximum rate asked ("Nombre max du taux à changer",
  // default "100", asked again with the last answer while below Prob or
  // above 100); suite_req, marquer_potentiels, phase 1, interrog_0.db; the
  // potential requests selected from interrog; then while the rate reached
  // is not above the maximum and requests remain, rate + Prob, one change
  // step of change_count moves, suite2 and interrog_<n>.db; client_pot
  // selected from demande again at the end. Requires Prob in 1..100
  // (UserError otherwise). Phase 1 and each scenario commit on their own.
  CampaignOutcome tout(const CampaignListener& on_progress = {});

  // (Trunc(campaign_max / prob) + 2) x 4.
  static int progress_maximum(int campaign_max, int prob);

 private:
  Tbd& bd_;
};

}  // namespace taviron
