// The commands of "Simulation" > "Automatique": the boxes asked again while
// out of range, the save-folder dialog, the progress display shown during the
// campaign and hidden after it, the scenario files, the timing message, and
// the refusals that come before any folder is touched.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "campaigns/Auto_chang_p.h"
#include "campaigns/campaign_commands.h"
#include "experiments/manifest.h"
#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "gui/rep_sauv_form.h"
#include "gui_test_support.h"
#include "store/bd_p.h"
#include "strategies/strategy_commands.h"
#include "workload/param_repl_p.h"

using namespace taviron;
using namespace taviron::gui;
namespace fs = std::filesystem;

namespace {

using guitest::ScriptedDialogs;

std::int64_t count(Tbd& bd, const std::string& sql) { return value_int(bd.db().scalar(sql)); }

// Turns the table into sorted lines, so that two snapshots can be compared directly. Without the
// order by clause SQLite promises no row order.
QStringList demande_rows(Tbd& bd) {
  QStringList out;
  Statement st = bd.db().prepare("select Debut, RW, Client, Dt from demande order by Debut, RW, Client");
  while (st.step())
    out << QString::fromStdString(st.column_text(0) + "|" + st.column_text(1) + "|" + st.column_text(2) +
                                  "|" + st.column_text(3));
  return out;
}

// Collects just the scenario databases; the distrib files and the manifest in the same folder are
// left out. A missing folder counts as empty, because directory_iterator would throw on it.
std::set<std::string> scenario_files(const fs::path& dir) {
  std::set<std::string> s;
  if (!fs::is_directory(dir)) return s;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.rfind("interrog_", 0) == 0) s.insert(name);
  }
  return s;
}

// The bound is included: names(2) holds interrog_0.db, interrog_1.db and interrog_2.db.
std::set<std::string> names(int last) {
  std::set<std::string> s;
  for (int i = 0; i <= last; ++i) s.insert("interrog_" + std::to_string(i) + ".db");
  return s;
}

// What ProgressBar1 showed at each of its values during a campaign.
struct ProgressWatch {
  QList<int> values;
  QStringList labels;  // what ProgressBar1 said, then ProgressBar2, at each value
  // Each step can only turn this to false. It would stay true if the bar never moved, so it means
  // something only beside a check of the values or the maximum.
  bool shown_with_text = true;
  int maximum = -1;
};

// The main window over a generated 4-level tree and workload (Seuil 3, every
// client's reads may change).
struct Fixture {
  // Declared before the window, which takes its path from it. Members are destroyed in reverse
  // order, so the window is gone before the temporary folder is removed.
  guitest::Home home;
  Tmenu_f w{home.path()};

  Fixture() {
    w.resize(1000, 700);
    w.show();
    // An exception ends the test. QVERIFY would merely return from the constructor and let the
    // test go on with half a fixture.
    if (!w.startup()) throw std::runtime_error("startup failed");
    Tbd& bd = *w.bd();
    guitest::generate_tree(bd, 4, w.width());
    guitest::distribute_requests(bd, "12");
    apply(0, 1, "0");
    w.redraw();
  }
  // Goes through the steps of the parameter window without showing it, then derives the menu
  // states from the Simul setting. A test that writes the settings directly skips this second part
  // and has to enable the action itself.
  void apply(int family, int pot, const std::string& prob) {
    Tparam_repl_f param(*w.bd());
    param.on_create();
    param.on_show();
    param.choose_family(family);
    param.edit1 = "3";
    param.radio2 = pot;
    param.edit3 = prob;
    if (!param.appliquer()) throw std::runtime_error("appliquer stopped");
    param.on_close();
    w.apply_menu_states(menu_states_after_parameters(w.menu_states(), w.bd()->settings.Simul));
  }
  // The folder that the dialog creates for number n; run() and the checks on files must use the
  // same number.
  fs::path results(int n) const { return home.path() / "sauv" / "result" / "rowa" / std::to_string(n); }
  QProgressBar* bar1() const { return w.progress_bar(1); }
  // Triggers a campaign command; in the save-folder dialog, "Nouveau dossier"
  // (its box answered by the script) and OK on the new folder, or a close
  // without a folder.
  void run(const char* action, int folder, bool choose = true) {
    // trigger() returns only when the whole command is over, so the dialog has to be driven from
    // the second function. The input boxes go through the hooks, which leaves the save-folder
    // dialog as the window to look for.
    guitest::with_modal([&] { w.action(QString::fromLatin1(action))->trigger(); },
                        [&, folder, choose] {
                          auto* d = qobject_cast<Trep_sauv_form*>(QApplication::activeModalWidget());
                          if (!d) return;
                          if (!choose) {
                            d->reject();
                            return;
                          }
                          // The new folder's name comes from the script, not from the folder
                          // argument, so the answer at that place must be the same number. The
                          // folder has to exist before it is entered and confirmed.
                          d->nouveau_dossier();
                          d->change_folder(d->core().root() / std::to_string(folder));
                          d->ok();
                        });
  }
  // Records ProgressBar1 as the campaign steps it; a grab at `shot_at`.
  void watch(ProgressWatch& p, int shot_at, const QString& shot) {
    // p is held by reference and must outlive the bar's changes. The slot runs directly inside the
    // campaign's step, so it sees the window as it stands at that value.
    QObject::connect(bar1(), &QProgressBar::valueChanged, &w, [this, &p, shot_at, shot](int v) {
      p.values << v;
      p.labels << bar1()->text() + QStringLiteral(" | ") + w.progress_bar(2)->text();
      p.maximum = bar1()->maximum();
      p.shown_with_text = p.shown_with_text && bar1()->isVisible() && w.progress_bar(2)->isVisible() &&
                          w.static_text()->isVisible() &&
                          w.static_text()->text() == QString::fromUtf8(kProgressText);
      if (v == shot_at) guitest::save_screenshot(w, shot);
    });
  }
};

