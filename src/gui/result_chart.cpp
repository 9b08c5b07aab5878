/*
 * Turns a ChartFigures into a Qt bar chart and pages through it, six groups at a time. set_figures
 * rebuilds the series and axes, then hands over to show_from, through which the scroll bar,
 * dragging, wheel and keys also move the page. show_from rewrites the bar values and category
 * names in place and ends in update_labels, which places the value labels as separate text items
 * over the bars. sets_ and label_columns_ run parallel to figures_.series and must stay in step
 * with it, while first_ is the page they all share. The exports save the chart view as it stands,
 * or the whole figures as CSV.
 */
#include "gui/result_chart.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "gui/gui_port.h"

namespace taviron::gui {

namespace {

QColor colour_of(const Rgb& c) { return QColor(c.r, c.g, c.b); }

// Light colours are hard to read on the white walls: their value labels are
// drawn darker.
QColor label_colour(const Rgb& c) {
  // Lightness runs from 0 to 255, and darker(170) divides the brightness by 1.7: a light grey of
  // 204 passes the 160 mark and becomes 120, while a pure blue has lightness 127 and stays as it
  // is.
  QColor q = colour_of(c);
  return q.lightness() > 160 ? q.darker(170) : q;
}

QFont arial(int pixels, bool bold) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// Joins the lines into rich text for the chart title and the bottom axis. Each line is escaped
// first, so that a "<" or "&" in it shows as text; a blank line becomes a non-breaking space so
// that it keeps its height.
QString html_lines(const std::vector<std::string>& lines) {
  QStringList out;
  for (const auto& l : lines) {
    QString text = QString::fromStdString(l).toHtmlEscaped();
    out << (text.trimmed().isEmpty() ? QStringLiteral("&nbsp;") : text);
  }
  // Blanks are part of the captions: kept as they stand.
  return QStringLiteral("<span style=\"white-space:pre\">") + out.join(QStringLiteral("<br>")) +
         QStringLiteral("</span>");
}

// Reads one cell as a number. A negative column gives no number instead of indexing the row; the
// row itself is not checked and must be below group_count(). Callers tell "no number" from zero:
// show_from gives it a bar of height 0, update_labels gives it no label.
std::optional<double> number_at(const ChartFigures& f, int row, int column) {
  if (column < 0) return std::nullopt;
  return optional_number(f.data.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
}

// Share of a category's width taken by all its bars together. The series and the label positions
// both use it, so labels stay centred on the bars if it changes.
constexpr qreal kBarWidth = 0.8;

}  // namespace

// Only doubles get the locale's format: 2.5 reads "2,500" under a French locale. The grid windows
// show their cells through this function too.
QString figure_text(const Value& v) {
  if (std::holds_alternative<double>(v)) return QLocale().toString(std::get<double>(v), 'f', 3);
  return QString::fromStdString(value_text(v));
}

ResultChartView::ResultChartView(QWidget* parent) : QWidget(parent) {
  setObjectName("result_chart");
  setFocusPolicy(Qt::StrongFocus);
  chart_ = new QChart;
  chart_->setBackgroundBrush(QColor(192, 192, 192));
  chart_->setBackgroundRoundness(0);
  chart_->setPlotAreaBackgroundBrush(Qt::white);
  chart_->setPlotAreaBackgroundVisible(true);
  chart_->setTitleFont(arial(13, false));
  chart_->setTitleBrush(QColor(0, 0, 255));
  chart_->legend()->setAlignment(Qt::AlignTop);
  chart_->setLocalizeNumbers(true);
  // Without animation the bars take their new values at once, in step with the labels, which
  // update_labels places immediately.
  chart_->setAnimationOptions(QChart::NoAnimation);

  view_ = new QChartView(chart_, this);
  view_->setObjectName("chart_view");
  view_->setRenderHint(QPainter::Antialiasing);
  // Mouse and wheel events reach a graphics view through its viewport, but key presses reach the
  // view itself, so eventFilter has to watch both.
  view_->viewport()->installEventFilter(this);
  view_->installEventFilter(this);
  scroll_ = new QScrollBar(Qt::Horizontal, this);
  scroll_->setObjectName("chart_scroll");
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) { show_from(v); });
  // Labels sit at pixel positions worked out from the plot area, so a resize or a change of the
  // axis margins must place them again.
  connect(chart_, &QChart::plotAreaChanged, this, [this] { update_labels(); });

