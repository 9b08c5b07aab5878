#include "gui/field_focus.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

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
  QTimer::singleShot(0, &field, put_back);
}

}  // namespace taviron::gui
