// The windows of "&Resultats" and "Statistiques" over a campaign-like set of
// scenario files on a 4-level tree: titles, legend order, colours, values on
// the bars, caption lines, paging by six groups (scroll bar, keys, mouse),
// the grids of "Requêtes" and of the path window, the structure commands,
// the PNG/SVG/CSV exports, the chart export without a window, screenshots.
#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLegendMarker>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <QtTest>
#include <fstream>

#include "gui/exporter.h"
#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "gui/result_chart.h"
#include "gui/result_menu.h"
#include "gui/result_windows.h"
#include "gui_test_support.h"
#include "mainwindow/menu_p.h"
#include "persistence/bd_files.h"
#include "persistence/table_files.h"
#include "results/detail_req_p.h"
#include "results/figures.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "strategies/strategy_commands.h"
#include "workload/distrib_req_p.h"
#include "workload/requests_p.h"

using namespace taviron;
using namespace taviron::gui;
namespace fs = std::filesystem;

namespace {

// Expected numbers in the tests come from this query helper rather than from constants, so they
// follow whatever workload was generated.
std::int64_t count(Tbd& bd, const std::string& sql) { return value_int(bd.db().scalar(sql)); }

// Keeps the markers in the legend's own order, so comparing the list checks the order of the
// entries as well as their wording.
QStringList legend_titles(QChart* chart) {
  QStringList t;
  for (QLegendMarker* m : chart->legend()->markers()) t << m->label();
  return t;
}

// Takes the display texts the user sees, which differ from the column names that the CSV exports
// write in their first row.
QStringList header_titles(QAbstractItemModel* m) {
  QStringList t;
  for (int c = 0; c < m->columnCount(); ++c)
    t << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  return t;
}

// The colour a bar set's brush carries (the middle stop of a gradient).
QColor set_colour(QBarSet* set) {
  // A brush with a gradient must have at least two stops, because the one at index 1 is read. A
  // flat brush falls through to its plain colour.
  const QBrush b = set->brush();
  if (const QGradient* g = b.gradient()) return g->stops().at(1).second;
  return b.color();
}

// Opened in binary so that the reader gets the exact bytes written, with no line end translated on
// the way. The header is row 0, so data row r of a grid is found at r + 1.
std::vector<std::vector<std::string>> csv_rows(const QString& file) {
  std::ifstream in(file.toStdString(), std::ios::binary);
  return read_csv(in);
}

// A file that can't be opened gives an empty array, the same as a file with no content.
QByteArray file_bytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The texts a grid shows in a row.
QStringList row_texts(QAbstractItemModel* m, int row) {
  // The model side of a comparison: these are the strings the cells display. The overload below
  // formats engine values with figure_text, so equal lists mean the grid shows what the engine
  // computed.
  QStringList t;
  for (int c = 0; c < m->columnCount(); ++c) t << m->index(row, c).data().toString();
  return t;
}
QStringList row_texts(const std::vector<Value>& row) {
  QStringList t;
  for (const Value& v : row) t << figure_text(v);
  return t;
}

// The last row a grid draws in its viewport.
int last_drawn_row(QTableView* grid) {
  // The probe sits two pixels above the viewport's height, just inside its bottom edge. rowAt
  // gives -1 when the rows end above that point, and then the last row drawn is the model's last
  // one.
  return grid->rowAt(grid->viewport()->height() - 2) < 0 ? grid->model()->rowCount() - 1
                                                         : grid->rowAt(grid->viewport()->height() - 2);
}

// What a chart shows on its page: the group labels and each bar set's values.
QStringList page_of(ResultChartView& v) {
  // Flattens a page into strings so that two charts can be compared with one equality. The values
  // are written with 17 significant digits, enough to tell any two different doubles apart, so a
  // match isn't the effect of rounding.
  QStringList page;
  auto* axis = qobject_cast<QBarCategoryAxis*>(v.chart()->axes(Qt::Horizontal).at(0));
  page << axis->categories();
  auto* series = qobject_cast<QBarSeries*>(v.chart()->series().at(0));
  for (QBarSet* set : series->barSets())
    for (int i = 0; i < set->count(); ++i) page << QString::number(set->at(i), 'g', 17);
  for (auto* label : v.value_labels()) page << label->text();
  return page;
}
// Upper end of the value axis. The history test compares it between the chart that reads by pages
// and the one built from the whole table.
qreal axis_top(ResultChartView& v) {
  return qobject_cast<QValueAxis*>(v.chart()->axes(Qt::Vertical).at(0))->max();
}

// Reads the document to its end, since an error such as an unclosed tag may only appear there. The
// flag turns true at an svg element and then stays true. A file that can't be opened is reported
// as not valid.
bool valid_xml(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader xml(&f);
  bool svg_root = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && !svg_root) svg_root = xml.name() == QLatin1String("svg");
  }
  return !xml.hasError() && svg_root;
}

}  // namespace

