/*
 * Shows the program's HTML help page in a read-only text browser with a Close button below it.
 */
#include "gui/help_form.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

// The help page lives in this static library's resources.
static void init_help_resources() { Q_INIT_RESOURCE(taviron); }

namespace taviron::gui {

// Q_INIT_RESOURCE cannot be used inside a namespace, so this forwards to the helper at global
// scope.
void init_resources() { init_help_resources(); }

Thelp_form::Thelp_form(QWidget* parent) : QDialog(parent), browser_(new QTextBrowser(this)) {
  init_resources();
  setObjectName("help_form");
  setWindowTitle(QStringLiteral("Aide de TAVIRON"));
  browser_->setObjectName("help_browser");
  browser_->setOpenLinks(true);
  browser_->setSource(QUrl(QStringLiteral("qrc:/resources/aide.html")));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role, so its click arrives as rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_);
  layout->addWidget(buttons);
  resize(640, 560);
}

}  // namespace taviron::gui
