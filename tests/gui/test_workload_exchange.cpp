// The generator's choices in "Distribution des requêtes", request traces
// loaded and written from that window, and tree files imported and exported
// from "Structure de la Grille": each reaches the store as the runner's
// options and files do, and a refused file changes nothing.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "exchange/trace_files.h"
#include "exchange/tree_files.h"
#include "gui/distrib_req_form.h"
#include "gui/menu_f.h"
#include "gui/request_grids.h"
#include "gui/tree_exchange_menu.h"
#include "gui_test_support.h"
#include "store/bd_p.h"
#include "store/database.h"

using namespace taviron;
using namespace taviron::gui;
namespace fs = std::filesystem;

namespace {

// Meant for queries that give a single number, such as a count.
std::int64_t count(Tbd& bd, const std::string& sql) { return value_int(bd.db().scalar(sql)); }

// Puts a result into one string, a line per row with commas between columns, so that whole tables
// compare in one check. The query needs an "order by": SQL promises no row order without one, and
// equal tables could then differ as text.
std::string table_text(Tbd& bd, const std::string& sql) {
  std::string text;
  Statement st = bd.db().prepare(sql);
  while (st.step()) {
    for (int c = 0; c < st.column_count(); ++c)
      text += st.column_text(c) + (c + 1 < st.column_count() ? "," : "");
    text += "\n";
  }
  return text;
}

// Binary mode writes the line ends exactly as given on every platform. The stream closes when the
// function returns, so the file is complete before an import reads it.
void write_file(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// Runs `open` and, in the file dialog it shows, picks `file` (or cancels when empty).
void pick_in_dialog(const std::function<void()>& open, const QString& object_name, const fs::path& file,
                    QString* filter = nullptr) {
  // A modal dialog holds up `open` until it closes, so the choice has to be made by the second
  // function, which runs while the dialog is the active modal widget.
  guitest::with_modal(open, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    QVERIFY(d);
    QCOMPARE(d->objectName(), object_name);
    // Copied while the dialog is still open, so the caller can check the file types offered after
    // it has gone.
    if (filter) *filter = d->nameFilters().join(";");
    if (file.empty()) {
      d->reject();
      return;
    }
    d->selectFile(QString::fromStdString(file.string()));
    // QFileDialog makes accept() protected while QDialog has it public. The cast gets round the
    // access rule, and the call, being virtual, still runs the file dialog's own version.
    static_cast<QDialog*>(d)->accept();
  });
}

}  // namespace

class WorkloadExchangeTest : public QObject {
  Q_OBJECT

  std::unique_ptr<guitest::Home> home_;
  // The window owns what bd_ and requests_ point to, so those two are plain borrowed pointers,
  // valid only between init() and cleanup().
  std::unique_ptr<Tmenu_f> main_;
  Tbd* bd_ = nullptr;
  Tdistrib_req_form* requests_ = nullptr;

  // Finds a box by its object name, "Edit_" followed by the option, and gives null if there is
  // none.
  QLineEdit* choice(const char* option) const {
    return requests_->findChild<QLineEdit*>(QStringLiteral("Edit_") + QString::fromLatin1(option));
  }
  fs::path scratch(const char* name) const { return home_->path() / name; }

 private slots:
  // Qt Test runs this before each test, so every one starts with its own home, window and
  // generated tree, whatever the previous test changed.
  void init() {
    home_ = std::make_unique<guitest::Home>();
    main_ = guitest::start_main_window(*home_);
    QVERIFY(main_);
    bd_ = main_->bd();
    guitest::generate_tree(*bd_, 4, 1280);
    requests_ = main_->findChild<Tdistrib_req_form*>();
    QVERIFY(requests_);
  }
  // The borrowed pointers are cleared first, then the window goes before the home it was started
  // on.
  void cleanup() {
    requests_ = nullptr;
    bd_ = nullptr;
    main_.reset();
    home_.reset();
  }

