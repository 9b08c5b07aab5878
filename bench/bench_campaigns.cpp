// The three automatic campaigns on the 9-level benchmark grid (4,950
// requests, 4 items): a strategy campaign of 25 scenarios under each
// protocol, a placement campaign and a change campaign (Prob 4) of 25
// scenarios, beside their floor measured in the same run: writing 26
// scenario files of the 4,950 rows. Each iteration starts from the same
// workload and placement; the save-folder dialog is replaced by a folder
// made beforehand.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bench_grid.h"
#include "campaigns/campaign_commands.h"
#include "persistence/bd_files.h"
#include "store/bd_p.h"
#include "strategies/strategy_commands.h"
#include "workload/requests_p.h"

namespace taviron {
namespace {

struct CampaignEnv {
  std::unique_ptr<bench::Env> grid;
  std::filesystem::path folder;
};

CampaignEnv& env() {
  static CampaignEnv e = [] {
    CampaignEnv c;
    c.grid = bench::make_env(9, true);
    Tbd& bd = *c.grid->bd;
    Database& db = bd.db();
    c.folder = c.grid->home / "sauv" / "result" / "rowa" / "1";
    std::filesystem::create_directories(c.folder);
    bd.ctx.save_dir = c.folder.string();
    // Placement1: the generated one; Placement2: the cascade's.
    sauvgarder(bd, "_4");
    simuler_cascade(bd);
    sauvgarder(bd, "_5");
    db.exec("create table demande_orig as select * from demande");
    return c;
  }();
  return e;
}

// The workload and placement every campaign starts from, as "Appliquer" leaves them.
void restore(Tbd& bd, int rowa, int prob) {
  Database& db = bd.db();
  Transaction tx(db);
  db.exec("delete from demande");
  db.exec("insert into demande select * from demande_orig");
  db.exec(
      "update distrib set D1=(select D1 from placement_orig p where p.Ordre=distrib.Ordre), "
      "D2=(select D2 from placement_orig p where p.Ordre=distrib.Ordre), "
      "D3=(select D3 from placement_orig p where p.Ordre=distrib.Ordre), "
      "D4=(select D4 from placement_orig p where p.Ordre=distrib.Ordre)");
  suite_req(bd);
  select_potentiels(bd, PotSource::demande);
  marquer_potentiels(bd);
  bd.rebuild_nb_donne();
  tx.commit();
  bd.settings.Rowa = rowa;
  bd.settings.Pot = 1;
  bd.settings.Nb_ecr = 1;
  bd.settings.Prob = prob;
}

void counters(benchmark::State& state, const CampaignOutcome& last) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["peak_rss_kb"] = static_cast<double>(u.ru_maxrss);
  state.counters["scenarios"] = static_cast<double>(last.scenarios.size()) - 1;
}

template <class F>
void campaign(benchmark::State& state, int rowa, int prob, const std::string& max, F run) {
  CampaignEnv& e = env();
  Tbd& bd = *e.grid->bd;
  RecordingUserPort port;
  bd.set_ui(port);
  FolderChooser folder = [&] {
    bd.ctx.save_dir = e.folder.string();
    return true;
  };
  CampaignOutcome last;
  for (auto _ : state) {
    state.PauseTiming();
    restore(bd, rowa, prob);
    port.answers = {max};
    state.ResumeTiming();
    last = run(bd, folder);
  }
  counters(state, last);
}

// 26 scenario files of interrog (4,950 rows) written into the results folder.
void BM_Floor(benchmark::State& state) {
  CampaignEnv& e = env();
  Tbd& bd = *e.grid->bd;
  bd.ctx.save_dir = e.folder.string();
  for (auto _ : state)
    for (int n = 0; n <= 25; ++n) sauv(bd, "_" + std::to_string(n));
  state.counters["rows"] = static_cast<double>(value_int(bd.db().scalar("select count(*) from interrog")));
}

void BM_Strategies(benchmark::State& state) {
  campaign(state, static_cast<int>(state.range(0)), 0, "100",
           [](Tbd& bd, const FolderChooser& f) { return auto_stratg(bd, f, 6); });
}

void BM_Placements(benchmark::State& state) {
  campaign(state, static_cast<int>(state.range(0)), 0, "100",
           [](Tbd& bd, const FolderChooser& f) { return auto_plac(bd, f); });
}

void BM_Changement(benchmark::State& state) {
  campaign(state, static_cast<int>(state.range(0)), 4, "96",
           [](Tbd& bd, const FolderChooser& f) { return auto_chang(bd, f, 6); });
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strategies)->Arg(0)->Arg(1)->ArgNames({"rowa"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Placements)->Arg(0)->Arg(1)->ArgNames({"rowa"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Changement)->Arg(0)->Arg(1)->ArgNames({"rowa"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace taviron

BENCHMARK_MAIN();
