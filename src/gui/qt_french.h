// Qt's own texts in French: the buttons of message, input and file dialogs,
// the context menus of edit fields. The desktop program's main() installs
// Qt's French catalogue (Debian package qt6-translations-l10n) on the
// application before it builds any window; the GUI tests install it the same
// way.
#pragma once

#include <QString>

class QCoreApplication;

namespace taviron::gui {

// Installs Qt's French catalogue "qtbase_fr" from Qt's translations folder
// on `app` (the catalogue lives as long as the application). Returns an
// empty text, or the French sentence saying which catalogue is missing when
// it cannot be loaded; Qt's texts then stay in English.
QString install_qt_french(QCoreApplication& app);

}  // namespace taviron::gui
