// The structure window: controls and defaults, field checks that keep the
// focus, the level grid over the guarded cursor, the steps, a screenshot.
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "gui/distrib_form.h"
#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "gui/niveau_model.h"
#include "gui_test_support.h"
#include "store/bd_p.h"
#include "store/database.h"

using namespace taviron;
using namespace taviron::gui;

namespace {

// Closes the first message box that opens, keeping its text.
class MessageBoxCloser : public QObject {
 public:
  // The timer fires from whichever event loop is running, so the box is still found and accepted
  // when it holds the test inside a loop of its own. The lambda needs no context object, because
  // the connection ends with timer_, a member of this closer.
  MessageBoxCloser() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible()) {
          text = box->text();
          box->accept();
          timer_.stop();
          return;
        }
      }
    });
    timer_.start();
  }
  // Stays empty until a box has been closed, so a test can poll it to learn that the message came
  // up.
  QString text;

 private:
  QTimer timer_;
};

// Reads the stored row through SQL instead of asking the model, so edits that are still pending do
// not show here. A column name cannot be a bound parameter, hence field is spliced into the
// statement; pass literal column names.
std::int64_t level_field(Tbd& bd, int niveau, const char* field) {
  return value_int(
      bd.db().scalar(std::string("select ") + field + " from niveau where Niveau=?", {std::int64_t{niveau}}));
}

// Searches by level number so that the tests do not depend on the order of the grid's rows. A
// missing level gives -1, from which m.index() would make an invalid index.
int row_of_level(NiveauModel& m, int niveau) {
  for (int r = 0; r < m.rowCount(); ++r)
    if (m.niveau_at(r) == niveau) return r;
  return -1;
}

}  // namespace

