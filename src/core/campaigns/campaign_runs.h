// The strategies of each campaign as the strategy table lists them: run
// once by phase 1 and re-priced by every scenario. The three campaign
// modules (Auto_strateg_p, Auto_placem_p, Auto_chang_p) call these.
#pragma once

#include <vector>

#include "campaigns/campaign_frame.h"
#include "store/strategy_table.h"

namespace taviron {

class Tbd;

// Phase 1: for each strategy of the campaign in turn, a ProgressBar1 step,
// then a fixed placement read from its file (remplir_from_file) and priced
// unchanged into its column, or a search run on the workload (initialiser
// first where the search starts from one replica per item); a search that
// later scenarios re-price saves its placement under its suffix.
void run_phase1(Tbd& bd, CampaignFrame& frame, CampaignKind kind);

// A scenario: for each re-priced strategy a step, its saved placement back
// and reevaluer into its column (flagged items, every item when flags is
// null); then for each search run again (the best ancestor's) a step and
// reevaluer_ancetre for the flagged items.
void run_scenario(CampaignFrame& frame, CampaignKind kind, const ChangedItems* flags);

// The columns a scenario's summary averages, in the order above.
std::vector<ResultColumn> campaign_result_columns(CampaignKind kind);

}  // namespace taviron
