// The save-folder and load dialogs and the save and load commands of the
// menu: confinement of the folder lists, refused folders, "Nouveau dossier",
// the files written and read, the menu states after a load, the fixed
// placements, the request files and "Charger requête".
#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "gui/folder_list.h"
#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "gui/node_panel.h"
#include "gui/rep_sauv_form.h"
#include "gui/restor_form.h"
#include "gui_test_support.h"
#include "persistence/bd_files.h"
#include "persistence/rep_sauv_p.h"
#include "persistence/requetes_p.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "workload/distrib_req_p.h"

using namespace taviron;
using namespace taviron::gui;
namespace fs = std::filesystem;

namespace {

// Records messages and answers input boxes from a queue (nullopt: cancel).
class ScriptedDialogs {
 public:
  // The installed hooks capture this, so the object must stay alive and in place for as long as a
  // dialog may call them.
  ScriptedDialogs() {
    DialogHooks hooks;
    hooks.message = [this](const QString& m) { messages << m; };
    hooks.input = [this](const QString& caption, const QString& prompt,
                         const QString& def) -> std::optional<QString> {
      // Logged before the answer is looked up, so a cancelled box is recorded too.
      inputs << (caption + "|" + prompt + "|" + def);
      // An empty queue acts as a cancel, so an input box the test did not plan for is dismissed.
      if (answers.isEmpty()) return std::nullopt;
      return answers.takeFirst();
    };
    set_dialog_hooks(std::move(hooks));
  }
  // Empty hooks replace the ones that hold this, which would otherwise dangle after the test
  // function returns.
  ~ScriptedDialogs() { set_dialog_hooks({}); }
  QStringList messages;
  QStringList inputs;
  QStringList answers;
};

std::int64_t count(Tbd& bd, const std::string& sql) { return value_int(bd.db().scalar(sql)); }

// Writes requests for the clients of the current tree, then rebuilds nb_donne to match. The tree
// must exist first: mean 3 over the 16 clients of a 4-level tree gives 48 rows in demande.
void workload(Tbd& bd, const char* mean) {
  Tdistrib_req_f requests(bd);
  requests.mean_text = mean;
  requests.distribuer();
  bd.rebuild_nb_donne();
}

}  // namespace

