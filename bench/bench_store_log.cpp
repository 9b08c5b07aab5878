// `simuler ancetre` on W4 with about half the pairs potential (the 856-node
// tree, 495,000 requests), as taviron-cli runs it, on homes whose store log
// is not what a clean close leaves: the log of a killed program left beside
// the store (100 MB or 1 GB of committed rewrites of interrog, its index
// kept or lost too), and a reader of another program holding a read
// transaction on the store for the whole run (with or without such a log).
// The first case of each, with no log and no reader, is the normal run they
// are read against, in the same process. Each iteration starts from a copy
// of the home made outside the timing; `log_MB_after` is the size of the log
// beside the store once the run ended.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "bench_workloads.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

using bench::run_quiet;

constexpr int kWorkload = 2;  // W4

std::uintmax_t file_size_or_zero(const fs::path& p) {
  std::error_code ec;
  std::uintmax_t n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

fs::path store_of(const fs::path& home) { return home / "data" / "simul.db"; }
fs::path log_of(const fs::path& home) { return home / "data" / "simul.db-wal"; }

void sql(sqlite3* db, const std::string& text) {
  char* err = nullptr;
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "sqlite3_exec";
    sqlite3_free(err);
    throw std::runtime_error(msg);
  }
}

class Homes {
 public:
  ~Homes() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  // The W4 home after `structure`, the draw, `actualiser` and `parametres`
  // with half the pairs potential.
  const fs::path& base() {
    if (!base_.empty()) return base_;
    const bench::WorkloadDef& d = bench::workload_defs()[kWorkload];
    base_ = root() / d.name;
    std::vector<std::string> words = {"--home", base_.string(), "--seed", "1", "structure"};
    words.insert(words.end(), d.structure.begin(), d.structure.end());
    if (run_quiet(words) != 0) std::abort();
    bench::draw_requests(base_, d.mean);
    if (run_quiet({"--home", base_.string(), "actualiser"}) != 0) std::abort();
    if (run_quiet({"--home", base_.string(), "parametres", "--seuil", std::to_string(d.seuil_half)}) != 0)
      std::abort();
    return base_;
  }
  // The base with the log a killed program leaves: interrog rewritten in
  // committed transactions (half its rows each time) until the log holds
  // `mb` MB, the log's index kept; the program ends without folding it.
  const fs::path& with_log(int mb) {
    fs::path& slot = with_log_[mb];
    if (!slot.empty()) return slot;
    slot = root() / ("log" + std::to_string(mb));
    fs::copy(base(), slot, fs::copy_options::recursive);
    sqlite3* db = nullptr;
    if (sqlite3_open(store_of(slot).c_str(), &db) != SQLITE_OK) std::abort();
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sql(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0");
    for (int pass = 1; file_size_or_zero(log_of(slot)) < static_cast<std::uintmax_t>(mb) << 20; ++pass)
      sql(db, "update interrog set Repcas=" + std::to_string(pass) +
                  " where rowid % 2 = " + std::to_string(pass % 2));
    sqlite3_close(db);
    return slot;
  }
  // An empty working home, refilled from `from`.
  fs::path work(const fs::path& from) { return bench::refill_work_home(root(), from); }

 private:
  const fs::path& root() {
    if (root_.empty()) {
      std::string tmpl = (fs::temp_directory_path() / "taviron-bench-store-log-XXXXXX").string();
      if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
      root_ = tmpl;
    }
    return root_;
  }
  fs::path root_, base_;
  std::map<int, fs::path> with_log_;
};

Homes& homes() {
  static Homes h;
  return h;
}

// range(0): MB of log left over (0: none); range(1): 1 its index (-shm) kept,
// 0 lost too; range(2): 1 a reader of another program holds a read
// transaction open during the run.
void BM_AncetreStoreLog(benchmark::State& state) {
  const int mb = static_cast<int>(state.range(0));
  const bool index_kept = state.range(1) != 0;
  const bool reader = state.range(2) != 0;
  std::uintmax_t after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::path home = homes().work(mb == 0 ? homes().base() : homes().with_log(mb));
    if (!index_kept) fs::remove(home / "data" / "simul.db-shm");
    sqlite3* held = nullptr;
    if (reader) {
      if (sqlite3_open_v2(store_of(home).c_str(), &held, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
      sql(held, "BEGIN; SELECT count(*) FROM distrib");
    }
    state.ResumeTiming();
    if (run_quiet({"--home", home.string(), "--seed", "1", "simuler", "ancetre"}) != 0) {
      state.SkipWithError("la commande a échoué");
      break;
    }
    state.PauseTiming();
    after = file_size_or_zero(log_of(home));
    if (held) {
      sql(held, "COMMIT");
      sqlite3_close(held);
    }
    state.ResumeTiming();
  }
  state.counters["log_MB_after"] = static_cast<double>(after) / (1 << 20);
}

BENCHMARK(BM_AncetreStoreLog)
    ->Args({0, 1, 0})
    ->Args({100, 1, 0})
    ->Args({100, 0, 0})
    ->Args({1000, 1, 0})
    ->Args({1000, 0, 0})
    ->Args({0, 1, 1})
    ->Args({1000, 1, 1})
    ->ArgNames({"log_MB", "index", "reader"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

}  // namespace
}  // namespace taviron

BENCHMARK_MAIN();
