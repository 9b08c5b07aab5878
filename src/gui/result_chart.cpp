/*
 * Draws grouped bars a page of groups at a time and exports them as a picture or as CSV.
 * set_figures rebuilds the series and axes with one slot per visible group, and show_from then
 * replaces the slots' values whenever the scroll bar, mouse or keys move the first group. Group
 * labels, value labels and the caption are scene items placed by hand from the plot area, so a
 * change of that area lays them out again. Rows come from memory or from a RowWindow, a difference
 * row_at hides from the drawing code. export_figures runs the same steps on a temporary view.
 */
#include "gui/result_chart.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "gui/chart_picture.h"
#include "gui/gui_port.h"
#include "store/errors.h"

namespace taviron::gui {

namespace {

// Light colours are hard to read on the white walls: their value labels are
// drawn darker.
QColor label_colour(const QColor& c) { return c.lightness() > 160 ? c.darker(170) : c; }

// Builds one span with the lines joined by line breaks. Each line is escaped first, so a "<" in a
// title stays a character, and a blank line becomes a hard space so that it keeps its height.
QString html_lines(const std::vector<std::string>& lines, bool wrap) {
  QStringList out;
  for (const auto& l : lines) {
    QString text = QString::fromStdString(l).toHtmlEscaped();
    out << (text.trimmed().isEmpty() ? QStringLiteral("&nbsp;") : text);
  }
  // Blanks are part of the captions: kept as they stand.
  return QStringLiteral("<span style=\"white-space:") +
         (wrap ? QStringLiteral("pre-wrap") : QStringLiteral("pre")) + QStringLiteral("\">") +
         out.join(QStringLiteral("<br>")) + QStringLiteral("</span>");
}

// The share of a group's unit-wide place that its bars fill, the rest being the gap between
// groups. update_labels computes the bars' centres from it, so the series must use this same
// value.
constexpr qreal kBarWidth = 0.8;
// Room between the plot and the group labels, the labels and the caption,
// and on each side of the caption.
constexpr qreal kGap = 6;

}  // namespace

// A double is shown with three decimals in the user's locale, so 0.5 reads 0,500 in French; other
// kinds of value keep their plain text.
QString figure_text(const Value& v) {
  if (std::holds_alternative<double>(v)) return QLocale().toString(std::get<double>(v), 'f', 3);
  return QString::fromStdString(value_text(v));
}

ResultChartView::ResultChartView(QWidget* parent) : QWidget(parent) {
  setObjectName("result_chart");
  setFocusPolicy(Qt::StrongFocus);
  chart_ = new QChart;
  chart_->setBackgroundRoundness(0);
  // The background fills the whole picture.
  chart_->layout()->setContentsMargins(0, 0, 0, 0);
  chart_->setPlotAreaBackgroundVisible(true);
  chart_->legend()->setAlignment(Qt::AlignTop);
  chart_->setLocalizeNumbers(true);
  chart_->setAnimationOptions(QChart::NoAnimation);
  // As a child of the chart the caption moves with it, is drawn with it and is deleted with it.
  caption_ = new QGraphicsTextItem(chart_);
  caption_->setZValue(20);
  caption_->setDefaultTextColor(Qt::black);
  QTextOption centred(Qt::AlignHCenter);
  centred.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  caption_->document()->setDefaultTextOption(centred);
  caption_->document()->setDocumentMargin(0);

  view_ = new QChartView(chart_, this);
  view_->setObjectName("chart_view");
  view_->setFrameShape(QFrame::NoFrame);
  view_->setRenderHint(QPainter::Antialiasing);
  // Mouse and wheel events arrive at the viewport but key events at the view itself, so the filter
  // has to sit on both.
  view_->viewport()->installEventFilter(this);
  view_->installEventFilter(this);
  scroll_ = new QScrollBar(Qt::Horizontal, this);
  scroll_->setObjectName("chart_scroll");
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) { show_from(v); });
  // lay_out_bottom can change the margins and so the plot area, which brings control back here;
  // its laying_out_ flag stops a nested run. The value labels follow because they sit on the bars.
  connect(chart_, &QChart::plotAreaChanged, this, [this] {
    lay_out_bottom();
    update_labels();
  });

  image_action_ = new QAction(QStringLiteral("Image des barres affichées…"), this);
  image_action_->setObjectName("export_image");
  connect(image_action_, &QAction::triggered, this, [this] { export_image(false); });
  image_all_action_ = new QAction(QStringLiteral("Image de toutes les barres…"), this);
  image_all_action_->setObjectName("export_image_all");
  connect(image_all_action_, &QAction::triggered, this, [this] { export_image(true); });
  csv_action_ = new QAction(QStringLiteral("Exporter les données (CSV)…"), this);
  csv_action_->setObjectName("export_csv");
  connect(csv_action_, &QAction::triggered, this, &ResultChartView::export_csv);
  article_action_ = new QAction(QStringLiteral("Présentation article"), this);
  article_action_->setObjectName("theme_article");
  article_action_->setCheckable(true);
  connect(article_action_, &QAction::toggled, this,
          [this](bool on) { set_theme(on ? ChartTheme::Article : ChartTheme::Ecran); });
  // The view's own actions become its context menu. The window's tool bar takes the same action
  // objects, so a checked state shows in both places.
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);
  view_->addActions({image_action_, image_all_action_, csv_action_, article_action_});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_, 1);
  layout->addWidget(scroll_);
  apply_look();
}