  image_action_ = new QAction(QStringLiteral("Enregistrer l'image…"), this);
  image_action_->setObjectName("export_image");
  connect(image_action_, &QAction::triggered, this, &ResultChartView::export_image);
  csv_action_ = new QAction(QStringLiteral("Exporter les données (CSV)…"), this);
  csv_action_->setObjectName("export_csv");
  connect(csv_action_, &QAction::triggered, this, &ResultChartView::export_csv);
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);
  view_->addAction(image_action_);
  view_->addAction(csv_action_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_, 1);
  layout->addWidget(scroll_);
}

// Order matters here: what belonged to the old chart goes first, then the series and axes are
// built, and show_from fills in the first page last.
void ResultChartView::set_figures(ChartFigures figures) {
  figures_ = std::move(figures);
  for (auto* l : labels_) delete l;
  labels_.clear();
  // The chart deletes its series and their bar sets here, so the pointers in sets_ are stale until
  // cleared below. An axis is different: removeAxis hands it back to the caller, who must delete
  // it.
  chart_->removeAllSeries();
  for (QAbstractAxis* a : chart_->axes()) {
    chart_->removeAxis(a);
    delete a;
  }
  sets_.clear();
  label_columns_.clear();

  QString title = QString::fromStdString(figures_.title);
  if (!figures_.extra_title_lines.empty()) {
    std::vector<std::string> lines = {figures_.title};
    lines.insert(lines.end(), figures_.extra_title_lines.begin(), figures_.extra_title_lines.end());
    title = html_lines(lines);
  }
  chart_->setTitle(title);

  // The series once, with as many values as groups in view.
  const int in_view = std::min(kGroupsPerPage, group_count());
  series_ = new QBarSeries;
  series_->setBarWidth(kBarWidth);
  double top = 0;
  for (const SeriesDef& s : figures_.series) {
    auto* set = new QBarSet(QString::fromStdString(s.title));
    QColor c = colour_of(s.colour);
    if (figures_.gradient) {
      // In object mode the gradient spans 0 to 1 across each bar, so every bar is shaded alike,
      // from lighter at the left to darker at the right, whatever its size.
      QLinearGradient g(0, 0, 1, 0);
      g.setCoordinateMode(QGradient::ObjectMode);
      g.setColorAt(0, c.lighter(160));
      g.setColorAt(0.45, c);
      g.setColorAt(1, c.darker(150));
      set->setBrush(g);
    } else {
      set->setBrush(c);
    }
    set->setPen(QPen(c.darker(200), 0.5));
    // Placeholders, so that show_from can replace values by index. The count stays right on every
    // page because the start is clamped: with 10 groups the last page starts at 4 and still holds
    // 6; with 3 groups the single page holds 3.
    for (int i = 0; i < in_view; ++i) set->append(0.0);
    series_->append(set);
    sets_.push_back(set);
    int col = figures_.data.column(s.column);
    label_columns_.push_back(col);
    // The maximum runs over all groups, not just those in view, so the vertical scale stays the
    // same while paging.
    for (int r = 0; r < group_count(); ++r)
      if (auto v = number_at(figures_, r, col)) top = std::max(top, *v);
  }
  chart_->addSeries(series_);

  x_axis_ = new QBarCategoryAxis;
  x_axis_->setTitleFont(arial(12, figures_.bottom_bold));
  x_axis_->setTitleBrush(Qt::black);
  x_axis_->setTitleText(html_lines(taviron::caption_lines(figures_.bottom_title)));
  chart_->addAxis(x_axis_, Qt::AlignBottom);
  series_->attachAxis(x_axis_);
  y_axis_ = new QValueAxis;
  y_axis_->setTitleFont(arial(12, true));
  y_axis_->setTitleBrush(Qt::black);
  y_axis_->setTitleText(QString::fromUtf8(kLeftAxisTitle));
  // Leaves 15 % of headroom for the labels above the bars: a highest value of 200 gives 230 before
  // the rounding to nice numbers. With no positive value the range is 0 to 1, as an axis needs
  // some extent.
  y_axis_->setRange(0, top > 0 ? top * 1.15 : 1.0);
  y_axis_->applyNiceNumbers();
  chart_->addAxis(y_axis_, Qt::AlignLeft);
  series_->attachAxis(y_axis_);

  // Signals are held back because a change of the scroll value would call show_from; the page is
  // set once, explicitly, below.
  scroll_->blockSignals(true);
  scroll_->setRange(0, std::max(0, group_count() - kGroupsPerPage));
  scroll_->setPageStep(kGroupsPerPage);
  scroll_->setValue(0);
  scroll_->blockSignals(false);
  scroll_->setVisible(group_count() > kGroupsPerPage);
  // No page has this number, so show_from(0) cannot take its early return and refreshes even if
  // the old figures were also at page 0.
  first_ = -1;
  show_from(0);
}

