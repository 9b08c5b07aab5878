// How far each strategy's mean response time lies from the optimum's: for
// every result column but the optimum's, its mean and the optimum's over the
// requests that hold both, and the relative gap. Read by the runner's
// `stats ecarts` (table or CSV) and printed after `stats requetes` once the
// optimum has run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/figures.h"

namespace taviron {

class Database;

struct OptimumGap {
  std::string strategies;  // the runner words of the strategies that fill the column, " / " between
  std::string column;
  std::int64_t requests = 0;  // requests with a time in both columns
  double mean = 0;
  double optimum = 0;
  std::optional<double> gap;  // (mean - optimum) / optimum; empty when the optimum's mean is 0
};

struct OptimumGaps {
  std::string column;                  // the optimum's result column
  std::int64_t optimum_requests = 0;   // requests with an optimum time
  std::optional<double> optimum_mean;  // over them; empty when the optimum has not run
  std::vector<OptimumGap> rows;        // columns with at least one request in common, table order
};

// In one pass over interrog.
OptimumGaps optimum_gaps(Database& db);

// The rows as a CSV table: strategie, colonne, requetes, temps_moyen,
// temps_moyen_optimum, ecart_optimum (a fraction, empty when undefined).
FigureTable optimum_gap_table(const OptimumGaps& gaps);

}  // namespace taviron
