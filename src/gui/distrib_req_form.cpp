/*
 * Connects the request dialog's controls to a core object and shows its two count tables in the
 * grids. Showing the dialog lets the core prepare and fills the grids, the buttons run a core step
 * and load the tables again, and hiding it calls the core's on_close. Core calls made by these
 * events and buttons run under run_guarded, so a failure becomes a message.
 */
#include "gui/distrib_req_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "gui/gui_port.h"
#include "gui/request_grids.h"

namespace taviron::gui {

// core_ is declared before the widgets and so is built first, which lets the mean field start with
// the core's own text. Moving it below mean_edit_ in the class would read an unbuilt object.
Tdistrib_req_form::Tdistrib_req_form(Tbd& bd, QWidget* parent)
    : QDialog(parent),
      core_(bd),
      mean_edit_(new QLineEdit(QString::fromStdString(core_.mean_text), this)),
      read_only_(new QCheckBox(QStringLiteral("Lecture seule"), this)),
      single_item_(new QCheckBox(QStringLiteral("Une seule donnée"), this)),
      grids_(new RequestGrids(bd, this)) {
  setObjectName("distrib_req_f");
  setWindowTitle(QStringLiteral("Distribution des requêtes"));
  setModal(true);
  setWindowState(Qt::WindowMaximized);

  auto* label = new QLabel(QStringLiteral("Nombre moyen de requêtes  par client"), this);
  label->setObjectName("Label1");
  label->setBuddy(mean_edit_);
  mean_edit_->setObjectName("Edit1");
  mean_edit_->setMaximumWidth(80);
  read_only_->setObjectName("CheckBox1");
  single_item_->setObjectName("CheckBox2");
  auto* distribuer_button = new QPushButton(QStringLiteral("Distribuer"), this);
  distribuer_button->setObjectName("Button2");
  auto* actualiser_button = new QPushButton(QStringLiteral("Actualiser"), this);
  actualiser_button->setObjectName("Button3");
  for (QPushButton* b : {distribuer_button, actualiser_button}) b->setAutoDefault(false);

  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(mean_edit_);
  top->addSpacing(24);
  top->addWidget(read_only_);
  top->addWidget(single_item_);
  top->addSpacing(24);
  top->addWidget(distribuer_button);
  top->addWidget(actualiser_button);
  top->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grids_, 1);

  connect(distribuer_button, &QPushButton::clicked, this, &Tdistrib_req_form::distribuer);
  connect(actualiser_button, &QPushButton::clicked, this, &Tdistrib_req_form::actualiser);
}

Tdistrib_req_form::~Tdistrib_req_form() = default;

void Tdistrib_req_form::read_controls() {
  core_.mean_text = mean_edit_->text().toStdString();
  core_.read_only = read_only_->isChecked();
  core_.single_item = single_item_->isChecked();
}

void Tdistrib_req_form::show_grids() { grids_->show_counts(core_.by_item_client, core_.by_item_kind_client); }

void Tdistrib_req_form::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored. They must not start the core's opening work again.
  if (e->spontaneous()) return;
  run_guarded(this, [this] {
    core_.on_show();
    show_grids();
  });
}

void Tdistrib_req_form::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  // Minimising also hides the window, but the dialog is still in use then, so on_close is kept for
  // a real hide.
  if (e->spontaneous()) return;
  run_guarded(this, [this] { core_.on_close(); });
}

// Two guards are used so that the grids are loaded again even after a refusal. The focus goes to
// the mean field once the message has been dismissed.
void Tdistrib_req_form::distribuer() {
  bool ok = run_guarded(this, [this] {
    read_controls();
    core_.distribuer();
  });
  if (!ok) mean_edit_->setFocus(Qt::OtherFocusReason);
  run_guarded(this, [this] {
    core_.load_grids();
    show_grids();
  });
}

// Does not call read_controls, so changes made to the controls since the last distribuer() stay
// out of the core. A failure skips the reload.
void Tdistrib_req_form::actualiser() {
  run_guarded(this, [this] {
    core_.actualiser();
    core_.load_grids();
    show_grids();
  });
}

}  // namespace taviron::gui
