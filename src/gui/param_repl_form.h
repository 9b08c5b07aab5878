// The parameters window "Paramètres de Simulation": its controls mirror the
// core Tparam_repl_f (boxes checked when they lose the focus, the family
// group enabling and filling the other controls, "Appliquer") and it shows
// the three request grids. The main window shows it modally from
// "&Paramètres de simulation" and sets the menu states that follow Simul afterwards.
#pragma once

#include <QDialog>

#include "workload/param_repl_p.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace taviron {
class Tbd;
}

namespace taviron::gui {

class RequestGrids;

class Tparam_repl_form : public QDialog {
  Q_OBJECT
 public:
  explicit Tparam_repl_form(Tbd& bd, QWidget* parent = nullptr);
  ~Tparam_repl_form() override;

  // The check run when Edit1, Edit2 or Edit3 loses the focus: a refused text
  // shows the core's message and the box gets the focus back. Returns whether
  // the text was accepted.
  bool leave_field(QLineEdit* field);
  // A click on the family group.
  void choose_family(int index);
  // "Appliquer": every control to the core, then appliquer(); a refusal is
  // shown and focuses the box the core names. The window stays open.
  void appliquer();

  Tparam_repl_f& core() { return core_; }
  QLineEdit* edit1() const { return edit1_; }
  QLineEdit* edit2() const { return edit2_; }
  QLineEdit* edit3() const { return edit3_; }
  // "Graine": the seed in force, empty while the draws follow the clock.
  QLineEdit* graine() const { return graine_; }
  QCheckBox* checkbox1() const { return checkbox1_; }
  QCheckBox* checkbox2() const { return checkbox2_; }
  QGroupBox* radio_group(int i) const { return i == 1 ? box1_ : i == 2 ? box2_ : box3_; }
  // The selected item of a group (-1: none) and a selection set as the user would.
  int selected(int group) const;
  void select(int group, int index);
  QPushButton* apply_button() const { return apply_; }
  RequestGrids* grids() const { return grids_; }

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QButtonGroup* group(int i) const;
  void set_selection(QButtonGroup* g, int index);
  void read_controls();
  void show_core();
  void focus_core_box();

  Tparam_repl_f core_;
  QLineEdit* edit1_;
  QLineEdit* edit2_;
  QLineEdit* edit3_;
  QLineEdit* graine_;
  QCheckBox* checkbox1_;
  QCheckBox* checkbox2_;
  QGroupBox* box1_;
  QGroupBox* box2_;
  QGroupBox* box3_;
  QButtonGroup* group1_;
  QButtonGroup* group2_;
  QButtonGroup* group3_;
  QPushButton* apply_;
  RequestGrids* grids_;
  QLineEdit* refused_field_ = nullptr;  // the box whose last check failed
  bool checking_ = false;
  bool refocusing_ = false;
};

}  // namespace taviron::gui
