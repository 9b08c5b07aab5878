// The result windows offscreen. The history chart on 49,500 requests: opening
// it (the figures read, the series built once, the first page drawn) and
// paging through it one group and one page at a time, its rows held whole or
// read from the store a page at a time. Then the windows a
// user opens from the menu — "Requêtes" (Result_req), the history chart
// (Hist_req), "Distribution des requêtes" (Distrib_req, its demande grid)
// the per-client chart (Moy_clt) and the per-scenario chart of all clients
// over kScenarioFiles files (Moy_sena_tous), "Paramètres de Simulation"
// (Param_simul, the same demande grid) — on W3 and W4 (bench_workloads.h):
// from the command to the first drawn window, closed again; each window's
// peak memory counted apart (freed memory given back and the process's peak
// reset before it), in MB: the process's peak (peak_MB) and the window's own
// part of it (window_MB, above what the process held just before). W4/W3 is
// the growth per ×10 rows.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QChartView>
#include <QTableView>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_results.h"
#include "bench_workloads.h"
#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "gui/result_chart.h"
#include "persistence/table_files.h"
#include "results/charts.h"
#include "results/detail_req_p.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "structure/distrib_p.h"

namespace {

using namespace taviron;
namespace fs = std::filesystem;

struct Sequence {
  Sequence() : bd(home.path, 1) { bench::sequence(bd, 49500); }
  bench::Home home;
  Tbd bd;
};

Sequence& sequence() {
  static Sequence s;
  return s;
}

void BM_history_window_opens_49500(benchmark::State& state) {
  Tbd& bd = sequence().bd;
  for (auto _ : state) {
    gui::ResultChartView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1280, 545);
    view.set_figures(chart_figures(bd, ChartKind::Historique, '.').chart);
    view.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(view.grab());
  }
}
BENCHMARK(BM_history_window_opens_49500)->Unit(benchmark::kMillisecond);

// range(0): groups moved per step (1: arrow key, 6: page, 257: past the rows
// read with the last page); range(1): 0 the figures held whole, 1 their rows
// read from the store a page at a time (as the window reads them).
void BM_history_window_pages(benchmark::State& state) {
  gui::ResultChartView view;
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.resize(1280, 545);
  Tbd& bd = sequence().bd;
  if (state.range(1) == 0)
    view.set_figures(chart_figures(bd, ChartKind::Historique, '.').chart);
  else
    view.set_figures(historique(bd, ResultFamily::Strategies, false),
                     std::make_shared<RowWindow>(historique_window(bd)));
  view.show();
  QApplication::processEvents();
  int first = 0;
  const int step = static_cast<int>(state.range(0));
  for (auto _ : state) {
    first = (first + step) % (view.group_count() - gui::ResultChartView::kGroupsPerPage);
    view.show_from(first);
    view.chart_view()->viewport()->repaint();
  }
}
BENCHMARK(BM_history_window_pages)
    ->ArgsProduct({{1, 6, 257}, {0, 1}})
    ->ArgNames({"step", "streamed"})
    ->Unit(benchmark::kMillisecond);

// ---- the windows of the menu on W3 and W4

constexpr int kScenarioFiles = 3;

// A home of the workload: its tree, its requests, half the pairs potential,
// the cascade run (one result column filled), and kScenarioFiles scenario
// files of its interrog in sauv/result/rowa/1, as a campaign leaves them.
fs::path workload_home(const fs::path& root, const bench::WorkloadDef& w) {
  fs::path home = root / w.name;
  std::vector<std::string> words = {"--home", home.string(), "--seed", "1", "structure"};
  words.insert(words.end(), w.structure.begin(), w.structure.end());
  if (bench::run_quiet(words) != 0) std::abort();
  bench::draw_requests(home, w.mean);
  for (const std::vector<std::string>& command : {std::vector<std::string>{"actualiser"},
                                                  {"parametres", "--seuil", std::to_string(w.seuil_half)},
                                                  {"simuler", "cascade"}}) {
    std::vector<std::string> all = {"--home", home.string()};
    all.insert(all.end(), command.begin(), command.end());
    if (bench::run_quiet(all) != 0) std::abort();
  }
  Tbd bd(home, 1);
  const fs::path folder = home / "sauv" / "result" / "rowa" / "1";
  fs::create_directories(folder);
  for (int n = 0; n < kScenarioFiles; ++n)
    save_table_file(bd.db(), "interrog", folder / ("interrog_" + std::to_string(n) + ".db"));
  return home;
}

