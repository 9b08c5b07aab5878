/*
 * Builds the parameters window and keeps its controls in step with core_, which holds the values
 * and takes the decisions. show_core() copies core_ to the controls; read_controls() copies them
 * back before choose_family() and appliquer() call the core. Edit1, Edit2 and Edit3 also reach the
 * core one at a time, when eventFilter() sees them lose the focus and leave_field() checks the
 * text. refused_field_ holds the last refused box and blocks appliquer() while it is set. The core
 * asks for a focus move through core_.focus, which focus_core_box() consumes.
 */
#include "gui/param_repl_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/field_focus.h"
#include "gui/gui_port.h"
#include "gui/request_grids.h"
#include "store/errors.h"

namespace taviron::gui {

namespace {

QLineEdit* make_edit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaximumWidth(90);
  return e;
}

QLabel* make_label(const char* text, const char* name, QWidget* parent) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(name);
  return l;
}

// A titled group of exclusive radio buttons, ids 0, 1, ... in item order.
QGroupBox* make_group(const char* title, const char* name, std::initializer_list<const char*> items,
                      QButtonGroup*& group, QWidget* parent) {
  auto* box = new QGroupBox(QString::fromUtf8(title), parent);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  // The caller gets the group through the reference, but box owns it. The id goes into the object
  // name before id++ moves on: "RadioGroup3" gives RadioGroup3_0 for "Stratégies" up to
  // RadioGroup3_2 for "Changement". checkedId() returns the same 0 to 2, so reordering the items
  // changes the number the core receives.
  group = new QButtonGroup(box);
  int id = 0;
  for (const char* item : items) {
    auto* b = new QRadioButton(QString::fromUtf8(item), box);
    b->setObjectName(QString::fromLatin1(name) + "_" + QString::number(id));
    group->addButton(b, id++);
    layout->addWidget(b);
  }
  return box;
}

}  // namespace

// make_group fills group1_ to group3_ while the boxes are being initialised. Those pointers are
// declared after the boxes and have no initializer, so the values stay; a nullptr default in the
// class would wipe them once the boxes are built.
Tparam_repl_form::Tparam_repl_form(Tbd& bd, QWidget* parent)
    : QDialog(parent),
      core_(bd),
      edit1_(make_edit("Edit1", this)),
      edit2_(make_edit("Edit2", this)),
      edit3_(make_edit("Edit3", this)),
      graine_(make_edit("EditGraine", this)),
      checkbox1_(new QCheckBox(QStringLiteral("Latence"), this)),
      checkbox2_(new QCheckBox(QStringLiteral("Ancêtre sans seuil"), this)),
      box1_(make_group("Cohérence", "RadioGroup1", {"ROWA", "Vote majoritaire"}, group1_, this)),
      box2_(make_group("Ecriture \\  clients", "RadioGroup2", {"Potentiels", "Tous"}, group2_, this)),
      box3_(make_group("Simulation /", "RadioGroup3", {"Stratégies", "Placements", "Changement"}, group3_,
                       this)),
      apply_(new QPushButton(QStringLiteral("Appliquer"), this)),
      grids_(new RequestGrids(bd, this)) {
  setObjectName("param_repl_f");
  setWindowTitle(QStringLiteral("Paramètres de Simulation"));
  setModal(true);
  setWindowState(Qt::WindowMaximized);
  checkbox1_->setObjectName("CheckBox1");
  checkbox2_->setObjectName("CheckBox2");
  apply_->setObjectName("Button1");
  // Push buttons in a QDialog are auto-default, so Return typed in a line edit would otherwise
  // press "Appliquer".
  apply_->setAutoDefault(false);

  auto* rule = new QFrame(this);
  rule->setObjectName("Shape1");
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Plain);
  rule->setLineWidth(1);

  auto* boxes = new QGridLayout;
  boxes->addWidget(make_label("Seuil", "Label1", this), 0, 0);
  boxes->addWidget(edit1_, 0, 1);
  boxes->addWidget(make_label("Taux du changement (%)", "Label4", this), 1, 0);
  boxes->addWidget(edit3_, 1, 1);
  // The long caption takes both columns of row 2, so its box goes to row 3, beside the note that
  // completes the caption.
  boxes->addWidget(make_label("Nombre de lecture à changer en écriture", "Label2", this), 2, 0, 1, 2);
  boxes->addWidget(edit2_, 3, 1);
  boxes->addWidget(make_label("(pour la simulation automatique)", "Label3", this), 3, 0);
  boxes->addWidget(make_label("Graine", "LabelGraine", this), 4, 0);
  boxes->addWidget(graine_, 4, 1);
  graine_->setPlaceholderText(QStringLiteral("horloge"));
  graine_->setToolTip(QStringLiteral("Graine des tirages aléatoires ; vide : l'horloge"));
  boxes->setColumnStretch(0, 1);

  auto* controls = new QVBoxLayout;
  controls->addWidget(box1_);
  controls->addWidget(box3_);
  controls->addWidget(box2_);
  controls->addWidget(checkbox1_);
  controls->addWidget(checkbox2_);
  controls->addSpacing(6);
  controls->addWidget(rule);
  controls->addSpacing(6);
  controls->addLayout(boxes);
  controls->addSpacing(12);
  controls->addWidget(apply_);
  controls->addStretch(1);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(controls);
  layout->addSpacing(12);
  layout->addWidget(grids_, 1);

  // graine_ has no check on leaving: its text reaches the core only through read_controls().
  // eventFilter() casts what it watches to QLineEdit, so no other kind of widget may be given this
  // filter.
  for (QLineEdit* e : {edit1_, edit2_, edit3_}) e->installEventFilter(this);
  connect(group3_, &QButtonGroup::idClicked, this, &Tparam_repl_form::choose_family);
  connect(apply_, &QPushButton::clicked, this, &Tparam_repl_form::appliquer);

  core_.on_create();
  show_core();
}

