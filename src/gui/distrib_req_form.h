// The request window "Distribution des requêtes": reads the mean, the two
// check boxes and the generator's choices (kChoiceFields, the arrivals box)
// into the core Tdistrib_req_f, runs "Distribuer" and "Actualiser", loads or
// writes a request trace, and shows the three request grids. The main window
// shows it modally from "&Distribution des &Requêtes"; hiding it rebuilds
// nb_donne.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <vector>

#include "workload/distrib_req_p.h"

class QCheckBox;
class QComboBox;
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
  // "Importer une trace…" / "Exporter la trace…": the file dialog
  // (non-native, object name "TraceDialog", filter "*.csv"), then the step
  // below; a cancel changes nothing.
  void importer();
  void exporter();
  // The trace steps themselves (import_trace / export_trace), guarded: a
  // refusal is shown and changes nothing; the grids show the tables again.
  // Each returns whether it was done.
  bool import_trace_file(const std::filesystem::path& file);
  bool export_trace_file(const std::filesystem::path& file);

  Tdistrib_req_f& core() { return core_; }
  QLineEdit* mean_edit() const { return mean_edit_; }
  QCheckBox* read_only_box() const { return read_only_; }
  QCheckBox* single_item_box() const { return single_item_; }
  RequestGrids* grids() const { return grids_; }
  // The edit box of kChoiceFields[i], and the arrivals box.
  QLineEdit* choice_edit(std::size_t i) const { return choice_edits_[i]; }
  QComboBox* arrivals_box() const { return arrivals_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void read_controls();
  void show_grids();
  QString choose_trace(bool save);

  Tdistrib_req_f core_;
  QLineEdit* mean_edit_;
  QCheckBox* read_only_;
  QCheckBox* single_item_;
  std::vector<QLineEdit*> choice_edits_;
  QComboBox* arrivals_;
  RequestGrids* grids_;
};

}  // namespace taviron::gui
