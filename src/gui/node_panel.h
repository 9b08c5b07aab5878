// One node panel of the structure view: caption, colour, hover hint, drag
// source and drop target. Created by TreeCanvas from the core's NodePanel;
// the main window handles the end of a drag and the popup.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPoint>

#include "mainwindow/tree_view_p.h"

namespace taviron::gui {

// A panel's colours: red for a holder of the item drawn, navy otherwise,
// yellow captions. The structure view's legend shows the same.
inline const QColor kHolderColour(255, 0, 0);
inline const QColor kNoReplicaColour(0, 0, 128);
inline const QColor kCaptionColour(255, 255, 0);
// The caption's font at 100 %.
inline constexpr double kPanelPointSize = 10;

class NodePanelWidget : public QLabel {
  Q_OBJECT
 public:
  // Mime type carrying the dragged node's Ordre.
  static constexpr const char* kMime = "application/x-taviron-noeud";

  NodePanelWidget(const NodePanel& node, QWidget* parent);
  int ordre() const { return ordre_; }
  bool red() const { return red_; }
  bool has_popup() const { return has_popup_; }
  void set_red(bool red);
  // The caption's font for a view at `zoom` (1 = 100 %).
  void set_zoom(double zoom);

  // The hint as shown: the core's line break (character 13) becomes a new line.
  static QString tooltip_text(const std::string& hint);

 signals:
  // A drag of this panel ended; target is the Ordre of the panel it was
  // dropped on, or -1 when it was not dropped on a node panel.
  void drag_ended(int dragged, int target);
  void popup_requested(NodePanelWidget* panel, QPoint global_pos);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  int ordre_;
  bool red_ = false;
  bool has_popup_;
  QPoint press_pos_;
  bool pressed_ = false;
};

}  // namespace taviron::gui
