// The strategy, static simulation and fixed placement commands of the
// "Simulation" menu: result columns, redraw, the cousins threshold box, the
// progress display and timing message of the best ancestor, failures.
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <stdexcept>

#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "gui/node_panel.h"
#include "gui/tree_canvas.h"
#include "gui_test_support.h"
#include "mainwindow/tree_view_p.h"
#include "persistence/bd_files.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "strategies/commun_p.h"
#include "strategies/optimum_search.h"
#include "strategies/strategy_commands.h"
#include "support/fixtures.h"
#include "workload/param_repl_p.h"

using namespace taviron;
using namespace taviron::gui;

namespace {

using guitest::ScriptedDialogs;

// Takes a whole query rather than a table name, so callers can count rows, non-null values or a
// filtered subset with it.
std::int64_t count(Tbd& bd, const std::string& sql) { return value_int(bd.db().scalar(sql)); }

// Every row of a table as text, for before/after comparisons.
QStringList rows(Tbd& bd, const std::string& table, const std::string& cols, const std::string& order) {
  QStringList out;
  // The order has to settle the place of each row, since callers compare two lists position by
  // position.
  Statement st = bd.db().prepare("select " + cols + " from " + table + " order by " + order);
  while (st.step()) {
    QString r;
    // A null is written as the word null, so it differs from empty text, and a bar closes each
    // cell so that neighbouring values can't run together: node 01 with D1 at -1 gives "01|-1|".
    for (int i = 0; i < st.column_count(); ++i)
      r += (st.column_is_null(i) ? QStringLiteral("null") : QString::fromStdString(st.column_text(i))) + "|";
    out << r;
  }
  return out;
}
// Covers Rep and six result columns but not Repopt, so equality of two such lists says nothing
// about the optimum's column.
QStringList interrog_rows(Tbd& bd) {
  return rows(bd, "interrog", "Debut, RW, Client, Dt, Rep, Repcas, Repcli, Repper, Repanc, Repale, Repale2",
              "Debut, RW, Client");
}
// Only the placement of the four items is compared; Dest and Bande are left out, and a test that
// cares about Dest lists it itself.
QStringList replica_rows(Tbd& bd) { return rows(bd, "distrib", "Noeud, D1, D2, D3, D4", "Ordre"); }

// True when the view shows distrib as it is: one panel per row, red exactly
// on the holders of item 1.
bool view_shows_tables(Tmenu_f& w) {
  Tbd& bd = *w.bd();
  // Counts the rows so that the final test can also catch panels that have no row behind them.
  std::size_t n = 0;
  Statement st = bd.db().prepare("select Ordre, D1 from distrib order by Ordre");
  while (st.step()) {
    ++n;
    NodePanelWidget* p = w.panel(static_cast<int>(st.column_int(0)));
    // A value of 0 or more in D1 means the node holds item 1, and -1 means it does not; the
    // panel's colour must agree both ways.
    if (!p || p->red() != (st.column_int(1) >= 0)) return false;
  }
  // An empty distrib gives false, so a view with no panels can't pass for a correct one.
  return n > 0 && w.canvas()->panels().size() == n;
}

// The main window over a generated 4-level tree and a generated workload
// (Seuil 3, so that potential clients exist), every result column at -1, and
// the two fixed placements saved: "_4" with item 1 on every level-1 node,
// "_5" with item 1 on every level-2 node (the other items on the root).
struct Fixture {
  // Must stay declared before the window: members are built in this order and the window takes its
  // path, and the window is destroyed before the directory object.
  guitest::Home home;
  Tmenu_f w{home.path()};

  // Failures throw because a QVERIFY here would only return from the constructor and let the test
  // carry on with a half-built fixture.
  Fixture() {
    w.show();
    if (!w.startup()) throw std::runtime_error("startup failed");
    Tbd& bd = *w.bd();
    guitest::generate_tree(bd, 4, w.width());
    guitest::distribute_requests(bd, "12");
    Tparam_repl_f param(bd);
    param.on_create();
    param.on_show();
    param.edit1 = "3";
    if (!param.appliquer()) throw std::runtime_error("appliquer stopped");
    std::filesystem::path save = home.path() / "sauv" / "essai";
    std::filesystem::create_directories(save);
    bd.ctx.save_dir = save.string();
    save_placements();
    // With -1 everywhere, any other value in a result column afterwards was written by the command
    // under test. This comes after the tree, the workload and the placements have been set up.
    bd.db().exec(
        "update interrog set Rep=-1, Repcas=-1, Repcli=-1, Repper=-1, Repanc=-1, Repale=-1, Repale2=-1");
    w.redraw();
  }

