// The history chart window on 49,500 requests, offscreen: opening it (the
// figures read, the series built once, the first page drawn) and paging
// through it one group and one page at a time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_results.h"
#include "gui/result_chart.h"
#include "results/charts.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "structure/distrib_p.h"

namespace {

using namespace taviron;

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

// range(0): groups moved per step (1: arrow key, 6: page).
void BM_history_window_pages(benchmark::State& state) {
  gui::ResultChartView view;
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.resize(1280, 545);
  view.set_figures(chart_figures(sequence().bd, ChartKind::Historique, '.').chart);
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
BENCHMARK(BM_history_window_pages)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
