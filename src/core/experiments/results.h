// The figures of a run (one row per strategy and scenario) and the two result
// files of a sweep built from the complete runs: resultats.csv (one row per
// run, strategy and scenario) and resume.csv (over the seeds). Written by the
// runner's `balayage`; the rows also go into every manifest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "experiments/plan.h"

namespace taviron::experiments {

// How far a campaign had gone at one scenario, as the campaign counted it.
struct Drift {
  std::optional<std::int64_t> lectures_changees;   // strategy and placement campaigns: reads made writes
  std::optional<std::int64_t> taux;                // change campaign: the rate reached, in %
  std::optional<std::int64_t> requetes_deplacees;  // change campaign: requests actually moved

  bool operator==(const Drift&) const = default;
};

// The status of a row with its times.
inline constexpr const char* kStatusOk = "ok";
// The status of a row whose strategy ran but left no time to average.
inline constexpr const char* kStatusNoTime = "aucun temps de réponse";

struct ResultRow {
  std::string strategie;
  int scenario = 0;
  std::string statut = kStatusOk;                // "ok", or why there is no time
  std::optional<double> temps_moyen;             // over every request with a time, seconds
  std::optional<double> temps_moyen_potentiels;  // over the potential clients' requests, seconds
  Drift drift;                                   // campaign rows only

  bool operator==(const ResultRow&) const = default;
};

// A row of a strategy that ran: status "ok", or kStatusNoTime without a mean.
ResultRow timed_row(const std::string& strategie, int scenario, std::optional<double> temps_moyen,
                    std::optional<double> temps_moyen_potentiels, const Drift& drift = {});
// A row of a strategy that stopped with that message: no times.
ResultRow stopped_row(const std::string& strategie, int scenario, const std::string& message);

// A complete run and its rows.
struct CompleteRun {
  RunSpec run;
  std::vector<ResultRow> rows;
};

// The shortest decimal text that reads back as the same double.
std::string number_text(double v);

// A campaign's row carries the drift it counted; a `simuler` row has none.
// Both may have scenario 0: they are different rows of the run.
bool is_campaign_row(const ResultRow& row);

// The same row of a run: strategy, scenario and origin (`simuler` or campaign).
bool same_row(const ResultRow& a, const ResultRow& b);

// Adds rows to a run's list: a row with the strategy, scenario and origin
// (`simuler` or campaign) of one already there replaces it, so each appears
// once; a campaign's scenario 0 never replaces the `simuler` row of the
// same strategy.
void merge_rows(std::vector<ResultRow>& rows, const std::vector<ResultRow>& more);

// The names of the option columns of both files, one per varying option: its
// name in the plan ("seuil", "nb-repliq.2"), or "commande.option" when the
// plan gives an option of that name under another command (varying or not)
// or a column of the files has the same name.
std::vector<std::string> option_column_names(const Plan& plan);

// resultats.csv: the option columns, graine, strategie, scenario, statut,
// temps_moyen, temps_moyen_potentiels, ecart_optimum when the plan runs the
// optimum ((temps_moyen - the optimum's) / the optimum's, same run and
// scenario; empty without both times), then the drift of the plan's campaign
// (lectures_changees, or taux and requetes_deplacees); runs in the given order.
std::string resultats_csv(const Plan& plan, const std::vector<CompleteRun>& runs);

// resume.csv: the option columns, strategie, scenario, the drift columns
// (their mean over the seeds), n (the runs with a time), echecs (the runs
// without), temps_moyen, ecart_type, ic95_bas, ic95_haut over the seeds of
// each combination, and ecart_optimum when the plan runs the optimum (the
// mean of the runs' gaps), in the order the groups first appear.
std::string resume_csv(const Plan& plan, const std::vector<CompleteRun>& runs);

}  // namespace taviron::experiments
