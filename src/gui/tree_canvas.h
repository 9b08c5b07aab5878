// The drawing surface of the structure view: the father lines painted under
// the node panels, which it owns, at a zoom (1 = the layout's pixels). The
// main window puts it in a scroll area, rebuilds it from the core's
// TreePicture after every change and sets the zoom from its tree bar.
#pragma once

#include <QPoint>
#include <QWidget>
#include <vector>

#include "mainwindow/tree_view_p.h"

namespace taviron::gui {

class NodePanelWidget;

class TreeCanvas : public QWidget {
  Q_OBJECT
 public:
  // The zooms the view allows.
  static constexpr double kMinZoom = 0.1;
  static constexpr double kMaxZoom = 4.0;

  explicit TreeCanvas(QWidget* parent = nullptr);
  // Frees every panel and creates the panels and lines of the picture, at
  // the zoom in force. Old panels are hidden at once and deleted on return
  // to the event loop, since a redraw may be asked from inside a panel's
  // own handler.
  void show_picture(const TreePicture& picture);
  const std::vector<NodePanelWidget*>& panels() const { return panels_; }
  NodePanelWidget* panel(int ordre) const;
  // The lines in the layout's pixels (at 100 %).
  const std::vector<FatherLine>& lines() const { return lines_; }
  // Places, sizes, captions and lines scaled by `zoom`, clamped to
  // kMinZoom..kMaxZoom.
  void set_zoom(double zoom);
  double zoom() const { return zoom_; }
  // The size the whole tree needs at 100 %, and at the zoom in force.
  QSize layout_size() const { return layout_size_; }
  QSize tree_size() const;
  QSize sizeHint() const override { return tree_size(); }
  QSize minimumSizeHint() const override { return tree_size(); }

 signals:
  void panel_created(NodePanelWidget* panel);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void place_panels();

  std::vector<NodePanelWidget*> panels_;
  std::vector<QPoint> places_;  // each panel's place at 100 %
  std::vector<FatherLine> lines_;
  bool drawn_ = false;
  double zoom_ = 1.0;
  QSize layout_size_{0, 0};
};

}  // namespace taviron::gui
