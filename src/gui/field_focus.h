// Focus handling shared by the windows whose edit fields are checked when
// they lose the focus: which focus-outs count as leaving a field, and putting
// the focus back on a refused field. Used by the structure and parameters windows.
#pragma once

#include <functional>

class QFocusEvent;
class QLineEdit;
class QWidget;

namespace taviron::gui {

// True when the focus moved to another control of the same window; leaving
// the window as a whole (another window, a message box, a popup) is not
// leaving the field.
bool leaves_field(const QFocusEvent& event);

// Gives the focus back to `field` of `window` at once, and once more when a
// message box's window activation has settled. `refocusing` is true while it
// does, so the control that loses the focus meanwhile is not checked; it must
// outlive the field.
void refocus_field(QWidget& window, QLineEdit& field, bool& refocusing);

// Checks a field being left: `check` throws TavironError to refuse its text;
// then `refused` runs, the message is shown and the focus goes back to the
// field (refocus_field). `checking` is true meanwhile, so the focus-out that
// the message box causes is not checked again (accepted). Returns whether
// the text was accepted.
bool check_field(QWidget& window, QLineEdit& field, bool& checking, bool& refocusing,
                 const std::function<void()>& check, const std::function<void()>& refused = {});

}  // namespace taviron::gui