Tparam_repl_form::~Tparam_repl_form() = default;

// Any number other than 1 or 2 means the third group, as in radio_group().
QButtonGroup* Tparam_repl_form::group(int i) const { return i == 1 ? group1_ : i == 2 ? group2_ : group3_; }

int Tparam_repl_form::selected(int g) const { return group(g)->checkedId(); }

// click() emits idClicked as the mouse does, so select(3, 1) runs choose_family(1), whereas
// set_selection() only moves the mark. A disabled button ignores the click, and an index without a
// button does nothing.
void Tparam_repl_form::select(int g, int index) {
  if (QAbstractButton* b = group(g)->button(index)) b->click();
}

// An index without a button, such as the -1 checkedId() gives when nothing is selected, clears the
// group. setChecked() does not emit idClicked, so show_core() can come here from choose_family()
// without starting it again.
void Tparam_repl_form::set_selection(QButtonGroup* g, int index) {
  if (QAbstractButton* b = g->button(index)) {
    b->setChecked(true);
    return;
  }
  // No item selected: an exclusive group cannot uncheck its button.
  g->setExclusive(false);
  if (QAbstractButton* b = g->checkedButton()) b->setChecked(false);
  g->setExclusive(true);
}

void Tparam_repl_form::show_core() {
  edit1_->setText(QString::fromStdString(core_.edit1));
  edit2_->setText(QString::fromStdString(core_.edit2));
  edit3_->setText(QString::fromStdString(core_.edit3));
  graine_->setText(QString::fromStdString(core_.graine));
  checkbox1_->setChecked(core_.checkbox1);
  checkbox2_->setChecked(core_.checkbox2);
  set_selection(group1_, core_.radio1);
  set_selection(group2_, core_.radio2);
  set_selection(group3_, core_.radio3);
  edit2_->setEnabled(core_.edit2_enabled);
  edit3_->setEnabled(core_.edit3_enabled);
  box2_->setEnabled(core_.radio2_enabled);
}