// Accepts any start and clamps it, so callers can pass an overshoot: with 10 groups, -1 becomes 0
// and 10 becomes 4. Does nothing when that page is already shown with labels. first_ is set before
// the scroll bar and axis are touched, so a label update triggered on the way already sees the new
// page.
void ResultChartView::show_from(int first) {
  first = std::clamp(first, 0, std::max(0, group_count() - kGroupsPerPage));
  if (first == first_ && !labels_.empty()) return;
  first_ = first;
  if (scroll_->value() != first) {
    scroll_->blockSignals(true);
    scroll_->setValue(first);
    scroll_->blockSignals(false);
  }
  const int in_view = std::min(kGroupsPerPage, group_count() - first);
  const int label_col = figures_.data.column(figures_.label_column);
  // Category names must differ: a repeated label gets zero-width spaces.
  QStringList categories;
  // Without a label column the groups are numbered from 1 over the whole data, so a page starting
  // at 4 begins with "5". Names need to differ only within the page: a second "A" gets one
  // invisible space, a third gets two.
  for (int i = 0; i < in_view; ++i) {
    QString name =
        label_col < 0
            ? QString::number(first + i + 1)
            : QString::fromStdString(value_text(figures_.data.rows[static_cast<std::size_t>(first + i)]
                                                                  [static_cast<std::size_t>(label_col)]));
    while (categories.contains(name)) name += QChar(0x200B);
    categories << name;
  }
  x_axis_->setCategories(categories);
  for (std::size_t s = 0; s < sets_.size(); ++s)
    for (int i = 0; i < in_view; ++i)
      sets_[s]->replace(i, number_at(figures_, first + i, label_columns_[s]).value_or(0.0));
  // Comes last, since label positions depend on both the categories and the values just replaced.
  update_labels();
}

