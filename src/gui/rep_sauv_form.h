// The save-folder dialog "Dossier de sauvegarde": a folder list confined to
// the root the core chooses (by save_mode and Rowa), "Nouveau dossier" and
// "OK" over the core Trep_sauv_f. The main window shows it modally from
// "sauvgarder" / "Structure".
#pragma once

#include <QDialog>

#include "persistence/rep_sauv_p.h"

class QPushButton;

namespace taviron {
class Tbd;
}

namespace taviron::gui {

class FolderList;

class Trep_sauv_form : public QDialog {
  Q_OBJECT
 public:
  explicit Trep_sauv_form(Tbd& bd, QWidget* parent = nullptr);
  ~Trep_sauv_form() override;

  // "Nouveau dossier": an input box with empty caption, prompt and default,
  // then the core's checks (their messages shown on separate lines).
  void nouveau_dossier();
  // "OK" on the list's folder: saves and closes, or gives the focus back to
  // the list without a message when the core refuses the folder.
  void ok();
  // What a change of the list's folder does: the core confines it to the root.
  void change_folder(const std::filesystem::path& folder);

  Trep_sauv_f& core() { return core_; }
  FolderList* folder_list() const { return list_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  Tbd& bd_;
  Trep_sauv_f core_;
  FolderList* list_;
};

}  // namespace taviron::gui