  // Saves the two fixed placements from the current distrib, which is left as it was.
  void save_placements() {
    Tbd& bd = *w.bd();
    const QStringList kept = replica_rows(bd);
    // The suffix "_0" serves as a scratch save: the live placement is parked there, overwritten
    // twice below, then loaded back by remplir.
    sauvgarder(bd, "_0");
    // Each placement starts by clearing all four items, so nothing of the previous one survives.
    // The first character of Noeud is the level: '1' selects nodes such as 11 and 12, while the
    // root 01 has level 0 and receives items 2 to 4.
    auto place = [&](char level, const char* suffix) {
      bd.db().exec("update distrib set D1=-1, D2=-1, D3=-1, D4=-1");
      bd.db().exec("update distrib set D2=0, D3=0, D4=0 where Noeud='01'");
      bd.db().exec(std::string("update distrib set D1=0 where substr(Noeud,1,1)='") + level + "'");
      sauvgarder(bd, suffix);
    };
    place('1', "_4");
    place('2', "_5");
    remplir(bd, "_0");
    // The tests compare distrib before and after a command, so a restore that went wrong must stop
    // here and not be blamed on the command.
    if (replica_rows(bd) != kept) throw std::runtime_error("placement not restored");
  }

  // Empties the view, so that only a redraw can make it show the tables again.
  void clear_view() { w.canvas()->show_picture(TreePicture{}); }
  // Callers read tables, messages and widgets straight after this, so they rely on the command
  // having finished when trigger returns.
  void trigger(const char* name) { w.action(QString::fromLatin1(name))->trigger(); }
};

// Checks the shape only: two times joined by a dash, four spaces, a third time, and nothing around
// them. Any digits pass, so 99:99:99 would match as well.
const QRegularExpression kTiming(
    QStringLiteral("^\\d\\d:\\d\\d:\\d\\d - \\d\\d:\\d\\d:\\d\\d    \\d\\d:\\d\\d:\\d\\d$"));

// What the best ancestor's display looked like at each step of ProgressBar2.
struct ProgressSnapshot {
  int value, minimum, maximum;
  // The other bar is ProgressBar1, which must stay hidden while ProgressBar2 runs.
  bool bar_shown, other_bar_shown, text_shown;
  QString text;
  bool bar_below_tree;
  QString label;  // what the bar says
};

// Records a snapshot at every change of ProgressBar2 while alive.
struct ProgressWatch {
  // The lambda keeps the address of this object and of the window, so a watch must not be copied
  // or moved and must be declared after the fixture. Qt emits valueChanged only when the value
  // really changes, so setting the same value again adds no entry.
  explicit ProgressWatch(Tmenu_f& w) {
    connection = QObject::connect(w.progress_bar(2), &QProgressBar::valueChanged, [this, &w](int v) {
      QProgressBar* bar = w.progress_bar(2);
      log.push_back({v, bar->minimum(), bar->maximum(), bar->isVisible(), w.progress_bar(1)->isVisible(),
                     w.static_text()->isVisible(), w.static_text()->text(),
                     bar->geometry().top() >= w.scroll_area()->geometry().bottom(), bar->text()});
    });
  }
  // Without the disconnect, a later change of the bar would write into a log that no longer
  // exists.
  ~ProgressWatch() { QObject::disconnect(connection); }
  QMetaObject::Connection connection;
  std::vector<ProgressSnapshot> log;
};

}  // namespace