void Tparam_repl_form::read_controls() {
  core_.edit1 = edit1_->text().toStdString();
  core_.edit2 = edit2_->text().toStdString();
  core_.edit3 = edit3_->text().toStdString();
  // Trimmed so that a box holding only spaces counts as empty, which means the clock; " 42 "
  // arrives as "42".
  core_.graine = graine_->text().trimmed().toStdString();
  core_.checkbox1 = checkbox1_->isChecked();
  core_.checkbox2 = checkbox2_->isChecked();
  core_.radio1 = group1_->checkedId();
  core_.radio2 = group2_->checkedId();
  core_.radio3 = group3_->checkedId();
}

void Tparam_repl_form::focus_core_box() {
  QLineEdit* box = core_.focus == Tparam_repl_f::Focus::edit1    ? edit1_
                   : core_.focus == Tparam_repl_f::Focus::edit2  ? edit2_
                   : core_.focus == Tparam_repl_f::Focus::edit3  ? edit3_
                   : core_.focus == Tparam_repl_f::Focus::graine ? graine_
                                                                 : nullptr;
  // Cleared before the focus moves, so that a request is served once. A request for a disabled box
  // is dropped, since such a box cannot take the focus.
  core_.focus = Tparam_repl_f::Focus::none;
  if (box && box->isEnabled()) box->setFocus(Qt::OtherFocusReason);
}

void Tparam_repl_form::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A spontaneous show comes from the window system, as when a minimised window is restored;
  // reloading then would overwrite what the user has typed.
  if (e->spontaneous()) return;
  // A refusal left from the last time the window was open would block "Appliquer" although
  // show_core() refills the boxes.
  refused_field_ = nullptr;
  run_guarded(this, [this] {
    core_.focus = Tparam_repl_f::Focus::none;
    core_.on_show();
    show_core();
    grids_->show_counts(core_.by_item_client, core_.by_item_kind_client);
  });
  focus_core_box();
}

bool Tparam_repl_form::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    auto* fe = static_cast<QFocusEvent*>(event);
    // Leaving the window as a whole (a message box, a popup) is not leaving the
    // box, nor is a box losing the focus because the family just disabled it.
    auto* box = static_cast<QLineEdit*>(watched);
    if (!refocusing_ && box->isEnabled() && leaves_field(*fe)) leave_field(box);
  }
  return QDialog::eventFilter(watched, event);
}

bool Tparam_repl_form::leave_field(QLineEdit* field) {
  return check_field(
      *this, *field, checking_, refocusing_,
      [this, field] {
        // Each branch hands over one box and then shows the text the core holds, so a value the
        // core rewrites becomes visible at once.
        std::string text = field->text().toStdString();
        if (field == edit1_) {
          core_.leave_edit1(text);
          field->setText(QString::fromStdString(core_.edit1));
        } else if (field == edit2_) {
          core_.leave_edit2(text);
          field->setText(QString::fromStdString(core_.edit2));
        } else if (field == edit3_) {
          core_.leave_edit3(text);
          field->setText(QString::fromStdString(core_.edit3));
        }
        // Reached only if the core's check did not throw. Just the refused box itself lifts the
        // refusal: a good Edit2 does not clear a refused Edit1.
        if (refused_field_ == field) refused_field_ = nullptr;
      },
      [this, field] {
        refused_field_ = field;
        // The refused box gets the focus back, so a request from the core must not linger and move
        // it at the next focus_core_box().
        core_.focus = Tparam_repl_f::Focus::none;
      });
}

void Tparam_repl_form::choose_family(int index) {
  read_controls();  // what the user typed elsewhere stays in the boxes
  // After a click the new button is already checked, so read_controls() has put the new index in
  // core_.radio3 before this call.
  core_.choose_family(index);
  show_core();
  focus_core_box();
}

void Tparam_repl_form::appliquer() {
  // The click that took the focus from a refused box has just shown its message.
  if (refused_field_) return;
  core_.focus = Tparam_repl_f::Focus::none;
  read_controls();
  // Also stays false when the core throws, so ok is needed to tell that case from a plain false
  // return, the one in which Edit3 takes the core's text.
  bool done = false;
  bool ok = run_guarded(this, [this, &done] { done = core_.appliquer(); });
  if (ok && !done) edit3_->setText(QString::fromStdString(core_.edit3));  // the rate the core proposes
  focus_core_box();
}

}  // namespace taviron::gui
