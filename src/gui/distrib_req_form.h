// The request window "Distribution des requêtes": reads the mean and the two
// check boxes into the core Tdistrib_req_f, runs "Distribuer" and
// "Actualiser", and shows the three request grids. The main window shows it
// modally from "&Distribution des &Requêtes"; hiding it rebuilds nb_donne.
#pragma once

#include <QDialog>

#include "workload/distrib_req_p.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace taviron {
class Tbd;
}

namespace taviron::gui {

class RequestGrids;

class Tdistrib_req_form : public QDialog {
  Q_OBJECT
 public:
  explicit Tdistrib_req_form(Tbd& bd, QWidget* parent = nullptr);
  ~Tdistrib_req_form() override;

  // Button handlers: the controls go to the core, the step runs guarded (a
  // refusal is shown) and the grids show the tables again.
  void distribuer();
  void actualiser();

  Tdistrib_req_f& core() { return core_; }
  QLineEdit* mean_edit() const { return mean_edit_; }
  QCheckBox* read_only_box() const { return read_only_; }
  QCheckBox* single_item_box() const { return single_item_; }
  RequestGrids* grids() const { return grids_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void read_controls();
  void show_grids();

  Tdistrib_req_f core_;
  QLineEdit* mean_edit_;
  QCheckBox* read_only_;
  QCheckBox* single_item_;
  RequestGrids* grids_;
};

}  // namespace taviron::gui
