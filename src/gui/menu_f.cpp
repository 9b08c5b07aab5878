/*
 * Builds the main window, binds its menu items to commands by name, and draws and edits the tree
 * shown in a zoomable scroll area. The constructor makes the widgets and menus without touching
 * the store; startup() then takes the lock, opens the data module bd_ and wires the commands that
 * need it, so the methods that use bd_ test it first. A menu choice goes through run_command to
 * the handler in commands_, under a guard that shows failures. Panel drags and the popup menu call
 * the edit functions, whose outcome apply() turns into a redraw or a recolouring.
 */
#include "gui/menu_f.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "gui/campaign_menu.h"
#include "gui/distrib_form.h"
#include "gui/distrib_req_form.h"
#include "gui/gui_port.h"
#include "gui/help_form.h"
#include "gui/node_panel.h"
#include "gui/param_repl_form.h"
#include "gui/rep_sauv_form.h"
#include "gui/restor_form.h"
#include "gui/result_menu.h"
#include "gui/strategy_menu.h"
#include "gui/tree_bar.h"
#include "gui/tree_canvas.h"
#include "gui/tree_exchange_menu.h"
#include "mainwindow/structure_edit_p.h"
#include "mainwindow/tree_view_p.h"
#include "persistence/bd_files.h"
#include "persistence/file_sets.h"
#include "persistence/requetes_p.h"
#include "store/bd_p.h"
#include "store/cherche_clt_repliq.h"
#include "store/home_lock.h"

