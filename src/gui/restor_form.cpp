/*
 * Provides the two ways of loading saved data: a dialog that picks a folder, and a command that
 * picks one request file. In the dialog, the core supplies the starting folder and confines each
 * change, and ok() closes the window only when the core reports a load. The command needs no
 * dialog class and hands the chosen path to charger_requete().
 */
#include "gui/restor_form.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "gui/folder_list.h"
#include "gui/gui_port.h"
#include "persistence/requetes_p.h"
#include "store/bd_p.h"

namespace taviron::gui {

Trestor_form::Trestor_form(Tbd& bd, QWidget* parent)
    : QDialog(parent), core_(bd), list_(new FolderList(this)) {
  setObjectName("restor_f");
  setWindowTitle(QStringLiteral("Chargement"));
  setModal(true);
  list_->set_display_base(bd.sauv_folder());
  list_->setMinimumSize(320, 260);

  auto* ok_button = new QPushButton(QStringLiteral("OK"), this);
  ok_button->setObjectName("Button_ok");
  ok_button->setAutoDefault(false);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok_button);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);

  connect(ok_button, &QPushButton::clicked, this, &Trestor_form::ok);
  connect(list_, &FolderList::folder_changed, this, &Trestor_form::change_folder);
}

Trestor_form::~Trestor_form() = default;

void Trestor_form::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Only a show requested by the program starts again from the core's folder; a restored window
  // keeps the folder the user had reached.
  if (e->spontaneous()) return;
  run_guarded(this, [this] { list_->set_folder(core_.on_show()); });
  list_->setFocus(Qt::OtherFocusReason);
}

void Trestor_form::change_folder(const std::filesystem::path& folder) {
  list_->set_folder(core_.confine(folder));
}

void Trestor_form::ok() {
  // Remains false if the core throws, so the window stays open for another choice.
  bool loaded = false;
  run_guarded(this, [this, &loaded] { loaded = core_.ok(list_->folder()); });
  if (loaded)
    accept();
  else
    list_->setFocus(Qt::OtherFocusReason);
}

void charger_requete_command(QWidget* parent, Tbd& bd) {
  QFileDialog dialog(parent);
  dialog.setObjectName("OpenDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(QStringLiteral("interrog_*.db"));
  dialog.setDirectory(QString::fromStdString(bd.ctx.save_dir));
  dialog.selectFile(QString());
  // Leaving the file dialog without a choice loads nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // ExistingFile mode allows a single file, so first() is the whole selection. This call is not
  // wrapped in run_guarded, so an exception goes on to the caller.
  charger_requete(bd, std::filesystem::path(dialog.selectedFiles().first().toStdString()));
}

}  // namespace taviron::gui
