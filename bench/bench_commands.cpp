// Whole runner commands, as taviron-cli runs them (run_program: store opened,
// start-up steps, the command, its output): `requetes`, `parametres` and each
// `simuler`, on three workloads of the 9-level trees with replicas of the four
// items on every non-client level — W2 (4,950 requests), W3 (49,500), W4
// (495,000 on the 856-node tree) — with about every pair and about half the
// pairs of (client, item) potential. Beside them, in the same run, the floors
// of each workload: the start-up steps alone, and writing one run's result
// rows. Each iteration starts from a copy of the workload's home, made
// outside the timing. The workloads are built once per process: the tree by
// `structure`, the requests drawn here as `requetes` draws them (the runner
// refuses more than 6,553 requests: `requetes` itself runs on W2 only), the
// sequence by `actualiser`, the potential clients by `parametres`. Also
// `comptes`, `stats requetes` and `stats historique` on each workload, and the
// three campaigns whole (25 scenarios on W2 and W3, 2 on W4) and with one
// scenario, beside their floors: one scenario file copied inside the engine
// (ATTACH, INSERT ... SELECT, flush, rename), as many times as the campaign
// writes files; and the files written from the previous one and the rows a
// scenario changes. Beside them, a campaign of three scenarios on W3 and on
// W4, its time per scenario and its peak resident memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_workloads.h"
#include "cli/program.h"
#include "mainwindow/menu_p.h"
#include "persistence/file_sets.h"
#include "persistence/save_folders.h"
#include "persistence/table_files.h"
#include "store/bd_p.h"
#include "store/home_lock.h"
#include "store/row_batch.h"
#include "store/schema.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

using bench::draw_requests;
using bench::run_quiet;
using bench::workload_defs;
using bench::WorkloadDef;

// Seuil 1: every pair with two requests or more (all of them here) is potential.
constexpr int kSeuilAll = 1;

// The scenarios a campaign writes besides scenario 0: 25 on W2 and W3, 2 on
// W4 (four items, one read each per scenario; a rate of 4 % or 50 %).
int campaign_scenarios(int w) { return w < 2 ? 25 : 2; }
std::string campaign_rate(int w) { return w < 2 ? "4" : "50"; }
std::string campaign_max(int w, const std::string& kind) {
  if (kind == "changement") return std::to_string(std::stoi(campaign_rate(w)) * campaign_scenarios(w) - 1);
  return std::to_string(4 * campaign_scenarios(w));
}

// The homes of one workload: after `structure`, after `requetes`, and after
// `parametres` with every pair / half the pairs potential.
struct Workload {
  fs::path tree, requests, all, half;
};

class Homes {
 public:
  ~Homes() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  const fs::path& root() {
    if (root_.empty()) {
      std::string tmpl = (fs::temp_directory_path() / "taviron-bench-commands-XXXXXX").string();
      if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
      root_ = tmpl;
    }
    return root_;
  }
  const Workload& get(int w) {
    auto& slot = workloads_[w];
    if (!slot) slot = std::make_unique<Workload>(build(workload_defs()[static_cast<std::size_t>(w)]));
    return *slot;
  }
  // The half-share home made ready for a campaign kind: its family (and
  // for placements the two fixed placements, for changement its rate).
  const fs::path& campaign_base(int w, const std::string& kind) {
    fs::path& slot = campaign_bases_[{w, kind}];
    if (!slot.empty()) return slot;
    slot = root() / (std::string(workload_defs()[static_cast<std::size_t>(w)].name) + "-" + kind);
    fs::copy(get(w).half, slot, fs::copy_options::recursive);
    std::vector<std::vector<std::string>> steps;
    if (kind == "placements")
      steps = {{"parametres", "--famille", "placements"}, {"sauver", "placement1"}, {"sauver", "placement2"}};
    else if (kind == "changement")
      steps = {{"parametres", "--famille", "changement", "--taux", campaign_rate(w)}};
    for (auto words : steps) {
      words.insert(words.begin(), {"--home", slot.string(), "--seed", "1"});
      if (run_quiet(words) != 0) std::abort();
    }
    return slot;
  }
  // An empty working home, refilled from base.
  fs::path work(const fs::path& base) { return bench::refill_work_home(root(), base); }
  // The half-share home of workload w refilled, with an empty copies/ folder
  // where the scenario-file floors write their files.
  fs::path scenario_copy_home(int w) {
    fs::path home = work(get(w).half);
    fs::create_directories(home / "copies");
    return home;
  }