// Each test slot gets its own home and main window, so edits and stored tables do not carry over
// from one test to the next.
class StructureWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<guitest::Home> home_;
  // Declared after home_ so that implicit destruction also takes the window down before the home
  // it was started on.
  std::unique_ptr<Tmenu_f> main_;
  // Borrowed from main_ and not deleted here; it is valid only while main_ lives.
  Tdistrib_form* form_ = nullptr;

 private slots:
  // Qt Test calls this before every test slot and cleanup() after it. The window is started on the
  // new home, so the home has to exist first.
  void init() {
    home_ = std::make_unique<guitest::Home>();
    main_ = guitest::start_main_window(*home_);
    QVERIFY(main_);
    form_ = main_->distrib_form();
    QVERIFY(form_);
  }
  // Undoes init() in reverse: the borrowed pointer is dropped, then the window goes, and the home
  // is removed last.
  void cleanup() {
    form_ = nullptr;
    main_.reset();
    home_.reset();
  }

  void controls_and_defaults() {
    form_->show();
    QCOMPARE(form_->windowTitle(), QStringLiteral("Distribution Noeuds et Répliques"));
    QVERIFY(!(form_->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(form_->level_edit()->text(), QStringLiteral("4"));
    QCOMPARE(form_->size_edit()->text(), QStringLiteral("1000"));
    QVERIFY(!form_->finish_button()->isEnabled());
    // Buttons and labels are looked up by their visible text, so moving them within the form does
    // not break the test but changing a caption does.
    QStringList captions;
    for (auto* b : form_->findChildren<QPushButton*>()) captions << b->text();
    for (const char* c :
         {"1- Nombre de niveaux", "2 - Distribution - Noeuds", "3 - Distribution - Repliques", "4-Terminer"})
      QVERIFY2(captions.contains(QString::fromUtf8(c)), c);
    QStringList labels;
    for (auto* l : form_->findChildren<QLabel*>()) labels << l->text();
    for (const char* c : {"Nombre de niveaux (Intermediaires + Clients)", "Le nombre maximal de répliques",
                          "Le nombre minimal de répliques", "Nombre de répliques", "Taille des données (Mo)"})
      QVERIFY2(labels.contains(QString::fromUtf8(c)), c);
    QCOMPARE(form_->findChild<QCheckBox*>("bande_variable")->text(), QStringLiteral("bande variable"));
    QStringList titles;
    for (int c = 0; c < form_->model()->columnCount(); ++c)
      titles << form_->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(titles, (QStringList{"Niveau", "Nombre de noeuds", "Replication", "Nb.repliq. D1",
                                  "Nb.repliq. D2", "Nb.repliq. D3", "Nb.repliq. D4"}));
    form_->step_levels();
    // A level count of 4 gives five rows, because level 0 is stored as well: levels 0, 1, 2, 3 and
    // 4.
    QCOMPARE(form_->model()->rowCount(), 5);
    QCOMPARE(
        form_->model()->data(form_->model()->index(0, NiveauModel::ColRepliq), Qt::TextAlignmentRole).toInt(),
        int(Qt::AlignCenter));
    form_->hide();
  }

  // Goes through a real focus change, where field_checks_table() calls leave_field() directly.
  // This is the test that proves the check is wired to the field's focus events.
  void level_count_twelve_is_refused_and_keeps_the_focus() {
    form_->show();
    // A widget gets the keyboard focus only in the active window; without this wait the later
    // hasFocus() checks could fail for reasons unrelated to the form.
    QApplication::setActiveWindow(form_);
    QVERIFY(QTest::qWaitForWindowActive(form_));
    QLineEdit* edit = form_->level_edit();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->setText("12");
    // Has to exist before the focus moves: the box may open during setFocus() and block there
    // until something accepts it.
    MessageBoxCloser closer;
    form_->size_edit()->setFocus(Qt::TabFocusReason);  // leaving the field runs its check
    QTRY_COMPARE(closer.text, QString::fromUtf8(kMsgLevelRange));
    // The focus may come back only after the box has closed and further events have run, so it is
    // polled for up to two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 2000);
    QCOMPARE(form_->core().level_count, 4);
    // The refused value never builds a table: step 1 uses the last good count.
    guitest::RecordedDialogs quiet;
    form_->step_levels();
    QCOMPARE(form_->model()->rowCount(), 5);
    form_->hide();
  }

  // The cases share one form and run in order. A refused text stays in the field as typed, while
  // an accepted one is rewritten as a plain number, so "0100" becomes "100".
  void field_checks_table() {
    guitest::RecordedDialogs dialogs;
    form_->show();
    struct Case {
      QLineEdit* field;
      const char* text;
      const char* message;  // nullptr: accepted
      const char* after;
    };
    // "x" and "1" fail at different stages: the first is not a number, the second is one but lies
    // outside the range. "1,5" shows that a decimal comma is refused for the size.
    const Case cases[] = {
        {form_->level_edit(), "x", kMsgInvalidNumberLower, "x"},
        {form_->level_edit(), "1", kMsgLevelRange, "1"},
        {form_->level_edit(), "9", nullptr, "9"},
        {form_->size_edit(), "0100", nullptr, "100"},
        {form_->size_edit(), "1,5", kMsgInvalidNumber, "1,5"},
    };
    for (const Case& c : cases) {
      // Without this, messages of earlier cases would pile up and the comparison of the whole list
      // below would fail.
      dialogs.messages.clear();
      c.field->setText(c.text);
      bool ok = form_->leave_field(c.field);
      QCOMPARE(ok, c.message == nullptr);
      QCOMPARE(dialogs.messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
      QCOMPARE(c.field->text(), QString::fromUtf8(c.after));
    }
    // The 9 comes from the third case. The refused "1" before it left no trace, and the size cases
    // after it do not touch the level count.
    QCOMPARE(form_->core().level_count, 9);
    form_->hide();
  }

  void grid_edits_go_through_the_guards() {
    guitest::RecordedDialogs dialogs;
    form_->show();
    form_->step_levels();
    Tbd& bd = *main_->bd();
    NiveauModel& m = *form_->model();
    // Rows can be looked up only once step_levels() has filled the table.
    int r0 = row_of_level(m, 0), r3 = row_of_level(m, 3);
    // Level 0 keeps one node; a count typed on level 3 stays.
    m.setData(m.index(r0, NiveauModel::ColNbNoeud), "5", Qt::EditRole);
    // setData() leaves the change pending in the row and post_pending() writes it to the store.
    // The typed 5 has to be gone by then, since level 0 must read 1.
    m.post_pending();
    QCOMPARE(level_field(bd, 0, "Nb_noeud"), 1);
    m.setData(m.index(r3, NiveauModel::ColNbNoeud), "12", Qt::EditRole);
    m.post_pending();
    QCOMPARE(level_field(bd, 3, "Nb_noeud"), 12);
    // A replica count above the node count reverts the row's unposted changes.
    m.setData(m.index(r3, NiveauModel::ColRepliq2), "3", Qt::EditRole);
    m.setData(m.index(r3, NiveauModel::ColRepliq3), "13", Qt::EditRole);
    // 13 exceeds the 12 nodes of level 3. The 3 typed just before was acceptable by itself, but it
    // belonged to the same unposted row and is lost with it.
    QCOMPARE(m.data(m.index(r3, NiveauModel::ColRepliq2), Qt::DisplayRole).toString(), QString());
    m.post_pending();
    // index() tells which kind of value is held, not its number, so this checks that the column is
    // still empty.
    QVERIFY(bd.db().scalar("select Nb_repliq2 from niveau where Niveau=3").index() == 0);
    // Equal to the node count, which is still allowed: the limit is inclusive.
    m.setData(m.index(r3, NiveauModel::ColRepliq3), "12", Qt::EditRole);
    m.post_pending();
    QCOMPARE(level_field(bd, 3, "Nb_repliq3"), 12);
    // Not a number.
    QVERIFY(!m.setData(m.index(r3, NiveauModel::ColRepliq4), "x", Qt::EditRole));
    // Counts over the whole test so far: of the 5 on level 0, the 13 and the "x", just one brought
    // up a message.
    QCOMPARE(dialogs.messages.size(), 1);
    // Niveau and Replication are not typed in.
    QVERIFY(!(m.flags(m.index(r3, NiveauModel::ColNiveau)) & Qt::ItemIsEditable));
    QVERIFY(!(m.flags(m.index(r3, NiveauModel::ColRepliq)) & Qt::ItemIsEditable));
    // Double-click on Replication toggles, except on the client level.
    form_->grid_double_clicked(m.index(row_of_level(m, 2), NiveauModel::ColRepliq));
    // One double-click turns the empty cell into "N" and the next one turns "N" into "O".
    QCOMPARE(m.data(m.index(row_of_level(m, 2), NiveauModel::ColRepliq), Qt::DisplayRole).toString(),
             QStringLiteral("N"));
    form_->grid_double_clicked(m.index(row_of_level(m, 2), NiveauModel::ColRepliq));
    QCOMPARE(m.data(m.index(row_of_level(m, 2), NiveauModel::ColRepliq), Qt::DisplayRole).toString(),
             QStringLiteral("O"));
    form_->grid_double_clicked(m.index(row_of_level(m, 4), NiveauModel::ColRepliq));
    QCOMPARE(m.data(m.index(row_of_level(m, 4), NiveauModel::ColRepliq), Qt::DisplayRole).toString(),
             QString());
    // A double-click in another column of the same row must leave Replication at "O".
    form_->grid_double_clicked(m.index(row_of_level(m, 2), NiveauModel::ColNbNoeud));
    QCOMPARE(m.data(m.index(row_of_level(m, 2), NiveauModel::ColRepliq), Qt::DisplayRole).toString(),
             QStringLiteral("O"));
    form_->hide();
  }

  void steps_generate_the_tree_and_screenshot() {
    guitest::RecordedDialogs dialogs;
    Tbd& bd = *main_->bd();
    bd.ctx.view_width = main_->width();
    form_->show();
    form_->step_levels();
    NiveauModel& m = *form_->model();
    // Level 0 is not clicked, yet it counts among the three replicated levels behind the minimum
    // checked below.
    for (int level : {1, 2})
      for (int click = 0; click < 2; ++click)  // empty -> "N" -> "O"
        form_->grid_double_clicked(m.index(row_of_level(m, level), NiveauModel::ColRepliq));
    form_->step_nodes();
    QVERIFY(form_->finish_button()->isEnabled());
    // 1 + 2 + 4 replicable nodes: at most 4, at least 3 (three replicated levels).
    QCOMPARE(form_->findChild<QLabel*>("Label_max")->text(), QStringLiteral("4"));
    QCOMPARE(form_->findChild<QLabel*>("Label_min")->text(), QStringLiteral("3"));
    // Step 2 fills in the maximum as the proposed replica count. step_replicas() then works with
    // this 4, which is why four rows hold D1 at the end.
    QCOMPARE(form_->replica_edit()->text(), QStringLiteral("4"));
    form_->step_replicas();
    form_->resize(1000, 420);
    // Lets the resize and the repaint take effect before the picture is taken.
    QCoreApplication::processEvents();
    QVERIFY(QFile::exists(guitest::save_screenshot(*form_, "structure_window")));
    form_->step_finish();
    QCOMPARE(dialogs.messages, QStringList{QString::fromUtf8(kMsgSaveStructure)});
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->result(), int(QDialog::Accepted));
    // Node counts double from level to level: 1 + 2 + 4 + 8 + 16 = 31.
    QCOMPARE(value_int(bd.db().scalar("select count(*) from distrib")), 31);
    QCOMPARE(value_int(bd.db().scalar("select count(*) from distrib where D1>=0")), 4);
  }

  void node_count_below_the_level_above_stops_step_two() {
    guitest::RecordedDialogs dialogs;
    form_->show();
    form_->step_levels();
    NiveauModel& m = *form_->model();
    m.setData(m.index(row_of_level(m, 2), NiveauModel::ColNbNoeud), "2", Qt::EditRole);
    // The typed 2 has not been posted by the test, yet step 2 must take it into account and stop.
    form_->step_nodes();
    QCOMPARE(dialogs.messages, QStringList{QString::fromUtf8(kMsgNodeCount) + "3"});
    QVERIFY(!form_->finish_button()->isEnabled());
    form_->hide();
  }

  // QDialog turns the Escape key into reject(), while close() goes through the close event. The
  // two routes are separate, so each is tried; hide() still works and ends the test.
  void escape_and_close_do_not_leave() {
    form_->show();
    form_->reject();
    QVERIFY(form_->isVisible());
    form_->close();
    QVERIFY(form_->isVisible());
    form_->hide();
  }
};

QTEST_MAIN(StructureWindowTest)
#include "test_structure_window.moc"
