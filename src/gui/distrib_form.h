// The structure window "Distribution Noeuds et Répliques": reads its
// controls and drives the core Tdistrib_f step by step. The main window owns
// one instance and shows it modally from "Distribution des &Noeuds".
#pragma once

#include <QDialog>

#include "structure/distrib_p.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace taviron {
class Tbd;
}

namespace taviron::gui {

class NiveauModel;

class Tdistrib_form : public QDialog {
  Q_OBJECT
 public:
  explicit Tdistrib_form(Tbd& bd, QWidget* parent = nullptr);
  ~Tdistrib_form() override;

  // The field check run when one of the three edit fields loses the focus:
  // on a refused value the message is shown and the field gets the focus back.
  // Returns whether the value was accepted.
  bool leave_field(QLineEdit* field);

  // The button handlers and the grid's double-click.
  void step_levels();
  void step_nodes();
  void step_replicas();
  void step_finish();
  void grid_double_clicked(const QModelIndex& index);

  Tdistrib_f& core() { return core_; }
  NiveauModel* model() const { return model_; }
  QLineEdit* level_edit() const { return level_edit_; }
  QLineEdit* replica_edit() const { return replica_edit_; }
  QLineEdit* size_edit() const { return size_edit_; }
  QTableView* grid() const { return grid_; }
  QPushButton* finish_button() const { return finish_; }

  // No way out but "4-Terminer": Escape and the window's close are ignored.
  void reject() override {}

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show_counts();

  Tbd& bd_;
  Tdistrib_f core_;
  NiveauModel* model_;
  QLineEdit* level_edit_;
  QTableView* grid_;
  QCheckBox* variable_bandwidth_;
  QLabel* max_value_;
  QLabel* min_value_;
  QLineEdit* replica_edit_;
  QLineEdit* size_edit_;
  QPushButton* finish_;
  bool checking_ = false;
  bool refocusing_ = false;
  bool finishing_ = false;
};

}  // namespace taviron::gui
