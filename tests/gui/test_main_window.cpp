// The main window: start-up, the menu, the structure view and its editing,
// screenshots of generated trees.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <fstream>
#include <stdexcept>

#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "gui/node_panel.h"
#include "gui/tree_canvas.h"
#include "gui_test_support.h"
#include "mainwindow/menu_p.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "structure/distrib_p.h"
#include "support/fixtures.h"

using namespace taviron;
using namespace taviron::gui;

namespace {

// 01 -> 11, 12; 11 -> 21 (only child); 12 -> 22, 23; 21 -> 31, 32; 22 -> 33, 34, 35.
// Item 1 on 12.
void write_small_tree(Tbd& bd) {
  // Rows give node and father, and for the upper levels a rate that the tool tips show: 2000 reads
  // "2 GB/S", 400 reads "400 MB/S". In the braces a 0 means the item is held there, so node 12
  // alone starts with a replica. The root is its own father.
  taviron::test::write_tree(bd.db(),
                            {{"31", "21"},
                             {"32", "21"},
                             {"33", "22"},
                             {"34", "22"},
                             {"35", "22"},
                             {"21", "11", 200},
                             {"22", "12", 200},
                             {"23", "12", 200},
                             {"11", "01", 400},
                             {"12", "01", 2000, {0, -1, -1, -1}},
                             {"01", "01", 1000}},
                            3);
  // Fixes where each level starts and how far apart its nodes stand, so positions can be worked
  // out by hand. The second node of level 1 lies at 150 + 150 = 300, and the fifth leaf at 4 + 4 x
  // 100 = 404; the tests below expect both.
  bd.db().exec(
      "update niveau set Initial=case Niveau when 3 then 4 when 0 then 300 else 150 end, "
      "Decalage=case Niveau when 3 then 100 when 0 then 300 else 150 end");
}

// Panels are addressed by Ordre, not by node name. It is looked up at each use, so the tests
// depend on no particular numbering.
int ordre_of(Tbd& bd, const char* noeud) {
  return static_cast<int>(
      value_int(bd.db().scalar("select Ordre from distrib where Noeud=?", {std::string(noeud)})));
}

// Reads the father from the store and not from the widgets, so it shows whether a drag was really
// saved.
std::string pere_of(Tbd& bd, const char* noeud) {
  return value_text(bd.db().scalar("select Pere from distrib where Noeud=?", {std::string(noeud)}));
}

}  // namespace

