/*
 * Puts up the program's modal dialogs and shows the messages, questions and progress of a run in
 * them and in widgets borrowed from the window. show_message, ask_input and ask_save_file look
 * first at one shared set of hooks and open the real dialog when theirs is empty, while
 * choose_file goes straight to its dialog. The two guards turn an exception into a message, one at
 * once, the other from the event loop. progress_begin and campaign_begin set step_, the increment
 * that progress_step adds until the matching end call hides the widgets.
 */
#include "gui/gui_port.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "store/errors.h"

namespace taviron::gui {

namespace {
// The static is built on the first call, so the setter and the functions that read the hooks share
// one object without depending on start-up order.
DialogHooks& hooks() {
  static DialogHooks h;
  return h;
}
}  // namespace

void set_dialog_hooks(DialogHooks h) { hooks() = std::move(h); }

void show_message(QWidget* parent, const QString& text) {
  if (hooks().message) {
    hooks().message(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("TAVIRON"), text, QMessageBox::Ok, parent);
  box.exec();
}

std::optional<QString> ask_input(QWidget* parent, const QString& caption, const QString& prompt,
                                 const QString& default_text) {
  if (hooks().input) return hooks().input(caption, prompt, default_text);
  bool ok = false;
  QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, default_text, &ok);
  // The flag tells a cancel, not the text: OK on an empty field returns an empty string, which
  // callers can tell from nullopt.
  if (!ok) return std::nullopt;
  return text;
}

std::optional<QString> ask_save_file(QWidget* parent, const QString& caption, const QString& filter) {
  if (hooks().save_file) return hooks().save_file(caption, filter);
  QString file = QFileDialog::getSaveFileName(parent, caption, QString(), filter);
  if (file.isEmpty()) return std::nullopt;
  return file;
}

QString choose_file(QWidget* parent, const QString& object_name, const QString& title, const QString& filter,
                    bool save, const QString& suffix) {
  QFileDialog dialog(parent, title);
  dialog.setObjectName(object_name);
  // Qt's own dialog is a widget of this process, so its object name can be found; a native one
  // offers no such widget.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(filter);
  // With the suffix "svg", a typed "arbre" comes back as "arbre.svg"; a name typed with an
  // extension is kept.
  if (save && !suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

// Catches what derives from std::exception. The handler stops where it threw, and what it had
// changed by then stays changed.
bool run_guarded(QWidget* parent, const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    show_message(parent, QString::fromStdString(user_message(e)));
  }
  return false;
}

bool run_guarded_later(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    // Every cell of a grid may fail alike: one message until it is shown.
    static bool pending = false;
    // The text is built now because the exception no longer exists when the timer fires. The flag
    // falls after the modal box is closed, so failures raised by repaints behind the open box are
    // dropped too.
    if (!pending) {
      pending = true;
      QTimer::singleShot(0, [text = QString::fromStdString(user_message(e))] {
        show_message(nullptr, text);
        pending = false;
      });
    }
  }
  return false;
}

void GuiUserPort::message(const std::string& text) { show_message(&window_, QString::fromStdString(text)); }

std::optional<std::string> GuiUserPort::input(const std::string& caption, const std::string& prompt,
                                              const std::string& default_text) {
  auto r = ask_input(&window_, QString::fromStdString(caption), QString::fromStdString(prompt),
                     QString::fromStdString(default_text));
  if (!r) return std::nullopt;
  return r->toStdString();
}

void GuiUserPort::progress_begin(int maximum, int step, const std::string& text, const std::string& label) {
  // A step of 0 or less would leave the bar still or move it backwards, so it counts as 1;
  // likewise a maximum of 0 or less becomes 100.
  step_ = step > 0 ? step : 1;
  bar_.setFormat(label.empty() ? QStringLiteral("%p %")
                               : QString::fromStdString(label) + QStringLiteral(" : %p %"));
  bar_.setRange(0, maximum > 0 ? maximum : 100);
  bar_.setValue(0);
  // An empty text keeps the label's previous words, which are shown all the same.
  if (!text.empty()) static_text_.setText(QString::fromStdString(text));
  // Showing them lays them out at once; the repaints draw them before the
  // run holds the user-interface thread.
  static_text_.show();
  bar_.show();
  static_text_.repaint();
  bar_.repaint();
}

void GuiUserPort::progress_step() {
  // Past the maximum the bar goes back to its minimum, as a stepped progress
  // bar of the platform does, so that a long run keeps showing movement.
  int next = bar_.value() + step_;
  // With a maximum of 100 and a step of 30 the bar shows 30, 60, 90, then 0, since 120 is past the
  // end; a value equal to the maximum is still shown.
  bar_.setValue(next > bar_.maximum() ? bar_.minimum() : next);
  bar_.repaint();
}

void GuiUserPort::progress_end() {
  bar_.hide();
  static_text_.hide();
}

void GuiUserPort::campaign_begin(int maximum, const std::string& text) {
  // A maximum of 0 or less leaves the bar with an empty range, as the
  // platform's bar does.
  if (steps_) {
    steps_->setFormat(QString::fromUtf8(kCampaignBarLabel));
    steps_->setRange(0, maximum > 0 ? maximum : 0);
    steps_->setValue(0);
    steps_->show();
  }
  // Against the fixed range of 100, ten calls of progress_step fill the bar and the eleventh sends
  // it back to 0.
  step_ = 10;
  bar_.setFormat(QString::fromUtf8(kAncestorBarLabel));
  bar_.setRange(0, 100);
  bar_.setValue(0);
  static_text_.setText(QString::fromStdString(text));
  bar_.show();
  static_text_.show();
  static_text_.repaint();
  if (steps_) steps_->repaint();
  bar_.repaint();
}

// Leaves the other bar and step_ untouched, so a display begun here moves through campaign_step or
// campaign_position.
void GuiUserPort::steps_begin(int maximum, const std::string& text) {
  if (steps_) {
    steps_->setFormat(QString::fromUtf8(kScenarioFilesBarLabel));
    steps_->setRange(0, maximum > 0 ? maximum : 0);
    steps_->setValue(0);
    steps_->show();
  }
  static_text_.setText(QString::fromStdString(text));
  static_text_.show();
  static_text_.repaint();
  if (steps_) steps_->repaint();
}

void GuiUserPort::campaign_step() {
  if (!steps_) return;
  // Stops at the maximum instead of starting over as progress_step does; with an empty range the
  // value stays 0.
  steps_->setValue(std::min(steps_->value() + 1, steps_->maximum()));
  steps_->repaint();
}

void GuiUserPort::campaign_position(int position) {
  if (!steps_) return;
  steps_->setValue(position);
  steps_->repaint();
}

void GuiUserPort::progress_position(int position) {
  // QProgressBar ignores a value outside a non-empty range, so such a position leaves the bar
  // where it was.
  bar_.setValue(position);
  bar_.repaint();
}

// Also ends a display begun by steps_begin; hiding a bar that was not shown has no effect.
void GuiUserPort::campaign_end() {
  if (steps_) steps_->hide();
  bar_.hide();
  static_text_.hide();
}

}  // namespace taviron::gui
