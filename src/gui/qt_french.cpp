/*
 * Loads the qtbase translation for French from Qt's own folder and attaches it to the application;
 * a failed load comes back as text and leaves the program running.
 */
#include "gui/qt_french.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace taviron::gui {

QString install_qt_french(QCoreApplication& app) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* catalogue = new QTranslator(&app);
  if (!catalogue->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                       QStringLiteral("_"), folder)) {
    // Parented to app, the unused translator would otherwise stay allocated until exit.
    delete catalogue;
    return QStringLiteral("Traductions françaises de Qt introuvables (qtbase_fr.qm dans ") + folder +
           QStringLiteral(", paquet qt6-translations-l10n) : les boutons des dialogues restent en anglais");
  }
  QCoreApplication::installTranslator(catalogue);
  return {};
}

}  // namespace taviron::gui