void ResultChartView::update_labels() {
  for (auto* l : labels_) delete l;
  labels_.clear();
  // A plot area change can arrive before any figures are set, when there is no series to map
  // against.
  if (!series_ || group_count() == 0) return;
  const int in_view = std::min(kGroupsPerPage, group_count() - first_);
  const int n = static_cast<int>(sets_.size());
  const QFont font = arial(11, false);
  const QFontMetrics metrics(font);
  for (int s = 0; s < n; ++s) {
    for (int i = 0; i < in_view; ++i) {
      auto v = number_at(figures_, first_ + i, label_columns_[static_cast<std::size_t>(s)]);
      if (!v) continue;
      // Category i is centred on x = i, and its n bars share kBarWidth around it. With two series
      // in group 0, the centres are -0.4 + 0.5 * 0.4 = -0.2 and -0.4 + 1.5 * 0.4 = 0.2. The left
      // edge lies half a bar further left, at -0.4 for the first, and twice that distance in
      // pixels is the bar's width.
      const qreal centre = i - kBarWidth / 2 + (s + 0.5) * kBarWidth / n;
      const QPointF top = chart_->mapToPosition(QPointF(centre, *v), series_);
      const QPointF left = chart_->mapToPosition(QPointF(centre - kBarWidth / (2 * n), 0), series_);
      const qreal bar_width = 2 * (top.x() - left.x());
      auto* label = new QGraphicsSimpleTextItem(QLocale().toString(*v, 'f', 3), chart_);
      label->setFont(font);
      label->setBrush(label_colour(figures_.series[static_cast<std::size_t>(s)].colour));
      const QRectF r = label->boundingRect();
      // The text lies flat above the bar if it fits with a pixel to spare on each side. Otherwise
      // it is turned to read upwards; its height then runs across the bar, hence the centring by
      // r.height().
      if (r.width() + 2 <= bar_width) {
        label->setPos(top.x() - r.width() / 2, top.y() - r.height() - 1);
      } else {
        label->setRotation(-90);
        label->setPos(top.x() - r.height() / 2, top.y() - 2);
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

// Grabs the inner chart view, so the scroll bar below it is not in the picture.
bool ResultChartView::save_png(const QString& file) { return view_->grab().save(file, "PNG"); }

// Size and view box are equal, giving one drawing unit per pixel of the view. An unwritable file
// shows up when the painter fails to begin.
bool ResultChartView::save_svg(const QString& file) {
  QSvgGenerator svg;
  svg.setFileName(file);
  svg.setSize(view_->size());
  svg.setViewBox(QRect(QPoint(0, 0), view_->size()));
  svg.setTitle(QString::fromStdString(figures_.title));
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  view_->render(&painter);
  return painter.end();
}

void ResultChartView::save_csv(const QString& file) const {
  taviron::save_csv(figures_.data, file.toStdString());
}

void ResultChartView::export_image() {
  QString file = QFileDialog::getSaveFileName(this, image_action_->text(), QString(),
                                              QStringLiteral("Image PNG (*.png);;Image SVG (*.svg)"));
  if (file.isEmpty()) return;
  // Any name not ending in .svg, even one without a suffix, is written as PNG.
  bool ok = file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ? save_svg(file) : save_png(file);
  if (!ok) show_message(this, QStringLiteral("Impossible d'écrire le fichier ") + file);
}

void ResultChartView::export_csv() {
  QString file = QFileDialog::getSaveFileName(this, csv_action_->text(), QString(),
                                              QStringLiteral("Données CSV (*.csv)"));
  if (file.isEmpty()) return;
  // save_csv reports failure by throwing, unlike the image savers with their bool, hence the
  // guard.
  run_guarded(this, [&] { save_csv(file); });
}

// Returning true keeps an event from the chart view. Only the left button starts a drag, so a
// right click still opens the context menu. drag_x_ is -1 when no drag is under way, and moves and
// releases then pass through.
bool ResultChartView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) {
        drag_x_ = static_cast<int>(e->position().x());
        drag_first_ = first_;
        return true;
      }
    } else if (event->type() == QEvent::MouseMove && drag_x_ >= 0) {
      auto* e = static_cast<QMouseEvent*>(event);
      // The shift is counted from the press, not from the last move, so rounding does not add up.
      // With a plot 600 pixels wide a group takes 100, and dragging 250 to the left shows the page
      // 2 groups after drag_first_.
      const qreal group_width = chart_->plotArea().width() / kGroupsPerPage;
      if (group_width > 0)
        show_from(drag_first_ + static_cast<int>((drag_x_ - e->position().x()) / group_width));
      return true;
    } else if (event->type() == QEvent::MouseButtonRelease && drag_x_ >= 0) {
      drag_x_ = -1;
      return true;
    } else if (event->type() == QEvent::Wheel) {
      auto* e = static_cast<QWheelEvent*>(event);
      show_from(first_ + (e->angleDelta().y() > 0 || e->angleDelta().x() > 0 ? -1 : 1));
      return true;
    }
  } else if (watched == view_ && event->type() == QEvent::KeyPress) {
    // A key that keyPressEvent does not use comes back ignored, so the filter lets it go on to the
    // chart view.
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return event->isAccepted();
  }
  return QWidget::eventFilter(watched, event);
}

// Targets are passed unclamped, since show_from limits them; End simply asks for group_count().
void ResultChartView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      show_from(first_ - 1);
      break;
    case Qt::Key_Right:
      show_from(first_ + 1);
      break;
    case Qt::Key_PageUp:
      show_from(first_ - kGroupsPerPage);
      break;
    case Qt::Key_PageDown:
      show_from(first_ + kGroupsPerPage);
      break;
    case Qt::Key_Home:
      show_from(0);
      break;
    case Qt::Key_End:
      show_from(group_count());
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

ResultChartWindow::ResultChartWindow(QWidget* parent, int fixed_height) : QDialog(parent) {
  setObjectName("result_chart_window");
  view_ = new ResultChartView;
  tool_bar_ = new QToolBar(this);
  tool_bar_->setObjectName("chart_tools");
  tool_bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tool_bar_->addAction(view_->image_action());
  tool_bar_->addAction(view_->csv_action());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tool_bar_);
  // The view has a fixed height here, so the stretch below it takes up the spare room and keeps it
  // at the top, while the resizable holder lets it follow the window's width.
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
    inner->addStretch(1);
    area->setWidget(holder);
    layout->addWidget(area, 1);
  } else {
    layout->addWidget(view_, 1);
  }
  setWindowState(windowState() | Qt::WindowMaximized);
}

}  // namespace taviron::gui
