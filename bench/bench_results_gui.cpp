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

#include "gui/result_chart.h"
#include "results/charts.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "structure/distrib_p.h"

namespace {

using namespace taviron;

struct Home {
  Home() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("taviron-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
  }
  ~Home() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// `rows` requests of the 99 clients straight into interrog (the generator
// bounds a workload to what Debut can number): Debut = row / 99, kind, item
// and Pot drawn, every result column filled.
void fill_interrog(Tbd& bd, int rows) {
  Database& db = bd.db();
  std::vector<std::string> clients;
  {
    Statement st = db.prepare("select Noeud from distrib where substr(Noeud, 1, 1) = '8' order by Ordre");
    while (st.step()) clients.push_back(st.column_text(0));
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> time(0.5, 12.0);
  Transaction tx(db);
  db.exec("delete from interrog");
  Statement ins = db.prepare(
      "insert into interrog (Debut, RW, Client, Dt, Pot, Repcas, Repcli, Repper, Repanc, Repale, Repale2) "
      "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (int i = 0; i < rows; ++i) {
    const std::size_t c = static_cast<std::size_t>(i) % clients.size();
    ins.bind(1, Value{std::int64_t{i / static_cast<int>(clients.size())}});
    ins.bind(2, Value{std::string(rng() % 4 == 0 ? "1" : "0")});
    ins.bind(3, Value{clients[c]});
    ins.bind(4, Value{std::to_string(1 + rng() % 4)});
    ins.bind(5, Value{std::string(c % 5 == 0 ? "1" : "0")});
    for (int k = 6; k <= 11; ++k) ins.bind(k, Value{time(rng)});
    ins.run();
  }
  tx.commit();
}

struct Sequence {
  Sequence() : bd(home.path, 1) {
    Tdistrib_f form(bd);
    form.leave_level_count("9");
    form.build_levels();
    form.distribute_nodes();
    form.distribute_replicas();
    form.finish();
    fill_interrog(bd, 49500);
  }
  Home home;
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