// Two times joined by a dash, then four spaces and a third time. The anchors make sure that the
// message holds nothing else.
const QRegularExpression kTiming(
    QStringLiteral("^\\d\\d:\\d\\d:\\d\\d - \\d\\d:\\d\\d:\\d\\d    \\d\\d:\\d\\d:\\d\\d$"));

}  // namespace

class TestCampaignMenu : public QObject {
  Q_OBJECT
 private slots:
  void strategies_campaign_asks_again_shows_progress_and_saves_scenarios() {
    Fixture f;
    Tbd& bd = *f.w.bd();
    const int reads = static_cast<int>(count(bd, "select count(*) from demande where RW='0'"));
    QCOMPARE(static_cast<int>(bd.data_items().size()), 4);
    // The answers in order: the cousins threshold is cancelled, which doesn't stop the campaign;
    // "1" names the folder; "douze" is not a number; one more than the reads is the smallest
    // number too large; 8 is accepted.
    ScriptedDialogs dialogs;
    dialogs.answers = {std::nullopt, QStringLiteral("1"), QStringLiteral("douze"), QString::number(reads + 1),
                       QStringLiteral("8")};
    ProgressWatch p;
    f.watch(p, 6, QStringLiteral("campaign_in_progress"));
    f.run("auto_stratg", 1);

    QCOMPARE(dialogs.captions(),
             (QStringList{QStringLiteral("Seuil des cousins des clients potentiels"), QString(),
                          QString::fromUtf8(kMaxRequetesCaption), QString::fromUtf8(kMaxRequetesCaption),
                          QString::fromUtf8(kMaxRequetesCaption)}));
    // Asked again after a text and after an answer above the reads, with the reads as default.
    for (std::size_t i = 2; i < 5; ++i) QCOMPARE(dialogs.boxes[i].default_text, QString::number(reads));
    QVERIFY(dialogs.boxes[2].prompt.isEmpty());
    QCOMPARE(scenario_files(f.results(1)), names(2));
    QCOMPARE(p.maximum, 16);
    QVERIFY(p.shown_with_text);
    QCOMPARE(p.values.last(), 16);
    QVERIFY2(p.labels.last().startsWith(QStringLiteral("Campagne : 100 % | ")), qPrintable(p.labels.last()));
    for (const QString& label : p.labels)
      QVERIFY2(label.startsWith(QStringLiteral("Campagne : ")) &&
                   label.contains(QStringLiteral(" | Meilleur ancêtre : ")),
               qPrintable(label));
    // The picture is taken at value 6, so a campaign that jumped over it would leave no picture.
    QVERIFY(p.values.contains(6));
    QVERIFY(f.bar1()->isHidden() && f.w.progress_bar(2)->isHidden() && f.w.static_text()->isHidden());
    QVERIFY2(!dialogs.messages.isEmpty() && kTiming.match(dialogs.messages.last()).hasMatch(),
             qPrintable(dialogs.messages.join("|")));
    QCOMPARE(count(bd, "select Nb_ecr from entete"), 1);
    QVERIFY(fs::exists(f.results(1) / "distrib_3.db"));
    // The results folder's manifest: four strategies over scenarios 0 to 2.
    const auto manifest = experiments::read_manifest(f.results(1) / experiments::kManifestFile);
    QCOMPARE(QString::fromStdString(manifest.value("origine", "")), QStringLiteral("bureau"));
    QCOMPARE(manifest["resultats"].size(), std::size_t{12});
    QCOMPARE(manifest["arbre"]["niveaux"].get<int>(), 4);
  }

  void closing_the_dialog_stops_the_campaign_before_any_file() {
    Fixture f;
    ScriptedDialogs dialogs;
    f.run("auto_stratg", 1, false);
    QCOMPARE(dialogs.messages, QStringList{QString::fromUtf8(kMsgNoFolder)});
    // The threshold is asked before the dialog and answered with its default, as the script is
    // empty. The number of requests is asked after a folder is chosen, so that box never comes up.
    QCOMPARE(dialogs.captions(), QStringList{QStringLiteral("Seuil des cousins des clients potentiels")});
    QVERIFY(scenario_files(f.results(1)).empty());
    QVERIFY(f.bar1()->isHidden());
  }

