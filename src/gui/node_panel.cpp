#include "gui/node_panel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

namespace taviron::gui {

namespace {
// Set by the panel a drag is dropped on, read by the dragged panel once the
// drag is over (the end-drag handler runs on the dragged panel).
int g_drop_target = -1;
}  // namespace

NodePanelWidget::NodePanelWidget(const NodePanel& node, QWidget* parent)
    : QLabel(QString::fromStdString(node.caption), parent), ordre_(node.ordre), has_popup_(node.has_popup) {
  setObjectName(QString::fromStdString(node.name));
  setGeometry(node.x, node.y, kPanelWidth, kPanelHeight);
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setLineWidth(1);
  set_zoom(1);
  setAutoFillBackground(true);
  setToolTip(tooltip_text(node.hint));
  setAcceptDrops(true);
  setContextMenuPolicy(has_popup_ ? Qt::DefaultContextMenu : Qt::NoContextMenu);
  set_red(node.red);
}

QString NodePanelWidget::tooltip_text(const std::string& hint) {
  QString t = QString::fromStdString(hint);
  t.replace(QChar(kHintBreak), QChar('\n'));
  return t;
}

void NodePanelWidget::set_red(bool red) {
  red_ = red;
  const QColor fill = red ? kHolderColour : kNoReplicaColour;
  QPalette p = palette();
  p.setColor(QPalette::Window, fill);
  p.setColor(QPalette::WindowText, kCaptionColour);
  setPalette(p);
  // The style sheet makes the colours win over the platform style.
  setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border: 1px solid %3; }")
                    .arg(fill.name(), kCaptionColour.name(), fill.darker(300).name()));
  update();
}

void NodePanelWidget::set_zoom(double zoom) {
  QFont f = font();
  f.setPointSizeF(std::max(1.0, kPanelPointSize * zoom));
  f.setBold(true);
  setFont(f);
}

void NodePanelWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    press_pos_ = e->position().toPoint();
    pressed_ = true;
  }
  QLabel::mousePressEvent(e);
}

void NodePanelWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_ || !(e->buttons() & Qt::LeftButton) ||
      (e->position().toPoint() - press_pos_).manhattanLength() < QApplication::startDragDistance()) {
    QLabel::mouseMoveEvent(e);
    return;
  }
  pressed_ = false;
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(kMime, QByteArray::number(ordre_));
  drag->setMimeData(mime);
  drag->setPixmap(grab());
  drag->setHotSpot(press_pos_);
  g_drop_target = -1;
  drag->exec(Qt::MoveAction);
  int target = g_drop_target;
  g_drop_target = -1;
  // The handler may redraw the tree: this panel is then scheduled for
  // deletion and must not be touched afterwards.
  emit drag_ended(ordre_, target);
}

void NodePanelWidget::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasFormat(kMime)) e->acceptProposedAction();
}

void NodePanelWidget::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasFormat(kMime)) e->acceptProposedAction();
}

void NodePanelWidget::dropEvent(QDropEvent* e) {
  if (!e->mimeData()->hasFormat(kMime)) return;
  g_drop_target = ordre_;
  e->acceptProposedAction();
}

void NodePanelWidget::contextMenuEvent(QContextMenuEvent* e) {
  if (has_popup_) emit popup_requested(this, e->globalPos());
}

}  // namespace taviron::gui