 private:
  Workload build(const WorkloadDef& d) {
    Workload w;
    w.tree = root() / (std::string(d.name) + "-tree");
    std::vector<std::string> words = {"--home", w.tree.string(), "--seed", "1", "structure"};
    words.insert(words.end(), d.structure.begin(), d.structure.end());
    if (run_quiet(words) != 0) std::abort();
    w.requests = root() / (std::string(d.name) + "-requests");
    fs::copy(w.tree, w.requests, fs::copy_options::recursive);
    draw_requests(w.requests, d.mean);
    if (run_quiet({"--home", w.requests.string(), "actualiser"}) != 0) std::abort();
    for (auto [path, seuil] : {std::pair{&w.all, kSeuilAll}, std::pair{&w.half, d.seuil_half}}) {
      *path = root() / (std::string(d.name) + "-seuil" + std::to_string(seuil));
      fs::copy(w.requests, *path, fs::copy_options::recursive);
      if (run_quiet({"--home", path->string(), "parametres", "--seuil", std::to_string(seuil)}) != 0)
        std::abort();
    }
    return w;
  }

  fs::path root_;
  std::map<int, std::unique_ptr<Workload>> workloads_;
  std::map<std::pair<int, std::string>, fs::path> campaign_bases_;
};

Homes& homes() {
  static Homes h;
  return h;
}

const fs::path& base_of(const Workload& w, int share) { return share == 0 ? w.all : w.half; }

// A command from a fresh copy of base, timed alone.
void time_command(benchmark::State& state, const fs::path& base, const std::vector<std::string>& command) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::path home = homes().work(base);
    std::vector<std::string> words = {"--home", home.string(), "--seed", "1"};
    words.insert(words.end(), command.begin(), command.end());
    state.ResumeTiming();
    if (run_quiet(words) != 0) {
      state.SkipWithError("la commande a échoué");
      break;
    }
  }
}

// The start-up floor: what taviron-cli does before any command (lock, store
// opened and checked, start-up steps, save folder restored).
void BM_Startup(benchmark::State& state) {
  const Workload& w = homes().get(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    fs::path home = homes().work(w.half);
    state.ResumeTiming();
    HomeLock lock(home / "data", LockKind::Exclusive);
    Tbd bd(home, 1);
    startup_store_steps(bd, 1280, StartupAccess::ReadWrite);
    restore_save_dir(bd);
    benchmark::DoNotOptimize(bd.settings.Seuil);
  }
}

// The write floor: on a store opened for it, interrog's rows read (rowid and
// client), then Rep, Dest and one result column of every row written with
// the grouped statements the runs use, in one transaction.
void BM_WriteFloor(benchmark::State& state) {
  const Workload& w = homes().get(static_cast<int>(state.range(0)));
  std::size_t rows_written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::path home = homes().work(w.half);
    state.ResumeTiming();
    Tbd bd(home, 1);
    const auto [ids, dests] = bench::interrog_clients(bd.db());
    Transaction tx(bd.db());
    RowBatch rows = RowBatch::update(bd.db(), "interrog", "rowid", {"Rep", "Dest", "Repcas"});
    for (std::size_t i = 0; i < ids.size(); ++i) {
      double x = 1.0 + static_cast<double>(i % 97) / 7.0;
      rows.add({ids[i], x, dests[i], x});
    }
    rows.flush();
    tx.commit();
    rows_written = ids.size();
  }
  state.counters["requests"] = static_cast<double>(rows_written);
}

// `requetes` on W2 (the runner refuses the larger means), and its replay
// step alone, `actualiser`, on every workload.
void BM_Requetes(benchmark::State& state) {
  int w = static_cast<int>(state.range(0));
  time_command(state, homes().get(w).tree,
               {"requetes", "--moyenne", std::to_string(workload_defs()[static_cast<std::size_t>(w)].mean)});
}

