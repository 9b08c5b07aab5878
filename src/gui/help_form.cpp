#include "gui/help_form.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace taviron::gui {

Thelp_form::Thelp_form(QWidget* parent) : QDialog(parent), browser_(new QTextBrowser(this)) {
  setObjectName("help_form");
  setWindowTitle(QStringLiteral("Aide de TAVIRON"));
  browser_->setObjectName("help_browser");
  browser_->setOpenLinks(true);
  browser_->setSource(QUrl(QStringLiteral("qrc:/resources/aide.html")));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_);
  layout->addWidget(buttons);
  resize(640, 560);
}

}  // namespace taviron::gui