// Qt Test runs each private slot as a test. Tests that loop over commands build new dialogs and a
// new fixture for each one, so no command sees columns or messages left by the one before.
class StrategyMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void each_command_fills_its_column_and_redraws() {
    struct Case {
      const char* action;
      const char* column;
      const char* other_placement;  // distrib afterwards: a saved placement, or null
    };
    // Some commands share a column: Stratg_anc and Plac_anc both fill Repanc, Simul_brute and
    // Plac_1 both fill Repale. Reusing one fixture would let the second pass on the values of the
    // first.
    const Case cases[] = {{"Stratg_casc", "Repcas", nullptr},   {"Stratg_clt", "Repcli", nullptr},
                          {"Stratg_commun", "Repper", nullptr}, {"Stratg_anc", "Repanc", nullptr},
                          {"Simul_brute", "Repale", nullptr},   {"Plac_1", "Repale", "_4"},
                          {"Plac_2", "Repale2", "_5"},          {"Plac_anc", "Repanc", nullptr}};
    for (const Case& c : cases) {
      ScriptedDialogs dialogs;
      Fixture f;
      Tbd& bd = *f.w.bd();
      QVERIFY2(count(bd, "select count(*) from client_pot") > 0, c.action);
      const std::string col = c.column;
      const std::int64_t total = count(bd, "select count(*) from interrog");
      QVERIFY(total > 0);
      f.clear_view();
      f.trigger(c.action);
      // The best ancestor strategy reports its timing on success; for the other commands any
      // message is an error.
      if (std::string(c.action) == "Stratg_anc") {
        QCOMPARE(dialogs.messages.size(), 1);
      } else {
        QVERIFY2(dialogs.messages.isEmpty(),
                 qPrintable(QString(c.action) + ": " + dialogs.messages.join("; ")));
      }
      // Equality alone would hold on untouched rows, where both columns are still -1, so Rep must
      // also be 0 or more. Nulls satisfy neither condition and make the count fall short of the
      // total.
      QVERIFY2(count(bd, "select count(*) from interrog where " + col + "=Rep and Rep>=0") == total,
               c.action);
      // The other result columns are left alone.
      for (const char* other : {"Repcas", "Repcli", "Repper", "Repanc", "Repale", "Repale2"})
        if (col != other)
          QVERIFY2(count(bd, std::string("select count(*) from interrog where ") + other + "<>-1") == 0,
                   c.action);
      QVERIFY2(view_shows_tables(f.w), c.action);
      if (c.other_placement) {
        // The saved placement was priced: item 1 sits on one level only.
        const char level = std::string(c.other_placement) == "_4" ? '1' : '2';
        // The two comparisons work as a pair: as many holders as the level has nodes, and no
        // holder outside it, so the holders are exactly that level.
        QCOMPARE(
            count(bd, "select count(*) from distrib where D1>=0"),
            count(bd, std::string("select count(*) from distrib where substr(Noeud,1,1)='") + level + "'"));
        QCOMPARE(count(bd, std::string("select count(*) from distrib where D1>=0 and substr(Noeud,1,1)<>'") +
                               level + "'"),
                 std::int64_t{0});
      }
    }
  }

  void optimum_fills_its_column_and_a_larger_tree_is_refused_unchanged() {
    ScriptedDialogs dialogs;
    Fixture f;
    Tbd& bd = *f.w.bd();
    // The generated four-level tree is above the limit: refused by the guard.
    QVERIFY(count(bd, "select count(*) from distrib") > kOptimumMaxCandidates);
    // Dest is included here, so the refusal must leave the destinations alone as well as the
    // copies.
    const QStringList before = rows(bd, "distrib", "Noeud, D1, D2, D3, D4, Dest", "Ordre");
    // count(Repopt) skips nulls, so it tells how many requests have an optimum figure; a refused
    // run must not change that number.
    const std::int64_t priced_before = count(bd, "select count(Repopt) from interrog");
    f.trigger("Simul_optimum");
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages[0].contains(QStringLiteral("au plus 24 nœuds")),
             qPrintable(dialogs.messages[0]));
    QCOMPARE(rows(bd, "distrib", "Noeud, D1, D2, D3, D4, Dest", "Ordre"), before);
    QCOMPARE(count(bd, "select count(Repopt) from interrog"), priced_before);
    // Forgets the refusal, so that the empty list checked below speaks for the second run only.
    dialogs.messages.clear();

    // A tree of eight nodes with its own workload: every request priced.
    test::write_tree(bd.db(),
                     {{"21", "11"},
                      {"22", "11"},
                      {"23", "12"},
                      {"24", "13"},
                      {"11", "01"},
                      {"12", "01"},
                      {"13", "01"},
                      {"01", "01"}},
                     2);
    // The tree has been replaced, so requests are distributed again over its own nodes.
    guitest::distribute_requests(bd, "12");
    const std::int64_t total = count(bd, "select count(*) from interrog");
    QVERIFY(total > 0);
    f.trigger("Simul_optimum");
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("; ")));
    QCOMPARE(count(bd, "select count(*) from interrog where Repopt=Rep"), total);
    QVERIFY(count(bd, "select count(*) from distrib where D1>=0") > 0);
    QVERIFY(view_shows_tables(f.w));
  }

  void common_parent_asks_until_the_answer_is_not_above_seuil() {
    struct Case {
      const char* name;
      std::vector<std::optional<QString>> answers;  // "S" stands for Seuil, "S+1" for Seuil + 1
      int boxes;
      const char* kept;  // "S", "suggested" or a number
    };
    // With Seuil at 3, the last case runs so: 4 is above and refused, the second box opens on 4,
    // cancelling it leaves that 4 standing and it is refused again, and the third box takes 1. In
    // the case before, cancelling is enough because the box opened on an acceptable suggestion.
    const Case cases[] = {
        {"above then Seuil", {"S+1", "S"}, 2, "S"},
        {"Seuil at once", {"S"}, 1, "S"},
        {"cancel keeps the suggestion", {std::nullopt}, 1, "suggested"},
        {"cancel after an answer above keeps asking", {"S+1", std::nullopt, "1"}, 3, "1"},
    };
    for (const Case& c : cases) {
      ScriptedDialogs dialogs;
      Fixture f;
      Tbd& bd = *f.w.bd();
      const int seuil = bd.settings.Seuil;
      QCOMPARE(seuil, 3);
      // Worked out before the command runs, from the same store and threshold, to give the default
      // expected in the first box.
      const int suggested = suggested_seuil_cousins(bd.db(), seuil);
      // Turns the symbolic answers into digits once Seuil is known; an empty optional means the
      // box is cancelled and passes through as it is.
      auto text = [&](const std::optional<QString>& a) -> std::optional<QString> {
        if (!a) return a;
        if (*a == "S") return QString::number(seuil);
        if (*a == "S+1") return QString::number(seuil + 1);
        return a;
      };
      // The answers must be queued before the trigger, because the boxes open while the command is
      // running.
      for (const auto& a : c.answers) dialogs.answers.push_back(text(a));
      f.trigger("Stratg_commun");
      QVERIFY2(dialogs.messages.isEmpty(), c.name);
      QVERIFY2(static_cast<int>(dialogs.boxes.size()) == c.boxes, c.name);
      const QString prompt =
          QString::fromUtf8("Le seuil des clients potentiels=%1. Le seuil suggéré=").arg(seuil);
      for (std::size_t i = 0; i < dialogs.boxes.size(); ++i) {
        QCOMPARE(dialogs.boxes[i].caption, QString::fromUtf8(kSeuilCousinsCaption));
        QCOMPARE(dialogs.boxes[i].prompt, prompt);
        // The first box suggests; each later one shows the answer refused.
        QString expected_default = i == 0 ? QString::number(suggested) : QString::number(seuil + 1);
        QVERIFY2(dialogs.boxes[i].default_text == expected_default, c.name);
      }
      const std::string kept = c.kept;
      const int expected = kept == "S" ? seuil : kept == "suggested" ? suggested : std::stoi(kept);
      QVERIFY2(bd.ctx.seuil_cousins == expected, c.name);
      QVERIFY2(count(bd, "select count(*) from interrog where Repper<>Rep or Rep<0") == 0, c.name);
      QVERIFY2(view_shows_tables(f.w), c.name);
    }
  }

  void common_parent_answer_that_is_not_a_number_changes_nothing() {
    ScriptedDialogs dialogs;
    Fixture f;
    Tbd& bd = *f.w.bd();
    // A known value set beforehand, so the check after the run can tell that the bad answer did
    // not replace it.
    bd.ctx.seuil_cousins = 2;
    const QStringList before = interrog_rows(bd);
    const QStringList placement = replica_rows(bd);
    dialogs.answers.push_back(QStringLiteral("deux"));
    f.trigger("Stratg_commun");
    // Unlike a number above Seuil, text that is no number ends the command: there is no second
    // box, only a message quoting it.
    QCOMPARE(dialogs.boxes.size(), std::size_t{1});
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages[0].contains(QStringLiteral("deux")));
    QCOMPARE(bd.ctx.seuil_cousins, 2);
    QCOMPARE(interrog_rows(bd), before);
    QCOMPARE(replica_rows(bd), placement);
  }

  void best_ancestor_shows_progress_then_the_timing_after_the_redraw() {
    struct Case {
      const char* action;
      bool timing;
    };
    for (const Case c : {Case{"Stratg_anc", true}, Case{"Plac_anc", false}}) {
      ScriptedDialogs dialogs;
      Fixture f;
      ProgressWatch watch(f.w);
      bool redrawn_before_message = false;
      // Runs at the moment the message appears, which is the only time the order can be observed;
      // once trigger returns, the view is redrawn and the bar hidden either way. The flag stays
      // false if no message comes.
      dialogs.on_message = [&](const QString&) {
        redrawn_before_message =
            view_shows_tables(f.w) && f.w.progress_bar(2)->isHidden() && f.w.static_text()->isHidden();
      };
      f.clear_view();
      f.trigger(c.action);

      const auto& log = watch.log;
      QVERIFY2(log.size() >= 2, c.action);
      for (std::size_t i = 0; i < log.size(); ++i) {
        const ProgressSnapshot& s = log[i];
        QVERIFY(s.bar_shown && s.text_shown && !s.other_bar_shown);
        QCOMPARE(s.minimum, 0);
        QCOMPARE(s.maximum, 100);
        QCOMPARE(s.text, QString::fromUtf8(kProgressText));
        QVERIFY2(s.bar_below_tree, "the bar is laid out before it is painted");
        QCOMPARE(s.label, QStringLiteral("Meilleur ancêtre : %1 %").arg(s.value));
        // Steps of 10 from 0, starting again from 0 past the maximum.
        const int previous = i == 0 ? 0 : log[i - 1].value;
        // From 90 the next value is 100; from 100 a further step would make 110, so the bar must
        // go to 0 and then 10. The first entry is measured from 0 and so has to be 10.
        QVERIFY(s.value == previous + 10 || (previous + 10 > 100 && s.value == 0));
      }
      QVERIFY(f.w.progress_bar(2)->isHidden());
      QVERIFY(f.w.progress_bar(1)->isHidden());
      QVERIFY(f.w.static_text()->isHidden());
      QVERIFY(view_shows_tables(f.w));
      if (c.timing) {
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(kTiming.match(dialogs.messages[0]).hasMatch(), qPrintable(dialogs.messages[0]));
        QVERIFY(redrawn_before_message);
      } else {
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join("; ")));
      }
    }
  }

  void a_failed_run_shows_the_core_message_and_changes_nothing() {
    for (const char* action : {"Stratg_casc", "Stratg_clt", "Stratg_commun", "Stratg_anc", "Simul_brute",
                               "Plac_1", "Plac_2", "Plac_anc"}) {
      ScriptedDialogs dialogs;
      Fixture f;
      Tbd& bd = *f.w.bd();
      f.save_placements();
      // Every client's own link is on every path it reads through.
      const char* cut = "update distrib set Bande=0 where substr(Noeud,1,1)='4'";
      bd.db().exec(cut);
      // A saved placement with such a link is refused by its load ("db"): the
      // placement run then prices the tree in place, which fails the same way.
      const bool placement_run = std::string(action) == "Plac_1" || std::string(action) == "Plac_2";
      // The cut is written into the saved files themselves, because the run loads those rather
      // than the live table. Each opened database is a temporary released at the end of its
      // statement, before the command is triggered.
      if (placement_run)
        for (const char* file : {"distrib_4.db", "distrib_5.db"})
          Database::open(std::filesystem::path(bd.ctx.save_dir) / file, OpenMode::Plain)->exec(cut);
      // Taken after the cut, so any difference found later comes from the command. The result
      // columns are all -1 here, which makes even a partly written run visible.
      const QStringList before = interrog_rows(bd);
      const QStringList placement = replica_rows(bd);
      const QStringList demande =
          rows(bd, "demande", "Debut, RW, Client, Dt, Repanc, Repale, Repale2", "Debut, RW, Client");
      f.trigger(action);
      // Placement runs give two messages, the refused load first and the division second; the
      // other commands give only the division.
      QVERIFY2(dialogs.messages.size() == (placement_run ? 2 : 1), action);
      if (placement_run) QCOMPARE(dialogs.messages.front(), QStringLiteral("db"));
      // Only the start is compared, up to the level digit 4, since any node of that level may be
      // the one met first.
      QVERIFY2(dialogs.messages.back().startsWith(
                   QString::fromUtf8("Division par zéro : la bande passante du lien du noeud 4")),
               qPrintable(dialogs.messages.back()));
      QVERIFY2(interrog_rows(bd) == before, action);
      QVERIFY2(replica_rows(bd) == placement, action);
      QVERIFY2(rows(bd, "demande", "Debut, RW, Client, Dt, Repanc, Repale, Repale2", "Debut, RW, Client") ==
                   demande,
               action);
      // The progress display must be taken down on the failing path too, not only after a
      // completed run.
      QVERIFY2(f.w.progress_bar(2)->isHidden() && f.w.static_text()->isHidden(), action);
    }
  }

  void commands_before_the_store_is_open_say_so() {
    ScriptedDialogs dialogs;
    guitest::Home home;
    // Built without the fixture and without calling startup, so no store is open.
    Tmenu_f w(home.path());
    for (const char* action : {"Stratg_casc", "Stratg_clt", "Stratg_commun", "Stratg_anc", "Simul_brute",
                               "Plac_1", "Plac_2", "Plac_anc"}) {
      // Cleared for each command, so the equality below requires exactly one message from each.
      dialogs.messages.clear();
      w.action(QString::fromLatin1(action))->trigger();
      QVERIFY2(dialogs.messages == QStringList{QStringLiteral("La base simul n'est pas ouverte")}, action);
    }
    // The common parent command must notice the closed store before it asks for its threshold.
    QVERIFY(dialogs.boxes.empty());
  }

  void progress_display_steps_and_starts_again_past_its_maximum() {
    QWidget window;
    // The label and the bar are children of a window on the stack, so they must be declared after
    // it: they are destroyed first and detach themselves, and the window does not try to delete
    // them.
    QLabel text(QStringLiteral("avant"), &window);
    QProgressBar bar(&window);
    text.hide();
    bar.hide();
    // isVisible is true only when the parent window is shown too, so without this the checks after
    // progress_begin would fail.
    window.show();
    GuiUserPort port(window, text, bar);
    port.progress_begin(30, 10, "EN COURS", "Meilleur ancêtre");
    QVERIFY(bar.isVisible() && text.isVisible());
    QCOMPARE(bar.text(), QStringLiteral("Meilleur ancêtre : 0 %"));
    QCOMPARE(text.text(), QStringLiteral("EN COURS"));
    QCOMPARE(bar.minimum(), 0);
    QCOMPARE(bar.maximum(), 30);
    QCOMPARE(bar.value(), 0);
    QList<int> seen;
    for (int i = 0; i < 5; ++i) {
      port.progress_step();
      seen << bar.value();
    }
    // With a maximum of 30 and steps of 10, the fourth step would reach 40, so it goes back to 0
    // and the fifth gives 10.
    QCOMPARE(seen, (QList<int>{10, 20, 30, 0, 10}));
    port.progress_end();
    QVERIFY(bar.isHidden() && text.isHidden());
    // A second run starts from 0 again.
    port.progress_begin(100, 10, "EN COURS", "Optimum");
    QCOMPARE(bar.text(), QStringLiteral("Optimum : 0 %"));
    // The first run stopped at 10, so this shows that beginning again resets the value and does
    // not carry it over.
    QCOMPARE(bar.value(), 0);
    QCOMPARE(bar.maximum(), 100);
  }

  void screenshot_during_the_best_ancestor_run() {
    ScriptedDialogs dialogs;
    Fixture f;
    f.w.resize(900, 600);
    QString file;
    // Owns the connection: it is declared after the file name the lambda writes to, so it is
    // destroyed first and the connection ends before that name goes away.
    QObject context;
    QObject::connect(f.w.progress_bar(2), &QProgressBar::valueChanged, &context, [&](int) {
      if (file.isEmpty()) file = guitest::save_screenshot(f.w, QStringLiteral("best_ancestor_running"));
    });
    f.trigger("Stratg_anc");
    // The name is set at the first change of the bar only, so a run that never moves the bar
    // leaves it empty and fails here.
    QVERIFY(QFile::exists(file));
  }
};

QTEST_MAIN(StrategyMenuTest)
#include "test_strategy_menu.moc"