void BM_Actualiser(benchmark::State& state) {
  time_command(state, homes().get(static_cast<int>(state.range(0))).requests, {"actualiser"});
}

void BM_Parametres(benchmark::State& state) {
  int w = static_cast<int>(state.range(0));
  int seuil = state.range(1) == 0 ? kSeuilAll : workload_defs()[static_cast<std::size_t>(w)].seuil_half;
  time_command(state, homes().get(w).requests, {"parametres", "--seuil", std::to_string(seuil)});
}

void simuler(benchmark::State& state, const char* strategy) {
  const Workload& w = homes().get(static_cast<int>(state.range(0)));
  time_command(state, base_of(w, static_cast<int>(state.range(1))), {"simuler", strategy});
}

void BM_Cascade(benchmark::State& s) { simuler(s, "cascade"); }
void BM_Client(benchmark::State& s) { simuler(s, "client"); }
void BM_Commun(benchmark::State& s) { simuler(s, "commun"); }
void BM_Ancetre(benchmark::State& s) { simuler(s, "ancetre"); }
void BM_Brute(benchmark::State& s) { simuler(s, "brute"); }
void BM_Placement1(benchmark::State& s) { simuler(s, "placement1"); }
void BM_Placement2(benchmark::State& s) { simuler(s, "placement2"); }

// The counts and the result tables, read-only, on the half-share home.
void BM_Comptes(benchmark::State& s) {
  time_command(s, homes().get(static_cast<int>(s.range(0))).half, {"comptes"});
}
void BM_StatsRequetes(benchmark::State& s) {
  time_command(s, homes().get(static_cast<int>(s.range(0))).half, {"stats", "requetes"});
}
void BM_StatsHistorique(benchmark::State& s) {
  time_command(s, homes().get(static_cast<int>(s.range(0))).half, {"stats", "historique"});
}

// A whole campaign: range(0) the workload, range(1) 0 strategies, 1
// placements, 2 changement.
void BM_Campaign(benchmark::State& state) {
  static const char* const kinds[] = {"strategies", "placements", "changement"};
  const int w = static_cast<int>(state.range(0));
  const std::string kind = kinds[state.range(1)];
  time_command(state, homes().campaign_base(w, kind),
               {"campagne", kind, "--dossier", "1", "--max", campaign_max(w, kind)});
  state.counters["scenarios"] = campaign_scenarios(w);
}

// The same campaign with one scenario: what a campaign costs besides its
// scenarios (start-up, phase 1, scenario 0 and its file), so that (BM_Campaign
// - BM_CampaignOneScenario) / (scenarios - 1) is the time of one scenario.
void BM_CampaignOneScenario(benchmark::State& state) {
  static const char* const kinds[] = {"strategies", "placements", "changement"};
  const int w = static_cast<int>(state.range(0));
  const std::string kind = kinds[state.range(1)];
  // One read per item, or one change step.
  const std::string max = kind == "changement" ? campaign_rate(w) : "4";
  time_command(state, homes().campaign_base(w, kind), {"campagne", kind, "--dossier", "1", "--max", max});
  state.counters["scenarios"] = 1;
}

// The scenario files of a campaign that changes few rows, as campaigns write
// them: the first copied whole inside the engine, then each next one from the
// previous file with the changed rows written again from the store
// (save_table_file_changes), as many files as the campaign writes. range(1):
// 0 four rows (one read per item: the strategy and placement campaigns), 1
// the requests one change step moves (the rate times client_pot's rows).
void BM_ScenarioChangesFloor(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  std::size_t changed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::path home = homes().scenario_copy_home(w);
    state.ResumeTiming();
    Tbd bd(home, 1);
    Database& db = bd.db();
    std::vector<std::int64_t> rowids;
    Statement st = db.prepare("select rowid from interrog order by rowid");
    while (st.step()) rowids.push_back(st.column_int(0));
    changed = 4;
    if (state.range(1) == 1)
      changed = static_cast<std::size_t>(value_int(db.scalar("select count(*) from client_pot")) *
                                         std::stoi(campaign_rate(w)) / 100);
    changed = std::min(changed, rowids.size());
    std::vector<FileSet::RowPlace> rows;
    for (std::size_t k = 0; k < changed; ++k) {
      std::size_t i = k * rowids.size() / changed;
      rows.push_back({rowids[i], static_cast<std::int64_t>(i) + 1});
    }
    const auto file = [&](int n) { return home / "copies" / ("interrog_" + std::to_string(n) + ".db"); };
    save_table_file(db, "interrog", file(0));
    for (int n = 1; n <= campaign_scenarios(w); ++n)
      save_table_file_changes(db, "interrog", file(n - 1), rows, file(n));
  }
  state.counters["files"] = campaign_scenarios(w) + 1;
  state.counters["rows_changed"] = static_cast<double>(changed);
}

