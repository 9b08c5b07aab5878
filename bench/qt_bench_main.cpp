// The entry point of the benchmarks that build desktop windows: a Qt
// application on the offscreen platform, then the benchmarks of the program
// (bench_desktop_gui, bench_results_gui).
#include <benchmark/benchmark.h>

#include <QApplication>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
