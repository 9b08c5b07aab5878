/*
 * Binds the result commands to handlers that open a modal window or redraw the main one. Every
 * handler goes through with_store, which looks up the store when the command runs, then asks the
 * core for figures or grids and moves them into a window built on the stack. The handlers keep the
 * menu by reference, so it must outlive them. The history chart and the request grid also take a
 * RowWindow that reads rows on demand, so the store has to stay open until exec returns.
 */
#include "gui/result_menu.h"

#include <QLocale>
#include <memory>

#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "gui/result_chart.h"
#include "gui/result_windows.h"
#include "results/charts.h"
#include "results/chemin_p.h"
#include "results/detail_req_p.h"
#include "store/bd_p.h"

namespace taviron::gui {

namespace {

constexpr int kHistoryHeight = 545;

// A handler that needs the open store.
std::function<void()> with_store(Tmenu_f& menu, std::function<void(Tbd&)> run) {
  // The store is fetched on each run and not when the handler is made, so the command follows a
  // store opened or closed after the wiring.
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
  // The history has a bar group per request: its rows are read as they come
  // into view; the other charts hold their few groups.
  std::shared_ptr<RowWindow> rows;
  ChartResult r;
  if (kind == ChartKind::Historique) {
    r.chart = historique(bd, result_family(bd.settings.Simul), false);
    rows = std::make_shared<RowWindow>(historique_window(bd));
  } else {
    r = chart_figures(bd, kind, decimal_separator());
  }
  // A height above 0 puts the chart in a vertically scrolling area; 0 leaves the other kinds
  // without a fixed height.
  ResultChartWindow window(&menu, kind == ChartKind::Historique ? kHistoryHeight : 0);
  // The title has to be read before the next line moves r.chart away; r.timing is not moved and is
  // still usable below.
  window.setWindowTitle(QString::fromStdString(r.chart.title).trimmed());
  window.view()->set_figures(std::move(r.chart), std::move(rows));
  // The end message comes over the chart, once it is on the screen.
  if (!r.timing.empty()) {
    // Modality must be set while the window is hidden, since Qt ignores a change on a visible one.
    // show returns at once, so the message can appear over the chart before exec starts waiting.
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    show_message(&window, QString::fromStdString(r.timing));
  }
  window.exec();
}

void show_structure(Tmenu_f& menu, Tbd& bd, SavedStructure which) {
  structure_sauvee(bd, which);
  menu.redraw();
}

void show_paths(Tmenu_f& menu, Tbd& bd, SavedStructure which) {
  Grid rows = chemins_sauves(bd, which);
  // Redrawn before exec, which blocks until the dialog closes, so the main window is already up to
  // date behind it.
  menu.redraw();
  CheminWindow window(&menu);
  window.show_paths(std::move(rows));
  window.exec();
}

}  // namespace

char decimal_separator() {
  // The result is one ASCII char, so a locale whose separator is longer or outside ASCII falls
  // back to a point: "," gives ',', while the Arabic separator U+066B (1643, not below 128) gives
  // '.'.
  QString point = QLocale().decimalPoint();
  return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode()) : '.';
}

void wire_result_commands(Tmenu_f& menu) {
  menu.set_command("Result_req", with_store(menu, [&menu](Tbd& bd) {
                     ResultatsWindow window(&menu);
                     // The request grid's rows are read as they come into view.
                     ResultGrids grids = resultats(bd, false);
                     // grids.family is needed here, so the RowWindow is made before grids is moved
                     // into show_grids.
                     auto rows = std::make_unique<RowWindow>(request_window(bd, grids.family));
                     window.show_grids(std::move(grids), std::move(rows));
                     window.exec();
                   }));
  const std::pair<const char*, SavedStructure> structures[] = {{"Struct_casc", SavedStructure::Cascade},
                                                               {"Struct_clt", SavedStructure::MeilleurClient},
                                                               {"Struct_commun", SavedStructure::PereCommun},
                                                               {"Struct_plac1", SavedStructure::Placement1},
                                                               {"Struct_plac2", SavedStructure::Placement2}};
  for (const auto& [name, which] : structures) {
    // A plain copy, because C++17 lambdas cannot capture a structured binding; it also outlives
    // the local table, which is gone when the handler runs.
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

}  // namespace taviron::gui
