// The desktop's start, offscreen: the main window built, the start-up
// sequence run and the tree first drawn, on the 856-node tree of W4 with no
// request and with its 495,000 requests (potential clients as in W4-half).
// The start with requests is measured against the start without them in the
// same run; each start's peak memory is counted apart (the process's peak
// reset before it), in MB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bench_workloads.h"
#include "cli/program.h"
#include "gui/gui_port.h"
#include "gui/menu_f.h"

namespace {

using namespace taviron;
namespace fs = std::filesystem;
using bench::run_quiet;

// W4's tree alone, and with its requests and half the pairs potential.
struct Homes {
  Homes() {
    std::string tmpl = (fs::temp_directory_path() / "taviron-bench-desktop-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    const bench::WorkloadDef& w4 = bench::workload_defs()[2];
    tree = root / "W4-tree";
    std::vector<std::string> words = {"--home", tree.string(), "--seed", "1", "structure"};
    words.insert(words.end(), w4.structure.begin(), w4.structure.end());
    if (run_quiet(words) != 0) std::abort();
    requests = root / "W4-half";
    fs::copy(tree, requests, fs::copy_options::recursive);
    bench::draw_requests(requests, w4.mean);
    if (run_quiet({"--home", requests.string(), "actualiser"}) != 0) std::abort();
    if (run_quiet({"--home", requests.string(), "parametres", "--seuil", std::to_string(w4.seuil_half)}) != 0)
      std::abort();
  }
  ~Homes() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root, tree, requests;
};

Homes& homes() {
  static Homes h;
  return h;
}

// The peak resident size since the last reset, in MB; the reset.
double peak_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// range(0): 0 the tree alone, 1 with its requests.
void BM_DesktopStart(benchmark::State& state) {
  const fs::path& home = state.range(0) == 0 ? homes().tree : homes().requests;
  // A message box would wait for a click: none is expected, each one fails the run.
  gui::DialogHooks hooks;
  bool message = false;
  hooks.message = [&](const QString&) { message = true; };
  hooks.input = [](const QString&, const QString&, const QString& d) { return std::optional<QString>(d); };
  gui::set_dialog_hooks(std::move(hooks));
  double peak = 0;
  for (auto _ : state) {
    reset_peak();
    {
      gui::Tmenu_f w(home);
      w.setAttribute(Qt::WA_DontShowOnScreen);
      w.resize(1280, 800);
      if (!w.startup() || message) {
        state.SkipWithError("le démarrage a échoué");
        break;
      }
      w.show();
      QApplication::processEvents();
      benchmark::DoNotOptimize(w.grab());
      peak = std::max(peak, peak_mb());
    }
    QApplication::processEvents();
  }
  gui::set_dialog_hooks({});
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_DesktopStart)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"requests"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
