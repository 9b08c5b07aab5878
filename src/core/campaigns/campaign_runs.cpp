/*
 * Walks the strategy table of a campaign and prices each strategy through the frame, first on the
 * starting state, then once per scenario. Both passes and the list of summary columns follow the
 * order of campaign_columns, so the three stay aligned. run_phase1 must come first, because
 * run_scenario reloads by suffix the placements it left.
 */
#include "campaigns/campaign_runs.h"

#include "store/bd_p.h"
#include "store/errors.h"
#include "strategies/strategy_commands.h"

namespace taviron {

void run_phase1(Tbd& bd, CampaignFrame& frame, CampaignKind kind) {
  FrameRun run{nullptr, bd.settings.Seuil, bd.ctx.seuil_cousins, frame.ancestor_progress()};
  for (const CampaignColumn& c : campaign_columns(kind)) {
    const Strategy& s = *c.strategy;
    frame.step();
    if (s.kind == StrategyKind::Fixed) frame.remplir_from_file(std::string(s.suffix));
    run.strategy = &s;
    run_on_frame(frame.run(), run);
    // A fixed placement already has its file under the suffix, and a search that is not Repriced
    // is run anew in each scenario, so neither needs saving.
    if (s.kind == StrategyKind::Dynamic && c.role == CampaignRole::Repriced)
      frame.sauvgarder(std::string(s.suffix));
  }
}

void run_scenario(CampaignFrame& frame, CampaignKind kind, const ChangedItems* flags) {
  for (const CampaignColumn& c : campaign_columns(kind)) {
    const ResultColumn column = result_column(c.strategy->column);
    frame.step();
    if (c.role == CampaignRole::Repriced) {
      frame.remplir(std::string(c.strategy->suffix));
      frame.reevaluer(column, flags);
    } else {
      if (!flags) throw StoreError("Campagne : une recherche refaite demande les données changées");
      frame.reevaluer_ancetre(*flags, column);
    }
  }
}

std::vector<ResultColumn> campaign_result_columns(CampaignKind kind) {
  std::vector<ResultColumn> out;
  for (const CampaignColumn& c : campaign_columns(kind)) out.push_back(result_column(c.strategy->column));
  return out;
}

}  // namespace taviron