namespace taviron::gui {

namespace {

// One step of the zoom keys and buttons, and of one notch of Ctrl + wheel.
constexpr double kZoomStep = 1.25;

// The request windows and the save and load commands. Each window lives as
// long as its command, which the main window keeps until it is destroyed.
void wire_requests_and_saves(Tmenu_f& w, Tbd& bd) {
  // Each window is held by a shared_ptr inside its command and is also a child of w. The commands
  // are members of w, destroyed before its QObject base deletes the children, so the shared_ptr
  // deletes the window first and Qt then no longer finds it. The shared_ptr also keeps the lambda
  // copyable, as std::function requires.
  auto requests = std::make_shared<Tdistrib_req_form>(bd, &w);
  w.set_command("Distrib_req", [requests] { requests->exec(); });
  auto parameters = std::make_shared<Tparam_repl_form>(bd, &w);
  w.set_command("Param_simul", [&w, &bd, parameters] {
    parameters->exec();
    // Runs however the window was closed, and before the menu states are worked out from the
    // settings, so that these are read after on_close has finished.
    parameters->core().on_close();
    w.apply_menu_states(menu_states_after_parameters(w.menu_states(), bd.settings.Simul));
  });
  auto save = std::make_shared<Trep_sauv_form>(bd, &w);
  w.set_command("Sauv_struct", [&bd, save] {
    // Set before each opening, so a mode left in the context by an earlier command does not reach
    // the window.
    bd.ctx.save_mode = SaveMode::structure;
    save->exec();
  });
  w.set_command("Sauv_plac1", [&bd] { sauver_placement(bd, "_4"); });
  w.set_command("Sauv_plac2", [&bd] { sauver_placement(bd, "_5"); });
  auto load = std::make_shared<Trestor_form>(bd, &w);
  w.set_command("Charger_struct", [&w, &bd, load] {
    // The result of exec is not tested: the menus and the picture are refreshed after a cancel
    // too.
    load->exec();
    w.apply_menu_states(menu_states_after_load(w.menu_states(), bd.settings.Simul));
    w.redraw();
  });
  w.set_command("Sauv_req", [&bd] { copie_requetes(bd); });
  w.set_command("Charger_req", [&w, &bd] { charger_requete_command(&w, bd); });
  wire_tree_exchange_commands(w, bd);
}

}  // namespace

Tmenu_f::Tmenu_f(std::filesystem::path program_folder, std::optional<std::uint64_t> seed, QWidget* parent)
    : QMainWindow(parent), program_folder_(std::move(program_folder)), seed_(seed) {
  init_resources();
  setObjectName("menu_f");
  setWindowTitle(QStringLiteral("TAVIRON"));

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  tree_bar_ = new TreeBar(central);
  layout->addWidget(tree_bar_);
  canvas_ = new TreeCanvas;
  scroll_ = new QScrollArea(central);
  // The canvas is made without a parent; setWidget below hands it to the scroll area, which then
  // owns it.
  scroll_->setObjectName("tree_scroll");
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(canvas_);
  scroll_->setBackgroundRole(QPalette::Base);
  // The filter sees wheel events before the scroll area does, which lets eventFilter turn Ctrl +
  // wheel into a zoom without the tree scrolling as well.
  scroll_->viewport()->installEventFilter(this);
  // The stretch of 1 gives the spare height to the tree, so the text and bars below take only
  // their own height when shown.
  layout->addWidget(scroll_, 1);
  connect(tree_bar_->zoom_in_action(), &QAction::triggered, this, [this] { zoom_by(kZoomStep); });
  connect(tree_bar_->zoom_out_action(), &QAction::triggered, this, [this] { zoom_by(1 / kZoomStep); });
  connect(tree_bar_->actual_size_action(), &QAction::triggered, this, [this] { set_zoom(1); });
  connect(tree_bar_->fit_action(), &QAction::triggered, this, &Tmenu_f::fit_to_window);
  connect(tree_bar_, &TreeBar::item_chosen, this, [this](int item) { set_drawn_item(item); });

  static_text_ =
      new QLabel(QStringLiteral("EXECUTION EN COURS    PATIENTEZ     S.V.P............."), central);
  static_text_->setObjectName("StaticText1");
  QFont f = static_text_->font();
  f.setBold(true);
  static_text_->setFont(f);
  static_text_->hide();
  layout->addWidget(static_text_);
  progress1_ = new QProgressBar(central);
  progress1_->setObjectName("ProgressBar1");
  progress2_ = new QProgressBar(central);
  progress2_->setObjectName("ProgressBar2");
  for (QProgressBar* bar : {progress1_, progress2_}) {
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->hide();
    layout->addWidget(bar);
  }
  setCentralWidget(central);
  port_ = std::make_unique<GuiUserPort>(*this, *static_text_, *progress1_, *progress2_);

  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  popup_creer_ = popup_->addAction(QStringLiteral("Créer"), this, &Tmenu_f::popup_creer);
  popup_creer_->setObjectName("popup_creer");
  popup_supprimer_ = popup_->addAction(QStringLiteral("Supprimer"), this, &Tmenu_f::popup_supprimer);
  popup_supprimer_->setObjectName("popup_supprimer");
  popup_deplacer_ = popup_->addAction(QStringLiteral("Déplacer"), this, &Tmenu_f::popup_deplacer);
  popup_deplacer_->setObjectName("popup_deplacer");

  // Connected before any picture is drawn, so that the first panels get their drag and popup
  // connections too.
  connect(canvas_, &TreeCanvas::panel_created, this, &Tmenu_f::connect_panel);
  // The menu comes first: set_command refuses a name that add_item has not registered, and
  // apply_menu_states finds the actions by name. The three wiring calls run before bd_ exists and
  // so receive the window alone, unlike wire_requests_and_saves, which startup() calls with the
  // open store.
  build_menu();
  wire_strategy_commands(*this);
  wire_campaign_commands(*this);
  wire_result_commands(*this);
  apply_menu_states(startup_menu_states());
}

// Left to Qt's parent ownership, the window would be deleted by the base class destructor, after
// the members of this class, bd_ among them. Deleting it here also removes it from the children,
// so it is not deleted twice; a null pointer, when startup() did not get that far, is harmless.
Tmenu_f::~Tmenu_f() {
  // The structure window borrows the data module: it goes first.
  delete distrib_form_;
}

// The plain name goes to the menu's action and "menu_" plus the name to the menu itself: "Grille"
// gives the action Grille and the menu menu_Grille. action() therefore finds a sub-menu like an
// item, and disabling that action closes the whole sub-menu. Menus are not entered in items_, so
// they cannot take a command.
QMenu* Tmenu_f::add_menu(QMenu* parent, const char* caption, const char* name) {
  QMenu* m =
      parent ? parent->addMenu(QString::fromUtf8(caption)) : menuBar()->addMenu(QString::fromUtf8(caption));
  m->setObjectName(QStringLiteral("menu_") + name);
  m->menuAction()->setObjectName(name);
  return m;
}

// Without a parent the item sits directly on the menu bar, as "Aide" does.
QAction* Tmenu_f::add_item(QMenu* parent, const char* caption, const char* name) {
  QAction* a = parent ? parent->addAction(QString::fromUtf8(caption))
                      : menuBar()->addAction(QString::fromUtf8(caption));
  a->setObjectName(name);
  QString key = QString::fromLatin1(name);
  // The handler is looked up when the item is chosen, not now, so commands can be bound or
  // replaced after the menu is built.
  connect(a, &QAction::triggered, this, [this, key] { run_command(key); });
  items_.push_back(key);
  return a;
}

void Tmenu_f::add_items(QMenu* parent, std::initializer_list<MenuItem> items) {
  for (const MenuItem& item : items) add_item(parent, item.caption, item.name);
}

// Captions may repeat but names must not, since action() returns the first match: "&Tombée en
// cascade" appears three times, as Stratg_casc, Struct_casc and Chemin_casc. A new item needs a
// name of its own here before set_command accepts it.
void Tmenu_f::build_menu() {
  menuBar()->setObjectName("MainMenu1");
  QMenu* grille = add_menu(nullptr, "Structure de la &Grille", "Grille");
  add_items(grille, {{"Distribution des &Noeuds", "Distrib_noeuds"},
                     {"Charger structure", "Charger_struct"},
                     {"Importer un arbre…", "Importer_arbre"},
                     {"Exporter l'arbre…", "Exporter_arbre"}});
  QMenu* sauv = add_menu(grille, "sauvegarder", "Sauvegarder");
  add_item(sauv, "Structure", "Sauv_struct");
  QMenu* sauv_plac = add_menu(sauv, "Placements", "Sauv_placements");
  add_items(sauv_plac, {{"Placement1", "Sauv_plac1"}, {"Placement2", "Sauv_plac2"}});

  QMenu* requetes = add_menu(nullptr, "&Requêtes", "Requetes");
  add_items(requetes, {{"&Distribution des &Requêtes", "Distrib_req"},
                       {"&Paramètres de simulation", "Param_simul"},
                       {"&Sauvegarde", "Sauv_req"},
                       {"Charger requête", "Charger_req"}});

  QMenu* simulation = add_menu(nullptr, "&Simulation", "Simulation");
  QMenu* stratg = add_menu(simulation, "&Simulation des stratégies", "Simul_stratg");
  add_items(stratg, {{"&Tombée en cascade", "Stratg_casc"},
                     {"&Meilleur client", "Stratg_clt"},
                     {"Père commun", "Stratg_commun"},
                     {"Meilleur &Ancêtre", "Stratg_anc"}});
  add_item(simulation, "Simulation Brute de l'état actuel (statique)", "Simul_brute");
  add_item(simulation, "Optimum (petits arbres)", "Simul_optimum");
  QMenu* plac = add_menu(simulation, "Simulation / placements fixes", "Simul_plac");
  add_items(plac, {{"Placement-1", "Plac_1"}, {"Placement-2", "Plac_2"}, {"Meilleur &Ancêtre", "Plac_anc"}});
  QMenu* autom = add_menu(simulation, "&Automatique", "Automatique");
  add_items(autom,
            {{"&Stratégies", "auto_stratg"}, {"&Placements", "auto_plac"}, {"&Changement", "auto_chang"}});
  add_item(simulation, "&Historique", "Historique");

  QMenu* resultats = add_menu(nullptr, "&Resultats", "Resultats");
  add_item(resultats, "&Requêtes", "Result_req");
  QMenu* structures = add_menu(resultats, "&Structures", "Structures");
  add_items(structures, {{"&Tombée en cascade", "Struct_casc"},
                         {"&Meilleur client", "Struct_clt"},
                         {"Père commun", "Struct_commun"},
                         {"Placement1", "Struct_plac1"},
                         {"Placement2", "Struct_plac2"}});
  QMenu* chemins = add_menu(resultats, "&Chemins", "Chemins");
  add_items(chemins, {{"&Tombée en cascade", "Chemin_casc"},
                      {"&Meilleur client", "Chemin_clt"},
                      {"Père commun", "Chemin_commun"}});

  QMenu* stats = add_menu(nullptr, "Statistiques", "Statistiques");
  add_item(stats, "Moyenne par client", "Moy_clt");
  QMenu* sena = add_menu(stats, "Moyenne par sénario", "Moy_sena");
  add_items(sena, {{"Tous les clients", "Moy_sena_tous"},
                   {"Clients potentiels", "Moy_sena_pot"},
                   {"Nouveaux Clients potentiels", "Nouveaux1"}});
  add_item(stats, "Historique des requêtes", "Hist_req");

  add_item(nullptr, "&Aide", "Aide");

  set_command("Distrib_noeuds", [this] { distrib_noeuds(); });
  // An empty handler still counts as bound: the item does nothing instead of showing the "not
  // available" message, unless a later set_command replaces it.
  set_command("Historique", [] {});
  set_command("Aide", [this] { show_help(); });
}

// Searches the window's children at every depth; null when no action has that name, which the
// callers here test.
QAction* Tmenu_f::action(const QString& name) const { return findChild<QAction*>(name); }

// A second call for the same name replaces the handler. An unknown name is a programming mistake
// and throws, so a misspelt name fails at wiring time instead of leaving an item silently unbound.
void Tmenu_f::set_command(const QString& name, std::function<void()> handler) {
  if (!items_.contains(name))
    throw std::logic_error("Commande branchée sur un élément de menu inconnu : " + name.toStdString());
  commands_.insert(name, std::move(handler));
}

// Keeps the order in which the menu was built. The items bound by wire_requests_and_saves are
// listed until startup() has opened the store.
QStringList Tmenu_f::unbound_items() const {
  QStringList out;
  for (const QString& name : items_)
    if (!commands_.contains(name)) out.push_back(name);
  return out;
}

void Tmenu_f::run_command(const QString& name) {
  auto it = commands_.find(name);
  if (it == commands_.end()) {
    show_message(this, QString::fromUtf8(kMsgNotAvailable));
    return;
  }
  // A copy is run because a handler may call set_command, which could destroy the stored function
  // while it is executing.
  std::function<void()> handler = it.value();
  run_guarded(this, handler);
}

// Each table row ties one field of MenuStates to one or more actions, which all receive the same
// state; null slots and names without an action are skipped.
void Tmenu_f::apply_menu_states(const MenuStates& s) {
  auto set = [this](const char* name, bool on) {
    if (QAction* a = action(QString::fromLatin1(name))) a->setEnabled(on);
  };
  for (const MenuStateItem& item : kMenuStateItems)
    for (const char* name : item.actions)
      if (name) set(name, s.*item.state);
}

MenuStates Tmenu_f::menu_states() const {
  auto on = [this](const char* name) {
    QAction* a = action(QString::fromLatin1(name));
    return a && a->isEnabled();
  };
  MenuStates s;
  // The first action of a row stands for the whole row, which holds as long as the states are set
  // through apply_menu_states. A missing action reads as disabled.
  for (const MenuStateItem& item : kMenuStateItems) s.*item.state = on(item.actions[0]);
  return s;
}

// Can be called again after a failure: each part of the first stage is made only if it does not
// exist yet, so a retry resumes where the last attempt stopped. Returns false when either stage
// failed; after a failure of the second, the store, windows and commands remain.
bool Tmenu_f::startup() {
  // The home's lock and the store first, then every window and command, so
  // that a damaged table found by the start-up steps leaves them usable
  // ("Distribution des Noeuds", "Charger structure" replace it).
  bool opened = run_guarded(this, [this] {
    // Taken before the store is opened or interrupted saves are swept, so neither touches a home
    // whose exclusive lock could not be had.
    if (!lock_) lock_ = std::make_unique<HomeLock>(program_folder_ / "data", LockKind::Exclusive);
    if (!bd_) {
      bd_ = std::make_unique<Tbd>(program_folder_, seed_);
      bd_->set_ui(*port_);
      sweep_interrupted_saves(program_folder_);
    }
    if (!distrib_form_) distrib_form_ = new Tdistrib_form(*bd_, this);
    // One name stands for the whole group, so a second call does not build a second set of
    // windows.
    if (!commands_.contains("Distrib_req")) wire_requests_and_saves(*this, *bd_);
  });
  if (!opened) return false;
  return run_guarded(this, [this] {
    apply_menu_states(startup_menu_states());
    // Uses the window's current width, so startup() has to run after the window has been given its
    // final size.
    startup_store_steps(*bd_, width());
    redraw();
  });
}

void Tmenu_f::redraw() {
  if (!bd_) return;
  // The picture is computed in full before the canvas is touched: if this throws, the previous one
  // stays on screen.
  TreePicture picture = dessiner(*bd_, drawn_item_);
  scroll_->horizontalScrollBar()->setValue(0);
  canvas_->show_picture(picture);
}

void Tmenu_f::set_drawn_item(int item) {
  if (item < kFirstDrawnItem || item > kLastDrawnItem || item == drawn_item_) return;
  // Stored before the bar is updated: should set_item emit item_chosen, the nested call finds the
  // item already current and returns at once.
  drawn_item_ = item;
  if (tree_bar_->item() != item) tree_bar_->set_item(item);
  // A move marked on the panels of another item does not carry over.
  if (bd_) bd_->ctx.move_source.clear();
  run_guarded(this, [this] { redraw(); });
}

double Tmenu_f::zoom() const { return canvas_->zoom(); }

void Tmenu_f::set_zoom(double zoom) {
  canvas_->set_zoom(zoom);
  // The bar shows the zoom read back from the canvas, which need not be the one asked for.
  tree_bar_->show_zoom(canvas_->zoom());
}

// Keeps the tree point under the anchor in place; the anchor is in viewport coordinates and
// defaults to the centre. With a zoom of 1, a scroll value of 100 and an anchor at x = 200, the
// point is 300. If a factor of 1.25 is applied in full, it moves to 375, so the bar goes to 375 -
// 200 = 175.
void Tmenu_f::zoom_by(double factor, std::optional<QPoint> anchor) {
  const QPoint at = anchor.value_or(scroll_->viewport()->rect().center());
  QScrollBar* h = scroll_->horizontalScrollBar();
  QScrollBar* v = scroll_->verticalScrollBar();
  const double before = zoom();
  // The tree point under the anchor, in the layout's pixels.
  const QPointF point((h->value() + at.x()) / before, (v->value() + at.y()) / before);
  set_zoom(before * factor);
  // The scroll area takes the canvas's new size before the bars move.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Uses the zoom in force after set_zoom rather than before * factor, so the position matches
  // what the canvas accepted. Near an edge the bar's range limits the value and the point may
  // shift.
  h->setValue(static_cast<int>(std::lround(point.x() * zoom() - at.x())));
  v->setValue(static_cast<int>(std::lround(point.y() * zoom() - at.y())));
}

void Tmenu_f::fit_to_window() {
  const QSize room = scroll_->maximumViewportSize();
  const QSize tree = canvas_->layout_size();
  if (tree.isEmpty() || room.isEmpty()) return;
  // Rounding down keeps the scaled tree within the room.
  const double fit = std::min(static_cast<double>(room.width()) / tree.width(),
                              static_cast<double>(room.height()) / tree.height());
  set_zoom(std::floor(fit * 1000) / 1000);
  scroll_->horizontalScrollBar()->setValue(0);
  scroll_->verticalScrollBar()->setValue(0);
}

bool Tmenu_f::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
    auto* e = static_cast<QWheelEvent*>(event);
    if (e->modifiers() & Qt::ControlModifier) {
      // One notch is 120 units: 240 gives 2 notches and a factor of 1.5625, -120 gives 0.8. The
      // event is consumed whenever Ctrl is held, so the area does not scroll too.
      const int notches = e->angleDelta().y() / 120;
      if (notches != 0) zoom_by(std::pow(kZoomStep, notches), e->position().toPoint());
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

NodePanelWidget* Tmenu_f::panel(int ordre) const { return canvas_->panel(ordre); }

void Tmenu_f::connect_panel(NodePanelWidget* panel) {
  connect(panel, &NodePanelWidget::drag_ended, this, [this](int dragged, int target) {
    // A negative target means that the drag ended on no panel; drop_node receives it as nullopt.
    end_drag(dragged, target >= 0 ? std::optional<int>(target) : std::nullopt);
  });
  connect(panel, &NodePanelWidget::popup_requested, this, [this](NodePanelWidget* p, QPoint pos) {
    // One popup menu serves all the panels, so the node and the enabled entries must be set before
    // it opens; the popup_ handlers act on popup_node_.
    prepare_popup(p->ordre());
    popup_->exec(pos);
  });
}

// Either everything is drawn again or only the listed panels change colour. With item 1 on screen,
// a changed outcome that does not ask for a redraw takes the cheaper second way; with another item
// it leads to a redraw.
void Tmenu_f::apply(const EditOutcome& outcome) {
  // The edits change item 1: panels of another item are drawn again.
  if (outcome.redraw || (outcome.changed && drawn_item_ != kFirstDrawnItem)) {
    redraw();
    return;
  }
  for (const PanelColour& c : outcome.recolour)
    if (NodePanelWidget* p = panel(c.ordre)) p->set_red(c.red);
}

void Tmenu_f::end_drag(int dragged, std::optional<int> target) {
  if (!bd_) return;
  run_guarded(this, [&] { apply(drop_node(*bd_, dragged, target)); });
}

void Tmenu_f::prepare_popup(int ordre) {
  popup_node_ = ordre;
  NodePanelWidget* p = panel(ordre);
  PopupStates s = popup_states(p && p->red());
  // The entries are enabled only while the first item is drawn, because the edits apply to that
  // item and not to the one on screen.
  const bool item_one = drawn_item_ == kFirstDrawnItem;
  popup_creer_->setEnabled(item_one && s.creer);
  popup_supprimer_->setEnabled(item_one && s.supprimer);
  popup_deplacer_->setEnabled(item_one && s.deplacer);
}

void Tmenu_f::popup_creer() {
  if (!bd_ || popup_node_ < 0) return;
  run_guarded(this, [this] { apply(creer(*bd_, popup_node_)); });
}

void Tmenu_f::popup_supprimer() {
  if (!bd_ || popup_node_ < 0) return;
  run_guarded(this, [this] { apply(supprimer(*bd_, popup_node_)); });
}

// Unlike the two handlers above, this one applies no outcome, so the picture stays as it is.
void Tmenu_f::popup_deplacer() {
  if (!bd_ || popup_node_ < 0) return;
  deplacer(*bd_, popup_node_);
}

void Tmenu_f::distrib_noeuds() {
  // The command is bound in the constructor, so it can be chosen before startup() or after its
  // first stage failed; the message covers both.
  if (!bd_ || !distrib_form_) {
    show_message(this, QStringLiteral("La base simul n'est pas ouverte"));
    return;
  }
  bd_->ctx.view_width = width();
  distrib_form_->exec();
  // Runs after the window closes, however it was closed, and before the redraw, so the picture is
  // drawn from the store as this step leaves it.
  cherche_clt_repliq(*bd_);
  redraw();
}

// Needs no store, so help also works when startup() failed; the window is built for each call and
// destroyed on return.
void Tmenu_f::show_help() {
  Thelp_form help(this);
  help.exec();
}

}  // namespace taviron::gui
