// The two looks of the result and sweep charts: "écran", the look the result
// windows have always had (silver back, white walls, bars with a gradient,
// the charts' own colours), and "article", for publication (white back, plain
// bars, larger text, a colour-blind-safe palette without red or green). Every
// font is sized in pixels, so that a picture keeps its text size whatever it
// is written to (PNG, SVG, PDF). Used by ResultChartView and SweepChartView.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>
#include <vector>

#include "results/figures.h"

namespace taviron::gui {

enum class ChartTheme { Ecran, Article };

// The theme named `name` ("ecran", "article"); nullopt for any other name.
std::optional<ChartTheme> chart_theme(const QString& name);

struct ChartLook {
  QColor background;
  QColor walls;
  QColor title_colour;
  bool gradient;  // false: every bar plain, whatever the chart asks
  int title_pixels;
  bool title_bold;
  int axis_title_pixels;
  int axis_label_pixels;
  int legend_pixels;
  int value_pixels;
};

ChartLook chart_look(ChartTheme theme);

// An Arial font of `pixels` pixels.
QFont chart_font(int pixels, bool bold = false);

// The colour of the series `index`-th in the legend: the chart's own colour
// on screen; in the article look the palette colour of its result column's
// place among the table's result columns, so a strategy keeps its colour in
// every chart (another column: by legend place).
QColor series_colour(ChartTheme theme, const SeriesDef& series, int index);

// The colour-blind-safe colours of the article look, in the order the
// result columns take them.
const std::vector<QColor>& article_palette();

}  // namespace taviron::gui
