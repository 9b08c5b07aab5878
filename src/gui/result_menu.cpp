/*
 * Connects the result and statistics commands to the core and renders charts to a file for the
 * command line. Each menu command passes through with_store, which fetches the open store when the
 * command runs; the show_ functions then call the core and either redraw the main window, open a
 * modal window, or do both. export_chart works without the menu: it locks the folder, opens its
 * own store, and feeds the same chart_figures result to a view that never appears on screen.
 */
#include "gui/result_menu.h"

#include <QApplication>
#include <QLocale>
#include <QScrollBar>
#include <memory>

#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "gui/result_chart.h"
#include "gui/result_windows.h"
#include "mainwindow/menu_p.h"
#include "persistence/save_folders.h"
#include "results/charts.h"
#include "results/chemin_p.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/home_lock.h"

namespace fs = std::filesystem;

namespace taviron::gui {

namespace {

// Height in pixels of the history chart, both in its window, where it brings in the scrolling
// area, and in the exported picture.
constexpr int kHistoryHeight = 545;

// A handler that needs the open store.
std::function<void()> with_store(Tmenu_f& menu, std::function<void(Tbd&)> run) {
  return [&menu, run = std::move(run)] {
    Tbd* bd = menu.bd();
    if (!bd) {
      show_message(&menu, QStringLiteral("La base simul n'est pas ouverte"));
      return;
    }
    run(*bd);
  };
}

void show_chart(Tmenu_f& menu, Tbd& bd, ChartKind kind) {
  ChartResult r = chart_figures(bd, kind, decimal_separator());
  ResultChartWindow window(&menu, kind == ChartKind::Historique ? kHistoryHeight : 0);
  // The title is read before r.chart is moved into the view; r.timing is not part of that move and
  // stays usable below.
  window.setWindowTitle(QString::fromStdString(r.chart.title).trimmed());
  window.view()->set_figures(std::move(r.chart));
  // The end message comes over the chart, once it is on the screen.
  if (!r.timing.empty()) {
    // show() alone would not make the window modal, so this is set beforehand; exec() then takes
    // over the window already on the screen.
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    show_message(&window, QString::fromStdString(r.timing));
  }
  window.exec();
}

// The redraw follows the core call, so the main window shows the state that call leaves; if the
// call throws, nothing is redrawn.
void show_structure(Tmenu_f& menu, Tbd& bd, SavedStructure which) {
  structure_sauvee(bd, which);
  menu.redraw();
}

void show_paths(Tmenu_f& menu, Tbd& bd, SavedStructure which) {
  Grid rows = chemins_sauves(bd, which);
  // Done before the modal window opens, because exec() does not return until that window is
  // closed.
  menu.redraw();
  CheminWindow window(&menu);
  window.show_paths(std::move(rows));
  window.exec();
}

}  // namespace

// The result must fit one char, so a separator that is longer or outside ASCII falls back to a
// point: a French locale gives ',', an Arabic one may give '.'.
char decimal_separator() {
  QString point = QLocale().decimalPoint();
  return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode()) : '.';
}

void wire_result_commands(Tmenu_f& menu) {
  menu.set_command("Result_req", with_store(menu, [&menu](Tbd& bd) {
                     ResultatsWindow window(&menu);
                     window.show_grids(resultats(bd));
                     window.exec();
                   }));
  const std::pair<const char*, SavedStructure> structures[] = {{"Struct_casc", SavedStructure::Cascade},
                                                               {"Struct_clt", SavedStructure::MeilleurClient},
                                                               {"Struct_commun", SavedStructure::PereCommun},
                                                               {"Struct_plac1", SavedStructure::Placement1},
                                                               {"Struct_plac2", SavedStructure::Placement2}};
  for (const auto& [name, which] : structures) {
    // Copied because a structured binding cannot be captured by a lambda before C++20, and because
    // the table is gone by the time the command runs. The loops below do the same.
    SavedStructure w = which;
    menu.set_command(name, with_store(menu, [&menu, w](Tbd& bd) { show_structure(menu, bd, w); }));
  }
  const std::pair<const char*, SavedStructure> paths[] = {{"Chemin_casc", SavedStructure::Cascade},
                                                          {"Chemin_clt", SavedStructure::MeilleurClient},
                                                          {"Chemin_commun", SavedStructure::PereCommun}};
  for (const auto& [name, which] : paths) {
    SavedStructure w = which;
    menu.set_command(name, with_store(menu, [&menu, w](Tbd& bd) { show_paths(menu, bd, w); }));
  }
  const std::pair<const char*, ChartKind> charts[] = {{"Moy_clt", ChartKind::Clients},
                                                      {"Moy_sena_tous", ChartKind::Scenarios},
                                                      {"Moy_sena_pot", ChartKind::Potentiels},
                                                      {"Nouveaux1", ChartKind::Nouveaux},
                                                      {"Hist_req", ChartKind::Historique}};
  for (const auto& [name, kind] : charts) {
    ChartKind k = kind;
    menu.set_command(name, with_store(menu, [&menu, k](Tbd& bd) { show_chart(menu, bd, k); }));
  }
}

QString export_chart(const fs::path& home, const QString& kind_name, const QString& file) {
  // The kind and the suffix are checked before the folder is locked or the store opened, so a
  // mistyped argument touches nothing.
  auto kind = chart_kind(kind_name.toStdString());
  if (!kind)
    return QStringLiteral(
               "--exporter : clients, scenarios, potentiels, nouveaux ou historique attendu, pas « ") +
           kind_name + QStringLiteral(" »");
  const bool svg = file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  if (!svg && !file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
    return QStringLiteral("--exporter : le fichier doit finir par .png ou .svg : ") + file;
  try {
    std::error_code ec;
    // An existing database is only read, so a shared lock and read-only startup are enough;
    // without one, startup has to write and takes the exclusive lock. An error while checking
    // counts as "not there".
    const bool existing = fs::exists(home / "data" / "simul.db", ec);
    // Declared before the store, so it is destroyed after it: the folder stays locked until the
    // store is closed.
    HomeLock lock(home / "data", existing ? LockKind::Shared : LockKind::Exclusive);
    Tbd bd(home);
    RecordingUserPort port;
    bd.set_ui(port);
    startup_store_steps(bd, 1280, existing ? StartupAccess::ReadOnly : StartupAccess::ReadWrite);
    restore_save_dir(bd);
    ChartResult r = chart_figures(bd, *kind, decimal_separator());
    ResultChartView view;
    // Must be set before show(). The view still has to be "shown" for Qt to lay out the chart, and
    // processEvents lets pending layout work finish before the picture is taken.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1280, *kind == ChartKind::Historique ? kHistoryHeight : 720);
    view.set_figures(std::move(r.chart));
    // Has to follow set_figures, which makes the bar visible again beyond six groups. Hidden, it
    // also leaves its height to the chart.
    view.scroll_bar()->hide();  // the picture is the chart alone, at its first groups
    view.show();
    QApplication::processEvents();
    const bool ok = svg ? view.save_svg(file) : view.save_png(file);
    if (!ok) return QStringLiteral("Impossible d'écrire le fichier ") + file;
    return {};
  } catch (const std::exception& e) {
    // Failures in the lock, the store or the chart all end here as a text to print, so no standard
    // exception leaves the function.
    return QString::fromStdString(user_message(e));
  }
}

}  // namespace taviron::gui
