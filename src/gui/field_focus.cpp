/*
 * Decides when a field has really been left, runs its check and returns the focus after a refusal.
 * The caller owns the two flags, which stop the focus changes made here from starting another
 * check.
 */
#include "gui/field_focus.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "gui/gui_port.h"
#include "store/errors.h"

namespace taviron::gui {

bool leaves_field(const QFocusEvent& event) {
  return event.reason() != Qt::ActiveWindowFocusReason && event.reason() != Qt::PopupFocusReason;
}

void refocus_field(QWidget& window, QLineEdit& field, bool& refocusing) {
  auto put_back = [&window, &field, &refocusing] {
    refocusing = true;
    window.activateWindow();
    field.setFocus(Qt::OtherFocusReason);
    refocusing = false;
  };
  put_back();
  // The zero timer fires once control is back in the event loop. With the field as context, Qt
  // drops the call if the field is destroyed first.
  QTimer::singleShot(0, &field, put_back);
}

bool check_field(QWidget& window, QLineEdit& field, bool& checking, bool& refocusing,
                 const std::function<void()>& check, const std::function<void()>& refused) {
  if (checking) return true;
  checking = true;
  bool ok = true;
  try {
    check();
  } catch (const TavironError& e) {
    ok = false;
    if (refused) refused();
    show_message(&window, QString::fromStdString(e.what()));
    refocus_field(window, field, refocusing);
  }
  checking = false;
  return ok;
}

}  // namespace taviron::gui
