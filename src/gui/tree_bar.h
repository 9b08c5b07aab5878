// The bar above the structure view of the main window, two rows that fit
// the narrowest window (800 pixels): the zoom (out, in, "Taille réelle",
// "Ajuster à la fenêtre", and the zoom in force) with the choice of the item
// (1 to 4) whose replicas the panels show, then the legend of what the
// colours, lines and hints mean for that item. The main window owns it,
// binds its actions to the view and redraws when the item changes.
#pragma once

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;

namespace taviron::gui {

class TreeBar : public QWidget {
  Q_OBJECT
 public:
  explicit TreeBar(QWidget* parent = nullptr);

  // Ctrl+- , Ctrl++ (or Ctrl+=), Ctrl+0, Ctrl+Maj+A; the window's shortcuts.
  QAction* zoom_out_action() const { return zoom_out_; }
  QAction* zoom_in_action() const { return zoom_in_; }
  QAction* actual_size_action() const { return actual_size_; }
  QAction* fit_action() const { return fit_; }
  // Shows the zoom in force, as "NN %".
  void show_zoom(double zoom);
  QLabel* zoom_label() const { return zoom_label_; }

  // The item whose replicas are drawn, 1 to 4.
  int item() const;
  void set_item(int item);
  QComboBox* item_box() const { return item_box_; }

  // The legend: the swatches and their texts for the item chosen.
  QWidget* legend() const { return legend_; }
  QLabel* holder_text() const { return holder_text_; }
  QLabel* hint_text() const { return hint_text_; }
  // Shown while the item drawn is not 1: the popup edits item 1 only.
  QLabel* edit_note() const { return edit_note_; }

 signals:
  void item_chosen(int item);

 private:
  void show_item_texts();

  QAction* zoom_out_;
  QAction* zoom_in_;
  QAction* actual_size_;
  QAction* fit_;
  QLabel* zoom_label_;
  QComboBox* item_box_;
  QWidget* legend_;
  QLabel* holder_text_;
  QLabel* hint_text_;
  QLabel* edit_note_;
};

}  // namespace taviron::gui
