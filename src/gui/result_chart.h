// The bar charts of the result windows: ResultChartView draws a ChartFigures
// of the core (title, legend at the top in series order, one bar per series
// with its colour and value, the group labels, the caption on its lines,
// wrapped to the chart's width), a number of bar groups at a time — six in
// the windows, with a scroll bar, mouse panning and the arrow keys to page
// through the rest, or a whole range for an export. Group labels are turned
// upright when they do not fit side by side and thinned when even upright
// ones would touch; value labels are left out where the bars are too narrow
// for them. ResultChartWindow is the maximized modal window around one view,
// with its exports (the groups in view or all of them, PNG, SVG or PDF; the
// figures as CSV) and its choice of look.
#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>
#include <vector>

#include "gui/chart_theme.h"
#include "results/figures.h"
#include "store/row_window.h"

class QChart;
class QChartView;
class QBarSeries;
class QBarSet;
class QBarCategoryAxis;
class QValueAxis;
class QScrollBar;
class QGraphicsSimpleTextItem;
class QGraphicsTextItem;
class QToolBar;
class QAction;

namespace taviron::gui {

class ResultChartView : public QWidget {
  Q_OBJECT
 public:
  // The bar groups in view in the windows.
  static constexpr int kGroupsPerPage = 6;

  explicit ResultChartView(QWidget* parent = nullptr);
  // Shows the figures from their first bar group; the series are built once,
  // each page only replaces the values in view. With `rows`, the groups are
  // its rows (the figures give the columns, their rows are left empty), read
  // as they come into view; the height of the axis is the engine's maximum.
  void set_figures(ChartFigures figures, std::shared_ptr<RowWindow> rows = nullptr);
  const ChartFigures& figures() const { return figures_; }
  // The look; the figures are drawn again in it, from the same first group.
  void set_theme(ChartTheme theme);
  ChartTheme theme() const { return theme_; }
  // How many groups are in view at once (at least 1); kGroupsPerPage unless set.
  void set_groups_in_view(int groups);
  int groups_in_view() const { return per_page_; }

  // The first bar group in view, and moving it (clamped to the groups).
  int first_group() const { return first_; }
  void show_from(int first);
  int group_count() const { return rows_ ? rows_->count() : static_cast<int>(figures_.data.rows.size()); }
  // The groups in view now.
  int groups_shown() const;

  QChart* chart() const { return chart_; }
  QChartView* chart_view() const { return view_; }
  QScrollBar* scroll_bar() const { return scroll_; }
  // The value labels drawn on the bars in view, in series then group order.
  std::vector<QGraphicsSimpleTextItem*> value_labels() const { return labels_; }
  // The group labels drawn under the bars (the thinned ones are not drawn).
  std::vector<QGraphicsSimpleTextItem*> group_labels() const { return group_labels_; }
  // The caption under the group labels, and its lines as the core gives them.
  QGraphicsTextItem* caption_item() const { return caption_; }
  QStringList caption_lines() const;

  // Writes the chart as it is in view: PNG, SVG or PDF by the file's suffix,
  // at the chart's size. Throws UserError when it cannot.
  void save_picture(const QString& file) const;
  // Saves every bar group's figures as CSV; throws UserError on failure.
  void save_csv(const QString& file) const;

  // The export actions: the picture of the groups in view, of all groups
  // (both ask for a file name), the CSV; also in the chart's context menu.
  QAction* image_action() const { return image_action_; }
  QAction* image_all_action() const { return image_all_action_; }
  QAction* csv_action() const { return csv_action_; }
  // Checked: the article look.
  QAction* article_action() const { return article_action_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply_look();
  // Places the group labels and the caption and makes room for them.
  void lay_out_bottom();
  void update_labels();
  void export_image(bool all_groups);
  void export_csv();
  // The values of a group's row (null when it could not be read: the
  // failure is shown once the event is over).
  const std::vector<Value>* row_at(int group) const;
  std::optional<double> number_at(int group, int column) const;
  QString label_at(int group, int label_column) const;

  ChartFigures figures_;
  std::shared_ptr<RowWindow> rows_;
  ChartTheme theme_ = ChartTheme::Ecran;
  int per_page_ = kGroupsPerPage;
  QChart* chart_;
  QChartView* view_;
  QScrollBar* scroll_;
  QBarSeries* series_ = nullptr;
  std::vector<QBarSet*> sets_;
  QBarCategoryAxis* x_axis_ = nullptr;
  QValueAxis* y_axis_ = nullptr;
  QGraphicsTextItem* caption_;
  std::vector<QGraphicsSimpleTextItem*> labels_;
  std::vector<QGraphicsSimpleTextItem*> group_labels_;
  std::vector<int> label_columns_;
  QAction* image_action_;
  QAction* image_all_action_;
  QAction* csv_action_;
  QAction* article_action_;
  int first_ = 0;
  int drag_x_ = -1;
  int drag_first_ = 0;
  bool laying_out_ = false;
};

// Which groups an export shows and how: 1-based first and last group (all
// when unset), the picture's size in pixels, the look.
struct ChartExport {
  std::optional<std::pair<int, int>> groups;
  QSize size{1280, 720};
  ChartTheme theme = ChartTheme::Ecran;
};

// "tous" (all groups) or "A-B" (groups A to B, 1-based, A <= B); throws
// UserError otherwise.
std::optional<std::pair<int, int>> group_range(const QString& text);

// Draws the figures off screen as `how` says and writes them to `file`
// (PNG, SVG or PDF); their groups those of `rows` when given, as
// set_figures takes them. A range past the last group is refused. Throws UserError.
void export_figures(const ChartFigures& figures, const ChartExport& how, const QString& file,
                    std::shared_ptr<RowWindow> rows = nullptr);

// A maximized modal window: a toolbar with the exports and the look above
// the chart. `fixed_height` > 0 gives the chart that height, aligned to the
// top, in a vertically scrolling area.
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
