// The load dialog "Chargement" (a folder list confined to sauv/ and "OK"
// over the core Trestor_f) and the command "Charger requête" (an open-file
// dialog on the scenario files of save_dir, then charger_requete). The main
// window shows the dialog from "Charger structure" and runs the command from
// "Charger requête".
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "persistence/restor_p.h"

namespace taviron {
class Tbd;
}

namespace taviron::gui {

class FolderList;

class Trestor_form : public QDialog {
  Q_OBJECT
 public:
  explicit Trestor_form(Tbd& bd, QWidget* parent = nullptr);
  ~Trestor_form() override;

  // "OK" on the list's folder: loads it and closes, or gives the focus back
  // to the list without a message when the core refuses the folder.
  void ok();
  // What a change of the list's folder does: the core confines it to sauv/.
  void change_folder(const std::filesystem::path& folder);

  Trestor_f& core() { return core_; }
  FolderList* folder_list() const { return list_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  Trestor_f core_;
  FolderList* list_;
};

// "Charger requête": the open-file dialog (non-native, filter
// "interrog_*.db", starting in save_dir); a cancel changes nothing, a chosen
// file goes to charger_requete. Core failures propagate to the caller's guard.
void charger_requete_command(QWidget* parent, Tbd& bd);

}  // namespace taviron::gui
