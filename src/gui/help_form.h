// The help window: the program's French help page (a Qt resource) in a text
// browser. The main window's "&Aide" opens it.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace taviron::gui {

// Registers the program's resources (the help page); called by the windows.
void init_resources();

class Thelp_form : public QDialog {
  Q_OBJECT
 public:
  explicit Thelp_form(QWidget* parent = nullptr);
  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

}  // namespace taviron::gui