// The process's peak resident memory since the last reset_peak, in MB; the
// reset brings it down to what is resident now, the heap's free memory first
// given back.
double peak_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
double resident_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
void reset_peak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The runner's output, each line that reports a scenario timed as it comes
// (campagne prints and flushes one line per scenario once its file is written).
class ScenarioClock : public std::streambuf {
 public:
  std::vector<std::chrono::steady_clock::time_point> times;

 protected:
  int overflow(int c) override {
    if (c == EOF) return 0;
    line_ += static_cast<char>(c);
    if (c == '\n') {
      if (line_.rfind("scénario ", 0) == 0) times.push_back(std::chrono::steady_clock::now());
      line_.clear();
    }
    return c;
  }

 private:
  std::string line_;
};

// One campaign of three scenarios besides scenario 0 on W3 and on W4 (one
// read per item and scenario, or a change rate of 30 % up to 90 % on both),
// so that its time per scenario (from scenario 0's line to the last one's,
// phase 1 left out) compares across workloads: per_scenario_ms, and the
// process's peak resident memory during the campaign (peak_MB; base_MB what
// was resident before it). range(0): 1 W3, 2 W4; range(1): the kind.
void BM_CampaignPerScenario(benchmark::State& state) {
  static const char* const kinds[] = {"strategies", "placements", "changement"};
  const int w = static_cast<int>(state.range(0));
  const std::string kind = kinds[state.range(1)];
  static std::map<int, fs::path> change_bases;
  fs::path base = homes().campaign_base(w, kind);
  if (kind == "changement") {
    fs::path& slot = change_bases[w];
    if (slot.empty()) {
      slot = homes().root() / (std::string(workload_defs()[static_cast<std::size_t>(w)].name) + "-taux30");
      fs::copy(base, slot, fs::copy_options::recursive);
      if (run_quiet({"--home", slot.string(), "--seed", "1", "parametres", "--famille", "changement",
                     "--taux", "30"}) != 0)
        std::abort();
    }
    base = slot;
  }
  const std::string max = kind == "changement" ? "89" : "12";
  double per_scenario = 0, peak = 0, before = 0;
  int iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::path home = homes().work(base);
    ScenarioClock clock;
    reset_peak();
    before = resident_mb();
    state.ResumeTiming();
    std::streambuf* out = std::cout.rdbuf(&clock);
    int rc = cli::run_program(
        {"--home", home.string(), "--seed", "1", "campagne", kind, "--dossier", "1", "--max", max});
    std::cout.rdbuf(out);
    state.PauseTiming();
    peak = std::max(peak, peak_mb());
    if (rc != 0 || clock.times.size() != 4) {
      state.SkipWithError("la campagne n'a pas donné ses quatre scénarios");
      break;
    }
    per_scenario +=
        std::chrono::duration<double, std::milli>(clock.times.back() - clock.times.front()).count() / 3;
    ++iterations;
    state.ResumeTiming();
  }
  if (iterations > 0) state.counters["per_scenario_ms"] = per_scenario / iterations;
  state.counters["peak_MB"] = peak;
  state.counters["base_MB"] = before;
  state.counters["scenarios"] = 3;
}

