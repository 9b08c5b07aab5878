// The chart of a sweep (`taviron --exporter balayage DIR FILE`): one line per
// strategy of resume.csv (and per value of the other options that vary), its
// points the mean response time over the seeds at each value of the x
// column, a bar from ic95_bas to ic95_haut at each point that has them, one
// colour per strategy, the combinations of the other options told apart by
// the line's dashes. A value without a mean breaks its line: never a zero.
#pragma once

#include <QChartView>
#include <QSize>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "experiments/sweep_figures.h"
#include "gui/chart_theme.h"

class QLineSeries;

namespace taviron::gui {

class SweepChartView : public QChartView {
  Q_OBJECT
 public:
  explicit SweepChartView(QWidget* parent = nullptr);
  void set_figures(experiments::SweepFigures figures, ChartTheme theme);
  const experiments::SweepFigures& figures() const { return figures_; }

  // An interval bar as drawn: the line it belongs to (index into the
  // figures' lines), its x cell and its bounds.
  struct IntervalBar {
    std::size_t line;
    std::string x;
    double low;
    double high;
    QLineSeries* series;
  };
  const std::vector<IntervalBar>& interval_bars() const { return bars_; }
  // The drawn pieces of each line (a new piece after every gap), in line order.
  const std::vector<std::vector<QLineSeries*>>& pieces() const { return pieces_; }

 private:
  experiments::SweepFigures figures_;
  std::vector<IntervalBar> bars_;
  std::vector<std::vector<QLineSeries*>> pieces_;
};

// Draws DIR/resume.csv off screen at `size` in the look `theme` and writes
// it to `file` (PNG, SVG or PDF). Throws UserError.
void export_sweep(const std::filesystem::path& dir, const std::optional<std::string>& x,
                  const std::optional<int>& scenario, ChartTheme theme, QSize size, const QString& file);

}  // namespace taviron::gui