struct Homes {
  Homes() {
    std::string tmpl = (fs::temp_directory_path() / "taviron-bench-results-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
  }
  ~Homes() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // range 1: W3, 2: W4 (built when first asked for).
  const fs::path& home(int workload) {
    auto& h = made[workload];
    if (h.empty()) h = workload_home(root, bench::workload_defs()[static_cast<std::size_t>(workload)]);
    return h;
  }
  fs::path root;
  std::map<int, fs::path> made;
};

Homes& homes() {
  static Homes h;
  return h;
}

// A size of /proc/self/status in MB: VmHWM the peak resident size since the
// last reset, VmRSS the resident size now; the reset.
double status_mb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
  return 0;
}
double peak_mb() { return status_mb("VmHWM:"); }
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

const char* const kWindowCommands[] = {"Result_req", "Hist_req",      "Distrib_req",
                                       "Moy_clt",    "Moy_sena_tous", "Param_simul"};

// range(0): the command (0 Result_req, 1 Hist_req, 2 Distrib_req, 3 Moy_clt,
// 4 Moy_sena_tous, 5 Param_simul); range(1): 1 W3, 2 W4.
void BM_ResultWindowOpens(benchmark::State& state) {
  const char* command = kWindowCommands[state.range(0)];
  const fs::path& home = homes().home(static_cast<int>(state.range(1)));
  // A message box would wait for a click: none is expected, each one fails the run.
  gui::DialogHooks hooks;
  bool message = false;
  hooks.message = [&](const QString&) { message = true; };
  hooks.input = [](const QString&, const QString&, const QString& d) { return std::optional<QString>(d); };
  gui::set_dialog_hooks(std::move(hooks));
  auto w = std::make_unique<gui::Tmenu_f>(home);
  w->setAttribute(Qt::WA_DontShowOnScreen);
  w->resize(1280, 800);
  if (!w->startup() || message) {
    state.SkipWithError("le démarrage a échoué");
    gui::set_dialog_hooks({});
    return;
  }
  // The save folder a campaign would have left current.
  w->bd()->ctx.save_dir = (home / "sauv" / "result" / "rowa" / "1").string();
  w->show();
  QApplication::processEvents();
  QAction* action = w->action(QString::fromLatin1(command));
  action->setEnabled(true);
  double peak = 0;
  double own = 0;
  int rows = 0;
  bool shown = true;
  for (auto _ : state) {
    malloc_trim(0);
    reset_peak();
    const double base = status_mb("VmRSS:");
    bool seen = false;
    QTimer::singleShot(0, [&] {
      QWidget* window = QApplication::activeModalWidget();
      if (!window) return;
      window->setAttribute(Qt::WA_DontShowOnScreen);
      QApplication::processEvents();
      benchmark::DoNotOptimize(window->grab());
      // What the window shows: a chart's groups, or its largest grid's rows.
      rows = 0;
      if (auto* chart = window->findChild<gui::ResultChartView*>()) rows = chart->group_count();
      for (auto* grid : window->findChildren<QTableView*>()) rows = std::max(rows, grid->model()->rowCount());
      seen = true;
      window->close();
    });
    action->trigger();
    peak = std::max(peak, peak_mb());
    own = std::max(own, peak_mb() - base);
    shown = shown && seen && !message;
  }
  if (!shown) state.SkipWithError("la fenêtre ne s'est pas ouverte");
  w.reset();
  QApplication::processEvents();
  gui::set_dialog_hooks({});
  state.counters["peak_MB"] = peak;
  state.counters["window_MB"] = own;
  state.counters["rows"] = rows;
}
BENCHMARK(BM_ResultWindowOpens)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 2}})
    ->ArgNames({"window", "workload"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
