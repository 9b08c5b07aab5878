// The request window and the parameters window: generation and the three
// grids, in-place edits of demande, the parameter boxes and their checks,
// the family switch, "Appliquer", the menu states after closing, screenshots.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "gui/distrib_req_form.h"
#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "gui/param_repl_form.h"
#include "gui/request_grids.h"
#include "gui_test_support.h"
#include "store/bd_p.h"
#include "store/cursor.h"
#include "store/database.h"
#include "store/errors.h"
#include "structure/distrib_p.h"

using namespace taviron;
using namespace taviron::gui;

namespace {

// The query must yield a single number; params fill its question marks in order.
std::int64_t count(Tbd& bd, const std::string& sql, const std::vector<Value>& params = {}) {
  return value_int(bd.db().scalar(sql, params));
}

QStringList titles(QAbstractItemModel* m) {
  QStringList t;
  for (int c = 0; c < m->columnCount(); ++c)
    t << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  return t;
}

// Goes through the display role, so the tests check what the user sees. The result is text:
// callers convert it where order matters as a number, since "10" sorts before "9" as text.
QString cell(QAbstractItemModel* m, int row, int col) { return m->index(row, col).data().toString(); }

// findChildren searches the whole widget tree, so labels inside nested boxes and panels are found
// as well.
QStringList texts_of_labels(QWidget* w) {
  QStringList l;
  for (auto* label : w->findChildren<QLabel*>()) l << label->text();
  return l;
}

}  // namespace

class RequestWindowsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<guitest::Home> home_;
  // Owns the windows that the raw pointers below refer to; they are valid only between init and
  // cleanup. Declared after home_, so it is also destroyed before it.
  std::unique_ptr<Tmenu_f> main_;
  Tbd* bd_ = nullptr;
  Tdistrib_req_form* requests_ = nullptr;
  Tparam_repl_form* params_ = nullptr;

  // Generates the default workload (mean 5 over the 16 clients of a 4-level tree).
  void generate_workload() {
    // The same order a user follows: open, set the mean, generate, close. 5 requests for each of
    // 16 clients give the 80 rows that the tests below count on. Hiding counts as closing the
    // window, which rebuilds nb_donne.
    requests_->show();
    requests_->mean_edit()->setText("5");
    requests_->distribuer();
    requests_->hide();
  }

 private slots:
  void init() {
    // Runs before each test, so settings, workload and seed changed by one test do not reach the
    // next.
    home_ = std::make_unique<guitest::Home>();
    main_ = guitest::start_main_window(*home_);
    QVERIFY(main_);
    bd_ = main_->bd();
    guitest::generate_tree(*bd_, 4, 1280);
    // Both windows are children of the main window and exist from its start; the tests show and
    // hide these same two objects instead of creating new ones.
    requests_ = main_->findChild<Tdistrib_req_form*>();
    params_ = main_->findChild<Tparam_repl_form*>();
    QVERIFY(requests_ && params_);
  }
  void cleanup() {
    // The borrowed pointers are dropped first, then the window, and last the home it was started
    // on, which must outlive it.
    requests_ = nullptr;
    params_ = nullptr;
    bd_ = nullptr;
    main_.reset();
    home_.reset();
  }

  void request_window_controls() {
    QCOMPARE(requests_->windowTitle(), QStringLiteral("Distribution des requêtes"));
    QVERIFY(requests_->isModal());
    QVERIFY(requests_->windowState() & Qt::WindowMaximized);
    QVERIFY(texts_of_labels(requests_).contains(QStringLiteral("Nombre moyen de requêtes  par client")));
    QCOMPARE(requests_->mean_edit()->text(), QStringLiteral("5"));
    QCOMPARE(requests_->read_only_box()->text(), QStringLiteral("Lecture seule"));
    QCOMPARE(requests_->single_item_box()->text(), QStringLiteral("Une seule donnée"));
    QStringList buttons;
    for (auto* b : requests_->findChildren<QPushButton*>()) buttons << b->text();
    QVERIFY(buttons.contains("Distribuer") && buttons.contains("Actualiser"));
    RequestGrids* g = requests_->grids();
    QCOMPARE(titles(g->item_client_model()), (QStringList{"Donnée", "Client", "Nombre"}));
    QCOMPARE(titles(g->item_kind_client_model()), (QStringList{"Donnée", "Client", "R - W", "Nombre"}));
    QCOMPARE(titles(g->demande_model()), (QStringList{"R - W", "Donnée", "Client", "Debut"}));
    // findChildren by type reaches the three grids without their names, so a grid added later has
    // to have a bold header too.
    for (auto* grid : g->findChildren<QTableView*>()) QVERIFY(grid->horizontalHeader()->font().bold());
    // Only the demande grid takes edits.
    for (const char* name : {"DBGrid2", "DBGrid3"})
      QCOMPARE(g->findChild<QTableView*>(name)->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(g->demande_grid()->editTriggers() != QAbstractItemView::NoEditTriggers);
  }

  void distribuer_fills_demande_interrog_and_the_grids() {
    guitest::RecordedDialogs dialogs;
    generate_workload();
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(count(*bd_, "select count(*) from demande"), 80);
    QCOMPARE(count(*bd_, "select count(*) from interrog"), 80);
    RequestGrids* g = requests_->grids();
    // The demande grid has a row for each request, while the other two group them: their row
    // counts must equal the number of distinct combinations in the table.
    QCOMPARE(g->demande_model()->rowCount(), 80);
    QCOMPARE(g->item_client_model()->rowCount(),
             count(*bd_, "select count(*) from (select distinct Dt, Client from demande)"));
    QCOMPARE(g->item_kind_client_model()->rowCount(),
             count(*bd_, "select count(*) from (select distinct Dt, RW, Client from demande)"));
    // Every row of the left grid shows the count of its pair, busiest first.
    QAbstractItemModel* left = g->item_client_model();
    // Each count is worked out again from demande, independently of the grouping behind the grid.
    // Neighbours may be equal, so the order is checked as "not increasing".
    for (int r = 0; r < left->rowCount(); ++r) {
      QCOMPARE(cell(left, r, 2).toLongLong(),
               count(*bd_, "select count(*) from demande where Dt=? and Client=?",
                     {cell(left, r, 0).toStdString(), cell(left, r, 1).toStdString()}));
      if (r > 0) QVERIFY(cell(left, r - 1, 2).toInt() >= cell(left, r, 2).toInt());
    }
    // Middle grid: per item, the reads of all clients before the writes.
    QAbstractItemModel* middle = g->item_kind_client_model();
    // The sort key is item, kind, client, which is not the column order, hence columns 0, 2, 1.
    // Joined, the keys must rise strictly, as in "1|0|41", "1|0|42", "1|1|41"; a repeated
    // combination would fail as well.
    for (int r = 1; r < middle->rowCount(); ++r) {
      QStringList prev{cell(middle, r - 1, 0), cell(middle, r - 1, 2), cell(middle, r - 1, 1)};
      QStringList cur{cell(middle, r, 0), cell(middle, r, 2), cell(middle, r, 1)};
      QVERIFY(prev.join('|') < cur.join('|'));
    }
    // The demande grid in key order (Debut first).
    QAbstractItemModel* right = g->demande_model();
    // Compared as numbers, so 9 comes before 10. Equal values are allowed because several clients
    // can send a request at the same Debut.
    for (int r = 1; r < right->rowCount(); ++r)
      QVERIFY(cell(right, r - 1, 3).toInt() <= cell(right, r, 3).toInt());
  }

  void check_boxes_shape_the_workload_and_closing_rebuilds_nb_donne() {
    struct Case {
      bool read_only, single_item;
      const char* rw_where;  // rows that break the boxes' promise
      const char* dt_where;
    };
    // Each condition selects the rows that must not exist. The bare "0" is a condition that is
    // false for every row; it stands where the box is off and promises nothing.
    const Case cases[] = {
        {true, true, "RW<>'0'", "Dt<>'1'"},
        {true, false, "RW<>'0'", "0"},
        {false, true, "0", "Dt<>'1'"},
    };
    guitest::RecordedDialogs dialogs;
    for (const Case& c : cases) {
      // The cases share one window and one store. The count of 80 after every turn shows that
      // generating replaces the earlier workload instead of adding to it.
      requests_->show();
      requests_->read_only_box()->setChecked(c.read_only);
      requests_->single_item_box()->setChecked(c.single_item);
      requests_->distribuer();
      QCOMPARE(count(*bd_, "select count(*) from demande"), 80);
      QCOMPARE(count(*bd_, std::string("select count(*) from demande where ") + c.rw_where), 0);
      QCOMPARE(count(*bd_, std::string("select count(*) from demande where ") + c.dt_where), 0);
      // Emptied by hand so that rows found after hide() can only come from the closing. Without
      // this, rows left by an earlier turn could hide a rebuild that never ran.
      bd_->db().exec("delete from nb_donne");
      requests_->hide();  // closing the window
      QCOMPARE(count(*bd_, "select count(*) from nb_donne"),
               count(*bd_, "select count(distinct Dt) from demande"));
      // With a single item nb_donne holds one row, so reading one value is enough to identify it.
      if (c.single_item) QCOMPARE(value_text(bd_->db().scalar("select Dt from nb_donne")), std::string("1"));
    }
    QVERIFY(dialogs.messages.isEmpty());
  }

  void a_mean_that_is_not_a_number_is_refused_and_keeps_the_workload() {
    guitest::RecordedDialogs dialogs;
    // A valid workload comes first, so the test can tell "refused" from "nothing generated": after
    // the refusal both the table and the grid must still hold these 80 rows.
    generate_workload();
    requests_->show();
    requests_->mean_edit()->setText("2.5");
    requests_->distribuer();
    QCOMPARE(dialogs.messages, QStringList{QString::fromUtf8(kMsgInvalidNumber)});
    QCOMPARE(count(*bd_, "select count(*) from demande"), 80);
    QCOMPARE(requests_->grids()->demande_model()->rowCount(), 80);
    requests_->hide();
  }

  void a_demande_cell_edited_in_place_reaches_the_store() {
    guitest::RecordedDialogs dialogs;
    generate_workload();
    requests_->show();
    CursorTableModel* m = requests_->grids()->demande_model();
    QTableView* grid = requests_->grids()->demande_grid();
    // Row 0 is the first in key order; give it to a client of no request at that time.
    const int debut = cell(m, 0, 3).toInt();
    // The old key is noted before the edit, because changing the client can move the row and index
    // 0 may then show another request.
    const std::string rw = cell(m, 0, 0).toStdString();
    const std::string old_client = cell(m, 0, 2).toStdString();
    QString free_client;
    // Tries the clients "41" to "416" and stops at the first with no request at this Debut. Taking
    // a client that already has one there could produce a duplicate key, and the edit would be
    // refused.
    for (int i = 1; i <= 16 && free_client.isEmpty(); ++i) {
      std::string c = "4" + std::to_string(i);
      if (count(*bd_, "select count(*) from demande where Debut=? and Client=?", {std::int64_t{debut}, c}) ==
          0)
        free_client = QString::fromStdString(c);
    }
    QVERIFY(!free_client.isEmpty());

    // Through the grid's own editor, limited to the field's three characters.
    QModelIndex idx = m->index(0, 2);
    grid->setCurrentIndex(idx);
    // Opens the delegate's line edit inside the grid, as typing in the cell would. This covers the
    // length limit and the commit, which a direct setData call would pass by.
    grid->edit(idx);
    auto* editor = grid->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->maxLength(), 3);
    editor->setText(free_client);
    QTest::keyClick(editor, Qt::Key_Return);  // the delegate commits on its next turn
    // Polls while events are handled, since the commit has not happened yet when keyClick returns.
    // The row is looked up by its new key, not by its position.
    QTRY_COMPARE(count(*bd_, "select count(*) from demande where Debut=? and RW=? and Client=?",
                       {std::int64_t{debut}, rw, free_client.toStdString()}),
                 1);
    // The old key is gone and the total is unchanged, so the row was updated, not inserted a
    // second time.
    QCOMPARE(count(*bd_, "select count(*) from demande where Debut=? and RW=? and Client=?",
                   {std::int64_t{debut}, rw, old_client}),
             0);
    QCOMPARE(count(*bd_, "select count(*) from demande"), 80);

    // "Actualiser" rebuilds the sequence from the edited workload.
    const std::int64_t offset = count(*bd_, "select max(Debut) from demande") + 1;
    requests_->actualiser();
    QCOMPARE(count(*bd_, "select count(*) from interrog where Debut=? and Client=?",
                   {std::int64_t{debut} + offset, free_client.toStdString()}),
             1);

    // A number field refuses text; a duplicate key is refused by the store.
    QVERIFY(!m->setData(m->index(0, 3), "x", Qt::EditRole));
    // The recorded messages add up over the whole test: one here, two after the refused duplicate.
    // It also shows that the edit through the grid raised none.
    QCOMPARE(dialogs.messages.size(), 1);
    int a = -1, b = -1;
    // Looks for two requests with the same kind and client. Giving one the Debut of the other then
    // makes their keys collide, whatever their items are. The inner break ends one loop, and the
    // test on b ends the other.
    for (int r = 0; r < m->rowCount() && b < 0; ++r)
      for (int s = r + 1; s < m->rowCount(); ++s)
        if (cell(m, r, 0) == cell(m, s, 0) && cell(m, r, 2) == cell(m, s, 2)) {
          a = r;
          b = s;
          break;
        }
    QVERIFY(b >= 0);
    // Counted before the attempt, as other clients may have requests at this Debut too. An equal
    // count afterwards shows that the refused row did not slip in.
    const std::int64_t rows_before =
        count(*bd_, "select count(*) from demande where Debut=?", {cell(m, b, 3).toLongLong()});
    QVERIFY(!m->setData(m->index(a, 3), cell(m, b, 3), Qt::EditRole));
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(count(*bd_, "select count(*) from demande where Debut=?", {cell(m, b, 3).toLongLong()}),
             rows_before);
    requests_->hide();
  }

  // The demande grid reads its rows as they come into view: it shows the
  // table row for row as the table's cursor reads it whole (both ends, the
  // count, pages dropped and read again), and an edit far down moves its
  // row to its place in key order.
  void demande_grid_shows_the_table_row_for_row() {
    guitest::RecordedDialogs dialogs;
    requests_->show();
    requests_->mean_edit()->setText("100");  // 1,600 rows: more pages than the grid keeps
    requests_->distribuer();
    CursorTableModel* m = requests_->grids()->demande_model();
    QTableView* grid = requests_->grids()->demande_grid();
    // Reads the table from first to last through a cursor, apart from the grid's paged model. The
    // fields are taken in the grid's column order, so a row here can be compared directly with
    // row_of.
    auto whole = [this] {
      std::vector<QStringList> rows;
      Cursor c = bd_->table("demande");
      for (c.first(); !c.eof(); c.next())
        rows.push_back({QString::fromStdString(c.text("RW")), QString::fromStdString(c.text("Dt")),
                        QString::fromStdString(c.text("Client")), QString::fromStdString(c.text("Debut"))});
      return rows;
    };
    auto row_of = [&](int r) {
      QStringList t;
      for (int col = 0; col < m->columnCount(); ++col) t << cell(m, r, col);
      return t;
    };
    // Walks from the last row up to the first, so the pages are asked for in reverse order and
    // those dropped on the way must be fetched again. The failure text names the state, the row
    // and both versions of it.
    auto same_rows = [&](const char* when) {
      const auto rows = whole();
      QCOMPARE(m->rowCount(), static_cast<int>(rows.size()));
      for (int r = m->rowCount() - 1; r >= 0; --r)
        if (row_of(r) != rows[static_cast<std::size_t>(r)])
          QFAIL(qPrintable(QStringLiteral("%1, row %2: %3 instead of %4")
                               .arg(when)
                               .arg(r)
                               .arg(row_of(r).join(';'))
                               .arg(rows[static_cast<std::size_t>(r)].join(';'))));
    };
    QCOMPARE(m->rowCount(), 1600);
    same_rows("generated");
    // Debut is a number and lines up on the right; the client is text and stays on the left.
    QCOMPARE(m->index(0, 3).data(Qt::TextAlignmentRole), QVariant(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(m->index(0, 2).data(Qt::TextAlignmentRole), QVariant(Qt::AlignLeft | Qt::AlignVCenter));
    // Asked of the very last row: the limit of three characters must hold wherever the row lies,
    // not only for rows already loaded.
    QCOMPARE(m->index(1599, 2).data(CursorTableModel::MaxLengthRole).toInt(), 3);
    grid->scrollToBottom();
    QApplication::processEvents();
    // rowAt returns -1 for a point below the last row, which means the end of the table is in
    // view; that case is read as 1599. Otherwise the row just above the lower edge must be the
    // last one.
    QCOMPARE(
        grid->rowAt(grid->viewport()->height() - 2) < 0 ? 1599 : grid->rowAt(grid->viewport()->height() - 2),
        1599);
    QCOMPARE(row_of(1599), whole().back());
    // Row 1500's start moved before every other: it becomes the first row.
    const QStringList moved = row_of(1500);
    QVERIFY(m->setData(m->index(1500, 3), "-1", Qt::EditRole));
    QCOMPARE(row_of(0), (QStringList{moved[0], moved[1], moved[2], "-1"}));
    same_rows("edited");
    QVERIFY(dialogs.messages.isEmpty());
    requests_->hide();
  }

  void distrib_req_menu_shows_the_window_modally() {
    guitest::RecordedDialogs dialogs;
    // Starts false and is checked after the window has closed, so the test also fails if the
    // second function never runs.
    bool seen = false;
    // Triggering the action blocks while the modal window is open. The second function works
    // inside that window, and its reject() lets the first one return.
    guitest::with_modal([this] { main_->action("Distrib_req")->trigger(); },
                        [this, &seen] {
                          seen = QApplication::activeModalWidget() == requests_;
                          requests_->mean_edit()->setText("2");
                          requests_->distribuer();
                          requests_->reject();
                        });
    QVERIFY(seen);
    // A mean of 2 over 16 clients gives 32 requests.
    QCOMPARE(count(*bd_, "select count(*) from demande"), 32);
    // Leaving through reject() must rebuild nb_donne just as hide() does.
    QCOMPARE(count(*bd_, "select count(*) from nb_donne"),
             count(*bd_, "select count(distinct Dt) from demande"));
  }

  void request_window_screenshot() {
    guitest::RecordedDialogs dialogs;
    generate_workload();
    // A maximized window would not keep the requested size, so the state is lifted for the picture
    // and put back at the end. Handling the events first lets layout and painting finish.
    requests_->setWindowState(Qt::WindowNoState);
    requests_->show();
    requests_->resize(1280, 720);
    QCoreApplication::processEvents();
    QVERIFY(QFile::exists(guitest::save_screenshot(*requests_, "request_window")));
    requests_->hide();
    requests_->setWindowState(Qt::WindowMaximized);
  }

  // ---- parameters window

  void parameters_window_controls() {
    // The boxes are read after show(), as the test is about the settings the open window presents.
    params_->show();
    QCOMPARE(params_->windowTitle(), QStringLiteral("Paramètres de Simulation"));
    QVERIFY(params_->isModal());
    QVERIFY(params_->windowState() & Qt::WindowMaximized);
    QStringList labels = texts_of_labels(params_);
    for (const char* t : {"Seuil", "Taux du changement (%)", "Nombre de lecture à changer en écriture",
                          "(pour la simulation automatique)"})
      QVERIFY2(labels.contains(QString::fromUtf8(t)), t);
    QCOMPARE(params_->checkbox1()->text(), QStringLiteral("Latence"));
    QCOMPARE(params_->checkbox2()->text(), QStringLiteral("Ancêtre sans seuil"));
    struct Group {
      int i;
      const char* title;
      QStringList items;
    };
    // The order of the items matters beyond the display: select and selected use the position as
    // index, so select(3, 2) picks "Changement" and select(3, 0) goes back to "Stratégies".
    const Group groups[] = {{1, "Cohérence", {"ROWA", "Vote majoritaire"}},
                            {2, "Ecriture \\  clients", {"Potentiels", "Tous"}},
                            {3, "Simulation /", {"Stratégies", "Placements", "Changement"}}};
    for (const Group& g : groups) {
      QCOMPARE(params_->radio_group(g.i)->title(), QString::fromUtf8(g.title));
      QStringList items;
      for (auto* r : params_->radio_group(g.i)->findChildren<QRadioButton*>()) items << r->text();
      QCOMPARE(items, g.items);
    }
    QCOMPARE(params_->apply_button()->text(), QStringLiteral("Appliquer"));
    auto* rule = params_->findChild<QFrame*>("Shape1");
    QVERIFY(rule && rule->frameShape() == QFrame::HLine);
    // The boxes show the settings; the strategies family leaves the rate box disabled.
    QCOMPARE(params_->edit1()->text(), QStringLiteral("6"));
    QCOMPARE(params_->edit2()->text(), QStringLiteral("1"));
    QVERIFY(!params_->edit3()->isEnabled());
    QCOMPARE(titles(params_->grids()->demande_model()), (QStringList{"R - W", "Donnée", "Client", "Debut"}));
    params_->hide();
  }

  // Both windows name each of their three grids in a bold title right above
  // it, shown whole.
  void every_grid_has_its_title_above_it() {
    guitest::RecordedDialogs dialogs;
    generate_workload();
    struct Grid {
      const char* name;
      const char* title;
    };
    const Grid grids[] = {
        {"DBGrid2", kItemClientTitle}, {"DBGrid3", kItemKindClientTitle}, {"DBGrid1", kDemandeTitle}};
    // The casts give both pointers one type, which the braced list needs.
    for (QDialog* window : {static_cast<QDialog*>(requests_), static_cast<QDialog*>(params_)}) {
      // A fixed size makes the pixel checks below independent of the screen; both windows are
      // hidden and set back to maximized at the end of each turn.
      window->setWindowState(Qt::WindowNoState);
      window->resize(1280, 720);
      window->show();
      QCoreApplication::processEvents();
      for (const Grid& g : grids) {
        const QString where = window->objectName() + " " + g.name;
        auto* grid = window->findChild<QTableView*>(g.name);
        QVERIFY2(grid, qPrintable(where));
        QLabel* title = nullptr;
        // A title belongs to a grid through its buddy link, not through its position or text. A
        // label without that link counts as missing.
        for (auto* label : window->findChildren<QLabel*>())
          if (label->buddy() == grid) title = label;
        QVERIFY2(title, qPrintable(where + ": no title"));
        QCOMPARE(title->text(), QString::fromUtf8(g.title));
        QVERIFY2(title->isVisible() && title->font().bold(), qPrintable(where));
        // geometry() is relative to the parent widget, so comparing the two rectangles makes sense
        // only while title and grid share the same parent.
        const QRect t = title->geometry();
        const QRect r = grid->geometry();
        // bottom() is the last pixel row inside the title, so a difference of 1 means the two
        // touch. Differences from 1 to 11 pass, which leaves at most 10 free pixels between them.
        QVERIFY2(t.bottom() < r.top() && r.top() - t.bottom() < 12, qPrintable(where + ": not right above"));
        // The two must overlap horizontally; exact alignment is not asked for.
        QVERIFY2(t.left() < r.right() && r.left() < t.right(), qPrintable(where + ": beside its grid"));
        // heightForWidth gives the height the text needs at the present width, wrapped lines
        // included. If it exceeds the real height, part of the title is cut off.
        QVERIFY2(title->heightForWidth(title->width()) <= title->height(), qPrintable(where + ": cut"));
      }
      if (window == params_) guitest::save_screenshot(*window, "parameters_window_titres");
      window->hide();
      window->setWindowState(Qt::WindowMaximized);
    }
  }

  void seuil_1_5_is_refused_and_keeps_the_focus() {
    guitest::RecordedDialogs dialogs;
    params_->show();
    // Keyboard focus exists only in an active window. Without this wait, moving the focus away
    // would not run the check of the box.
    QApplication::setActiveWindow(params_);
    QVERIFY(QTest::qWaitForWindowActive(params_));
    QLineEdit* seuil = params_->edit1();
    seuil->setFocus();
    QTRY_VERIFY(seuil->hasFocus());
    seuil->setText("1.5");
    params_->edit2()->setFocus(Qt::TabFocusReason);  // leaving the box runs its check
    QCOMPARE(dialogs.messages, QStringList{QString::fromUtf8(kMsgInvalidNumber)});
    // The focus may come back on a later turn of the event loop, so the test waits up to two
    // seconds. The rejected text stays for the user to correct.
    QTRY_VERIFY_WITH_TIMEOUT(seuil->hasFocus(), 2000);
    QCOMPARE(seuil->text(), QStringLiteral("1.5"));
    // The click on "Appliquer" that takes the focus away stores nothing.
    params_->apply_button()->click();
    // Both copies are checked, the stored settings and those in memory; neither may take the
    // refused value.
    QCOMPARE(load_settings(bd_->db()).Seuil, 6);
    QCOMPARE(bd_->settings.Seuil, 6);
    params_->hide();
  }

  void field_checks_table() {
    guitest::RecordedDialogs dialogs;
    params_->show();
    params_->select(3, 2);  // the rate box is enabled in the change family
    // after is the text left in the box: accepted input is rewritten in plain form, "007" to "7",
    // while refused input stays exactly as typed.
    struct Case {
      QLineEdit* box;
      const char* text;
      const char* message;  // nullptr: accepted
      const char* after;
    };
    // A sign, a leading space and an empty box are refused as numbers. The rate must lie between 1
    // and 100: 0 and 101 get the range message and 100 passes, whereas "x" fails earlier as not
    // being a number.
    const Case cases[] = {
        {params_->edit1(), "007", nullptr, "7"},
        {params_->edit1(), "+4", kMsgInvalidNumber, "+4"},
        {params_->edit1(), "", kMsgInvalidNumber, ""},
        {params_->edit3(), "x", kMsgInvalidNumber, "x"},
        {params_->edit3(), "0", kMsgTauxRange, "0"},
        {params_->edit3(), "101", kMsgTauxRange, "101"},
        {params_->edit3(), "100", nullptr, "100"},
        {params_->edit3(), "01", nullptr, "1"},
        {params_->edit1(), " 12", kMsgInvalidNumber, " 12"},
    };
    for (const Case& c : cases) {
      // Cleared for each case, so the comparison sees only the message of this one, or an empty
      // list when the text is accepted.
      dialogs.messages.clear();
      c.box->setText(c.text);
      QCOMPARE(params_->leave_field(c.box), c.message == nullptr);
      QCOMPARE(dialogs.messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
      QCOMPARE(c.box->text(), QString::fromUtf8(c.after));
    }
    // The second box is disabled in the change family, so its check is made after switching back
    // to the strategies.
    params_->select(3, 0);
    params_->edit2()->setText("x");
    dialogs.messages.clear();
    QVERIFY(!params_->leave_field(params_->edit2()));
    QCOMPARE(dialogs.messages, QStringList{QString::fromUtf8(kMsgInvalidNumber)});
    params_->hide();
  }

  void family_switch_enables_and_fills_the_boxes() {
    // Set before show(), which fills the boxes from these settings. 25 is easy to tell from the 0
    // that the rate box shows outside the change family.
    bd_->settings.Pot = 1;
    bd_->settings.Prob = 25;
    params_->show();
    QApplication::setActiveWindow(params_);
    QVERIFY(QTest::qWaitForWindowActive(params_));
    QCOMPARE(params_->selected(2), 1);
    params_->select(3, 2);
    QCOMPARE(params_->selected(3), 2);
    QVERIFY(!params_->radio_group(2)->isEnabled());
    // -1 means that no button of the group is checked, so a disabled group shows no choice at all.
    QCOMPARE(params_->selected(2), -1);
    QVERIFY(!params_->edit2()->isEnabled());
    QCOMPARE(params_->edit2()->text(), QStringLiteral("1"));
    QVERIFY(params_->edit3()->isEnabled());
    QCOMPARE(params_->edit3()->text(), QStringLiteral("25"));
    // Focus goes to the box that the chosen family leaves for input: the rate here, the second box
    // after the switch back.
    QTRY_VERIFY(params_->edit3()->hasFocus());
    // Back to the strategies: the stored Pot comes back and the rate box shows 0.
    params_->select(3, 0);
    QVERIFY(params_->radio_group(2)->isEnabled());
    QCOMPARE(params_->selected(2), 1);
    QVERIFY(params_->edit2()->isEnabled());
    QVERIFY(!params_->edit3()->isEnabled());
    QCOMPARE(params_->edit3()->text(), QStringLiteral("0"));
    QTRY_VERIFY(params_->edit2()->hasFocus());
    params_->hide();
  }

  void appliquer_stores_the_settings_and_keeps_the_window_open() {
    guitest::RecordedDialogs dialogs;
    generate_workload();
    params_->show();
    params_->edit1()->setText("5");
    params_->checkbox1()->setChecked(true);
    params_->checkbox2()->setChecked(true);
    params_->select(1, 1);
    // The family is chosen before group 2, because a family switch can itself set or clear the
    // choice in that group.
    params_->select(3, 1);
    params_->select(2, 1);
    params_->edit2()->setText("3");
    params_->apply_button()->click();
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(params_->isVisible());
    // Read back from the store, so the checks do not merely see the copy in memory. The comparison
    // with bd_->settings further down then shows that the two agree.
    RunSettings stored = load_settings(bd_->db());
    QCOMPARE(stored.Seuil, 5);
    QVERIFY(stored.Attente);
    QVERIFY(stored.Seuil_anc);
    QCOMPARE(stored.Rowa, 1);
    QCOMPARE(stored.Simul, 1);
    QCOMPARE(stored.Pot, 1);
    QCOMPARE(stored.Nb_ecr, 3);
    // The rate belongs to the change family; with the placements applied it is stored as 0.
    QCOMPARE(stored.Prob, 0);
    QCOMPARE(bd_->settings, stored);
    // The sequence and the potential requests follow the workload.
    QCOMPARE(count(*bd_, "select count(*) from interrog"), 80);
    // A request is a potential one when its client asks for its item more than 5 times, 5 being
    // the Seuil just applied. A pair with 6 requests adds 6 rows and a pair with exactly 5 adds
    // none.
    QCOMPARE(count(*bd_, "select count(*) from client_pot"),
             count(*bd_,
                   "select count(*) from demande a where (select count(*) from demande b "
                   "where b.Client=a.Client and b.Dt=a.Dt) > 5"));
    // The rebuilt sequence must mark as many requests with Pot as client_pot lists, or the two
    // tables disagree about the same workload.
    QCOMPARE(count(*bd_, "select count(*) from interrog where Pot='1'"),
             count(*bd_, "select count(*) from client_pot"));
    params_->hide();
  }

  void graine_shows_the_desktop_seed_and_sets_the_stream() {
    guitest::Home home;
    // A second main window with its own home, since the one from init was not given this seed. It
    // is declared after home so that it goes first.
    Tmenu_f seeded(home.path(), std::uint64_t{42});
    guitest::RecordedDialogs dialogs;
    QVERIFY(seeded.startup());
    auto* params = seeded.findChild<Tparam_repl_form*>();
    QVERIFY(params);
    params->show();
    QCOMPARE(params->graine()->text(), QStringLiteral("42"));
    params->graine()->setText("9x");
    params->apply_button()->click();
    QCOMPARE(dialogs.messages.size(), 1);
    // The refused "9x" leaves the random stream on its earlier seed.
    QCOMPARE(seeded.bd()->random.seed(), std::optional<std::uint64_t>(42));
    dialogs.messages.clear();
    // An empty box is a valid entry, not an error: it removes the seed, and the optional is then
    // empty.
    params->graine()->setText("");
    params->apply_button()->click();
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(!seeded.bd()->random.seed());
    params->graine()->setText("7");
    params->apply_button()->click();
    QCOMPARE(seeded.bd()->random.seed(), std::optional<std::uint64_t>(7));
    // Closing and opening again makes the window fill its box anew, so the 7 must come from the
    // applied seed.
    params->hide();
    params->show();
    QCOMPARE(params->graine()->text(), QStringLiteral("7"));
    params->hide();
  }

  void a_rate_too_small_proposes_one_that_changes_a_request() {
    guitest::RecordedDialogs dialogs;
    generate_workload();
    params_->show();
    params_->edit1()->setText("0");  // every request is a potential one: 80 of them
    params_->select(3, 2);
    params_->edit3()->setText("1");  // 80 × 1 % < 1
    params_->appliquer();
    QCOMPARE(dialogs.messages, QStringList{QString::fromUtf8(kMsgAucuneRequete)});
    // 80 × 2 % = 1.6, so 2 is the smallest whole rate that reaches at least one request.
    QCOMPARE(params_->edit3()->text(), QStringLiteral("2"));
    QCOMPARE(load_settings(bd_->db()).Simul, 2);
    // The rate typed by the user is what got stored. The proposed 2 is only in the box and takes
    // effect with the next "Appliquer".
    QCOMPARE(load_settings(bd_->db()).Prob, 1);
    QVERIFY(params_->isVisible());
    // An inactive window cannot hold the focus, so that case is accepted; an active one must have
    // it in the rate box.
    QTRY_VERIFY(params_->edit3()->hasFocus() || !params_->isActiveWindow());
    params_->hide();
  }

  void menu_states_follow_simul_after_the_window_closes() {
    guitest::RecordedDialogs dialogs;
    generate_workload();
    // Change family applied, then closed.
    guitest::with_modal([this] { main_->action("Param_simul")->trigger(); },
                        [this] {
                          params_->select(3, 2);
                          params_->edit3()->setText("50");
                          params_->appliquer();
                          params_->reject();
                        });
    // Checked after the window has closed, as that is when the menu takes up the new family.
    // Family 2 enables the change entries and keeps Simul_stratg available, while both placement
    // entries are off.
    QCOMPARE(bd_->settings.Simul, 2);
    QVERIFY(main_->action("auto_chang")->isEnabled());
    QVERIFY(main_->action("Nouveaux1")->isEnabled());
    QVERIFY(!main_->action("auto_stratg")->isEnabled());
    QVERIFY(!main_->action("auto_plac")->isEnabled());
    QVERIFY(main_->action("Simul_stratg")->isEnabled());
    QVERIFY(!main_->action("Simul_plac")->isEnabled());
    // Closed without "Appliquer": the stored family still decides.
    bd_->settings.Simul = 1;
    // The setting is changed directly and the window closed at once. The menu must follow the
    // value in the settings, not the family applied earlier in this test.
    guitest::with_modal([this] { main_->action("Param_simul")->trigger(); }, [this] { params_->reject(); });
    QVERIFY(main_->action("Simul_plac")->isEnabled());
    QVERIFY(main_->action("auto_plac")->isEnabled());
    QVERIFY(!main_->action("Simul_stratg")->isEnabled());
    QVERIFY(!main_->action("auto_chang")->isEnabled());
    QVERIFY(!main_->action("Struct_plac1")->isEnabled());  // left to the loads
  }

  void parameters_window_screenshot() {
    guitest::RecordedDialogs dialogs;
    generate_workload();
    // As for the request window, the maximized state is lifted so that the picture has a fixed
    // size, then restored.
    params_->setWindowState(Qt::WindowNoState);
    params_->show();
    params_->resize(1280, 720);
    QCoreApplication::processEvents();
    QVERIFY(QFile::exists(guitest::save_screenshot(*params_, "parameters_window")));
    params_->hide();
    params_->setWindowState(Qt::WindowMaximized);
  }
};

QTEST_MAIN(RequestWindowsTest)
#include "test_request_windows.moc"