// Qt Test runs init before and cleanup after each slot, so every test gets its own home, window,
// tree and workload and may change tables, settings and folders freely.
class SaveDialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<guitest::Home> home_;
  std::unique_ptr<Tmenu_f> main_;
  // Borrowed from main_, so it is valid only between init and cleanup.
  Tbd* bd_ = nullptr;

  // Finds the dialog among the window's children. The object outlives its closing, so tests may
  // still ask it for isVisible() after the command ends.
  Trep_sauv_form* save_dialog() const { return main_->findChild<Trep_sauv_form*>(); }
  Trestor_form* load_dialog() const { return main_->findChild<Trestor_form*>(); }
  fs::path sauv() const { return bd_->sauv_folder(); }

 private slots:
  // Each step relies on the one before: the window opens in the home, bd_ comes from the window,
  // and the workload needs the tree. The tables are filled behind the window's back, hence the
  // final redraw.
  void init() {
    home_ = std::make_unique<guitest::Home>();
    main_ = guitest::start_main_window(*home_);
    QVERIFY(main_);
    bd_ = main_->bd();
    guitest::generate_tree(*bd_, 4, 1280);
    workload(*bd_, "3");
    main_->redraw();
  }
  // The window goes before the home whose folder it works in, and bd_ is cleared first because the
  // window owns what it points to.
  void cleanup() {
    bd_ = nullptr;
    main_.reset();
    home_.reset();
  }

  void save_dialog_refuses_its_root_and_saves_into_a_numbered_folder() {
    ScriptedDialogs dialogs;
    dialogs.answers << "012";
    bd_->ctx.save_mode = SaveMode::results;  // the command sets the structure mode itself
    // Filled in by the function that works on the open dialog and checked after it, because a
    // failed check in there would only leave that inner function.
    bool refused_root = false;
    guitest::with_modal([this] { main_->action("Sauv_struct")->trigger(); },
                        [&] {
                          Trep_sauv_form* d = save_dialog();
                          QCOMPARE(d->windowTitle(), QStringLiteral("Dossier de sauvegarde"));
                          QCOMPARE(d->folder_list()->folder(), sauv() / "struct");
                          // hasFocus() is true only in the active window. If activation times out,
                          // the early return leaves refused_root false and the test fails below.
                          QApplication::setActiveWindow(d);
                          if (!QTest::qWaitForWindowActive(d)) return;
                          // Focus is moved away from the list first, so finding it there after
                          // ok() shows that the refusal put it back.
                          d->findChild<QPushButton*>("Button_ok")->setFocus();
                          d->ok();  // the root itself
                          // Refusing the root is silent: the dialog stays open without a message
                          // and the list gets the focus.
                          refused_root = d->isVisible() && dialogs.messages.isEmpty() &&
                                         d->folder_list()->list()->hasFocus();
                          // Creating the folder leaves the list on the root, so the new entry has
                          // to be opened before ok() accepts it.
                          d->nouveau_dossier();
                          d->folder_list()->open_entry("12");
                          d->ok();
                        });
    QVERIFY(refused_root);
    QVERIFY(bd_->ctx.save_mode == SaveMode::structure);
    // One box was shown, with empty caption, prompt and default text.
    QCOMPARE(dialogs.inputs, QStringList{"||"});
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(!save_dialog()->isVisible());
    // The answer "012" is read as a number, so the folder is named "12".
    const fs::path folder = sauv() / "struct" / "12";
    QCOMPARE(fs::path(bd_->ctx.save_dir), folder);
    QVERIFY(fs::exists(folder / "distrib.db"));
    QVERIFY(fs::exists(folder / "niveau.db"));
    QVERIFY(!fs::exists(folder / "demande.db"));  // structure only
  }

  void nouveau_dossier_answers() {
    ScriptedDialogs dialogs;
    Trep_sauv_form* d = save_dialog();
    // The list takes its root from the save mode when the dialog is shown, so the mode is set
    // before show().
    bd_->ctx.save_mode = SaveMode::structure;
    d->show();
    const QString exists = QString::fromUtf8("Ce répertoire existe déja.\nChoisissez un autre S.V.P.");
    struct Case {
      const char* answer;  // nullptr: cancelled
      QStringList messages;
      const char* save_dir;  // relative to sauv, nullptr: unchanged
    };
    // The order counts: "7" creates the folder that "007", also the number 7, then finds in place.
    // That answer brings a message but still selects struct/7, while an invalid or cancelled one
    // leaves save_dir alone.
    const Case cases[] = {
        {"abc", {QString::fromUtf8("répertoire invalide")}, nullptr},
        {nullptr, {}, nullptr},
        {"7", {}, "struct/7"},
        {"007", {exists}, "struct/7"},
        {"", {QString::fromUtf8("répertoire invalide")}, nullptr},
    };
    for (const Case& c : cases) {
      dialogs.messages.clear();
      dialogs.answers.clear();
      // A null answer queues nothing and so cancels; an empty string is queued as a real answer
      // and is refused with a message.
      if (c.answer) dialogs.answers << c.answer;
      // A marker that no folder can equal, so an untouched save_dir is told apart from one set
      // again to the same folder.
      bd_->ctx.save_dir = "unchanged";
      d->nouveau_dossier();
      QCOMPARE(dialogs.messages, c.messages);
      QCOMPARE(bd_->ctx.save_dir, c.save_dir ? (sauv() / c.save_dir).string() : std::string("unchanged"));
    }
    // The new folder is listed; the list stays on the root.
    QVERIFY(!d->folder_list()->list()->findItems("7", Qt::MatchExactly).isEmpty());
    QCOMPARE(d->folder_list()->folder(), sauv() / "struct");
    d->hide();
  }

  void folder_lists_stay_inside_their_root() {
    guitest::RecordedDialogs quiet;
    fs::create_directories(sauv() / "struct" / "3" / "inner");
    bd_->ctx.save_mode = SaveMode::structure;
    Trep_sauv_form* s = save_dialog();
    s->show();
    FolderList* list = s->folder_list();
    // At the root, ".." leaves the list where it is; one level down or deeper it goes up by one.
    list->open_entry("..");
    QCOMPARE(list->folder(), sauv() / "struct");
    list->open_entry("3");
    list->open_entry("inner");
    QCOMPARE(list->folder(), sauv() / "struct" / "3" / "inner");
    list->open_entry("..");
    QCOMPARE(list->folder(), sauv() / "struct" / "3");
    // The home lies outside the root, so the list falls back to the root itself and does not stay
    // in struct/3.
    s->change_folder(home_->path());
    QCOMPARE(list->folder(), sauv() / "struct");
    s->hide();
    // Campaign results go below the protocol folder.
    bd_->ctx.save_mode = SaveMode::results;
    // With Rowa at 1 the results root ends in "vote". The dialog was hidden first because the new
    // root is picked up at the next show().
    bd_->settings.Rowa = 1;
    s->show();
    QCOMPARE(list->folder(), sauv() / "result" / "vote");
    s->hide();

    Trestor_form* r = load_dialog();
    r->show();
    QCOMPARE(r->windowTitle(), QStringLiteral("Chargement"));
    // The load dialog is rooted at sauv itself, one level above the structure saves.
    QCOMPARE(r->folder_list()->folder(), sauv());
    r->folder_list()->open_entry("..");
    QCOMPARE(r->folder_list()->folder(), sauv());
    r->hide();
  }

  // Makes a valid save, damages one row of its distrib, and checks that loading it is refused with
  // a message that names the file and row, with the tables and save_dir as before.
  void load_dialog_refuses_a_hostile_save_and_keeps_the_current_state() {
    ScriptedDialogs dialogs;
    const fs::path folder = sauv() / "struct" / "4";
    fs::create_directories(folder);
    // Both copies below are written into save_dir, so it has to point at the folder first.
    bd_->ctx.save_dir = folder.string();
    copie_structure(*bd_);
    copie_requetes(*bd_);
    {
      // The inner block closes this second connection before the dialog reads the same file.
      auto copy = Database::open(folder / "distrib.db", OpenMode::Plain);
      copy->exec("update distrib set Pere='39' where Ordre=1");
    }
    const std::string save_dir = (sauv() / "struct" / "0").string();
    // A different folder from the one to be loaded; otherwise a save_dir changed by the refused
    // load would go unnoticed.
    bd_->ctx.save_dir = save_dir;
    const std::int64_t nodes = count(*bd_, "select count(*) from distrib");
    const std::int64_t requests = count(*bd_, "select count(*) from demande");
    bool stayed_open = false;
    guitest::with_modal([this] { main_->action("Charger_struct")->trigger(); },
                        [&] {
                          Trestor_form* d = load_dialog();
                          d->folder_list()->set_folder(folder);
                          d->ok();
                          stayed_open = d->isVisible();
                          d->reject();
                        });
    QVERIFY(stayed_open);
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(dialogs.messages[0], QStringLiteral("db"));
    // The damaged row has Ordre 1, which is the "ligne 1" of the message.
    QVERIFY2(dialogs.messages[1].contains(QStringLiteral("sauv/struct/4/distrib.db, ligne 1")),
             qPrintable(dialogs.messages[1]));
    QVERIFY(dialogs.messages[1].contains(QStringLiteral("rien n'a été changé")));
    // Checks the message's claim that nothing was changed against the real state.
    QCOMPARE(bd_->ctx.save_dir, save_dir);
    QCOMPARE(count(*bd_, "select count(*) from distrib"), nodes);
    QCOMPARE(count(*bd_, "select count(*) from demande"), requests);
  }

  void load_dialog_refuses_struct_and_loads_struct_n_with_its_menu_states() {
    ScriptedDialogs dialogs;
    // A save of a 3-level tree whose settings say "Changement".
    const fs::path folder = sauv() / "struct" / "3";
    fs::create_directories(folder);
    fs::create_directories(sauv() / "result" / "rowa" / "2");
    guitest::generate_tree(*bd_, 3, 1280);
    workload(*bd_, "2");
    bd_->settings.Simul = 2;
    // The settings are stored before the copy, so that the save carries Simul=2 and the load can
    // bring it back.
    bd_->store_settings();
    bd_->ctx.save_dir = folder.string();
    copie_structure(*bd_);
    copie_requetes(*bd_);
    // The current state: a 4-level tree, strategies family.
    guitest::generate_tree(*bd_, 4, 1280);
    workload(*bd_, "5");
    bd_->settings.Simul = 0;
    bd_->store_settings();
    bd_->ctx.save_dir = (sauv() / "struct" / "0").string();
    main_->redraw();
    // Panels are numbered by Ordre. A 4-level tree has 1+2+4+8+16 = 31 nodes, so panel 31 exists
    // now and must be gone after the 3-level load.
    QVERIFY(main_->panel(31) != nullptr);

    QStringList refused;
    guitest::with_modal([this] { main_->action("Charger_struct")->trigger(); },
                        [&] {
                          Trestor_form* d = load_dialog();
                          FolderList* list = d->folder_list();
                          // A dialog still visible after ok() has refused the folder. The last
                          // call, on "3", closes it and so adds no label.
                          auto try_ok = [&](const QString& label) {
                            d->ok();
                            if (d->isVisible()) refused << label;
                          };
                          try_ok("sauv");
                          list->open_entry("result");
                          try_ok("result");
                          list->open_entry("rowa");
                          try_ok("rowa");
                          // Jumps straight from result/rowa to the sibling struct folder, without
                          // going back up through "..".
                          list->set_folder(sauv() / "struct");
                          try_ok("struct");
                          list->open_entry("3");
                          try_ok("3");
                        });
    QCOMPARE(refused, (QStringList{"sauv", "result", "rowa", "struct"}));
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(fs::path(bd_->ctx.save_dir), folder);
    QCOMPARE(bd_->settings.Simul, 2);
    QCOMPARE(count(*bd_, "select count(*) from demande"), 16);  // mean 2 over 8 clients
    // The menu follows the loaded family; the tree is drawn again.
    QVERIFY(main_->action("auto_chang")->isEnabled());
    QVERIFY(main_->action("Nouveaux1")->isEnabled());
    QVERIFY(!main_->action("auto_stratg")->isEnabled());
    QVERIFY(!main_->action("Struct_plac1")->isEnabled());
    // The loaded 3-level tree has 1+2+4+8 = 15 nodes, so 15 is the last panel.
    QVERIFY(main_->panel(15) != nullptr);
    QVERIFY(main_->panel(31) == nullptr);
  }

  // Even when the dialog is rejected, the command sets the menu from the current settings; Simul=1
  // enables the placement entries and disables the strategy one.
  void closing_the_load_dialog_still_sets_the_menu_states() {
    guitest::RecordedDialogs quiet;
    bd_->settings.Simul = 1;
    guitest::with_modal([this] { main_->action("Charger_struct")->trigger(); },
                        [this] { load_dialog()->reject(); });
    QVERIFY(main_->action("Simul_plac")->isEnabled());
    QVERIFY(main_->action("auto_plac")->isEnabled());
    QVERIFY(main_->action("Struct_plac1")->isEnabled());
    QVERIFY(main_->action("Struct_plac2")->isEnabled());
    QVERIFY(!main_->action("Simul_stratg")->isEnabled());
  }

  void placements_and_request_files_go_to_save_dir() {
    guitest::RecordedDialogs dialogs;
    const fs::path folder = sauv() / "struct" / "5";
    fs::create_directories(folder);
    bd_->ctx.save_dir = folder.string();
    struct Case {
      const char* action;
      std::vector<fs::path> files;
    };
    // A fixed placement is expected in both the save folder and the data folder; the request files
    // are looked for in the save folder.
    const Case cases[] = {
        {"Sauv_plac1", {folder / "distrib_4.db", bd_->data_folder() / "distrib_4.db"}},
        {"Sauv_plac2", {folder / "distrib_5.db", bd_->data_folder() / "distrib_5.db"}},
        {"Sauv_req",
         {folder / "demande.db", folder / "interrog.db", folder / "entete.db", folder / "client_pot.db"}},
    };
    for (const Case& c : cases) {
      // The files must be absent beforehand, or finding them afterwards would not prove that this
      // command wrote them.
      for (const fs::path& f : c.files) QVERIFY(!fs::exists(f));
      main_->action(c.action)->trigger();
      for (const fs::path& f : c.files) QVERIFY2(fs::exists(f), f.string().c_str());
    }
    QVERIFY(dialogs.messages.isEmpty());
  }

  void charger_requete_loads_the_chosen_scenario() {
    guitest::RecordedDialogs dialogs;
    const fs::path folder = sauv() / "struct" / "4";
    fs::create_directories(folder);
    bd_->ctx.save_dir = folder.string();
    copie_requetes(*bd_);
    // The qualified name is needed because the member sauv() hides the function. It writes the
    // "_0" files, among them the interrog_0.db chosen below.
    taviron::sauv(*bd_, "_0");
    const std::int64_t rows = count(*bd_, "select count(*) from demande");
    QCOMPARE(rows, 48);
    // Both tables are emptied so that rows found later can only come from the loaded scenario.
    bd_->db().exec("delete from demande");
    bd_->db().exec("delete from nb_donne");

    // Cancelled: nothing changes.
    guitest::with_modal([this] { main_->action("Charger_req")->trigger(); },
                        [] {
                          auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                          if (d) d->reject();
                        });
    QCOMPARE(count(*bd_, "select count(*) from demande"), 0);

    QString filter, directory;
    guitest::with_modal([this] { main_->action("Charger_req")->trigger(); },
                        [&] {
                          auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                          QVERIFY(d);
                          filter = d->nameFilters().join(";");
                          directory = d->directory().absolutePath();
                          d->selectFile(QString::fromStdString((folder / "interrog_0.db").string()));
                          // accept() is protected in QFileDialog but public in QDialog. The call
                          // is virtual, so the file dialog's own version still runs.
                          static_cast<QDialog*>(d)->accept();
                        });
    QCOMPARE(filter, QStringLiteral("interrog_*.db"));
    QCOMPARE(fs::path(directory.toStdString()), folder);
    QVERIFY(dialogs.messages.isEmpty());
    // Loading also leaves a copy of the chosen file in the data folder.
    QVERIFY(fs::exists(bd_->data_folder() / "interrog_0.db"));
    QCOMPARE(count(*bd_, "select count(*) from demande"), rows);
    QCOMPARE(count(*bd_, "select min(Debut) from demande"), 0);
    // nb_donne is rebuilt from the loaded requests, with one row per distinct item.
    QCOMPARE(count(*bd_, "select count(*) from nb_donne"),
             count(*bd_, "select count(distinct Dt) from demande"));
  }

  void folders_in_numeric_order_and_screenshot() {
    guitest::RecordedDialogs quiet;
    fs::create_directories(sauv() / "struct" / "2");
    fs::create_directories(sauv() / "struct" / "10");
    bd_->ctx.save_mode = SaveMode::structure;
    fs::create_directories(sauv() / "struct" / "essai");
    save_dialog()->show();
    QStringList entries;
    for (int i = 0; i < save_dialog()->folder_list()->list()->count(); ++i)
      entries << save_dialog()->folder_list()->list()->item(i)->text();
    // As text "10" would come before "2"; numbers are compared by value, and other names follow
    // them.
    QCOMPARE(entries, (QStringList{"..", "2", "10", "essai"}));
    // Lets pending layout and paint events run, so the picture shows the finished dialog.
    QCoreApplication::processEvents();
    QVERIFY(QFile::exists(guitest::save_screenshot(*save_dialog(), "save_folder_dialog")));
    save_dialog()->hide();
  }
};

QTEST_MAIN(SaveDialogsTest)
#include "test_save_dialogs.moc"
