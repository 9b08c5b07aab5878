// The campaign loops that turn reads into writes, shared by the strategy and
// placement campaigns: tout (the reads of every client, drawn from demande)
// and potentiel (the reads of potential clients, drawn from client_pot),
// with the input box of the maximum, the draws in the order the loop makes
// them, the scenario numbering and the progress display.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "campaigns/campaign_frame.h"

namespace taviron {

class Tbd;
class UserPort;

inline constexpr const char* kMaxRequetesCaption = "Nombre max de requêtes à modifier";

// What one whole campaign did.
struct CampaignOutcome {
  int progress_maximum = 0;                // ProgressBar1's maximum
  std::vector<ScenarioSummary> scenarios;  // scenario 0 (phase 1) first
  int pot_count = 0;                       // change campaign: the pool of potential requests
  double change_count = 0;                 // and the moves per scenario
  std::string timing;                      // the end message: now - t0 - elapsed
};

// Told of a campaign as it goes: once when ProgressBar1's maximum is known
// (no scenario yet), then after each scenario (phase 1 first) is committed,
// with the outcome so far (its last scenario the one just saved).
using CampaignListener = std::function<void(const CampaignOutcome&)>;

// Where the reads are drawn from.
enum class ReadPool { demande, client_pot };

// The pool a strategy or placement campaign draws from under the stored
// Pot (client_pot when Pot is 0, else demande) and the number of its reads:
// the largest maximum the campaign accepts.
ReadPool read_pool(const Tbd& bd);
int campaign_reads(Tbd& bd, ReadPool source);

// A campaign module as the loops drive it.
class ReadCampaignModule {
 public:
  virtual ~ReadCampaignModule() = default;
  // Phase 1 and the re-pricing of one scenario, each step advancing ProgressBar1.
  virtual void suite1(CampaignFrame& frame) = 0;
  virtual void suite2(CampaignFrame& frame) = 0;
  // The module's flags.
  virtual ChangedItems& changed_items() = 0;
  // ProgressBar1's maximum for a campaign of at most campaign_max reads over
  // `items` items, nb_ecr reads per item and scenario.
  virtual int progress_maximum(int campaign_max, int items, int nb_ecr) const = 0;
  // The columns a scenario's summary averages.
  virtual std::vector<ResultColumn> columns() const = 0;
};

// Asks an input box until the answer is a whole number (a cancelled box
// gives its default). Nothing is written.
int ask_whole_number(Tbd& bd, const std::string& caption, const std::string& default_text);

// The loop tout (ReadPool::demande) or potentiel (ReadPool::client_pot) of
// a module: the maximum asked ("Nombre max de requêtes à modifier", asked
// again while above the number of reads), phase 1 and interrog_0.db, then a
// scenario per pass until the reads changed reach the maximum or no read is
// left. Phase 1 and each scenario commit on their own; a failure rolls back
// the scenario under way, hides the progress display and is rethrown.
// Requires nb_donne not empty and Nb_ecr >= 1 (UserError otherwise).
CampaignOutcome run_read_campaign(Tbd& bd, ReadCampaignModule& module, ReadPool source,
                                  const CampaignListener& on_progress = {});

// A campaign whose scenarios re-price saved placements: it owns the flags
// of the changed items and runs tout or potentiel over its store. The
// strategy and placement campaigns derive from it.
class SavedPlacementsCampaign : public ReadCampaignModule {
 public:
  explicit SavedPlacementsCampaign(Tbd& bd) : bd_(bd) {}

  ChangedItems& changed_items() override { return changed_items_; }

  // The campaign over the reads of all clients / of potential clients.
  CampaignOutcome tout(const CampaignListener& on_progress = {}) {
    return run_read_campaign(bd_, *this, ReadPool::demande, on_progress);
  }
  CampaignOutcome potentiel(const CampaignListener& on_progress = {}) {
    return run_read_campaign(bd_, *this, ReadPool::client_pot, on_progress);
  }

 protected:
  Tbd& bd() const { return bd_; }

 private:
  Tbd& bd_;
  ChangedItems changed_items_{};
};

// Runs `campaign` with the campaign display shown (ProgressBar1 0..maximum,
// ProgressBar2 and the static text); the display is hidden however it ends.
void with_campaign_display(UserPort& ui, int maximum, const std::function<void()>& campaign);

// Trunc(campaign_max / (items x nb_ecr)), the division in floating point.
int scenarios_for(int campaign_max, int items, int nb_ecr);

}  // namespace taviron