// Runs again for each new set of figures, since the caption's weight comes from figures_ and not
// from the theme.
void ResultChartView::apply_look() {
  const ChartLook look = chart_look(theme_);
  chart_->setBackgroundBrush(look.background);
  chart_->setPlotAreaBackgroundBrush(look.walls);
  chart_->setTitleFont(chart_font(look.title_pixels, look.title_bold));
  chart_->setTitleBrush(look.title_colour);
  chart_->legend()->setFont(chart_font(look.legend_pixels));
  caption_->setFont(chart_font(look.axis_title_pixels, figures_.bottom_bold));
}

void ResultChartView::set_theme(ChartTheme theme) {
  if (theme == theme_) return;
  theme_ = theme;
  {
    // Without the blocker, checking the action would emit toggled and call set_theme again from
    // inside this call.
    const QSignalBlocker quiet(article_action_);
    article_action_->setChecked(theme == ChartTheme::Article);
  }
  // set_figures goes back to the first group, so the position is saved here and restored after the
  // rebuild.
  const int first = first_;
  set_figures(std::move(figures_), rows_);
  show_from(first);
}

void ResultChartView::set_groups_in_view(int groups) {
  // At least 1, because the mouse drag divides the plot's width by per_page_.
  per_page_ = std::max(1, groups);
  const int first = first_;
  // The bar sets hold one slot per group in view, so a new page size needs a full rebuild.
  // figures_ is moved into the by-value parameter and then back; rows_ is shared.
  set_figures(std::move(figures_), rows_);
  show_from(first);
}

// show_from stops at the last full page, so a smaller number comes back when the chart has fewer
// groups than a page: 7 groups at 10 per page give 7.
int ResultChartView::groups_shown() const { return std::max(0, std::min(per_page_, group_count() - first_)); }

// Returns null when the store read fails. The group must be in range, as rows in memory are
// indexed without a check. The callers use the pointer at once and do not keep it.
const std::vector<Value>* ResultChartView::row_at(int group) const {
  if (!rows_) return &figures_.data.rows[static_cast<std::size_t>(group)];
  const std::vector<Value>* row = nullptr;
  run_guarded_later([&] { row = &rows_->row(group); });
  return row;
}

// No value comes back for a missing column, for a row that could not be read and for a cell that
// optional_number does not turn into a number.
std::optional<double> ResultChartView::number_at(int group, int column) const {
  if (column < 0) return std::nullopt;
  const std::vector<Value>* row = row_at(group);
  if (!row) return std::nullopt;
  return optional_number((*row)[static_cast<std::size_t>(column)]);
}

QString ResultChartView::label_at(int group, int label_column) const {
  // Without a label column the groups are numbered from 1.
  if (label_column < 0) return QString::number(group + 1);
  const std::vector<Value>* row = row_at(group);
  return row ? QString::fromStdString(value_text((*row)[static_cast<std::size_t>(label_column)])) : QString();
}

