/*
 * Shows a tree picture as child panels over lines painted by the canvas itself. show_picture
 * replaces panels, lines and size together, announcing each new panel by signal. paintEvent reads
 * the stored lines and draws nothing until a first picture has arrived.
 */
#include "gui/tree_canvas.h"

#include <QPainter>
#include <algorithm>

#include "gui/node_panel.h"

namespace taviron::gui {

namespace {
constexpr int kMargin = 8;
}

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
    // The old panel stays a child until the event loop deletes it; without a name, a lookup by
    // object name cannot return it.
    old->setObjectName(QString());
    old->deleteLater();
  }
  panels_.clear();
  int w = 0, h = 0;
  for (const NodePanel& node : picture.panels) {
    auto* panel = new NodePanelWidget(node, this);
    panel->show();
    panels_.push_back(panel);
    w = std::max(w, node.x + kPanelWidth);
    h = std::max(h, node.y + kPanelHeight);
    emit panel_created(panel);
  }
  lines_ = picture.lines;
  drawn_ = true;
  // With no panels this is 8 x 8, the margin alone.
  tree_size_ = QSize(w + kMargin, h + kMargin);
  updateGeometry();
  update();
}

NodePanelWidget* TreeCanvas::panel(int ordre) const {
  for (NodePanelWidget* p : panels_)
    if (p->ordre() == ordre) return p;
  return nullptr;
}

void TreeCanvas::paintEvent(QPaintEvent*) {
  if (!drawn_) return;
  QPainter painter(this);
  painter.setPen(QPen(Qt::black, 1));
  for (const FatherLine& l : lines_) painter.drawLine(l.x1, l.y1, l.x2, l.y2);
}

}  // namespace taviron::gui