// Each slot works on its own window, so none depends on what another did. Where they are used, the
// recorder and the home are declared before the window: locals are destroyed in reverse order, so
// both outlive it.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startup_on_a_fresh_home() {
    guitest::RecordedDialogs dialogs;
    guitest::Home home;
    Tmenu_f w(home.path());
    w.show();
    // The constructor builds the window and its menu; it is startup() that opens the store and
    // makes bd() available, creating data/simul.db on a home that has none.
    QVERIFY(w.startup());
    QVERIFY(std::filesystem::exists(home.path() / "data" / "simul.db"));
    QVERIFY(w.bd() != nullptr);
    QCOMPARE(w.windowTitle(), QStringLiteral("TAVIRON"));
    QCOMPARE(w.bd()->ctx.view_width, w.width());
    // A new store holds no nodes, so there is nothing to draw yet.
    QVERIFY(w.canvas()->panels().empty());
    QVERIFY(w.static_text()->isHidden());
    QCOMPARE(w.static_text()->text(),
             QStringLiteral("EXECUTION EN COURS    PATIENTEZ     S.V.P............."));
    // The bars are numbered from 1. Both stay hidden until there is work to show.
    for (int i : {1, 2}) {
      QVERIFY(w.progress_bar(i)->isHidden());
      QCOMPARE(w.progress_bar(i)->maximum(), 100);
    }
    QVERIFY(dialogs.messages.isEmpty());
  }

  void startup_failure_is_reported_and_the_window_stays() {
    guitest::RecordedDialogs dialogs;
    guitest::Home home;
    { std::ofstream(home.path() / "data") << "not a folder"; }
    // The statement above puts a plain file where the data folder has to be, so the store cannot
    // be created. Its stream is a temporary, closed before the window starts.
    Tmenu_f w(home.path());
    w.show();
    QVERIFY(!w.startup());
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages[0].contains(QStringLiteral("data")));
    QVERIFY(w.isVisible());
    QVERIFY(w.bd() == nullptr);
    // Commands still answer instead of failing.
    w.action("Distrib_noeuds")->trigger();
    // One message came from startup() and the second from this command, which must cope with bd()
    // being null.
    QCOMPARE(dialogs.messages.size(), 2);
  }

  void startup_menu_states_ignore_the_stored_family() {
    guitest::RecordedDialogs dialogs;
    guitest::Home home;
    {
      // Written through a separate store object, whose block ends before the window opens the same
      // home, so the window reads a value already stored.
      Tbd bd(home.path());
      bd.db().exec("update entete set Simul=1");
    }
    Tmenu_f w(home.path());
    w.show();
    QVERIFY(w.startup());
    // The stored family is loaded into the settings, yet the menu below shows the start-up states.
    // The two are separate, and one must not be inferred from the other.
    QCOMPARE(w.bd()->settings.Simul, 1);
    QVERIFY(w.action("Simul_stratg")->isEnabled());
    QVERIFY(!w.action("Simul_plac")->isEnabled());
    QVERIFY(w.action("auto_stratg")->isEnabled());
    QVERIFY(!w.action("auto_plac")->isEnabled());
    QVERIFY(!w.action("auto_chang")->isEnabled());
    QVERIFY(!w.action("Nouveaux1")->isEnabled());
    QVERIFY(!w.action("Struct_plac1")->isEnabled());
    QVERIFY(!w.action("Struct_plac2")->isEnabled());
    // Compares the whole table, where the lines above pick out the items that would differ if the
    // stored family were applied.
    QVERIFY(w.menu_states() == startup_menu_states());
    // A later phase applies the family's column: the window follows it.
    w.apply_menu_states(menu_states_after_parameters(w.menu_states(), 2));
    // The new states are derived from the current ones for family 2: the "changement" items come
    // on and the "strategies" campaign goes off.
    QVERIFY(w.action("auto_chang")->isEnabled());
    QVERIFY(w.action("Nouveaux1")->isEnabled());
    QVERIFY(!w.action("auto_stratg")->isEnabled());
  }

  void menu_captions_and_their_place() {
    // startup() is not called: the menu and its captions must be complete as soon as the window is
    // constructed, without a store.
    Tmenu_f w(guitest::Home().path());
    struct Item {
      const char* name;
      const char* caption;
      const char* parent;  // object name of the sub-menu action above, "" for the bar
    };
    // Captions are compared to the letter, including the & that marks the shortcut key. Names, not
    // captions, identify the items, since several captions occur more than once: "Meilleur
    // &Ancêtre" belongs to both Stratg_anc and Plac_anc.
    const Item items[] = {
        {"Grille", "Structure de la &Grille", ""},
        {"Distrib_noeuds", "Distribution des &Noeuds", "Grille"},
        {"Charger_struct", "Charger structure", "Grille"},
        {"Importer_arbre", "Importer un arbre…", "Grille"},
        {"Exporter_arbre", "Exporter l'arbre…", "Grille"},
        {"Sauvegarder", "sauvegarder", "Grille"},
        {"Sauv_struct", "Structure", "Sauvegarder"},
        {"Sauv_placements", "Placements", "Sauvegarder"},
        {"Sauv_plac1", "Placement1", "Sauv_placements"},
        {"Sauv_plac2", "Placement2", "Sauv_placements"},
        {"Requetes", "&Requêtes", ""},
        {"Distrib_req", "&Distribution des &Requêtes", "Requetes"},
        {"Param_simul", "&Paramètres de simulation", "Requetes"},
        {"Sauv_req", "&Sauvegarde", "Requetes"},
        {"Charger_req", "Charger requête", "Requetes"},
        {"Simulation", "&Simulation", ""},
        {"Simul_stratg", "&Simulation des stratégies", "Simulation"},
        {"Stratg_casc", "&Tombée en cascade", "Simul_stratg"},
        {"Stratg_clt", "&Meilleur client", "Simul_stratg"},
        {"Stratg_commun", "Père commun", "Simul_stratg"},
        {"Stratg_anc", "Meilleur &Ancêtre", "Simul_stratg"},
        {"Simul_brute", "Simulation Brute de l'état actuel (statique)", "Simulation"},
        {"Simul_optimum", "Optimum (petits arbres)", "Simulation"},
        {"Simul_plac", "Simulation / placements fixes", "Simulation"},
        {"Plac_1", "Placement-1", "Simul_plac"},
        {"Plac_2", "Placement-2", "Simul_plac"},
        {"Plac_anc", "Meilleur &Ancêtre", "Simul_plac"},
        {"Automatique", "&Automatique", "Simulation"},
        {"auto_stratg", "&Stratégies", "Automatique"},
        {"auto_plac", "&Placements", "Automatique"},
        {"auto_chang", "&Changement", "Automatique"},
        {"Historique", "&Historique", "Simulation"},
        {"Resultats", "&Resultats", ""},
        {"Result_req", "&Requêtes", "Resultats"},
        {"Structures", "&Structures", "Resultats"},
        {"Struct_casc", "&Tombée en cascade", "Structures"},
        {"Struct_clt", "&Meilleur client", "Structures"},
        {"Struct_commun", "Père commun", "Structures"},
        {"Struct_plac1", "Placement1", "Structures"},
        {"Struct_plac2", "Placement2", "Structures"},
        {"Chemins", "&Chemins", "Resultats"},
        {"Chemin_casc", "&Tombée en cascade", "Chemins"},
        {"Chemin_clt", "&Meilleur client", "Chemins"},
        {"Chemin_commun", "Père commun", "Chemins"},
        {"Statistiques", "Statistiques", ""},
        {"Moy_clt", "Moyenne par client", "Statistiques"},
        {"Moy_sena", "Moyenne par sénario", "Statistiques"},
        {"Moy_sena_tous", "Tous les clients", "Moy_sena"},
        {"Moy_sena_pot", "Clients potentiels", "Moy_sena"},
        {"Nouveaux1", "Nouveaux Clients potentiels", "Moy_sena"},
        {"Hist_req", "Historique des requêtes", "Statistiques"},
        {"Aide", "&Aide", ""},
    };
    for (const Item& it : items) {
      QAction* a = w.action(it.name);
      QVERIFY2(a, it.name);
      QCOMPARE(a->text(), QString::fromUtf8(it.caption));
      // The first object an action is associated with is the widget it was added to, which gives
      // its place in the menu. An action added to nothing has an empty list and fails the next
      // check.
      QWidget* holder =
          a->associatedObjects().isEmpty() ? nullptr : qobject_cast<QWidget*>(a->associatedObjects()[0]);
      QVERIFY2(holder, it.name);
      if (*it.parent == '\0') {
        QVERIFY2(qobject_cast<QMenuBar*>(holder), it.name);
      } else {
        auto* menu = qobject_cast<QMenu*>(holder);
        QVERIFY2(menu, it.name);
        // A sub-menu is known to its parent through its own action. Sauv_plac1, for example, must
        // sit in a menu whose action is named Sauv_placements.
        QCOMPARE(menu->menuAction()->objectName(), QString::fromLatin1(it.parent));
      }
    }
    // The bar's order.
    QStringList bar;
    // The table above checks each item's parent but not its position, so the order along the bar
    // needs its own check.
    for (QAction* a : w.menuBar()->actions()) bar << a->objectName();
    QCOMPARE(bar, (QStringList{"Grille", "Requetes", "Simulation", "Resultats", "Statistiques", "Aide"}));
  }

  void later_commands_say_they_are_not_available() {
    guitest::RecordedDialogs dialogs;
    guitest::Home home;
    Tmenu_f w(home.path());
    QVERIFY(w.startup());
    // The campaigns were the last commands announced as not available: on a
    // store without requests they now give their refusal, in their family;
    // outside it, the refusal names the family in force and the one to choose.
    const struct {
      const char* action;
      // Put into settings.Simul before the trigger. As the refusals show, 0 is "strategies", 1
      // "placements" and 2 "changement".
      int family;
      const char* refusal;
    } campaigns[] = {
        {"auto_stratg", 0, "ne peut pas avancer"},
        {"auto_plac", 1, "Placement1 n'a jamais été sauvegardé"},
        {"auto_chang", 2, "ne peut pas avancer"},
        {"auto_stratg", 2,
         "la famille en vigueur est « changement » : choisissez-la avec « parametres --famille "
         "strategies »"},
        {"auto_plac", 0,
         "la famille en vigueur est « strategies » : choisissez-la avec « parametres --famille "
         "placements »"},
        {"auto_chang", 1,
         "la famille en vigueur est « placements » : choisissez-la avec « parametres --famille "
         "changement »"},
    };
    for (const auto& c : campaigns) {
      dialogs.messages.clear();
      // Changed in memory only, which is enough because the command consults the open settings.
      w.bd()->settings.Simul = c.family;
      // Triggering a disabled action does nothing, and at start-up some of the campaigns are
      // disabled. Without this line those rows would see no message at all.
      w.action(c.action)->setEnabled(true);
      w.action(c.action)->trigger();
      QCOMPARE(dialogs.messages.size(), 1);
      QVERIFY(dialogs.messages.front() != QString::fromUtf8(kMsgNotAvailable));
      QVERIFY2(dialogs.messages.front().contains(QString::fromUtf8(c.refusal)),
               qPrintable(QString::fromLatin1(c.action) + ": " + dialogs.messages.front()));
    }
    // A refused campaign must stop before it creates its result folder.
    QVERIFY(!std::filesystem::exists(home.path() / "sauv" / "result"));
    dialogs.messages.clear();
    w.action("Historique")->trigger();
    QVERIFY(dialogs.messages.isEmpty());
    // A later phase plugs its window in by name.
    bool ran = false;
    // Replaces the command already bound to that name. The menu item itself stays the same, so
    // triggering it must now run the new function and nothing else.
    w.set_command("Param_simul", [&ran] { ran = true; });
    w.action("Param_simul")->trigger();
    QVERIFY(ran);
    QVERIFY(dialogs.messages.isEmpty());
  }

  void every_menu_item_has_its_command_and_every_binding_its_item() {
    guitest::RecordedDialogs dialogs;
    guitest::Home home;
    Tmenu_f w(home.path());
    QVERIFY(w.startup());
    // Finds items that can be chosen but lead nowhere; the names are joined into the failure text.
    const QStringList unbound = w.unbound_items();
    QVERIFY2(unbound.isEmpty(), qPrintable("items without a command: " + unbound.join(", ")));
    // The item is called Param_simul. Binding a command to a name that does not exist throws, so a
    // misspelt name is noticed at once instead of leaving an item dead.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, w.set_command("Param_simulation", [] {}));
    // The reverse check: each action named in the state table must exist in the menu. Entries may
    // hold null names, which are skipped.
    for (const taviron::MenuStateItem& item : taviron::kMenuStateItems)
      for (const char* name : item.actions)
        if (name) QVERIFY2(w.action(QString::fromLatin1(name)) != nullptr, name);
  }

  void help_page_is_shipped() {
    Tmenu_f w(guitest::Home().path());
    // The ":/" path reads from the resources built into the program, so the page does not depend
    // on an installed folder.
    QFile page(":/resources/aide.html");
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(page.readAll()).contains(QStringLiteral("Distribution des Noeuds")));
  }

  void panels_show_the_tables() {
    guitest::RecordedDialogs dialogs;
    guitest::Home home;
    Tmenu_f w(home.path());
    QVERIFY(w.startup());
    Tbd& bd = *w.bd();
    write_small_tree(bd);
    // Works out the positions from the level offsets, so it has to follow the writing of the tree
    // and come before redraw(), which draws from the stored figures.
    Tdistrib_f::distr_pixel(bd);
    bd.db().exec(
        "insert into interrog (Debut, RW, Client, Dt) values (1, '1', '31', '1'), (2, '1', '32', '1')");
    w.redraw();
    QCOMPARE(w.canvas()->panels().size(), std::size_t{11});
    // Looks the panel up by its object name, "a" followed by Ordre, while the one for node 11
    // further down goes through panel(). Both routes have to work.
    NodePanelWidget* n12 = w.findChild<NodePanelWidget*>(QStringLiteral("a%1").arg(ordre_of(bd, "12")));
    QVERIFY(n12);
    QCOMPARE(n12->text(), QStringLiteral("12"));
    QCOMPARE(n12->geometry(), QRect(300, 104, 33, 25));
    // Red marks a node that holds a replica, here node 12; node 11 holds none and is navy.
    QCOMPARE(n12->palette().color(QPalette::Window), QColor(Qt::red));
    QCOMPARE(n12->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    QVERIFY(n12->font().bold());
    QCOMPARE(n12->font().pointSize(), 10);
    QCOMPARE(n12->toolTip(), QStringLiteral("2 GB/S \nData V2"));
    NodePanelWidget* n11 = w.panel(ordre_of(bd, "11"));
    QCOMPARE(n11->palette().color(QPalette::Window), QColor(0, 0, 128));
    QCOMPARE(n11->toolTip(), QStringLiteral("400 MB/S "));
    // As many lines as nodes, although only ten of the eleven have a father other than themselves.
    QCOMPARE(w.canvas()->lines().size(), std::size_t{11});
  }

  void drag_changes_a_father_and_redraws() {
    guitest::RecordedDialogs dialogs;
    guitest::Home home;
    Tmenu_f w(home.path());
    QVERIFY(w.startup());
    Tbd& bd = *w.bd();
    write_small_tree(bd);
    w.redraw();
    // Kept to compare addresses and nothing more. A successful drag rebuilds the panels, so this
    // pointer must not be followed afterwards.
    NodePanelWidget* before = w.panel(ordre_of(bd, "35"));
    // The dragged node comes first and the target second. Node 35 leaves 22, which still has 33
    // and 34, and joins 21 one level above it.
    w.end_drag(ordre_of(bd, "35"), ordre_of(bd, "21"));
    QCOMPARE(pere_of(bd, "35"), std::string("21"));
    QVERIFY(w.panel(ordre_of(bd, "35")) != before);                                 // rebuilt
    QCOMPARE(w.panel(ordre_of(bd, "35"))->geometry().topLeft(), QPoint(404, 304));  // laid out again
    QVERIFY(dialogs.messages.isEmpty());
  }

  void drags_that_must_not_change_anything() {
    guitest::RecordedDialogs dialogs;
    guitest::Home home;
    Tmenu_f w(home.path());
    QVERIFY(w.startup());
    Tbd& bd = *w.bd();
    write_small_tree(bd);
    w.redraw();
    struct Case {
      const char* dragged;
      const char* target;
      const char* father;
    };
    // The first drag would leave 11 without a child, the second aims two levels up instead of one,
    // and the third drops a leaf on another leaf.
    const Case cases[] = {{"21", "12", "11"}, {"35", "11", "22"}, {"35", "34", "22"}};
    for (const Case& c : cases) {
      NodePanelWidget* before = w.panel(ordre_of(bd, c.dragged));
      w.end_drag(ordre_of(bd, c.dragged), ordre_of(bd, c.target));
      QCOMPARE(pere_of(bd, c.dragged), std::string(c.father));
      // The same pointer, so a refused drag must leave the existing widgets alone as well as the
      // store.
      QCOMPARE(w.panel(ordre_of(bd, c.dragged)), before);  // not redrawn
    }
  }

  void popup_rules_and_commands() {
    guitest::RecordedDialogs dialogs;
    guitest::Home home;
    Tmenu_f w(home.path());
    QVERIFY(w.startup());
    Tbd& bd = *w.bd();
    write_small_tree(bd);
    w.redraw();
    // The three popup actions are single objects shared by the panels. prepare_popup() ties them
    // to one node and sets what is enabled, so it has to be called before each trigger.
    auto* creer = w.findChild<QAction*>("popup_creer");
    auto* supprimer = w.findChild<QAction*>("popup_supprimer");
    auto* deplacer = w.findChild<QAction*>("popup_deplacer");
    QCOMPARE(creer->text(), QStringLiteral("Créer"));
    QCOMPARE(supprimer->text(), QStringLiteral("Supprimer"));
    QCOMPARE(deplacer->text(), QStringLiteral("Déplacer"));

    // Node 31 is a leaf and offers no popup, while 12, higher up, does.
    QVERIFY(!w.panel(ordre_of(bd, "31"))->has_popup());
    QCOMPARE(w.panel(ordre_of(bd, "31"))->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(w.panel(ordre_of(bd, "12"))->has_popup());

    w.prepare_popup(ordre_of(bd, "12"));  // red
    QVERIFY(!creer->isEnabled());
    QVERIFY(supprimer->isEnabled());
    QVERIFY(deplacer->isEnabled());
    w.prepare_popup(ordre_of(bd, "21"));  // navy
    QVERIFY(creer->isEnabled());
    QVERIFY(!supprimer->isEnabled());
    QVERIFY(!deplacer->isEnabled());

    // Acts on node 21, the last one prepared. The new replica appears in the panel's colour and in
    // the store, where 0 in D1 marks it as held.
    creer->trigger();
    QVERIFY(w.panel(ordre_of(bd, "21"))->red());
    QCOMPARE(value_int(bd.db().scalar("select D1 from distrib where Noeud='21'")), 0);

    // Move 12's replica onto 11.
    w.prepare_popup(ordre_of(bd, "12"));
    // Moving takes two steps: this trigger remembers the source, and the next end_drag() carries
    // the replica to its target instead of changing a father. The source must be empty afterwards,
    // or a later ordinary drag would be taken for a move.
    deplacer->trigger();
    w.end_drag(ordre_of(bd, "12"), ordre_of(bd, "11"));
    QVERIFY(w.panel(ordre_of(bd, "11"))->red());
    QVERIFY(!w.panel(ordre_of(bd, "12"))->red());
    QVERIFY(bd.ctx.move_source.empty());

    // The last holder stays.
    w.prepare_popup(ordre_of(bd, "21"));
    // At this point the replicas are on 21, where one was created, and on 11, where 12's was
    // moved. Removing the one on 21 succeeds and leaves 11 as the last holder, so the second
    // removal must change nothing.
    supprimer->trigger();
    QVERIFY(!w.panel(ordre_of(bd, "21"))->red());
    w.prepare_popup(ordre_of(bd, "11"));
    supprimer->trigger();
    QVERIFY(w.panel(ordre_of(bd, "11"))->red());
  }

  void screenshot_four_levels() {
    guitest::RecordedDialogs dialogs;
    guitest::Home home;
    Tmenu_f w(home.path());
    w.resize(1280, 800);
    w.show();
    // Waits until the window is really on screen, because its width is passed on to the tree
    // generator and has to be the final one.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.startup());
    guitest::generate_tree(*w.bd(), 4, w.width());
    w.redraw();
    // Lets the pending layout and scroll bar updates run before geometry is read.
    QCoreApplication::processEvents();
    QCOMPARE(w.canvas()->panels().size(), std::size_t{31});
    // Every panel inside the visible area, none overlapping another.
    QRect visible = w.scroll_area()->viewport()->rect();
    const auto& panels = w.canvas()->panels();
    // Each pair is compared once, 31 x 30 / 2 = 465 comparisons. A panel partly outside the
    // viewport fails as well as one that is wholly hidden.
    for (std::size_t i = 0; i < panels.size(); ++i) {
      QVERIFY(visible.contains(panels[i]->geometry()));
      for (std::size_t j = i + 1; j < panels.size(); ++j)
        QVERIFY(!panels[i]->geometry().intersects(panels[j]->geometry()));
    }
    QVERIFY(!w.scroll_area()->horizontalScrollBar()->isVisible());
    // save_screenshot() returns the path it wrote to, so this confirms that the picture was
    // produced.
    QVERIFY(QFile::exists(guitest::save_screenshot(w, "main_window_4_levels")));
  }

  void screenshot_nine_levels_scrolls() {
    guitest::RecordedDialogs dialogs;
    guitest::Home home;
    Tmenu_f w(home.path());
    w.resize(1280, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.startup());
    // The same window width as in the four-level test, so the larger number of levels is what
    // makes the tree too wide.
    guitest::generate_tree(*w.bd(), 9, w.width());
    w.redraw();
    QCoreApplication::processEvents();
    QScrollBar* bar = w.scroll_area()->horizontalScrollBar();
    QVERIFY(bar->isVisible());
    // A visible bar alone would not prove that there is anything to scroll to. The value of 0
    // checked next means the view opens at the left edge.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    QVERIFY(QFile::exists(guitest::save_screenshot(w, "main_window_9_levels")));
  }
};

// Creates the QApplication that the widgets need and runs the slots in the order they are
// declared.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
