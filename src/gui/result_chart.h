// The bar charts of the result windows: ResultChartView draws a ChartFigures
// of the core (title, legend at the top in series order, one bar per series
// with its colour and value, axis titles, the caption on its lines), six bar
// groups at a time with a scroll bar, mouse panning and the arrow keys to
// page through the rest; it saves itself as PNG or SVG and its figures as
// CSV. ResultChartWindow is the maximized modal window around one view.
#pragma once

#include <QDialog>
#include <QWidget>
#include <vector>

#include "results/figures.h"

class QChart;
class QChartView;
class QBarSeries;
class QBarSet;
class QBarCategoryAxis;
class QValueAxis;
class QScrollBar;
class QGraphicsSimpleTextItem;
class QToolBar;
class QAction;

namespace taviron::gui {

class ResultChartView : public QWidget {
  Q_OBJECT
 public:
  // At most this many bar groups are in view.
  static constexpr int kGroupsPerPage = 6;

  explicit ResultChartView(QWidget* parent = nullptr);
  // Shows the figures from their first bar group; the series are built once,
  // each page only replaces the values in view.
  void set_figures(ChartFigures figures);
  const ChartFigures& figures() const { return figures_; }

  // The first bar group in view, and moving it (clamped to the groups).
  int first_group() const { return first_; }
  void show_from(int first);
  int group_count() const { return static_cast<int>(figures_.data.rows.size()); }

  QChart* chart() const { return chart_; }
  QChartView* chart_view() const { return view_; }
  QScrollBar* scroll_bar() const { return scroll_; }
  // The value labels drawn on the bars in view, in series then group order.
  std::vector<QGraphicsSimpleTextItem*> value_labels() const { return labels_; }
  // The caption's lines as the bottom axis shows them.
  QStringList caption_lines() const;

  // Saves the chart as it is in view: PNG at the chart's size, or SVG.
  // Return false when the file cannot be written.
  bool save_png(const QString& file);
  bool save_svg(const QString& file);
  // Saves every bar group's figures as CSV; throws UserError on failure.
  void save_csv(const QString& file) const;

  // The two export actions ("Enregistrer l'image…", "Exporter les données (CSV)…"),
  // which ask for a file name; also in the chart's context menu.
  QAction* image_action() const { return image_action_; }
  QAction* csv_action() const { return csv_action_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void update_labels();
  void export_image();
  void export_csv();

  ChartFigures figures_;
  QChart* chart_;
  QChartView* view_;
  QScrollBar* scroll_;
  QBarSeries* series_ = nullptr;
  std::vector<QBarSet*> sets_;
  QBarCategoryAxis* x_axis_ = nullptr;
  QValueAxis* y_axis_ = nullptr;
  std::vector<QGraphicsSimpleTextItem*> labels_;
  std::vector<int> label_columns_;
  QAction* image_action_;
  QAction* csv_action_;
  int first_ = 0;
  int drag_x_ = -1;
  int drag_first_ = 0;
};

// A maximized modal window: a toolbar with the two export buttons above the
// chart. `fixed_height` > 0 gives the chart that height, aligned to the top,
// in a vertically scrolling area.
class ResultChartWindow : public QDialog {
  Q_OBJECT
 public:
  explicit ResultChartWindow(QWidget* parent = nullptr, int fixed_height = 0);
  ResultChartView* view() const { return view_; }
  QToolBar* tool_bar() const { return tool_bar_; }

 private:
  ResultChartView* view_;
  QToolBar* tool_bar_;
};

// The text of a figure as the windows show it: numbers with three decimals
// and the user's decimal separator, texts as they are, null as nothing.
QString figure_text(const Value& v);

}  // namespace taviron::gui
