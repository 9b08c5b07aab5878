// The figures of a run (one row per strategy and scenario) and the two result
// files of a sweep built from the complete runs: resultats.csv (one row per
// run, strategy and scenario) and resume.csv (over the seeds).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "experiments/plan.h"

namespace taviron::experiments {

struct ResultRow {
  std::string strategie;
  int scenario = 0;
  std::optional<double> moyenne;             // over every request with a time
  std::optional<double> moyenne_potentiels;  // over the potential clients' requests

  bool operator==(const ResultRow&) const = default;
};

// A complete run and its rows.
struct CompleteRun {
  const RunSpec* run;
  std::vector<ResultRow> rows;
};

// The shortest decimal text that reads back as the same double.
std::string number_text(double v);

// Adds rows to a run's list: a row with the strategy and scenario of one
// already there replaces it, so each pair appears once.
void merge_rows(std::vector<ResultRow>& rows, const std::vector<ResultRow>& more);

// resultats.csv: the varying options (named as in the plan), graine,
// strategie, scenario, moyenne, moyenne_potentiels; runs in the given order.
std::string resultats_csv(const Plan& plan, const std::vector<CompleteRun>& runs);

// resume.csv: the varying options, strategie, scenario, n, moyenne,
// ecart_type, ic95_bas, ic95_haut over the seeds of each combination, in the
// order the groups first appear. Rows without a mean are left out of n.
std::string resume_csv(const Plan& plan, const std::vector<CompleteRun>& runs);

}  // namespace taviron::experiments
