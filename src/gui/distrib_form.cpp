/*
 * Drives a core structure object through numbered steps from one dialog, with the levels shown in
 * a table model. A step handler first posts the edit still pending in the grid, then calls the
 * core, then refreshes what the step changed on screen. The text fields take another path: an
 * event filter catches their loss of focus and hands the text to the core for checking. Handlers
 * run the core calls under run_guarded, so an exception ends the step with a message and leaves
 * the dialog open. Only a successful last step closes the window.
 */
#include "gui/distrib_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/field_focus.h"
#include "gui/gui_port.h"
#include "gui/niveau_model.h"
#include "store/bd_p.h"
#include "store/errors.h"

namespace taviron::gui {

namespace {
QPushButton* make_button(const char* caption, const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in an edit field
  // would click one of them and run a step.
  b->setAutoDefault(false);
  return b;
}
QLineEdit* make_edit(const char* text, const char* name, QWidget* parent) {
  auto* e = new QLineEdit(QString::fromUtf8(text), parent);
  e->setObjectName(name);
  e->setMaximumWidth(120);
  return e;
}
}  // namespace

// CustomizeWindowHint with only the title hint gives a title bar without a close button, in line
// with reject() and closeEvent(), which refuse to close. The widgets and the model are children of
// the dialog, so Qt deletes them and the destructor has nothing to do.
Tdistrib_form::Tdistrib_form(Tbd& bd, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      bd_(bd),
      core_(bd),
      model_(new NiveauModel(bd, this)),
      level_edit_(make_edit("4", "Edit_niveaux", this)),
      grid_(new QTableView(this)),
      variable_bandwidth_(new QCheckBox(QStringLiteral("bande variable"), this)),
      max_value_(new QLabel(this)),
      min_value_(new QLabel(this)),
      replica_edit_(make_edit("", "Edit_repliques", this)),
      size_edit_(make_edit("1000", "Edit_taille", this)),
      finish_(make_button("4-Terminer", "Button_terminer", this)) {
  setObjectName("distrib_f");
  setWindowTitle(QStringLiteral("Distribution Noeuds et Répliques"));
  setModal(true);

  grid_->setObjectName("Grid_niveaux");
  grid_->setModel(model_);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setMinimumSize(640, 300);
  variable_bandwidth_->setObjectName("bande_variable");
  max_value_->setObjectName("Label_max");
  min_value_->setObjectName("Label_min");

  auto* levels_button = make_button("1- Nombre de niveaux", "Button_niveaux", this);
  auto* nodes_button = make_button("2 - Distribution - Noeuds", "Button_noeuds", this);
  auto* replicas_button = make_button("3 - Distribution - Repliques", "Button_repliques", this);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Nombre de niveaux (Intermediaires + Clients)"), this));
  top->addWidget(level_edit_);
  top->addWidget(levels_button);
  top->addStretch();

  auto* counts = new QGridLayout;
  counts->addWidget(variable_bandwidth_, 0, 0, 1, 2);
  counts->addWidget(new QLabel(QStringLiteral("Le nombre maximal de répliques"), this), 1, 0);
  counts->addWidget(max_value_, 2, 0);
  counts->addWidget(new QLabel(QStringLiteral("Le nombre minimal de répliques"), this), 1, 1);
  counts->addWidget(min_value_, 2, 1);
  counts->addWidget(nodes_button, 3, 0, 1, 2);
  counts->addWidget(new QLabel(QStringLiteral("Nombre de répliques"), this), 4, 0);
  counts->addWidget(replica_edit_, 4, 1);
  counts->addWidget(replicas_button, 5, 0, 1, 2);
  counts->addWidget(new QLabel(QStringLiteral("Taille des données (Mo)"), this), 6, 0);
  counts->addWidget(size_edit_, 6, 1);
  counts->addWidget(finish_, 7, 0, 1, 2);
  // Row 8 holds no widget. Its stretch takes the spare height, so rows 0 to 7 stay packed at the
  // top.
  counts->setRowStretch(8, 1);

  auto* middle = new QHBoxLayout;
  middle->addWidget(grid_, 1);
  middle->addLayout(counts);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle);

  // The filter is installed on these three line edits only; eventFilter relies on that when it
  // casts the watched object to QLineEdit without a test.
  for (QLineEdit* e : {level_edit_, replica_edit_, size_edit_}) e->installEventFilter(this);
  connect(levels_button, &QPushButton::clicked, this, &Tdistrib_form::step_levels);
  connect(nodes_button, &QPushButton::clicked, this, &Tdistrib_form::step_nodes);
  connect(replicas_button, &QPushButton::clicked, this, &Tdistrib_form::step_replicas);
  connect(finish_, &QPushButton::clicked, this, &Tdistrib_form::step_finish);
  connect(grid_, &QTableView::doubleClicked, this, &Tdistrib_form::grid_double_clicked);
  // This must come after setModel, which gives the view a new selection model; a connection made
  // earlier would stay on the old one. Moving to another row posts the edit pending in the row
  // being left.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex&, const QModelIndex&) { model_->post_pending(); });
  connect(model_, &NiveauModel::refused, this, [this](const QString& m) { show_message(this, m); });
}

Tdistrib_form::~Tdistrib_form() = default;

// on_show runs first because the button state read next comes from the core. The model is reloaded
// before the base class handles the event, under the guard so that a failed read shows a message
// instead of throwing out of an event handler.
void Tdistrib_form::showEvent(QShowEvent* e) {
  core_.on_show();
  finish_->setEnabled(core_.finish_enabled);
  run_guarded(this, [this] { model_->reload(); });
  QDialog::showEvent(e);
}

// Closing is let through only while step_finish is inside accept(). Some Qt releases send a close
// event from accept(), and ignoring that one would keep a finished dialog open.
void Tdistrib_form::closeEvent(QCloseEvent* e) {
  if (finishing_)
    QDialog::closeEvent(e);
  else
    e->ignore();
}

bool Tdistrib_form::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    auto* fe = static_cast<QFocusEvent*>(event);
    // Leaving the window as a whole (another window, a popup) is not leaving the field.
    if (!refocusing_ && leaves_field(*fe)) leave_field(static_cast<QLineEdit*>(watched));
  }
  // The event is passed on, not consumed, so the line edit still does its own focus-out work after
  // the check.
  return QDialog::eventFilter(watched, event);
}

