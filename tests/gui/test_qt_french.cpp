// Qt's own texts in French once the program's start-up installed Qt's
// catalogue: the buttons of the message, input and file dialogs the windows
// open, and the context menu of an edit field.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "gui/qt_french.h"

using namespace taviron::gui;

namespace {

// Hidden buttons are skipped, so a dialog must be shown before the call or the list comes out
// empty. The mnemonic ampersand is removed, and sorting makes the result independent of the
// platform's button order; expected lists must therefore be written sorted, "Annuler" before "OK".
QStringList button_texts(QWidget& dialog) {
  QStringList out;
  for (auto* b : dialog.findChildren<QPushButton*>())
    if (b->isVisible()) out << b->text().remove(QLatin1Char('&'));
  out.sort();
  return out;
}

}  // namespace

class QtFrenchTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs once before the other slots, so the translations are in place before a dialog is built.
  // An empty string means success; on failure QCOMPARE prints the text that came back.
  void initTestCase() { QCOMPARE(install_qt_french(*QCoreApplication::instance()), QString()); }

  void standard_buttons_speak_french() {
    struct Case {
      QDialogButtonBox::StandardButton button;
      const char* english;
      const char* french;
    };
    const Case cases[] = {
        {QDialogButtonBox::Cancel, "Cancel", "Annuler"}, {QDialogButtonBox::Close, "Close", "Fermer"},
        {QDialogButtonBox::Yes, "Yes", "Oui"},           {QDialogButtonBox::No, "No", "Non"},
        {QDialogButtonBox::Save, "Save", "Enregistrer"}, {QDialogButtonBox::Open, "Open", "Ouvrir"}};
    for (const Case& c : cases) {
      // One box per case, holding just that button. The English name serves only to make the
      // failure message readable.
      QDialogButtonBox box(c.button);
      const QString text = box.button(c.button)->text().remove(QLatin1Char('&'));
      QVERIFY2(text == QString::fromUtf8(c.french),
               qPrintable(
                   QString("%1 reads \"%2\", not \"%3\"").arg(c.english, text, QString::fromUtf8(c.french))));
    }
  }

  // The dialogs the windows open: an input box (the campaigns' questions),
  // a message with OK and Cancel, the save-file dialog of the exports.
  void dialogs_the_windows_open() {
    QInputDialog input;
    input.setLabelText(QStringLiteral("Seuil"));
    input.show();
    QCOMPARE(button_texts(input), (QStringList{"Annuler", "OK"}));

    QMessageBox question(QMessageBox::Question, QStringLiteral("TAVIRON"), QStringLiteral("?"),
                         QMessageBox::Yes | QMessageBox::No);
    question.show();
    QCOMPARE(button_texts(question), (QStringList{"Non", "Oui"}));

    QFileDialog files(nullptr, QStringLiteral("Image"));
    // A native dialog has no QPushButton children to look through, so Qt's own one is forced;
    // AcceptSave turns its accept button into "Enregistrer".
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.show();
    QCOMPARE(button_texts(files), (QStringList{"Annuler", "Enregistrer"}));
  }

  void the_context_menu_of_an_edit_field() {
    QLineEdit edit(QStringLiteral("12"));
    edit.selectAll();
    // The caller owns the menu that createStandardContextMenu returns.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    // An action's text may carry its shortcut after a tab: "&Copier\tCtrl+C" becomes "Copier".
    QStringList items;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) items << a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    // An empty menu would pass this loop too, hence the check for "Copier" after it.
    for (const char* english : {"Undo", "Copy", "Paste", "Select All"})
      QVERIFY2(!items.contains(QString::fromLatin1(english)), qPrintable(items.join(", ")));
    QVERIFY2(items.contains(QStringLiteral("Copier")), qPrintable(items.join(", ")));
  }
};

QTEST_MAIN(QtFrenchTest)
#include "test_qt_french.moc"