// The campaign floor: interrog copied into a new scenario file inside the
// engine, flushed and renamed into place, once per scenario file a campaign
// writes (scenario 0 and the others), on the store as the runner opens it.
void BM_ScenarioCopyFloor(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fs::path home = homes().scenario_copy_home(w);
    state.ResumeTiming();
    Tbd bd(home, 1);
    Database& db = bd.db();
    const TableDef& def = table_def("interrog");
    for (int n = 0; n <= campaign_scenarios(w); ++n) {
      const fs::path target = home / "copies" / ("interrog_" + std::to_string(n) + ".db");
      const fs::path staged = staging_path(target);
      {
        auto copy = Database::open(staged, OpenMode::Plain);
        copy->exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
        copy->exec(create_table_sql(def, def.name));
      }
      db.exec("ATTACH DATABASE ? AS copie", {Value{staged.string()}});
      db.exec("PRAGMA copie.journal_mode=OFF; PRAGMA copie.synchronous=OFF");
      db.exec("INSERT INTO copie.interrog SELECT * FROM main.interrog ORDER BY rowid");
      db.exec("DETACH DATABASE copie");
      flush_to_disk(staged);
      fs::rename(staged, target);
      flush_to_disk(target.parent_path());
    }
  }
  state.counters["files"] = campaign_scenarios(w) + 1;
}

// workload: 0 W2, 1 W3, 2 W4; share: 0 every pair potential, 1 about half.
void per_workload(benchmark::internal::Benchmark* b) {
  for (int w = 0; w < 3; ++w) b->Arg(w);
  b->ArgNames({"workload"})->Unit(benchmark::kMillisecond)->UseRealTime();
}
void per_share(benchmark::internal::Benchmark* b) {
  for (int w = 0; w < 3; ++w)
    for (int share = 0; share < 2; ++share) b->Args({w, share});
  b->ArgNames({"workload", "half"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Workloads × one more argument, in milliseconds of real time, each case
// run a fixed number of times (a campaign changes its home: no warm-up run).
void grid(benchmark::internal::Benchmark* b, const std::vector<std::int64_t>& workloads, const char* name,
          const std::vector<std::int64_t>& values, int iterations) {
  b->ArgsProduct({workloads, values})
      ->ArgNames({"workload", name})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(iterations);
}
// kind: 0 strategies, 1 placements, 2 changement; step: 0 four rows changed
// in each file, 1 as many as a change step moves.
void change_floors(benchmark::internal::Benchmark* b) { grid(b, {0, 1, 2}, "step", {0, 1}, 3); }
void campaigns_on_w3_w4(benchmark::internal::Benchmark* b) { grid(b, {1, 2}, "kind", {0, 1, 2}, 2); }
void every_campaign(benchmark::internal::Benchmark* b) { grid(b, {0, 1, 2}, "kind", {0, 1, 2}, 3); }

BENCHMARK(BM_Startup)->Apply(per_workload);
BENCHMARK(BM_WriteFloor)->Apply(per_workload);
BENCHMARK(BM_Requetes)->Arg(0)->ArgNames({"workload"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Actualiser)->Apply(per_workload);
BENCHMARK(BM_Parametres)->Apply(per_share);
BENCHMARK(BM_Cascade)->Apply(per_share);
BENCHMARK(BM_Client)->Apply(per_share);
BENCHMARK(BM_Commun)->Apply(per_share);
BENCHMARK(BM_Ancetre)->Apply(per_share);
BENCHMARK(BM_Brute)->Apply(per_share);
BENCHMARK(BM_Placement1)->Apply(per_share);
BENCHMARK(BM_Placement2)->Apply(per_share);
BENCHMARK(BM_Comptes)->Apply(per_workload);
BENCHMARK(BM_StatsRequetes)->Apply(per_workload);
BENCHMARK(BM_StatsHistorique)->Apply(per_workload);
BENCHMARK(BM_ScenarioCopyFloor)->Apply(per_workload)->Iterations(3);
BENCHMARK(BM_ScenarioChangesFloor)->Apply(change_floors);
BENCHMARK(BM_CampaignOneScenario)->Apply(every_campaign);
BENCHMARK(BM_CampaignPerScenario)->Apply(campaigns_on_w3_w4);
BENCHMARK(BM_Campaign)->Apply(every_campaign);

}  // namespace
}  // namespace taviron

BENCHMARK_MAIN();
