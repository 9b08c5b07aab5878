// The drawing surface of the structure view: the father lines painted under
// the node panels, which it owns. The main window puts it in a scroll area
// and rebuilds it from the core's TreePicture after every change.
#pragma once

#include <QWidget>
#include <vector>

#include "mainwindow/tree_view_p.h"

namespace taviron::gui {

class NodePanelWidget;

class TreeCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit TreeCanvas(QWidget* parent = nullptr);
  // Frees every panel and creates the panels and lines of the picture.
  // Old panels are hidden at once and deleted on return to the event loop,
  // since a redraw may be asked from inside a panel's own handler.
  void show_picture(const TreePicture& picture);
  const std::vector<NodePanelWidget*>& panels() const { return panels_; }
  NodePanelWidget* panel(int ordre) const;
  const std::vector<FatherLine>& lines() const { return lines_; }
  // The size the whole tree needs.
  QSize tree_size() const { return tree_size_; }
  QSize sizeHint() const override { return tree_size_; }
  QSize minimumSizeHint() const override { return tree_size_; }

 signals:
  void panel_created(NodePanelWidget* panel);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::vector<NodePanelWidget*> panels_;
  std::vector<FatherLine> lines_;
  bool drawn_ = false;
  QSize tree_size_{0, 0};
};

}  // namespace taviron::gui
