/*
 * Runs the change campaign from first pricing to last scenario. Phase 1 prices the rebuilt
 * requests and captures the result as the frame's baseline; each scenario then moves a fixed
 * number of potential requests, re-prices in memory, writes the differences, commits and saves its
 * file. The frame and the change steps live across all the scenarios, so what one scenario moves
 * stays moved in the next.
 */
#include "campaigns/Auto_chang_p.h"

#include <cmath>

#include "campaigns/campaign_runs.h"
#include "persistence/bd_files.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "strategies/strategy_commands.h"
#include "workload/requests_p.h"

namespace taviron {

void TAuto_chang_f::suite1(CampaignFrame& frame) { run_phase1(bd_, frame, CampaignKind::Changement); }

void TAuto_chang_f::suite2(CampaignFrame& frame) { run_scenario(frame, CampaignKind::Changement, nullptr); }

// One block of 4 for phase 1 and one for each possible scenario: with a maximum of 100 and prob
// 30, (3 + 2) x 4 = 20.
int TAuto_chang_f::progress_maximum(int campaign_max, int prob) {
  return (static_cast<int>(std::trunc(static_cast<double>(campaign_max) / prob)) + 2) * 4;
}

CampaignOutcome TAuto_chang_f::tout(const CampaignListener& on_progress) {
  const int prob = bd_.settings.Prob;
  if (prob < 1 || prob > 100)
    throw UserError("La campagne ne peut pas avancer : le taux du changement doit être > 0 et <=100");
  Database& db = bd_.db();
  int campaign_max = ask_whole_number(bd_, kMaxTauxCaption, "100");
  while (campaign_max < prob || campaign_max > 100)
    campaign_max = ask_whole_number(bd_, kMaxTauxCaption, std::to_string(campaign_max));

  const std::vector<ResultColumn> columns = campaign_result_columns(CampaignKind::Changement);
  CampaignOutcome out;
  out.progress_maximum = progress_maximum(campaign_max, prob);
  if (on_progress) on_progress(out);
  with_campaign_display(bd_.ui(), out.progress_maximum, [&] {
    // Optional because both are built inside the first transaction, once the requests are ready,
    // yet must outlive it.
    std::optional<CampaignFrame> frame;
    std::optional<ChangeSteps> steps;
    {
      Transaction tx(db);
      suite_req(bd_);
      marquer_potentiels(bd_);
      frame.emplace(bd_, protocol_of(bd_.settings.Rowa));
      suite1(*frame);
      bd_.ui().progress_position(100);
      frame->capture_stored(columns);
      select_potentiels(bd_, PotSource::interrog);
      steps.emplace(bd_);
      out.pot_count = static_cast<int>(steps->pool_size());
      // Set once from the initial pool: 37 requests at 10 % give 3 moves in each scenario.
      out.change_count = std::trunc(out.pot_count * (prob / 100.0));
      frame->commit_scenario(tx, 0);
    }
    frame->save_scenario(0);
    out.scenarios.push_back(frame->summary(0, 0, columns));
    if (on_progress) on_progress(out);
    int rate = 0, n = 0, moved = 0;
    std::vector<ChangeMove> moves;
    // The rate is tested before it grows, so with prob 30 and a maximum of 100 the scenarios run
    // at 30, 60, 90 and 120, unless the pool empties first.
    while (rate <= campaign_max && steps->pool_size() > 0) {
      rate += prob;
      ++n;
      Transaction tx(db);
      moves.clear();
      // The moves reach interrog with the scenario's own write.
      moved += steps->step(static_cast<std::int64_t>(out.change_count), &moves, true).moves;
      frame->move_clients(moves);
      suite2(*frame);
      frame->write_scenario();
      frame->commit_scenario(tx, n);
      // Saved after the commit, so the file copies committed rows.
      frame->save_scenario(n);
      out.scenarios.push_back(frame->summary(n, rate, columns));
      out.scenarios.back().moved = moved;
      if (on_progress) on_progress(out);
    }
    {
      Transaction tx(db);
      frame->finish();
      select_potentiels(bd_, PotSource::demande);
      frame->commit_scenario(tx, -1);
    }
  });
  return out;
}

}  // namespace taviron
