// The chart of a sweep, headless: resume.csv read by its header's names into
// one line per strategy (and per value of the other options that vary), each
// point the mean response time over the seeds at one value of the column
// along the x axis, with its 95 % interval. The desktop program draws it
// (`taviron --exporter balayage`, and `taviron-cli balayage --graphique`
// through it).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/strategy_table.h"

namespace taviron::experiments {

// One combination's figures at one x value. Empty means (a strategy that gave
// no time in any run) stay empty: a gap in the line, never a zero.
struct SweepPoint {
  std::string x;                  // the x cell as the file has it
  std::optional<double> x_value;  // the same as a number, when every x cell is one
  std::optional<double> temps_moyen;
  std::optional<double> ic95_bas;
  std::optional<double> ic95_haut;
  int n = 0;
  int echecs = 0;
};

struct SweepLine {
  std::string strategie;           // the runner's word
  std::string title;               // the strategy's legend text, then the other options' values
  Rgb colour;                      // the strategy's chart colour
  int variant = 0;                 // which combination of the other options (0, 1, ...)
  std::vector<SweepPoint> points;  // in the order of the x values
};

struct SweepFigures {
  std::string title;
  std::string subtitle;  // what is fixed: the scenario drawn
  std::string x_column;
  std::string x_title;                // with its unit when it has one
  bool numeric_x = false;             // every x cell is a number: a value axis
  std::vector<std::string> x_values;  // the distinct x cells, in order (by value when numeric)
  std::vector<SweepLine> lines;
};

// Reads DIR/resume.csv. `x` names the column along the x axis: an option
// column, scenario, or a drift column (lectures_changees, taux,
// requetes_deplacees); by default the first option column, else scenario.
// Along an option, one scenario is drawn: `scenario`, by default the
// smallest in the file. Throws UserError (in French) on a missing file, a
// header without the columns of resume.csv, an unknown x column, a scenario
// the file does not have, a scenario given along the scenario or drift axis,
// or a cell that is not a number where one is expected.
SweepFigures sweep_figures(const std::filesystem::path& dir, const std::optional<std::string>& x,
                           const std::optional<int>& scenario);

}  // namespace taviron::experiments