  void refusals_are_shown_before_the_dialog() {
    Fixture f;
    Tbd& bd = *f.w.bd();
    ScriptedDialogs dialogs;
    bool dialog_shown = false;
    // Unlike run(), this closes whatever modal window appears and notes that one did, since the
    // refusals must come before any dialog.
    auto trigger = [&](const char* action) {
      guitest::with_modal([&] { f.w.action(QString::fromLatin1(action))->trigger(); },
                          [&] {
                            if (QWidget* m = QApplication::activeModalWidget()) {
                              dialog_shown = true;
                              m->close();
                            }
                          });
    };
    // Each command gets a setting that keeps it from advancing: no writes for the strategies
    // campaign, then a Prob of 0 for the change campaign. Nb_ecr is put back in between, so the
    // second refusal has its own cause.
    bd.settings.Nb_ecr = 0;
    trigger("auto_stratg");
    bd.settings.Nb_ecr = 1;
    bd.settings.Prob = 0;
    bd.settings.Simul = 2;
    // Simul was written directly, without the menu update that apply() makes, so the action is
    // enabled by hand.
    f.w.action("auto_chang")->setEnabled(true);
    trigger("auto_chang");
    // The checks meant for a dialog that never opened run now, not in a later test.
    QCoreApplication::processEvents();
    QVERIFY(!dialog_shown);
    QVERIFY(dialogs.boxes.empty());
    QCOMPARE(dialogs.messages.size(), 2);
    for (const QString& m : dialogs.messages)
      QVERIFY2(m.contains(QStringLiteral("ne peut pas avancer")), qPrintable(m));
    QVERIFY(!fs::exists(f.home.path() / "sauv" / "result"));
  }

  void placements_campaign_prices_both_saved_placements() {
    Fixture f;
    Tbd& bd = *f.w.bd();
    f.apply(1, 1, "0");
    QVERIFY(f.w.action("auto_plac")->isEnabled());
    ScriptedDialogs dialogs;
    fs::create_directories(bd.ctx.save_dir);
    // The two saved placements must differ for the comparison to mean anything. The first has node
    // 01 emptied; the second update is made without undoing the first and also empties the nodes
    // whose name begins with 1.
    bd.db().exec("update distrib set D1=0, D2=0, D3=0, D4=0 where Noeud='01'");
    f.w.action("Sauv_plac1")->trigger();
    bd.db().exec("update distrib set D1=0, D2=0, D3=0, D4=0 where substr(Noeud, 1, 1)='1'");
    f.w.action("Sauv_plac2")->trigger();
    // This campaign asks for no threshold, so the folder's name comes first in the script and the
    // number of requests second.
    dialogs.answers = {QStringLiteral("2"), QStringLiteral("4")};
    f.run("auto_plac", 2);
    QVERIFY2(dialogs.captions() == (QStringList{QString(), QString::fromUtf8(kMaxRequetesCaption)}),
             qPrintable(dialogs.messages.join("|")));
    QCOMPARE(scenario_files(f.results(2)), names(1));
    QVERIFY(fs::exists(f.results(2) / "distrib_4.db") && fs::exists(f.results(2) / "distrib_5.db"));
    // Each request needs a result under both placements; a null in either column would mean that
    // one of them was not priced.
    QCOMPARE(count(bd, "select count(*) from interrog where Repale is null or Repale2 is null"), 0);
    QVERIFY(kTiming.match(dialogs.messages.last()).hasMatch());
  }

  void change_campaign_asks_the_rate_again_and_keeps_demande() {
    Fixture f;
    Tbd& bd = *f.w.bd();
    f.apply(2, -1, "25");
    QVERIFY(f.w.action("auto_chang")->isEnabled());
    // Taken before the campaign and compared after it: the campaign changes requests as it goes,
    // and the table must end up as it began.
    QStringList demande = demande_rows(bd);
    ScriptedDialogs dialogs;
    dialogs.answers = {std::nullopt, QStringLiteral("3"), QStringLiteral("120"), QStringLiteral("10"),
                       QStringLiteral("50")};
    ProgressWatch p;
    f.watch(p, 0, QString());
    f.run("auto_chang", 3);
    QCOMPARE(dialogs.boxes.size(), std::size_t{5});
    QCOMPARE(dialogs.boxes[2].caption, QString::fromUtf8(kMaxTauxCaption));
    QCOMPARE(dialogs.boxes[2].default_text, QStringLiteral("100"));
    // The previous answer comes back as the next default, 120 and then 10. The strategies campaign
    // differs here: its box offers the number of reads each time.
    QCOMPARE(dialogs.boxes[3].default_text, QStringLiteral("120"));
    QCOMPARE(dialogs.boxes[4].default_text, QStringLiteral("10"));
    QCOMPARE(p.maximum, 16);
    QCOMPARE(scenario_files(f.results(3)), names(3));
    QVERIFY(fs::exists(f.results(3) / "distrib_6.db"));
    QCOMPARE(demande_rows(bd), demande);
    QVERIFY(f.bar1()->isHidden());
  }
};

QTEST_MAIN(TestCampaignMenu)
#include "test_campaign_menu.moc"
