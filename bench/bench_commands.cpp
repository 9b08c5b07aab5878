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
// sequence by `actualiser`, the potential clients by `parametres`.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "cli/program.h"
#include "mainwindow/menu_p.h"
#include "persistence/save_folders.h"
#include "store/bd_p.h"
#include "store/home_lock.h"
#include "store/row_batch.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// Runs the runner with its output thrown away; the exit code.
int run_quiet(const std::vector<std::string>& words) {
  std::ostringstream sink;
  std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
  std::streambuf* err = std::cerr.rdbuf(sink.rdbuf());
  int rc = cli::run_program(words);
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  if (rc != 0) std::fprintf(stderr, "taviron-cli a échoué :\n%s\n", sink.str().c_str());
  return rc;
}

struct WorkloadDef {
  const char* name;
  std::vector<std::string> structure;  // options of `structure`
  int mean;                            // requests per client
  int seuil_half;                      // Seuil for about half the pairs potential
};

const std::vector<WorkloadDef>& workload_defs() {
  auto tree = [](std::vector<std::string> noeuds, const std::string& counts) {
    std::vector<std::string> w = {"--niveaux", "9", "--repliq", "0,1,2,3,4,5,6,7,8"};
    w.insert(w.end(), noeuds.begin(), noeuds.end());
    for (const char* item : {"1", "2", "3", "4"}) {
      w.push_back("--nb-repliq");
      w.push_back(std::string(item) + "=" + counts);
    }
    return w;
  };
  // The default 9-level tree (391 nodes, 99 clients) and the 856-node tree.
  static const std::vector<WorkloadDef> defs = {
      {"W2", tree({}, "1,1,2,4,8,16,32,38,44"), 50, 12},
      {"W3", tree({}, "1,1,2,4,8,16,32,38,44"), 500, 125},
      {"W4", tree({"--noeuds", "91,92,93,94,95,96,97,98,99"}, "1,46,46,47,47,48,48,49,47"), 5000, 1250},
  };
  return defs;
}

// Seuil 1: every pair with two requests or more (all of them here) is potential.
constexpr int kSeuilAll = 1;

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
  // An empty working home, refilled from base.
  fs::path work(const fs::path& base) {
    fs::path home = root() / "work";
    fs::remove_all(home);
    fs::copy(base, home, fs::copy_options::recursive);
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

  // mean × N requests into demande, as the generator draws them: a client,
  // a gap of 1 to 5 after its clock, a kind and an item; then nb_donne.
  static void draw_requests(const fs::path& home, int mean) {
    Tbd bd(home, 1);
    Database& db = bd.db();
    Transaction tx(db);
    std::vector<std::string> clients;
    Statement st = db.prepare("select Noeud from distrib where substr(Noeud, 1, 1)=? order by Ordre");
    st.bind(1, std::to_string(bd.client_level()));
    while (st.step()) clients.push_back(st.column_text(0));
    std::mt19937 rng(2026);
    auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::vector<std::int64_t> clock(clients.size(), -1);
    Statement ins = db.prepare("insert into demande (Client, RW, Debut, Dt) values (?, ?, ?, ?)");
    const std::size_t total = clients.size() * static_cast<std::size_t>(mean);
    for (std::size_t k = 0; k < total; ++k) {
      auto c = static_cast<std::size_t>(uni(0, static_cast<int>(clients.size()) - 1));
      clock[c] += uni(1, 5);
      ins.bind(1, clients[c])
          .bind(2, std::to_string(uni(0, 1)))
          .bind(3, clock[c])
          .bind(4, std::to_string(uni(1, 4)));
      ins.run();
    }
    tx.commit();
    bd.rebuild_nb_donne();
  }

  fs::path root_;
  std::map<int, std::unique_ptr<Workload>> workloads_;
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

}  // namespace
}  // namespace taviron

BENCHMARK_MAIN();