void ResultChartView::set_figures(ChartFigures figures, std::shared_ptr<RowWindow> rows) {
  figures_ = std::move(figures);
  rows_ = std::move(rows);
  // With a row window, the rows in memory are dropped so that the values have a single source.
  if (rows_) figures_.data.rows.clear();
  for (auto* l : labels_) delete l;
  labels_.clear();
  for (auto* l : group_labels_) delete l;
  group_labels_.clear();
  // The chart deletes its series together with their bar sets, so the pointers in sets_ must be
  // cleared too. removeAxis, in contrast, hands the axis back to the caller, hence the delete.
  chart_->removeAllSeries();
  for (QAbstractAxis* a : chart_->axes()) {
    chart_->removeAxis(a);
    delete a;
  }
  sets_.clear();
  label_columns_.clear();
  apply_look();
  const ChartLook look = chart_look(theme_);

  QString title = QString::fromStdString(figures_.title);
  if (!figures_.extra_title_lines.empty()) {
    std::vector<std::string> lines = {figures_.title};
    lines.insert(lines.end(), figures_.extra_title_lines.begin(), figures_.extra_title_lines.end());
    title = html_lines(lines, false);
  }
  chart_->setTitle(title);

  // The series once, with as many values as groups in view.
  const int in_view = std::min(per_page_, group_count());
  series_ = new QBarSeries;
  series_->setBarWidth(kBarWidth);
  // The greatest value over all groups, not just those in view, so the vertical scale stays the
  // same while scrolling.
  double top = 0;
  for (std::size_t i = 0; i < figures_.series.size(); ++i) {
    const SeriesDef& s = figures_.series[i];
    auto* set = new QBarSet(QString::fromStdString(s.title));
    const QColor c = series_colour(theme_, s, static_cast<int>(i));
    if (figures_.gradient && look.gradient) {
      QLinearGradient g(0, 0, 1, 0);
      // Coordinates from 0 to 1 span each bar, so the shading keeps its shape whatever the bar's
      // width.
      g.setCoordinateMode(QGradient::ObjectMode);
      g.setColorAt(0, c.lighter(160));
      g.setColorAt(0.45, c);
      g.setColorAt(1, c.darker(150));
      set->setBrush(g);
    } else {
      set->setBrush(c);
    }
    set->setPen(QPen(c.darker(200), 0.5));
    // show_from replaces values by position, so each slot must exist beforehand.
    for (int g = 0; g < in_view; ++g) set->append(0.0);
    series_->append(set);
    sets_.push_back(set);
    int col = figures_.data.column(s.column);
    label_columns_.push_back(col);
    if (rows_ && col >= 0) {
      // The engine's maximum of the values as numbers, no row read here.
      run_guarded_later([&] {
        const std::string& column = figures_.data.columns[static_cast<std::size_t>(col)];
        if (auto v = optional_number(rows_->maximum("cast(" + column + " as real)"))) top = std::max(top, *v);
      });
    } else {
      // Also reached when a row window is used but the column is missing; number_at then gives no
      // value for any row.
      for (int r = 0; r < group_count(); ++r)
        if (auto v = number_at(r, col)) top = std::max(top, *v);
    }
  }
  chart_->addSeries(series_);

  // The group labels and the caption are drawn by the view (lay_out_bottom).
  x_axis_ = new QBarCategoryAxis;
  // The axis labels are hidden, but the categories are still needed to give each group its place.
  x_axis_->setLabelsVisible(false);
  x_axis_->setTitleVisible(false);
  chart_->addAxis(x_axis_, Qt::AlignBottom);
  series_->attachAxis(x_axis_);
  caption_->setHtml(html_lines(taviron::caption_lines(figures_.bottom_title), true));
  y_axis_ = new QValueAxis;
  y_axis_->setTitleFont(chart_font(look.axis_title_pixels, true));
  y_axis_->setTitleBrush(Qt::black);
  y_axis_->setLabelsFont(chart_font(look.axis_label_pixels));
  y_axis_->setTitleText(QString::fromUtf8(kLeftAxisTitle));
  // The 15 % above the highest bar leaves room for its value: a top of 20 gives 23 before the
  // rounding to nice numbers. With no positive value the axis starts from 0 to 1.
  y_axis_->setRange(0, top > 0 ? top * 1.15 : 1.0);
  y_axis_->applyNiceNumbers();
  chart_->addAxis(y_axis_, Qt::AlignLeft);
  series_->attachAxis(y_axis_);

  // Changing the range or value would emit valueChanged and run show_from while the new state is
  // half set.
  scroll_->blockSignals(true);
  // The last position still shows a full page: 25 groups at 10 per page scroll from 0 to 15.
  scroll_->setRange(0, std::max(0, group_count() - per_page_));
  scroll_->setPageStep(per_page_);
  scroll_->setValue(0);
  scroll_->blockSignals(false);
  scroll_->setVisible(group_count() > per_page_);
  // -1 is a position show_from cannot reach, so the call below does not return early as if nothing
  // had moved.
  first_ = -1;
  show_from(0);
}

