/*
 * Turns the figures of a sweep into a Qt line chart, shown in a view or written to a picture file.
 * Each call of set_figures starts again from an empty chart: it drops the old series and axes,
 * applies the theme, works out the x positions and the axes, then adds the lines with their gaps
 * and interval bars. The axes go on the chart before any series, because a series can attach only
 * to an axis the chart already has. export_sweep takes the same path through a temporary view,
 * then writes that view's chart to the file.
 */
#include "gui/sweep_chart.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>

#include "gui/chart_picture.h"
#include "results/figures.h"
#include "store/errors.h"

namespace taviron::gui {

namespace {

// Light screen colours (light cyan, light yellow) are hard to see as lines
// on white: they are drawn darker.
QColor line_colour(const QColor& c) { return c.lightness() > 160 ? c.darker(160) : c; }

// Picked by variant modulo the five styles: variant 0 is solid, variant 4 dash-dot-dot, and
// variant 5 is solid again.
const Qt::PenStyle kDashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                Qt::DashDotDotLine};

// The legend has markers for a series only once the chart holds it, so this must follow add();
// called earlier it would find nothing to hide.
void hide_from_legend(QChart* chart, QLineSeries* s) {
  for (QLegendMarker* m : chart->legend()->markers(s)) m->setVisible(false);
}

}  // namespace

SweepChartView::SweepChartView(QWidget* parent) : QChartView(parent) {
  setObjectName("sweep_chart");
  setFrameShape(QFrame::NoFrame);
  setRenderHint(QPainter::Antialiasing);
  chart()->setBackgroundRoundness(0);
  chart()->layout()->setContentsMargins(0, 0, 0, 0);
  // Without animation the lines stand at their final place at once, which export_sweep needs since
  // it renders after a few event passes.
  chart()->setAnimationOptions(QChart::NoAnimation);
}

