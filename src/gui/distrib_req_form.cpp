/*
 * Builds the request window and passes the user's actions to core_, which holds the generator's
 * settings and the counts shown in the grids. The edit boxes start from the core's texts, and
 * read_controls copies them back just before a distribution. Work started by a button or by
 * showing or hiding the window runs inside run_guarded, whose result tells whether it succeeded.
 * After a step that changes requests, load_grids refreshes the core's counts and show_grids then
 * displays them.
 */
#include "gui/distrib_req_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "exchange/trace_files.h"
#include "gui/gui_port.h"
#include "gui/request_grids.h"
#include "store/bd_p.h"

namespace taviron::gui {

// core_ is declared first in the class and so is built first; mean_edit_ relies on this, as it
// takes its starting text from core_.
Tdistrib_req_form::Tdistrib_req_form(Tbd& bd, QWidget* parent)
    : QDialog(parent),
      core_(bd),
      mean_edit_(new QLineEdit(QString::fromStdString(core_.mean_text), this)),
      read_only_(new QCheckBox(QStringLiteral("Lecture seule"), this)),
      single_item_(new QCheckBox(QStringLiteral("Une seule donnée"), this)),
      arrivals_(new QComboBox(this)),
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
  // In a QDialog, push buttons are auto-default unless told otherwise, and Enter in an edit box
  // would then press one of them.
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

  // The generator's choices, one edit box per field, then the arrivals.
  auto* choices = new QHBoxLayout;
  // f.text is a pointer to a member of the core, so core_.*f.text is the setting this box edits.
  // Boxes are appended in table order, and read_controls and choice_edit rely on box i matching
  // kChoiceFields[i].
  for (const ChoiceField& f : kChoiceFields) {
    auto* edit = new QLineEdit(QString::fromStdString(core_.*f.text), this);
    edit->setObjectName(QStringLiteral("Edit_") + QString::fromLatin1(f.option));
    edit->setMaximumWidth(60);
    auto* caption = new QLabel(QString::fromUtf8(f.caption), this);
    caption->setBuddy(edit);
    choices->addWidget(caption);
    choices->addWidget(edit);
    choices->addSpacing(12);
    choice_edits_.push_back(edit);
  }
  arrivals_->setObjectName("Combo_arrivees");
  // The choice is read back by position, not by text, so the order of kArrivalsTexts matters:
  // read_controls takes index 1 as poisson.
  for (const char* text : kArrivalsTexts) arrivals_->addItem(QString::fromUtf8(text));
  auto* arrivals_caption = new QLabel(QString::fromUtf8(kCaptionArrivals), this);
  arrivals_caption->setBuddy(arrivals_);
  choices->addWidget(arrivals_caption);
  choices->addWidget(arrivals_);
  choices->addSpacing(24);
  auto* import_button = new QPushButton(QStringLiteral("Importer une trace…"), this);
  import_button->setObjectName("Button_importer");
  auto* export_button = new QPushButton(QStringLiteral("Exporter la trace…"), this);
  export_button->setObjectName("Button_exporter");
  for (QPushButton* b : {import_button, export_button}) {
    b->setAutoDefault(false);
    choices->addWidget(b);
  }
  choices->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(choices);
  layout->addWidget(grids_, 1);

  connect(distribuer_button, &QPushButton::clicked, this, &Tdistrib_req_form::distribuer);
  connect(actualiser_button, &QPushButton::clicked, this, &Tdistrib_req_form::actualiser);
  connect(import_button, &QPushButton::clicked, this, &Tdistrib_req_form::importer);
  connect(export_button, &QPushButton::clicked, this, &Tdistrib_req_form::exporter);
}

Tdistrib_req_form::~Tdistrib_req_form() = default;

// Copies the texts as typed, without checking them, so a bad value is refused only by the core
// step that uses it. Only distribuer calls this: changes made in the boxes do not reach core_
// through Actualiser or the trace buttons.
void Tdistrib_req_form::read_controls() {
  core_.mean_text = mean_edit_->text().toStdString();
  core_.read_only = read_only_->isChecked();
  core_.single_item = single_item_->isChecked();
  for (std::size_t i = 0; i < choice_edits_.size(); ++i)
    core_.*kChoiceFields[i].text = choice_edits_[i]->text().toStdString();
  // Any index but 1, including the -1 of a box with no selection, means uniforme.
  core_.arrivals = arrivals_->currentIndex() == 1 ? Arrivals::poisson : Arrivals::uniforme;
}

// Displays counts core_ already holds; callers first run load_grids or, when the window opens,
// on_show.
void Tdistrib_req_form::show_grids() { grids_->show_counts(core_.by_item_client, core_.by_item_kind_client); }

// Spontaneous events come from the window system, for example when a minimised window is restored.
// They are skipped so that on_show runs only when the program itself shows the window.
void Tdistrib_req_form::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (e->spontaneous()) return;
  run_guarded(this, [this] {
    core_.on_show();
    show_grids();
  });
}

// As in showEvent, a spontaneous hide such as minimising is not a close and must not run on_close.
void Tdistrib_req_form::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  if (e->spontaneous()) return;
  run_guarded(this, [this] { core_.on_close(); });
}

// The reload has its own guard so that it also runs after a refused distribution, and the grids
// then show what the tables hold at that point. On failure the focus goes to the mean box first.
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

// One guard covers the whole sequence, so a failure in the core step skips the reload and leaves
// the grids as they were, unlike in distribuer.
void Tdistrib_req_form::actualiser() {
  run_guarded(this, [this] {
    core_.actualiser();
    core_.load_grids();
    show_grids();
  });
}

// Both callers take an empty result as a cancelled dialog and do nothing.
QString Tdistrib_req_form::choose_trace(bool save) {
  return choose_file(this, QStringLiteral("TraceDialog"),
                     save ? QStringLiteral("Exporter la trace") : QStringLiteral("Importer une trace"),
                     QStringLiteral("Traces (*.csv)"), save, QStringLiteral("csv"));
}

void Tdistrib_req_form::importer() {
  const QString file = choose_trace(false);
  if (!file.isEmpty()) import_trace_file(file.toStdString());
}

void Tdistrib_req_form::exporter() {
  const QString file = choose_trace(true);
  if (!file.isEmpty()) export_trace_file(file.toStdString());
}

// Kept apart from the file dialog so that it can be called with a known path. The grids are
// reloaded whether or not the import succeeded, and the returned value reports the import alone,
// not the reload.
bool Tdistrib_req_form::import_trace_file(const std::filesystem::path& file) {
  const bool ok = run_guarded(this, [&] { import_trace(core_.bd(), file); });
  run_guarded(this, [this] {
    core_.load_grids();
    show_grids();
  });
  return ok;
}

bool Tdistrib_req_form::export_trace_file(const std::filesystem::path& file) {
  return run_guarded(this, [&] { export_trace(core_.bd().db(), file); });
}

}  // namespace taviron::gui