void ResultChartView::show_from(int first) {
  // Callers may pass any number, even a negative one or one past the end: the clamp brings it back
  // to the first or last page.
  first = std::clamp(first, 0, std::max(0, group_count() - per_page_));
  if (first == first_) return;
  first_ = first;
  if (scroll_->value() != first) {
    // Blocked because the bar's valueChanged would call show_from again.
    scroll_->blockSignals(true);
    scroll_->setValue(first);
    scroll_->blockSignals(false);
  }
  const int in_view = groups_shown();
  const int label_col = figures_.data.column(figures_.label_column);
  // Category names must differ: a repeated label gets zero-width spaces.
  QStringList categories;
  for (int i = 0; i < in_view; ++i) {
    QString name = label_at(first + i, label_col);
    while (categories.contains(name)) name += QChar(0x200B);
    categories << name;
  }
  x_axis_->setCategories(categories);
  // A missing number is drawn as a bar of height 0. update_labels writes nothing above it, whereas
  // a real zero gets its value.
  for (std::size_t s = 0; s < sets_.size(); ++s)
    for (int i = 0; i < in_view; ++i)
      sets_[s]->replace(i, number_at(first + i, label_columns_[s]).value_or(0.0));
  // This can move the plot, and the value labels are placed on the bars, so it comes before them.
  lay_out_bottom();
  update_labels();
}