  // Every choice has its box, captioned and holding the uniform default.
  void each_choice_has_a_captioned_box_with_its_default() {
    // Walks the table of options itself, so an entry added there without its box or caption fails
    // here.
    for (std::size_t i = 0; i < std::size(kChoiceFields); ++i) {
      const ChoiceField& f = kChoiceFields[i];
      QLineEdit* edit = choice(f.option);
      QVERIFY2(edit, f.option);
      QCOMPARE(edit, requests_->choice_edit(i));
      // The expected default comes from a newly made object and not from a copy in the test;
      // f.text is a pointer to the member that holds this option's text.
      Tdistrib_req_f fresh(*bd_);
      QCOMPARE(edit->text().toStdString(), fresh.*f.text);
      bool captioned = false;
      // A label belongs to a box by being its buddy. The flag stays false when no label has this
      // box as buddy, so a missing caption fails as a wrong one does.
      for (auto* label : requests_->findChildren<QLabel*>())
        if (label->buddy() == edit) captioned = label->text() == QString::fromUtf8(f.caption);
      QVERIFY2(captioned, f.option);
    }
    QCOMPARE(requests_->arrivals_box()->count(), 2);
    QCOMPARE(requests_->arrivals_box()->currentIndex(), 0);
  }

  // The boxes shape the draw: no write at 0 %, every request a write at
  // 100 %, one item when it is repeated always, gaps of Poisson arrivals.
  void the_choice_boxes_shape_the_workload() {
    guitest::RecordedDialogs dialogs;
    requests_->show();
    requests_->mean_edit()->setText("20");
    // At 100 % these two choices leave nothing to chance, so the kind and the item of the requests
    // can be checked exactly.
    choice("ecritures")->setText("100");
    choice("localite")->setText("100");
    requests_->arrivals_box()->setCurrentIndex(1);
    requests_->distribuer();
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("\n")));
    QCOMPARE(count(*bd_, "select count(*) from demande"), 320);
    QCOMPARE(count(*bd_, "select count(*) from demande where RW<>'1'"), 0);
    // Each client repeats its first item throughout.
    QCOMPARE(count(*bd_,
                   "select count(*) from (select Client from demande group by Client having "
                   "count(distinct Dt) > 1)"),
             0);
    requests_->hide();
  }

  void a_choice_out_of_range_is_refused_and_keeps_the_workload() {
    guitest::RecordedDialogs dialogs;
    requests_->show();
    // A first valid draw fills demande, so that a refused one which emptied the table would be
    // noticed.
    requests_->distribuer();
    const std::string before = table_text(*bd_, "select * from demande order by Debut, RW, Client");
    choice("ecritures")->setText("101");
    requests_->distribuer();
    QCOMPARE(dialogs.messages.size(), 1);
    // The message has to name the limit: the rejected "101" does not itself contain "100".
    QVERIFY2(dialogs.messages.first().contains("100"), qPrintable(dialogs.messages.first()));
    QCOMPARE(table_text(*bd_, "select * from demande order by Debut, RW, Client"), before);
    requests_->hide();
  }

  // A trace written from the window and read back gives the same demande; the
  // dialog offers CSV files; a cancel changes nothing.
  void a_trace_exported_then_imported_gives_the_same_demande() {
    guitest::RecordedDialogs dialogs;
    requests_->show();
    requests_->distribuer();
    const std::string before = table_text(*bd_, "select Debut, RW, Client, Dt from demande order by 1, 2, 3");
    const fs::path file = scratch("trace.csv");
    QString filter;
    pick_in_dialog([this] { requests_->findChild<QPushButton*>("Button_exporter")->click(); }, "TraceDialog",
                   file, &filter);
    QCOMPARE(filter, QStringLiteral("Traces (*.csv)"));
    QVERIFY(fs::exists(file));

    // With the table emptied, the cancel must leave it at 0 rows, and the rows found after the
    // import can only come from the file.
    bd_->db().exec("delete from demande");
    pick_in_dialog([this] { requests_->findChild<QPushButton*>("Button_importer")->click(); }, "TraceDialog",
                   fs::path());
    QCOMPARE(count(*bd_, "select count(*) from demande"), 0);
    pick_in_dialog([this] { requests_->findChild<QPushButton*>("Button_importer")->click(); }, "TraceDialog",
                   file);
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("\n")));
    QCOMPARE(table_text(*bd_, "select Debut, RW, Client, Dt from demande order by 1, 2, 3"), before);
    // The grid and interrog must follow the import too, each with one row for every row of
    // demande.
    QCOMPARE(requests_->grids()->demande_model()->rowCount(), count(*bd_, "select count(*) from demande"));
    QCOMPARE(count(*bd_, "select count(*) from interrog"), count(*bd_, "select count(*) from demande"));
    requests_->hide();
  }

  void a_hostile_trace_is_refused_with_its_line_and_changes_nothing() {
    guitest::RecordedDialogs dialogs;
    requests_->show();
    requests_->distribuer();
    const std::string before = table_text(*bd_, "select * from demande order by Debut, RW, Client");
    const fs::path file = scratch("mauvaise.csv");
    write_file(file, "debut,rw,client,donnee\n0,0,41,1\n1,2,41,1\n");
    QVERIFY(!requests_->import_trace_file(file));
    QCOMPARE(dialogs.messages.size(), 1);
    // The message gives the file name without its directory, and counts lines from 1 with the
    // header included.
    QVERIFY2(dialogs.messages.first().startsWith("mauvaise.csv, ligne 3"),
             qPrintable(dialogs.messages.first()));
    QCOMPARE(table_text(*bd_, "select * from demande order by Debut, RW, Client"), before);
    requests_->hide();
  }

  // The tree written from the menu and read back gives the same nodes, drawn.
  void a_tree_exported_then_imported_from_the_menu_gives_the_same_tree() {
    guitest::RecordedDialogs dialogs;
    const char* nodes = "select Ordre, Noeud, Pere, Bande, D1, D2, D3, D4 from distrib order by Ordre";
    const std::string before = table_text(*bd_, nodes);
    // One dialog serves both formats, and the extension of the chosen name tells them apart.
    for (const char* name : {"arbre.csv", "arbre.json"}) {
      const fs::path file = scratch(name);
      QString filter;
      pick_in_dialog([this] { main_->action("Exporter_arbre")->trigger(); }, "TreeDialog", file, &filter);
      QCOMPARE(filter, QStringLiteral("Arbres (*.csv *.json)"));
      QVERIFY2(fs::exists(file), name);
      // Takes item 1 away from every node, so the equality below holds only if the import really
      // put the replicas back.
      bd_->db().exec("update distrib set D1=-1");
      pick_in_dialog([this] { main_->action("Importer_arbre")->trigger(); }, "TreeDialog", file);
      QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("\n")));
      QCOMPARE(table_text(*bd_, nodes), before);
      QVERIFY(main_->panel(1));
      // The lookup ran: every client has its nearest holder of item 1.
      QCOMPARE(
          count(*bd_, "select count(*) from distrib where Noeud like '4%' and (Dest is null or Dest='')"), 0);
    }
  }

  void a_hostile_tree_file_is_refused_and_changes_nothing() {
    guitest::RecordedDialogs dialogs;
    const std::string before = table_text(*bd_, "select * from distrib order by Ordre");
    const fs::path file = scratch("arbre.csv");
    // The bad line is the third, a bandwidth of 0 for node 11. The root before it, its own father,
    // is accepted.
    write_file(file, "noeud,pere,bande\n01,01,1000\n11,01,0\n21,11,100\n");
    pick_in_dialog([this] { main_->action("Importer_arbre")->trigger(); }, "TreeDialog", file);
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages.first().startsWith("arbre.csv, ligne 3"), qPrintable(dialogs.messages.first()));
    QCOMPARE(table_text(*bd_, "select * from distrib order by Ordre"), before);
  }

  void request_window_with_choices_screenshot() {
    requests_->show();
    requests_->resize(1280, 800);
    requests_->distribuer();
    // An empty result from save_screenshot counts as a failure, so the test also proves that a
    // picture was made.
    QVERIFY(!guitest::save_screenshot(*requests_, "request_window_choices").isEmpty());
    requests_->hide();
  }
};

QTEST_MAIN(WorkloadExchangeTest)
#include "test_workload_exchange.moc"