// Chooses the core check that belongs to the field. A check refuses by throwing TavironError,
// which check_field turns into a message and a return of the focus.
bool Tdistrib_form::leave_field(QLineEdit* field) {
  return check_field(*this, *field, checking_, refocusing_, [this, field] {
    std::string text = field->text().toStdString();
    if (field == level_edit_) {
      core_.leave_level_count(text);
    } else if (field == replica_edit_) {
      core_.leave_replica_count(text);
    } else if (field == size_edit_) {
      // leave_size returns the text to display, so this field is rewritten after an accepted
      // check, while the other two keep what was typed. If it throws, setText is not reached and
      // the refused text stays for correction.
      field->setText(QString::fromStdString(core_.leave_size(text)));
    }
  });
}

void Tdistrib_form::step_levels() {
  run_guarded(this, [this] {
    model_->post_pending();
    // The level count is not passed here: leave_field hands it to the core when its field loses
    // the focus. If this call throws, the reload below is skipped.
    core_.build_levels();
    model_->reload();
  });
}

void Tdistrib_form::step_nodes() {
  run_guarded(this, [this] {
    model_->post_pending();
    core_.distribute_nodes();
  });
  // Outside the guard on purpose of order: the labels, the replica field and the finish button are
  // set from the core even when the distribution failed.
  show_counts();
}

// Both labels are blank while counts_shown is false. The replica field is overwritten with the
// core's text, so whatever was typed there before is lost.
void Tdistrib_form::show_counts() {
  max_value_->setText(core_.counts_shown ? QString::number(core_.maximum) : QString());
  min_value_->setText(core_.counts_shown ? QString::number(core_.minimum) : QString());
  replica_edit_->setText(QString::fromStdString(core_.replica_count_text));
  finish_->setEnabled(core_.finish_enabled);
}

void Tdistrib_form::step_replicas() {
  run_guarded(this, [this] {
    model_->post_pending();
    core_.distribute_replicas();
    model_->reload();
  });
}

// The check box and the size text are copied to the core here, just before finish() uses its
// state. The text is read again from the field, whether or not a focus change has checked it. On
// failure the dialog stays open and the user can try again.
void Tdistrib_form::step_finish() {
  std::string message;
  bool ok = run_guarded(this, [this, &message] {
    model_->post_pending();
    core_.variable_bandwidth = variable_bandwidth_->isChecked();
    core_.size_text = size_edit_->text().toStdString();
    message = core_.finish();
    model_->reload();
  });
  if (!ok) return;
  show_message(this, QString::fromStdString(message));
  // The flag covers accept() alone and is cleared afterwards, because the same dialog object can
  // be shown again and must then refuse to close as before.
  finishing_ = true;
  accept();
  finishing_ = false;
}

// Only the ColRepliq column reacts; a double-click elsewhere returns before anything is posted.
// The row is turned into its niveau after the pending edit is posted, and the grid is reloaded
// only when toggle_repliq returns true.
void Tdistrib_form::grid_double_clicked(const QModelIndex& index) {
  if (!index.isValid() || index.column() != NiveauModel::ColRepliq) return;
  run_guarded(this, [this, &index] {
    model_->post_pending();
    int niveau = model_->niveau_at(index.row());
    if (core_.toggle_repliq(niveau)) model_->reload();
  });
}

}  // namespace taviron::gui