void SweepChartView::set_figures(experiments::SweepFigures figures, ChartTheme theme) {
  figures_ = std::move(figures);
  // bars_ and pieces_ point to series the chart owns. They are emptied before removeAllSeries
  // deletes those series, so that no dangling pointer stays behind.
  bars_.clear();
  pieces_.clear();
  QChart* c = chart();
  c->removeAllSeries();
  for (QAbstractAxis* a : c->axes()) {
    // removeAxis hands ownership back to the caller, hence the delete; without it each new set of
    // figures would leak two axes.
    c->removeAxis(a);
    delete a;
  }
  const ChartLook look = chart_look(theme);
  c->setBackgroundBrush(look.background);
  c->setPlotAreaBackgroundBrush(look.walls);
  c->setPlotAreaBackgroundVisible(true);
  c->setTitleFont(chart_font(look.title_pixels, look.title_bold));
  c->setTitleBrush(look.title_colour);
  // The chart renders its title as HTML, which allows a smaller second line. Both texts are
  // escaped so that a "<" or "&" in them shows as typed.
  c->setTitle(
      QString::fromStdString(figures_.title).toHtmlEscaped() +
      QStringLiteral("<br><span style=\"font-size:%1px; font-weight:normal\">").arg(look.axis_label_pixels) +
      QString::fromStdString(figures_.subtitle).toHtmlEscaped() + QStringLiteral("</span>"));
  c->legend()->setFont(chart_font(look.legend_pixels));
  // Lines of several combinations need their whole names, one under the other.
  const bool variants = std::any_of(figures_.lines.begin(), figures_.lines.end(),
                                    [](const experiments::SweepLine& l) { return l.variant > 0; });
  c->legend()->setAlignment(variants ? Qt::AlignRight : Qt::AlignTop);
  c->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);

  // x positions: the values themselves, or 0, 1, ... for texts; each line
  // moved a little aside so that the bars of one x do not hide each other.
  std::vector<double> positions;
  // std::stod throws when a cell does not start with a number, so numeric_x may be set only for
  // columns of numbers.
  for (std::size_t i = 0; i < figures_.x_values.size(); ++i)
    positions.push_back(figures_.numeric_x ? std::stod(figures_.x_values[i]) : static_cast<double>(i));
  // The smallest gap between neighbours: positions 10, 20, 50 give 10. It scales the shifts, the
  // caps and the side margins. A single position keeps 1, and a gap of zero or less falls back to
  // 1.
  double spacing = 1;
  for (std::size_t i = 1; i < positions.size(); ++i)
    spacing = i == 1 ? positions[i] - positions[0] : std::min(spacing, positions[i] - positions[i - 1]);
  if (spacing <= 0) spacing = 1;
  const std::size_t lines = figures_.lines.size();
  // All the lines together spread over 0.3 of the spacing. With a spacing of 10 and four lines,
  // neighbours stand 1 apart.
  const double aside = lines > 1 ? spacing * 0.3 / static_cast<double>(lines - 1) : 0;
  // Matches the cell's text, not its number: "10" and "10.0" are different cells. Each point's x
  // must be one of x_values, since the index found picks the position.
  auto position_of = [&](const std::string& x) {
    auto it = std::find(figures_.x_values.begin(), figures_.x_values.end(), x);
    return positions[static_cast<std::size_t>(it - figures_.x_values.begin())];
  };

  // A category axis labels just the swept values, however uneven their gaps. It accepts a label
  // only if it is new and lies above the last one, so the positions must rise.
  auto* x_axis = new QCategoryAxis;
  x_axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  for (std::size_t i = 0; i < positions.size(); ++i)
    x_axis->append(QString::fromStdString(figures_.x_values[i]), positions[i]);
  const double low_x = positions.empty() ? 0 : positions.front();
  const double high_x = positions.empty() ? 1 : positions.back();
  // Half a spacing on each side keeps the outer lines whole: they are shifted by at most 0.15 of
  // the spacing and their caps add 0.04. Without positions the range is -0.5 to 1.5.
  x_axis->setRange(low_x - spacing / 2, high_x + spacing / 2);
  x_axis->setTitleText(QString::fromStdString(figures_.x_title));
  x_axis->setTitleFont(chart_font(look.axis_title_pixels, true));
  x_axis->setLabelsFont(chart_font(look.axis_label_pixels));
  x_axis->setTitleBrush(Qt::black);
  x_axis->setGridLineVisible(false);
  auto* y_axis = new QValueAxis;
  y_axis->setTitleText(QString::fromUtf8(kLeftAxisTitle));
  y_axis->setTitleFont(chart_font(look.axis_title_pixels, true));
  y_axis->setLabelsFont(chart_font(look.axis_label_pixels));
  y_axis->setTitleBrush(Qt::black);
  // The highest mean or upper bound, a missing one counting as 0. It gets 10 % of headroom, and
  // with no time at all the axis runs to 1 so that its range is not empty.
  double top = 0;
  for (const auto& l : figures_.lines)
    for (const auto& p : l.points) top = std::max({top, p.temps_moyen.value_or(0), p.ic95_haut.value_or(0)});
  y_axis->setRange(0, top > 0 ? top * 1.1 : 1.0);
  y_axis->applyNiceNumbers();
  c->addAxis(x_axis, Qt::AlignBottom);
  c->addAxis(y_axis, Qt::AlignLeft);

  auto add = [&](QLineSeries* s) {
    c->addSeries(s);
    s->attachAxis(x_axis);
    s->attachAxis(y_axis);
  };
  for (std::size_t k = 0; k < lines; ++k) {
    const experiments::SweepLine& line = figures_.lines[k];
    const Strategy* strategy = find_strategy(line.strategie);
    // A strategy that find_strategy does not know keeps the text of its own cell as the column.
    const SeriesDef def{line.title, strategy ? std::string(strategy->column) : line.strategie, line.colour};
    QColor colour = series_colour(theme, def, static_cast<int>(k));
    if (theme == ChartTheme::Ecran) colour = line_colour(colour);
    // Centres the lines on the true x: three lines are shifted by -aside, 0 and +aside.
    const double shift = (static_cast<double>(k) - static_cast<double>(lines - 1) / 2) * aside;
    QPen pen(colour, 2, kDashes[static_cast<std::size_t>(line.variant) % std::size(kDashes)]);
    // Added for every line, even one without a time, so that pieces_ keeps the same indices as
    // figures_.lines.
    pieces_.emplace_back();
    QLineSeries* piece = nullptr;
    for (const auto& p : line.points) {
      if (!p.temps_moyen) {
        piece = nullptr;  // a gap
        continue;
      }
      const double x = position_of(p.x) + shift;
      if (!piece) {
        piece = new QLineSeries;
        piece->setName(QString::fromStdString(line.title));
        piece->setPen(pen);
        piece->setPointsVisible(true);
        piece->setMarkerSize(6);
        piece->setColor(colour);
        add(piece);
        // The test comes before the push_back, so the first piece keeps the line's one legend
        // entry and the pieces after a gap are hidden.
        if (pieces_.back().size() > 0) hide_from_legend(c, piece);
        pieces_.back().push_back(piece);
      }
      piece->append(x, *p.temps_moyen);
      // One series draws the whole bar as a single stroke: lower cap, back to the middle, up,
      // upper cap. At x 10 with a cap of 0.4 and bounds 2 and 3 it goes (9.6, 2), (10.4, 2), (10,
      // 2), (10, 3), (9.6, 3), (10.4, 3).
      if (p.ic95_bas && p.ic95_haut) {
        const double cap = spacing * 0.04;
        auto* bar = new QLineSeries;
        bar->setPen(QPen(colour, 1.5));
        for (auto [bx, by] : {std::pair{x - cap, *p.ic95_bas},
                              {x + cap, *p.ic95_bas},
                              {x, *p.ic95_bas},
                              {x, *p.ic95_haut},
                              {x - cap, *p.ic95_haut},
                              {x + cap, *p.ic95_haut}})
          bar->append(bx, by);
        add(bar);
        hide_from_legend(c, bar);
        bars_.push_back({k, p.x, *p.ic95_bas, *p.ic95_haut, bar});
      }
    }
    if (pieces_.back().empty()) {
      // Never a time: the legend says so, nothing is drawn.
      auto* none = new QLineSeries;
      none->setName(QString::fromStdString(line.title) + QStringLiteral(" — aucun temps"));
      none->setPen(pen);
      // This series has no points and is not put in pieces_, where the line's entry stays empty.
      add(none);
    }
  }
}

void export_sweep(const std::filesystem::path& dir, const std::optional<std::string>& x,
                  const std::optional<int>& scenario, ChartTheme theme, QSize size, const QString& file) {
  // Checked first, so that a wrong ending is refused before the results are read.
  if (!picture_format(file))
    throw UserError("Le fichier de l'image doit finir par .png, .svg ou .pdf : " + file.toStdString());
  SweepChartView view;
  // Lets show() polish and lay out the view without a window appearing.
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.set_figures(experiments::sweep_figures(dir, x, scenario), theme);
  view.resize(size);
  view.show();
  // The chart and its legend settle their layout through posted events, which have to be delivered
  // before the picture is drawn.
  for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
  write_picture(*view.chart(), file);
}

}  // namespace taviron::gui