// Each test starts with a new home, main window and tree made by init, adds its own rows with
// campaign, many_requests or a plain insert, then opens a window through its menu command. What
// the window shows is compared with queries on the same database or with figures the engine
// computes apart.
class ResultWindowsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<guitest::Home> home_;
  // Declared after home_, so it is also destroyed before it, the same order that cleanup follows.
  std::unique_ptr<Tmenu_f> main_;
  // Borrowed from main_ and valid only as long as main_ lives. After main_.reset() it must not be
  // used until init sets it again.
  Tbd* bd_ = nullptr;
  // Belongs to the test object, not to one test: init doesn't renew it, so files written by one
  // test are still there for the next. Use distinct names unless overwriting is intended.
  QTemporaryDir out_;

  // A workload, every strategy run, and eight scenarios saved in
  // sauv/result/rowa/1 as a campaign leaves them (writes added step by step),
  // with the trees of the cascade, best client and common parent.
  void campaign() {
    // The value shows up later in the request window, whose label must read "Seuil = 2".
    bd_->settings.Seuil = 2;
    bd_->store_settings();
    Tdistrib_req_f requests(*bd_);
    requests.mean_text = "8";
    requests.distribuer();
    select_potentiels(*bd_, PotSource::demande);
    marquer_potentiels(*bd_);
    bd_->rebuild_nb_donne();
    // Each save must directly follow the strategy whose tree it keeps, because the next run
    // replaces the tree: "_1" is the cascade, "_2" the best client, "_3" the common parent. The
    // structure test relies on distrib_1.db holding the cascade's.
    simuler_cascade(*bd_);
    // Has to come before the first sauvgarder, as it creates the directory and points save_dir at
    // it.
    sauvgarder_dir();
    sauvgarder(*bd_, "_1");
    simuler_client(*bd_);
    sauvgarder(*bd_, "_2");
    simuler_commun(*bd_, 0);
    sauvgarder(*bd_, "_3");
    // The last two strategies only add their times to the requests; no tree is saved after them.
    simuler_ancetre(*bd_, false);
    simuler_brute(*bd_);
    Database& db = bd_->db();
    Transaction changes(db);
    // Eight passes give eight scenario files, interrog_0.db to interrog_7.db, the number the
    // scenario charts must find.
    for (int n = 0; n < 8; ++n) {
      // The changes add up from file to file. Pass n touches the requests whose start leaves n %
      // 4, so passes 0 and 4 both raise starts 0, 4, 8 and so on: by the last file every cascade
      // time has grown twice, to 1.21 times its first value, and every common parent time by 0.4.
      db.exec(
          "update interrog set Repcas=Repcas*1.1, Repcli=Repcli*1.05, Repper=Repper+0.2 where Debut % 4 = ?",
          {std::int64_t{n % 4}});
      // Saved after the update of the same pass, so even the first file differs from the times the
      // strategies left.
      save_table_file(db, "interrog", scenario_dir() / ("interrog_" + std::to_string(n) + ".db"));
    }
  }
  // More requests than the grids read in a few pages, stored out of key
  // order, some times missing (the cascade's set apart, the static run's all empty).
  void many_requests(int n) {
    Database& db = bd_->db();
    Transaction tx(db);
    Statement ins = db.prepare(
        "insert into interrog (Debut, RW, Client, Dt, Pot, Repcas, Repcli, Repper, Repanc) "
        "values (?, ?, ?, ?, '0', ?, ?, ?, ?)");
    for (int k = 0; k < n; ++k) {
      // Visits each s from 0 to n - 1 once as long as n shares no factor with 7919, which is
      // prime. With n = 1501, k = 1 gives s = 414.
      const int s = (k * 7919) % n;  // every start once, scrambled
      // Two neighbouring values of s share a start and differ in RW, which keeps the rows
      // distinct: s = 414 gives start 207, RW "0", client "415" and Dt "3", while s = 415 gives
      // start 207 with RW "1".
      ins.bind(1, std::int64_t{s / 2})
          .bind(2, std::string(s % 2 ? "1" : "0"))
          .bind(3, "4" + std::to_string(1 + s % 16))
          .bind(4, std::to_string(1 + s % 4));
      // No cascade time is bound when s is a multiple of 9, as for s = 414, so the grids and the
      // chart also meet requests with a gap in that column.
      if (s % 9) ins.bind(5, 0.5 + s * 0.001);
      ins.bind(6, 1.25 * (s % 13)).bind(7, s * 0.0005).bind(8, 3.0 - s * 0.0001);
      ins.run();
    }
    // Committed here so the rows are in the table before a window reads it.
    tx.commit();
  }
  // The same place is named "result/rowa/1" in save_dir.txt by the exporter test, so the two have
  // to change together.
  fs::path scenario_dir() const { return home_->path() / "sauv" / "result" / "rowa" / "1"; }
  void sauvgarder_dir() {
    fs::create_directories(scenario_dir());
    bd_->ctx.save_dir = scenario_dir().string();
  }

  // Runs the menu command and hands its modal window to `inside`, closing it after.
  template <class W>
  void with_window(const char* command, const std::function<void(W&)>& inside) {
    // A failed check inside a lambda only leaves that lambda. This flag carries the outcome out:
    // if no window of type W came up, it stays false and the check after the modal call fails too.
    bool seen = false;
    // Triggering the command blocks in the window's modal loop, so the second function is what
    // works on the window while it is open.
    guitest::with_modal([&] { main_->action(command)->trigger(); },
                        [&] {
                          auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
                          QVERIFY2(w, command);
                          // Drops a maximised state, under which the resize that follows would not
                          // hold. The fixed size keeps page layouts and screenshots comparable.
                          w->setWindowState(Qt::WindowNoState);
                          w->resize(1280, 760);
                          // Lets the resize and the layout take effect before `inside` measures
                          // rows, bars or the plot area.
                          QApplication::processEvents();
                          seen = true;
                          inside(*w);
                          // Reached even when a check in `inside` fails, because that failure
                          // returns from `inside` alone. Closing the window ends the modal loop
                          // and lets the test go on.
                          w->close();
                        });
    QVERIFY2(seen, command);
  }

  QString out(const QString& name) const { return out_.filePath(name); }

 private slots:
  // Qt Test calls this before every test function, and skips the function if the check on the main
  // window fails.
  void init() {
    home_ = std::make_unique<guitest::Home>();
    main_ = guitest::start_main_window(*home_);
    QVERIFY(main_);
    bd_ = main_->bd();
    guitest::generate_tree(*bd_, 4, 1280);
  }
  void cleanup() {
    // The main window goes first because it works on files in the home. A test that has already
    // reset it, as the exporter test does, loses nothing here.
    main_.reset();
    home_.reset();
  }

  void empty_tables_open_empty_windows() {
    // Records the messages instead of showing them. The check at the end of the test demands that
    // an empty table opens its window without any report.
    guitest::RecordedDialogs dialogs;
    with_window<ResultatsWindow>("Result_req", [](ResultatsWindow& w) {
      QCOMPARE(w.windowTitle(), QStringLiteral("Requêtes"));
      QCOMPARE(w.requests_model()->rowCount(), 0);
      QCOMPARE(w.by_client_model()->rowCount(), 0);
      QCOMPARE(w.by_kind_model()->rowCount(), 0);
    });
    with_window<ResultChartWindow>("Moy_clt", [](ResultChartWindow& w) {
      // With no groups the caption still has its fixed texts, only without figures after them.
      QCOMPARE(w.view()->group_count(), 0);
      QCOMPARE(w.view()->caption_lines(),
               (QStringList{"Clients", "", "Moyenne générale (Clients Potentiels): ",
                            "Moyenne générale (Tous les clients): "}));
    });
    with_window<ResultChartWindow>("Moy_sena_tous", [](ResultChartWindow& w) {
      QCOMPARE(w.view()->group_count(), 0);
      QCOMPARE(w.view()->caption_lines(),
               (QStringList{"Sénarios (NB/E=0)", "Moyenne générale (Tous les sénarios): "}));
    });
    QVERIFY(dialogs.messages.isEmpty());
  }

  void request_grids_follow_the_family() {
    campaign();
    // Set in memory only and not stored: the window opened next must show it as the checked
    // button, which the user can't change.
    bd_->settings.Rowa = 1;
    with_window<ResultatsWindow>("Result_req", [this](ResultatsWindow& w) {
      QCOMPARE(header_titles(w.requests_model()),
               (QStringList{"Debut", "R - W", "Client", "Donnée", "Cascade", "Meilleur Client", "Pere Commun",
                            "Ancêtre", "Brute", "Optimum"}));
      // One grid row per request, counted on the table the window reads.
      QCOMPARE(w.requests_model()->rowCount(),
               static_cast<int>(count(*bd_, "select count(*) from interrog")));
      QCOMPARE(header_titles(w.by_client_model()), (QStringList{"Donnée", "Client", "Nombre"}));
      QCOMPARE(header_titles(w.by_kind_model()), (QStringList{"Donnée", "Client", "R - W", "Nombre"}));
      QCOMPARE(w.seuil_label()->text(), QStringLiteral("Seuil = 2"));
      QVERIFY(w.coherence_button(1)->isChecked());
      QVERIFY(!w.coherence_button(1)->isEnabled());
      QVERIFY(w.requests_model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
      guitest::save_screenshot(w, "resultats_requetes");
      // The grid's CSV read back equals its rows.
      GridWindow::save_csv(*w.requests_model(), out("requetes.csv"));
      // The file starts with the column names, not the window's titles, hence one row more than
      // the grid.
      auto rows = csv_rows(out("requetes.csv"));
      QCOMPARE(static_cast<int>(rows.size()), w.requests_model()->rowCount() + 1);
      QCOMPARE(rows[0], (std::vector<std::string>{"Debut", "RW", "Client", "Dt", "Repcas", "Repcli", "Repper",
                                                  "Repanc", "Repale", "Repopt"}));
      const auto& first = w.requests_model()->row(0);
      // Column 4 is the cascade's time, compared as a number so that its written form doesn't
      // matter; column 2 is the client, compared as text.
      QCOMPARE(std::stod(rows[1][4]), value_float(first[4]));
      QCOMPARE(rows[1][2], value_text(first[2]));
    });
    // Switches the same command to the placements, with their own shorter set of columns.
    bd_->settings.Simul = 1;
    with_window<ResultatsWindow>("Result_req", [](ResultatsWindow& w) {
      QCOMPARE(header_titles(w.requests_model()),
               (QStringList{"Debut", "R - W", "Client", "Donnée", "Placement 1", "Placement 2", "Ancêtre",
                            "Optimum"}));
    });
  }

  // The request grid reads its rows as they come into view: it shows what
  // the whole grid read at once shows, row for row, both ends and the count,
  // and its CSV is the same file.
  void request_grid_shows_the_whole_grid_row_for_row() {
    // Large enough that the grid can't have read it all when the window opens.
    many_requests(1501);
    const struct {
      const char* name;
      int simul;
    } families[] = {{"strategies", 0}, {"placements", 1}};
    for (const auto& f : families) {
      bd_->settings.Simul = f.simul;
      // Computed anew for each family and after Simul is set, because the engine's columns depend
      // on it.
      const ResultGrids whole = resultats(*bd_);
      with_window<ResultatsWindow>("Result_req", [&](ResultatsWindow& w) {
        FigureModel* m = w.requests_model();
        QCOMPARE(m->rowCount(), static_cast<int>(whole.requests.data.rows.size()));
        QCOMPARE(m->rowCount(), 1501);
        QStringList titles;
        for (const auto& t : whole.requests.titles) titles << QString::fromStdString(t);
        QCOMPARE(header_titles(m), titles);
        auto* grid = w.findChild<QTableView*>("requests_grid");
        QVERIFY(grid);
        // Both ends, the two sides of row 256 and some rows far apart, asked for out of sequence
        // so that the model has to fetch rows it hasn't reached by scrolling.
        for (int r : {0, 1, 2, 255, 256, 1024, 1500})
          QVERIFY2(row_texts(m, r) == row_texts(whole.requests.data.rows[static_cast<std::size_t>(r)]),
                   qPrintable(QStringLiteral("%1, row %2").arg(f.name).arg(r)));
        // Figures are aligned to the right, while a text column such as the client returns no
        // alignment and keeps the view's default.
        QCOMPARE(m->index(0, 4).data(Qt::TextAlignmentRole), QVariant(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(m->index(0, 2).data(Qt::TextAlignmentRole), QVariant());
        // Scrolled to the end: the last row drawn is the table's last.
        grid->scrollToBottom();
        // The scroll must be carried out before the viewport is asked which row it draws last.
        QApplication::processEvents();
        QCOMPARE(last_drawn_row(grid), 1500);
        QCOMPARE(row_texts(m, 1500), row_texts(whole.requests.data.rows.back()));
        // Every row, from the end back to the first.
        for (int r = m->rowCount() - 1; r >= 0; --r)
          if (row_texts(m, r) != row_texts(whole.requests.data.rows[static_cast<std::size_t>(r)]))
            QFAIL(qPrintable(
                QStringLiteral("%1, row %2: %3").arg(f.name).arg(r).arg(row_texts(m, r).join(';'))));
        GridWindow::save_csv(*m, out("streamed.csv"));
        save_csv(whole.requests.data, out("whole.csv").toStdString());
        // Compared byte for byte, so separators, number formats and line ends must agree too.
        QCOMPARE(file_bytes(out("streamed.csv")), file_bytes(out("whole.csv")));
        // The two count grids are the engine's counts, as before.
        QCOMPARE(w.by_client_model()->rowCount(), static_cast<int>(whole.by_client.data.rows.size()));
        QCOMPARE(w.by_kind_model()->rowCount(), static_cast<int>(whole.by_kind.data.rows.size()));
      });
    }
  }

  // The history chart reads its groups as they come into view: each page,
  // the axis and the CSV are those of the chart over the whole table.
  void history_chart_shows_the_whole_chart_page_for_page() {
    many_requests(1501);
    // Reads every group in one go. The reference view below is built from it and shows what the
    // window must match.
    const ChartFigures whole = historique(*bd_, ResultFamily::Strategies);
    ResultChartView reference;
    // The reference can then be shown and laid out like a real window without appearing on the
    // screen.
    reference.setAttribute(Qt::WA_DontShowOnScreen);
    reference.setFixedHeight(545);
    reference.set_figures(whole);
    with_window<ResultChartWindow>("Hist_req", [&](ResultChartWindow& w) {
      ResultChartView* v = w.view();
      // Takes the window's own size, since both charts must have the same room before their pages
      // are compared.
      reference.resize(v->size());
      reference.show();
      QApplication::processEvents();
      QCOMPARE(v->group_count(), 1501);
      QCOMPARE(v->group_count(), reference.group_count());
      // The top of the axis covers the whole table, not just the groups read so far; otherwise the
      // bars would change scale from page to page.
      QCOMPARE(axis_top(*v), axis_top(reference));
      QCOMPARE(v->scroll_bar()->maximum(), reference.scroll_bar()->maximum());
      const struct {
        const char* name;
        // The start at 254 shows groups 254 to 259, on both sides of 256, and the last entry
        // returns to groups already left behind.
        int first;
      } pages[] = {{"first", 0}, {"second", 6}, {"across a page of rows", 254}, {"middle", 750}, {"back", 3}};
      for (const auto& p : pages) {
        v->show_from(p.first);
        reference.show_from(p.first);
        QVERIFY2(page_of(*v) == page_of(reference), p.name);
      }
      v->setFocus();
      QTest::keyClick(v, Qt::Key_End);
      // A start past the end is brought back to the last full page: 1501 groups and six per page
      // give 1495, where the End key also lands.
      reference.show_from(reference.group_count());
      QCOMPARE(v->first_group(), 1501 - 6);
      QCOMPARE(page_of(*v), page_of(reference));
      // The last column of a row holds its group label.
      QCOMPARE(v->group_labels().back()->text(),
               QString::fromStdString(value_text(whole.data.rows.back().back())));
      v->save_csv(out("history_streamed.csv"));
      reference.save_csv(out("history_whole.csv"));
      QCOMPARE(file_bytes(out("history_streamed.csv")), file_bytes(out("history_whole.csv")));
      // The picture of every group, drawn from the rows read a page at a
      // time, is the one drawn from the whole figures.
      DialogHooks hooks;
      // Answers the save dialog with a fixed path, so the command runs through without waiting for
      // a user.
      hooks.save_file = [&](const QString&, const QString&) -> std::optional<QString> {
        return out("history_streamed.png");
      };
      set_dialog_hooks(hooks);
      v->image_all_action()->trigger();
      // The hooks are global to the program, so they are cleared before another command asks for a
      // file.
      set_dialog_hooks({});
      // Uses the size and theme of the window's chart, without which the two pictures couldn't be
      // equal pixel for pixel.
      export_figures(whole, ChartExport{std::nullopt, v->chart()->size().toSize(), v->theme()},
                     out("history_whole.png"));
      const QImage streamed(out("history_streamed.png"));
      // Two null images compare equal, so this check comes first to prove that a picture was
      // written.
      QVERIFY(!streamed.isNull());
      QVERIFY(streamed == QImage(out("history_whole.png")));
      // A look changed keeps the rows.
      v->article_action()->trigger();
      QCOMPARE(v->group_count(), 1501);
    });
  }

  void per_client_chart_shows_every_figure() {
    campaign();
    // Applies to locale objects created from now on, so it must precede the window. It is put back
    // below even when a check fails, as that only leaves the lambda.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    with_window<ResultChartWindow>("Moy_clt", [this](ResultChartWindow& w) {
      ResultChartView* v = w.view();
      QCOMPARE(v->chart()->title(), QStringLiteral("moyenne par client   "));
      QCOMPARE(legend_titles(v->chart()), (QStringList{"Meilleur ancêtre", "Cascade", "Meilleur client",
                                                       "Pere commun", "Brute", "Optimum"}));
      QCOMPARE(v->chart()->legend()->alignment(), Qt::AlignTop);
      auto* series = qobject_cast<QBarSeries*>(v->chart()->series().at(0));
      QVERIFY(series);
      // Listed in the order of the legend titles above; index i in both names the same strategy.
      const QColor colours[] = {QColor(128, 255, 255), QColor(255, 0, 0),   QColor(255, 255, 128),
                                QColor(0, 128, 0),     QColor(255, 128, 0), QColor(128, 0, 128)};
      for (int i = 0; i < 6; ++i) {
        QCOMPARE(set_colour(series->barSets().at(i)), colours[i]);
        QVERIFY(series->barSets().at(i)->brush().gradient());
      }
      // One group per client with requests, six in view, the rest by scrolling.
      const int clients = static_cast<int>(count(*bd_, "select count(distinct Client) from interrog"));
      QCOMPARE(v->group_count(), clients);
      QVERIFY(clients > ResultChartView::kGroupsPerPage);
      // The bar sets hold the visible page only, and the scroll bar covers the rest: 20 clients
      // with six per page would give a maximum of 14.
      QCOMPARE(series->barSets().at(0)->count(), ResultChartView::kGroupsPerPage);
      QCOMPARE(v->scroll_bar()->maximum(), clients - ResultChartView::kGroupsPerPage);
      // A value on every bar with a value, in the user's separator.
      QCOMPARE(static_cast<int>(v->value_labels().size()), 5 * ResultChartView::kGroupsPerPage);
      QVERIFY(v->value_labels().front()->text().contains(','));
      const QStringList lines = v->caption_lines();
      QCOMPARE(lines.size(), 4);
      QVERIFY(lines[2].startsWith("Moyenne générale (Clients Potentiels): Cascade "));
      // The line ends with the last strategy's mean, three decimals after a comma and a full stop.
      QVERIFY(lines[3].contains(QRegularExpression("Brute +\\d+,\\d{3}\\.$")));
      guitest::save_screenshot(w, "chart_moyenne_par_client");

      v->save_picture(out("clients.png"));
      QCOMPARE(QImage(out("clients.png")).size(), v->chart_view()->size());
      v->save_picture(out("clients.svg"));
      QVERIFY(valid_xml(out("clients.svg")));
      v->save_csv(out("clients.csv"));
      auto rows = csv_rows(out("clients.csv"));
      QCOMPARE(rows[0], (std::vector<std::string>{"Client", "Ordre", "Repcas", "Repcli", "Repper", "Repanc",
                                                  "Repale", "Repale2", "Repopt"}));
      QCOMPARE(static_cast<int>(rows.size()), clients + 1);
      for (int r = 0; r < clients; ++r) {
        const auto& figures = v->figures().data.rows[static_cast<std::size_t>(r)];
        QCOMPARE(rows[static_cast<std::size_t>(r) + 1][0], value_text(figures[0]));
        // Index 2 is the cascade's time in both, and the file's row is one further down because of
        // its header.
        QCOMPARE(std::stod(rows[static_cast<std::size_t>(r) + 1][2]), value_float(figures[2]));
      }
      // The toolbar and the context menu carry the exports and the look.
      QStringList tools;
      for (QAction* a : w.tool_bar()->actions())
        if (!a->isSeparator()) tools << a->text();
      // One list serves both the toolbar and the context menu, so adding a command to one means
      // adding it to the other, in the same order.
      const QStringList expected{"Image des barres affichées…", "Image de toutes les barres…",
                                 "Exporter les données (CSV)…", "Présentation article"};
      QCOMPARE(tools, expected);
      QStringList context;
      for (QAction* a : v->chart_view()->actions()) context << a->text();
      QCOMPARE(context, expected);
    });
    QLocale::setDefault(QLocale::c());
  }

  void scenario_charts_read_the_campaign() {
    campaign();
    // Kept for the whole test, so the number of messages adds up: none after the first chart, one
    // after the second, two after the third.
    guitest::RecordedDialogs dialogs;
    with_window<ResultChartWindow>("Moy_sena_tous", [](ResultChartWindow& w) {
      ResultChartView* v = w.view();
      QCOMPARE(v->chart()->title(), QStringLiteral("Moyenne par sénario (tous les clients)"));
      QCOMPARE(legend_titles(v->chart()),
               (QStringList{"Meilleur ancêtre", "Cascade", "Meilleur client", "Pere commun"}));
      QCOMPARE(v->group_count(), 8);
      QVERIFY(v->caption_item()->font().bold());
      guitest::save_screenshot(w, "chart_moyenne_par_scenario");
      v->save_csv(QDir::temp().filePath("unused.csv"));
    });
    QVERIFY(dialogs.messages.isEmpty());
    with_window<ResultChartWindow>("Moy_sena_pot", [](ResultChartWindow& w) {
      QCOMPARE(w.view()->chart()->title(), QStringLiteral("Moyenne par sénario (clients potentiels)"));
      guitest::save_screenshot(w, "chart_moyenne_par_scenario_potentiels");
    });
    // The strategy chart of potential clients reports its time.
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages[0].contains(" - "));
    // The command is off until the menu states are applied as they are after the parameters.
    QVERIFY(!main_->action("Nouveaux1")->isEnabled());
    main_->apply_menu_states(menu_states_after_parameters(main_->menu_states(), 2));
    QVERIFY(main_->action("Nouveaux1")->isEnabled());
    // What the main window showed at each value of its first bar during the run.
    struct Shown {
      int value, maximum;
      bool bar1, bar2, text;
      QString caption, label;
    };
    std::vector<Shown> shown;
    // Ties the connection to this test. Declared after `shown`, it is destroyed first, so the slot
    // can't write to a vector that is gone.
    QObject context;
    QObject::connect(main_->progress_bar(1), &QProgressBar::valueChanged, &context, [&](int v) {
      // Copies the state at the moment of the signal, because the bar and the text are hidden
      // again by the time the run is checked. isHidden tells whether the widget itself was hidden,
      // whatever its parents do.
      shown.push_back({v, main_->progress_bar(1)->maximum(), !main_->progress_bar(1)->isHidden(),
                       !main_->progress_bar(2)->isHidden(), !main_->static_text()->isHidden(),
                       main_->static_text()->text(), main_->progress_bar(1)->text()});
    });
    with_window<ResultChartWindow>("Nouveaux1", [](ResultChartWindow& w) {
      QCOMPARE(w.view()->chart()->title(),
               QStringLiteral("Moyenne par sénario (nouveaux clients potentiels)"));
      QVERIFY(w.view()->caption_lines()[0].startsWith("Sénarios (Taux/Chang="));
      guitest::save_screenshot(w, "chart_moyenne_par_scenario_nouveaux");
    });
    QCOMPARE(dialogs.messages.size(), 2);
    // One step per scenario file, then full: eight files and two more.
    std::vector<int> values;
    for (const Shown& s : shown) {
      values.push_back(s.value);
      QCOMPARE(s.maximum, 10);
      QVERIFY(s.bar1);
      QVERIFY(!s.bar2);
      QVERIFY(s.text);
      QCOMPARE(s.caption, QStringLiteral("EXECUTION EN COURS.   PATIENTEZ  S.V.P............."));
      // The percentage is a whole number: step 3 of 10 must read 30 %.
      QCOMPARE(s.label, QStringLiteral("Lecture des scénarios : %1 %").arg(s.value * 100 / s.maximum));
    }
    QVERIFY(!values.empty());
    // The signal is sent only when the value changes, so a first 0 appears or not depending on
    // where the bar stood; it is dropped to compare the real steps.
    if (values.front() == 0) values.erase(values.begin());
    // Goes from 8 to 10 without a 9: one step per file, then straight to full.
    QCOMPARE(values, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10}));
    QVERIFY(main_->progress_bar(1)->isHidden());
    QVERIFY(main_->progress_bar(2)->isHidden());
    QVERIFY(main_->static_text()->isHidden());
    // The run leaves one row per scenario file.
    QCOMPARE(count(*bd_, "select count(*) from reponse"), 8);
  }

  void history_pages_by_six_groups() {
    campaign();
    with_window<ResultChartWindow>("Hist_req", [this](ResultChartWindow& w) {
      ResultChartView* v = w.view();
      // The height the reference view of the page test and the exported picture also use.
      QCOMPARE(v->height(), 545);
      QCOMPARE(v->chart()->title(),
               QStringLiteral("<span style=\"white-space:pre\">Historique des requêtes<br>&nbsp;</span>"));
      const int n = static_cast<int>(count(*bd_, "select count(*) from interrog"));
      QCOMPARE(v->group_count(), n);
      auto* categories = qobject_cast<QBarCategoryAxis*>(v->chart()->axes(Qt::Horizontal).at(0));
      QVERIFY(categories);
      // Only the six groups in view are on the axis, however many requests there are.
      QCOMPARE(categories->count(), 6);
      QVERIFY(categories->at(0).contains('-'));
      QCOMPARE(static_cast<int>(v->group_labels().size()), 6);
      QCOMPARE(v->group_labels()[0]->text(), categories->at(0));
      v->setFocus();
      QTest::keyClick(v, Qt::Key_Right);
      // An arrow key moves by one group and Page Down by a page, so 1 becomes 7. The scroll bar
      // must follow.
      QCOMPARE(v->first_group(), 1);
      QTest::keyClick(v, Qt::Key_PageDown);
      QCOMPARE(v->first_group(), 7);
      QCOMPARE(v->scroll_bar()->value(), 7);
      QTest::keyClick(v, Qt::Key_End);
      QCOMPARE(v->first_group(), n - 6);
      v->scroll_bar()->setValue(2);
      QCOMPARE(v->first_group(), 2);
      // Dragging to the left by two groups' width shows the next groups.
      QWidget* port = v->chart_view()->viewport();
      // Rounding down loses less than one pixel per group, which the two extra pixels of the drag
      // make up for. A plot 1000 pixels wide gives 166, and a drag of 334 just passes the 333.3 of
      // two groups.
      const int group = static_cast<int>(v->chart()->plotArea().width() / 6);
      const QPoint start(port->width() / 2, port->height() / 2);
      QTest::mousePress(port, Qt::LeftButton, {}, start);
      // Built by hand to state that the left button is held during the move, and sent directly so
      // it is handled before the release.
      QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(2 * group + 2, 0)), QPointF(), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(port, &move);
      QTest::mouseRelease(port, Qt::LeftButton, {}, start - QPoint(2 * group + 2, 0));
      // Two groups on from the 2 set through the scroll bar.
      QCOMPARE(v->first_group(), 4);
      guitest::save_screenshot(w, "chart_historique");
    });
    bd_->settings.Simul = 1;
    with_window<ResultChartWindow>("Hist_req", [](ResultChartWindow& w) {
      auto* series = qobject_cast<QBarSeries*>(w.view()->chart()->series().at(0));
      QCOMPARE(legend_titles(w.view()->chart()),
               (QStringList{"Placement1", "Placement2", "Meilleur ancêtre"}));
      // The placements are drawn in plain colours, unlike the gradients of the strategies.
      QVERIFY(!series->barSets().at(0)->brush().gradient());
      guitest::save_screenshot(w, "chart_historique_placements");
    });
  }

  void a_request_without_a_time_has_no_bar_value() {
    // Fills in the cascade's time alone and leaves the others null. A null must give no label, not
    // a zero.
    bd_->db().exec("insert into interrog (Debut, RW, Client, Dt, Repcas) values (1, '0', '31', '1', 2.5)");
    with_window<ResultChartWindow>("Hist_req", [](ResultChartWindow& w) {
      QCOMPARE(w.view()->group_count(), 1);
      QCOMPARE(static_cast<int>(w.view()->value_labels().size()), 1);  // only the cascade's
      // One group fits on the page, so there is nothing to scroll.
      QVERIFY(w.view()->scroll_bar()->isHidden());
    });
  }

  void path_window_lists_the_saved_clients() {
    campaign();
    // Taken before the window opens, to prove at the end that listing the clients left the table
    // whole.
    const auto nodes = count(*bd_, "select count(*) from distrib");
    // Levels count from 0, so the deepest has the number of levels less one. A node's name starts
    // with its level, which is how the query and the loop recognise the clients.
    const auto level = count(*bd_, "select count(*) from niveau") - 1;
    with_window<CheminWindow>("Chemin_casc", [&](CheminWindow& w) {
      QCOMPARE(w.windowTitle(), QStringLiteral("Chemins Clients--Destinations"));
      QCOMPARE(header_titles(w.model()), (QStringList{"Client", "Destination", "Chemin"}));
      const int rows = w.model()->rowCount();
      QCOMPARE(rows,
               static_cast<int>(count(*bd_, "select count(*) from distrib where substr(Noeud, 1, 1) = '" +
                                                std::to_string(level) + "'")));
      for (int r = 0; r < rows; ++r)
        QVERIFY(w.model()->index(r, 0).data().toString().startsWith(QString::number(level)));
      guitest::save_screenshot(w, "chemins_clients_destinations");
    });
    QCOMPARE(count(*bd_, "select count(*) from distrib"), nodes);  // distrib left unfiltered
  }

  void structure_commands_put_the_saved_tree_back() {
    campaign();
    // The inner query sorts by Ordre first, so the joined text is comparable between the saved
    // file and the live table.
    const char* d1 = "select group_concat(D1, ',') from (select D1 from distrib order by Ordre)";
    auto saved = Database::open(scenario_dir() / "distrib_1.db", OpenMode::ReadOnly);
    const std::string cascade_d1 = value_text(saved->scalar(d1));
    // Puts another strategy's tree in the live table; without it the command could do nothing and
    // the comparison would still hold.
    simuler_client(*bd_);
    main_->action("Struct_casc")->trigger();
    QCOMPARE(value_text(bd_->db().scalar(d1)), cascade_d1);
    QVERIFY(main_->panel(1));
    guitest::save_screenshot(*main_, "structure_cascade");
    QVERIFY(!main_->action("Struct_plac1")->isEnabled());
  }

  void exporter_renders_without_a_window() {
    campaign();
    main_.reset();  // the desktop program holds the home
    // The temporary stream is closed at the end of this statement, so the path is on disk before
    // the exporter reads it.
    std::ofstream(home_->path() / "data" / "save_dir.txt") << "result/rowa/1";
    // An empty string means the export succeeded; a refusal returns a message.
    auto exported = [&](const char* kind, const QString& file) {
      ExportRequest r;
      r.kind = kind;
      r.file = file;
      return run_export(home_->path(), r);
    };
    QCOMPARE(exported("scenarios", out("s.png")), QString());
    QCOMPARE(QImage(out("s.png")).size(), QSize(1280, 720));
    QCOMPARE(exported("historique", out("h.svg")), QString());
    QVERIFY(valid_xml(out("h.svg")));
    // The SVG export must not leave a PNG beside it. This has to be checked before the next line
    // creates that file.
    QCOMPARE(QImage(out("h.png")).isNull(), true);
    QCOMPARE(exported("historique", out("h.png")), QString());
    QCOMPARE(QImage(out("h.png")).size(), QSize(1280, 545));
    // An unknown kind and an unsupported file ending are both refused with a message.
    QVERIFY(!exported("moyennes", out("x.png")).isEmpty());
    QVERIFY(!exported("clients", out("x.jpg")).isEmpty());
    // Widgets may exist for the drawing, but none may have appeared on the screen.
    for (QWidget* w : QApplication::topLevelWidgets())
      QVERIFY(!w->isVisible() || w->testAttribute(Qt::WA_DontShowOnScreen));
  }
};

// Supplies a main with a QApplication, which the widgets need, and runs the private slots as
// tests. The class is defined in this source file, so its moc output has to be included after it.
QTEST_MAIN(ResultWindowsTest)
#include "test_result_windows.moc"
