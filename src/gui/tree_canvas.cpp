/*
 * Shows a TreePicture as child panels over painted father lines, at a variable zoom. show_picture
 * stores the places and lines at 100 %, and place_panels and paintEvent scale them afresh each
 * time, so repeated zooming adds up no rounding error. panels_ and places_ run in parallel, one
 * entry per node.
 */
#include "gui/tree_canvas.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "gui/node_panel.h"

namespace taviron::gui {

namespace {
constexpr int kMargin = 8;

int scaled(int v, double zoom) { return static_cast<int>(std::lround(v * zoom)); }
}  // namespace

TreeCanvas::TreeCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName("PaintBox1");
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void TreeCanvas::show_picture(const TreePicture& picture) {
  for (NodePanelWidget* old : panels_) {
    old->hide();
    // An old panel remains a child until the event loop deletes it; without its name, a search by
    // name finds only its replacement.
    old->setObjectName(QString());
    old->deleteLater();
  }
  panels_.clear();
  places_.clear();
  int w = 0, h = 0;
  for (const NodePanel& node : picture.panels) {
    auto* panel = new NodePanelWidget(node, this);
    panels_.push_back(panel);
    places_.emplace_back(node.x, node.y);
    w = std::max(w, node.x + kPanelWidth);
    h = std::max(h, node.y + kPanelHeight);
  }
  lines_ = picture.lines;
  drawn_ = true;
  // The furthest right and bottom edges plus the margin; a picture without panels gives 8 by 8.
  layout_size_ = QSize(w + kMargin, h + kMargin);
  place_panels();
  // A child added to a visible parent stays hidden until shown. By now every panel is placed, so a
  // handler of panel_created can look up any of them.
  for (NodePanelWidget* panel : panels_) {
    panel->show();
    emit panel_created(panel);
  }
  updateGeometry();
  update();
}

void TreeCanvas::set_zoom(double zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  // Compared after clamping, so asking for 5 when already at 4 does nothing.
  if (zoom == zoom_) return;
  zoom_ = zoom;
  place_panels();
  updateGeometry();
  update();
}

QSize TreeCanvas::tree_size() const {
  return QSize(scaled(layout_size_.width(), zoom_), scaled(layout_size_.height(), zoom_));
}

void TreeCanvas::place_panels() {
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const QPoint at = places_[i];
    // Rounded to whole pixels: x 101 at zoom 0.5 lands on 51. The size never falls below 1.
    panels_[i]->setGeometry(scaled(at.x(), zoom_), scaled(at.y(), zoom_),
                            std::max(1, scaled(kPanelWidth, zoom_)),
                            std::max(1, scaled(kPanelHeight, zoom_)));
    panels_[i]->set_zoom(zoom_);
  }
}

NodePanelWidget* TreeCanvas::panel(int ordre) const {
  for (NodePanelWidget* p : panels_)
    if (p->ordre() == ordre) return p;
  return nullptr;
}

void TreeCanvas::paintEvent(QPaintEvent*) {
  if (!drawn_) return;
  QPainter painter(this);
  // One pixel wide at every zoom.
  painter.setPen(QPen(Qt::black, 1));
  for (const FatherLine& l : lines_)
    painter.drawLine(QPointF(l.x1 * zoom_, l.y1 * zoom_), QPointF(l.x2 * zoom_, l.y2 * zoom_));
}

}  // namespace taviron::gui