void ResultChartView::lay_out_bottom() {
  if (laying_out_) return;
  laying_out_ = true;
  for (auto* l : group_labels_) delete l;
  group_labels_.clear();
  const ChartLook look = chart_look(theme_);
  const QRectF plot = chart_->plotArea();
  const QRectF whole = chart_->rect();
  const int in_view = groups_shown();

  // Group labels: side by side when the widest fits its group, else upright;
  // upright ones closer than their own height are thinned to every k-th.
  const QFont font = chart_font(look.axis_label_pixels);
  const QFontMetricsF metrics(font);
  const qreal group_width = in_view > 0 ? plot.width() / in_view : plot.width();
  qreal widest = 0;
  QStringList texts;
  const int label_col = figures_.data.column(figures_.label_column);
  for (int i = 0; i < in_view; ++i) {
    const int row = first_ + i;
    texts << label_at(row, label_col);
    widest = std::max(widest, metrics.horizontalAdvance(texts.back()));
  }
  // The 4 pixels keep neighbouring labels apart: a widest label of 58 in groups of 60 pixels is
  // already turned upright.
  const bool upright = widest + 4 > group_width;
  // With a line height of 16 and groups 5 pixels wide, 18 / 5 rounds up to every 4th label.
  const int step =
      upright ? std::max(1, static_cast<int>(std::ceil((metrics.height() + 2) / group_width))) : 1;
  // The height the labels take: the longest text when upright, else one line.
  const qreal band = in_view == 0 ? 0 : (upright ? widest : metrics.height());
  for (int i = 0; i < in_view; ++i) {
    // Counting from the chart's first group, not the page's, keeps the labels on the same groups
    // while scrolling.
    if ((first_ + i) % step != 0) continue;
    auto* label = new QGraphicsSimpleTextItem(texts[i], chart_);
    label->setFont(font);
    label->setBrush(Qt::black);
    const qreal centre = plot.left() + (i + 0.5) * group_width;
    const qreal w = metrics.horizontalAdvance(texts[i]);
    if (upright) {
      label->setRotation(-90);
      // After the turn by -90 degrees the text runs upwards from its position, so adding its width
      // puts its upper end kGap below the plot.
      label->setPos(centre - metrics.height() / 2, plot.bottom() + kGap + w);
    } else {
      label->setPos(centre - w / 2, plot.bottom() + kGap);
    }
    label->setZValue(20);
    group_labels_.push_back(label);
  }

  // The caption, wrapped to the chart's width, under the labels.
  caption_->setTextWidth(std::max<qreal>(10, whole.width() - 2 * kGap));
  const qreal caption_top = plot.bottom() + kGap + band + kGap;
  caption_->setPos(whole.left() + kGap, caption_top);
  // Room for both below the plot: the chart's bottom margin grows or shrinks
  // until the caption ends just above the chart's edge.
  const QMargins m = chart_->margins();
  // The height between plot and chart edge that is not margin. If 80 pixels are needed and this
  // gives 25, the margin becomes 55.
  const qreal axis_room = whole.bottom() - m.bottom() - plot.bottom();
  const qreal needed = kGap + band + kGap + caption_->boundingRect().height() + kGap;
  const int bottom = std::max(0, static_cast<int>(std::ceil(needed - axis_room)));
  // Setting the margins only when the number changes lets the exchange with plotAreaChanged come
  // to rest.
  if (!plot.isEmpty() && bottom != m.bottom())
    chart_->setMargins(QMargins(m.left(), m.top(), m.right(), bottom));
  laying_out_ = false;
}

void ResultChartView::update_labels() {
  for (auto* l : labels_) delete l;
  labels_.clear();
  // The plot area can change before the first figures arrive, when there is no series to place
  // labels on.
  if (!series_ || group_count() == 0) return;
  const int in_view = groups_shown();
  const int n = static_cast<int>(sets_.size());
  const QFont font = chart_font(chart_look(theme_).value_pixels);
  const QFontMetricsF metrics(font);
  // Boxes of the labels already placed. Series are handled in order, so where two values collide
  // the earlier series keeps its label.
  std::vector<QRectF> taken;
  for (int s = 0; s < n; ++s) {
    const QColor colour =
        label_colour(series_colour(theme_, figures_.series[static_cast<std::size_t>(s)], s));
    for (int i = 0; i < in_view; ++i) {
      auto v = number_at(first_ + i, label_columns_[static_cast<std::size_t>(s)]);
      if (!v) continue;
      // A group is centred on its index and its bars share kBarWidth. With two series, group 3 has
      // its bars centred on 2.8 and 3.2.
      const qreal centre = i - kBarWidth / 2 + (s + 0.5) * kBarWidth / n;
      const QPointF top = chart_->mapToPosition(QPointF(centre, *v), series_);
      const QPointF left = chart_->mapToPosition(QPointF(centre - kBarWidth / (2 * n), 0), series_);
      // Twice the distance from the bar's centre to its left edge, in pixels.
      const qreal bar_width = 2 * (top.x() - left.x());
      const QString text = QLocale().toString(*v, 'f', 3);
      const qreal w = metrics.horizontalAdvance(text);
      const qreal h = metrics.height();
      // Too narrow even for an upright label: no value on these bars.
      if (w + 2 > bar_width && h + 1 > bar_width) continue;
      // A text 40 wide and 14 high lies flat on a bar of 50 pixels and stands upright on one of
      // 20; on one of 12 it was skipped above. The upright box swaps width and height.
      QRectF box = w + 2 <= bar_width ? QRectF(top.x() - w / 2, top.y() - h - 1, w, h)
                                      : QRectF(top.x() - h / 2, top.y() - 2 - w, h, w);
      if (std::any_of(taken.begin(), taken.end(), [&](const QRectF& r) { return r.intersects(box); }))
        continue;
      taken.push_back(box);
      auto* label = new QGraphicsSimpleTextItem(text, chart_);
      label->setFont(font);
      label->setBrush(colour);
      if (w + 2 <= bar_width) {
        label->setPos(box.topLeft());
      } else {
        label->setRotation(-90);
        // The turned text starts at its lower end, hence the bottom corner of the box.
        label->setPos(box.left(), box.bottom());
      }
      label->setZValue(20);
      labels_.push_back(label);
    }
  }
}

