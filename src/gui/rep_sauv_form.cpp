/*
 * Modal dialog that shows a folder list and leaves the decisions to core_. The list holds the
 * current selection: core_ supplies it on each show, confines every change to it, and receives it
 * back when OK is pressed. Both button handlers route core messages through a temporary port, so
 * that they appear over this dialog.
 */
#include "gui/rep_sauv_form.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "gui/folder_list.h"
#include "gui/gui_port.h"
#include "store/bd_p.h"

namespace taviron::gui {

namespace {

// While alive, the core's messages go to this dialog's boxes with each
// carriage return shown as a line break; everything else goes to the port
// that was in place.
class LineBreakPort : public UserPort {
 public:
  LineBreakPort(Tbd& bd, QWidget* dialog) : bd_(bd), previous_(bd.ui()), dialog_(dialog) {
    // previous_ was taken from bd.ui() in the initialiser list, before this call replaces it, so
    // the destructor can put it back.
    bd_.set_ui(*this);
  }
  // Also runs when the core throws, so the data module keeps no reference to a destroyed port.
  ~LineBreakPort() override { bd_.set_ui(previous_); }
  LineBreakPort(const LineBreakPort&) = delete;
  LineBreakPort& operator=(const LineBreakPort&) = delete;

  void message(const std::string& text) override {
    show_message(dialog_, QString::fromStdString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
  }
  std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                   const std::string& default_text) override {
    return previous_.input(caption, prompt, default_text);
  }
  void progress_begin(int maximum, int step, const std::string& text, const std::string& label) override {
    previous_.progress_begin(maximum, step, text, label);
  }
  void progress_step() override { previous_.progress_step(); }
  void progress_end() override { previous_.progress_end(); }

 private:
  Tbd& bd_;
  UserPort& previous_;
  QWidget* dialog_;
};

}  // namespace

Trep_sauv_form::Trep_sauv_form(Tbd& bd, QWidget* parent)
    : QDialog(parent), bd_(bd), core_(bd), list_(new FolderList(this)) {
  setObjectName("rep_sauv_f");
  setWindowTitle(QStringLiteral("Dossier de sauvegarde"));
  setModal(true);
  list_->set_display_base(bd.sauv_folder());
  list_->setMinimumSize(320, 260);

  auto* nouveau = new QPushButton(QStringLiteral("Nouveau dossier"), this);
  nouveau->setObjectName("Button_nouveau");
  auto* ok_button = new QPushButton(QStringLiteral("OK"), this);
  ok_button->setObjectName("Button_ok");
  // Push buttons in a QDialog are auto-default, so Enter pressed in the list could otherwise
  // trigger one.
  for (QPushButton* b : {nouveau, ok_button}) b->setAutoDefault(false);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(nouveau);
  buttons->addWidget(ok_button);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);

  connect(nouveau, &QPushButton::clicked, this, &Trep_sauv_form::nouveau_dossier);
  connect(ok_button, &QPushButton::clicked, this, &Trep_sauv_form::ok);
  connect(list_, &FolderList::folder_changed, this, &Trep_sauv_form::change_folder);
}

Trep_sauv_form::~Trep_sauv_form() = default;

void Trep_sauv_form::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous events come from the window system, for example on restoring a minimised window;
  // reloading then would discard the folder the user had reached.
  if (e->spontaneous()) return;
  run_guarded(this, [this] { list_->set_folder(core_.on_show()); });
  list_->setFocus(Qt::OtherFocusReason);
}

void Trep_sauv_form::change_folder(const std::filesystem::path& folder) {
  list_->set_folder(core_.confine(folder));
}

void Trep_sauv_form::nouveau_dossier() {
  auto answer = ask_input(this, QString(), QString(), QString());
  if (!answer) return;
  run_guarded(this, [this, &answer] {
    // Scoped to the lambda, so the previous port is back before an exception reaches run_guarded.
    LineBreakPort port(bd_, this);
    core_.nouveau_dossier(answer->toStdString());
  });
  list_->refresh();
}

void Trep_sauv_form::ok() {
  // Stays false if the core refuses or throws; the dialog then remains open with the focus on the
  // list.
  bool saved = false;
  run_guarded(this, [this, &saved] {
    LineBreakPort port(bd_, this);
    saved = core_.ok(list_->folder());
  });
  if (saved)
    accept();
  else
    list_->setFocus(Qt::OtherFocusReason);
}

}  // namespace taviron::gui