QStringList ResultChartView::caption_lines() const {
  QStringList out;
  for (const auto& l : taviron::caption_lines(figures_.bottom_title)) out << QString::fromStdString(l);
  return out;
}

void ResultChartView::save_picture(const QString& file) const { write_picture(*chart_, file); }

void ResultChartView::save_csv(const QString& file) const {
  // The namespace is spelled out because the member of the same name would hide the free function.
  if (!rows_) return taviron::save_csv(figures_.data, file.toStdString());
  // figures_ holds no rows in this case: the window passes them to the writer one at a time.
  taviron::save_csv(
      figures_.data.columns, [&](const RowVisitor& row) { rows_->each(row); }, file.toStdString());
}

void ResultChartView::export_image(bool all_groups) {
  const QAction* action = all_groups ? image_all_action_ : image_action_;
  const auto file = ask_save_file(this, action->text(), picture_filter());
  if (!file) return;
  run_guarded(this, [&] {
    // The visible bars are saved from this chart as it stands; all the bars need another page
    // size, so a separate view draws them with this chart's size and theme.
    if (!all_groups) return save_picture(*file);
    export_figures(figures_, ChartExport{std::nullopt, chart_->size().toSize(), theme_}, *file, rows_);
  });
}

void ResultChartView::export_csv() {
  const auto file = ask_save_file(this, csv_action_->text(), QStringLiteral("Données CSV (*.csv)"));
  if (!file) return;
  run_guarded(this, [&] { save_csv(*file); });
}

void ResultChartView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  lay_out_bottom();
}

bool ResultChartView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      // Just the left button starts a drag, and drag_x_ stays at 0 or more while it lasts. Other
      // buttons go on to the view, which opens its menu.
      if (e->button() == Qt::LeftButton) {
        drag_x_ = static_cast<int>(e->position().x());
        drag_first_ = first_;
        return true;
      }
    } else if (event->type() == QEvent::MouseMove && drag_x_ >= 0) {
      auto* e = static_cast<QMouseEvent*>(event);
      // Pressed at 300 and moved to 180 with groups 40 pixels wide, the chart goes 3 groups
      // forward. The move is counted from the group at the press, so rounding does not add up.
      const qreal group_width = chart_->plotArea().width() / per_page_;
      if (group_width > 0)
        show_from(drag_first_ + static_cast<int>((drag_x_ - e->position().x()) / group_width));
      return true;
    } else if (event->type() == QEvent::MouseButtonRelease && drag_x_ >= 0) {
      drag_x_ = -1;
      return true;
    } else if (event->type() == QEvent::Wheel) {
      auto* e = static_cast<QWheelEvent*>(event);
      // One group per wheel event whatever its angle: up or left goes back, anything else forward.
      show_from(first_ + (e->angleDelta().y() > 0 || e->angleDelta().x() > 0 ? -1 : 1));
      return true;
    }
  } else if (watched == view_ && event->type() == QEvent::KeyPress) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    // A key not handled here is left unaccepted, so the filter lets it through to the view.
    return event->isAccepted();
  }
  return QWidget::eventFilter(watched, event);
}

void ResultChartView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      show_from(first_ - 1);
      break;
    case Qt::Key_Right:
      show_from(first_ + 1);
      break;
    case Qt::Key_PageUp:
      show_from(first_ - per_page_);
      break;
    case Qt::Key_PageDown:
      show_from(first_ + per_page_);
      break;
    case Qt::Key_Home:
      show_from(0);
      break;
    case Qt::Key_End:
      // One past the last group; show_from brings it back to the last full page.
      show_from(group_count());
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

// "tous" gives no range and "3-8" gives 3 and 8, counted from 1 with both ends included. "-1-4"
// splits into three parts and is refused. The upper limit is checked in export_figures, where the
// number of groups is known.
std::optional<std::pair<int, int>> group_range(const QString& text) {
  if (text == QLatin1String("tous")) return std::nullopt;
  const QStringList parts = text.split(QLatin1Char('-'));
  bool ok_a = false;
  bool ok_b = false;
  const int a = parts.size() == 2 ? parts[0].toInt(&ok_a) : 0;
  const int b = parts.size() == 2 ? parts[1].toInt(&ok_b) : 0;
  if (!ok_a || !ok_b || a < 1 || b < a)
    throw UserError("--groupes attend « tous » ou A-B (de la barre A à la barre B, 1 <= A <= B), pas « " +
                    text.toStdString() + " »");
  return std::make_pair(a, b);
}

void export_figures(const ChartFigures& figures, const ChartExport& how, const QString& file,
                    std::shared_ptr<RowWindow> rows) {
  if (!picture_format(file))
    throw UserError("Le fichier de l'image doit finir par .png, .svg ou .pdf : " + file.toStdString());
  // Without a range all groups are drawn. An empty chart gives 1 to 0, which the max below turns
  // into a page of one group.
  const int count = rows ? rows->count() : static_cast<int>(figures.data.rows.size());
  int first = 1;
  int last = count;
  if (how.groups) {
    std::tie(first, last) = *how.groups;
    if (last > count)
      throw UserError("--groupes " + std::to_string(first) + "-" + std::to_string(last) +
                      " : le graphique n'a que " + std::to_string(count) + " groupes de barres");
  }
  ResultChartView view;
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.set_theme(how.theme);
  // The steps depend on each other: the page size must be set before show_from, whose clamp uses
  // it. For groups 5 to 14 the page holds 10 and starts at index 4.
  view.set_figures(figures, std::move(rows));
  view.set_groups_in_view(std::max(1, last - first + 1));
  view.show_from(first - 1);
  // After the calls above, since set_figures decides the bar's visibility each time it runs.
  view.scroll_bar()->hide();
  view.resize(how.size);
  // The picture has the size asked for: the layout sets no minimum on the
  // window, which the offscreen platform would warn it cannot pass on.
  if (view.layout()) view.layout()->setSizeConstraint(QLayout::SetNoConstraint);
  view.show();
  // The chart lays itself out in a few passes: the plot, then the room the
  // labels and the caption need below it.
  for (int pass = 0; pass < 4; ++pass) QApplication::processEvents();
  view.save_picture(file);
}

ResultChartWindow::ResultChartWindow(QWidget* parent, int fixed_height) : QDialog(parent) {
  setObjectName("result_chart_window");
  // Created without a parent: the layout it is added to below gives it one.
  view_ = new ResultChartView;
  tool_bar_ = new QToolBar(this);
  tool_bar_->setObjectName("chart_tools");
  tool_bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tool_bar_->addAction(view_->image_action());
  tool_bar_->addAction(view_->image_all_action());
  tool_bar_->addAction(view_->csv_action());
  tool_bar_->addSeparator();
  tool_bar_->addAction(view_->article_action());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tool_bar_);
  // A positive height keeps the chart that tall and lets the area scroll when the window is lower;
  // otherwise the chart fills the window.
  if (fixed_height > 0) {
    view_->setFixedHeight(fixed_height);
    auto* area = new QScrollArea(this);
    area->setObjectName("chart_area");
    area->setWidgetResizable(true);
    area->setAlignment(Qt::AlignTop);
    auto* holder = new QWidget;
    auto* inner = new QVBoxLayout(holder);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(view_);
    // Takes the spare height when the window is taller than the chart, which stays at the top.
    inner->addStretch(1);
    area->setWidget(holder);
    layout->addWidget(area, 1);
  } else {
    layout->addWidget(view_, 1);
  }
  setWindowState(windowState() | Qt::WindowMaximized);
}

}  // namespace taviron::gui
