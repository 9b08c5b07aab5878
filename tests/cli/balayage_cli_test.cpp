// `taviron-cli balayage` and `rejouer`: the same plan and seeds give the same
// result files whatever runs them (--jobs 1, --jobs 8, GNU parallel on
// taches.txt then --fusion, the Slurm script's task by hand); a sweep killed
// in the middle and started again redoes nothing and loses no row; a run that
// fails does not stop the others; a manifest replays to the same figures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "store/database.h"
#include "store/value.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::run_cli;
using test::TempHome;

// 8 runs on 4-level trees with a small workload.
constexpr const char* kPlan = R"({
  "structure": {"niveaux": [4], "repliq": ["0,1,2"]},
  "requetes": {"moyenne": [6]},
  "parametres": {"seuil": [3, 5], "coherence": ["rowa", "vote"]},
  "simuler": ["cascade", "commun", "ancetre"],
  "graines": [21, 22]
})";

// The file name is fixed, so two plans in one test need two folders. The stream is a temporary
// that closes at the end of its statement, which means the text is on disk before the path is
// returned.
fs::path write_plan(const fs::path& dir, const std::string& text) {
  fs::create_directories(dir);
  fs::path p = dir / "plan.json";
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

// It counts line ends, so a last line without one is not counted. For the CSV files the result
// includes the header, hence the "1 +" in the expected numbers.
std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A run counts as complete once its experience.json exists; a folder without one is unfinished or
// failed. The error code makes a missing runs folder give an empty list, which matters when the
// folder is watched before the sweep has created it. The order of the result is whatever the file
// system gives.
std::vector<fs::path> complete_runs(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir / "runs", ec))
    if (fs::exists(e.path() / "experience.json")) out.push_back(e.path());
  return out;
}

// The shell's own lookup answers through its exit status, 0 when the program is found.
bool has_parallel() { return std::system("command -v parallel >/dev/null 2>&1") == 0; }

class Balayage : public ::testing::Test {
 protected:
  void SetUp() override { plan_ = write_plan(scratch_.path(), kPlan); }
  // The check here is EXPECT and not ASSERT because the fatal form returns without a value and
  // does not compile in a function that returns a path.
  fs::path sweep(const std::string& name, const std::string& jobs) {
    fs::path dir = scratch_.path() / name;
    auto r = run_cli({"balayage", plan_.string(), "--sortie", dir.string(), "--jobs", jobs});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return dir;
  }
  // Each test gets its own scratch folder, so sweeps of different tests cannot meet.
  TempHome scratch_;
  fs::path plan_;
};

// Two thresholds, two protocols and two seeds give 8 runs, and each run gives one row for each of
// three strategies. The runs finish in a different order with eight jobs, so equal files show that
// rows are ordered by the plan and not by completion.
TEST_F(Balayage, SameResultsWithOneOrEightJobsAndReplayable) {
  fs::path one = sweep("un", "1");
  fs::path eight = sweep("huit", "8");
  const std::string rows = read_text(one / "resultats.csv");
  // Parameters with several values in the plan get a column; those with a single value, such as
  // niveaux and moyenne, do not.
  EXPECT_EQ(rows.substr(0, rows.find('\n')),
            "seuil,coherence,graine,strategie,scenario,statut,temps_moyen,temps_moyen_potentiels");
  EXPECT_EQ(line_count(rows), 1 + 8 * 3u);
  EXPECT_EQ(rows, read_text(eight / "resultats.csv"));
  const std::string resume = read_text(one / "resume.csv");
  EXPECT_EQ(resume.substr(0, resume.find('\n')),
            "seuil,coherence,strategie,scenario,n,echecs,temps_moyen,ecart_type,ic95_bas,ic95_haut");
  // The summary joins the seeds: 2 thresholds x 2 protocols x 3 strategies = 12 lines, plus the
  // header.
  EXPECT_EQ(line_count(resume), 1 + 4 * 3u);
  // The figures after the scenario number are n = 2, one per seed, and no failures.
  EXPECT_NE(resume.find("3,rowa,cascade,0,2,0,"), std::string::npos) << resume;
  EXPECT_EQ(resume, read_text(eight / "resume.csv"));

  // The list comes in folder order, so it is sorted before the first run is picked.
  auto runs = complete_runs(one);
  ASSERT_EQ(runs.size(), 8u);
  // A run of Seuil 3, where every strategy has potential clients.
  std::sort(runs.begin(), runs.end(), [](const fs::path& a, const fs::path& b) {
    // The settings are stored as text, so this compares strings; that is enough to put "3" before
    // "5".
    return nlohmann::json::parse(read_text(a / "experience.json"))["reglages"]["Seuil"] <
           nlohmann::json::parse(read_text(b / "experience.json"))["reglages"]["Seuil"];
  });
  auto manifest = nlohmann::json::parse(read_text(runs[0] / "experience.json"));
  ASSERT_EQ(manifest["reglages"]["Seuil"], "3");
  EXPECT_EQ(manifest["arbre"]["niveaux"], 4);
  // 31 is 1 + 2 + 4 + 8 + 16: a binary tree whose root is level 0 and whose leaves are level 4.
  EXPECT_EQ(manifest["arbre"]["noeuds"], 31);
  EXPECT_EQ(manifest["arbre"]["taille_mo"], 1000);
  EXPECT_GT(manifest["charge"]["demande"].get<int>(), 0);
  // structure, requetes, parametres, the initial state kept (sauver structure, sauver requetes), then
  // each strategy, the second and third after loading that state again.
  EXPECT_EQ(manifest["commandes"].size(), 10u);
  EXPECT_EQ(manifest["resultats"].size(), 3u);
  // The sort looked at the threshold alone, so the chosen run may have either seed of the plan.
  EXPECT_TRUE(manifest["graine"] == 21 || manifest["graine"] == 22);
  EXPECT_FALSE(manifest["version"].get<std::string>().empty());
  // The commit the runner says it was built from.
  const std::string version = run_cli({"--version"}).out;
  EXPECT_NE(version.find("(commit " + manifest["commit"].get<std::string>() + ")"), std::string::npos)
      << version;

  // The replay has to come before the manifest is altered below, since both calls read the same
  // file.
  auto replay = run_cli({"rejouer", runs[0].string()});
  EXPECT_EQ(replay.exit_code, 0) << replay.out << replay.err;
  EXPECT_NE(replay.out.find("identiques"), std::string::npos) << replay.out;

  // A figure changed in the manifest is reported, and the exit code says so.
  manifest["resultats"][1]["temps_moyen"] = manifest["resultats"][1]["temps_moyen"].get<double>() + 1e-9;
  // The altered manifest replaces the one in the run folder. The difference is a billionth, so the
  // replay must compare the figures themselves and not a rounded form.
  std::ofstream(runs[0] / "experience.json", std::ios::binary) << manifest.dump(2);
  auto differs = run_cli({"rejouer", runs[0].string()});
  EXPECT_EQ(differs.exit_code, 1);
  // Index 1 of the results is the second strategy of the plan, and the message has to name that
  // one together with its scenario.
  EXPECT_NE(differs.out.find("différence : commun, scénario 0"), std::string::npos) << differs.out;
}

// The sweep run directly serves as the reference. The same plan is then only written out as tasks,
// one task is run through the Slurm script, the whole list through GNU parallel, and the result
// tables are put together at the end with --fusion.
TEST_F(Balayage, TaskLinesThroughParallelAndSlurmGiveTheSameRuns) {
  fs::path reference = sweep("reference", "4");
  fs::path dir = scratch_.path() / "taches";
  auto t = run_cli({"balayage", plan_.string(), "--sortie", dir.string(), "--taches"});
  ASSERT_EQ(t.exit_code, 0) << t.err;
  // There is one command line per run, so the line number can serve as the number of the Slurm
  // array task.
  const std::string lines = read_text(dir / "taches.txt");
  ASSERT_EQ(line_count(lines), 8u);
  EXPECT_TRUE(complete_runs(dir).empty()) << "--taches runs nothing";
  ASSERT_NE(read_text(dir / "slurm.sh").find("#SBATCH --array=1-8"), std::string::npos);

  // Task 3 of the Slurm array, by hand: line 3 of taches.txt.
  std::string cmd =
      "cd / && env SLURM_ARRAY_TASK_ID=3 bash '" + (dir / "slurm.sh").string() + "' >/dev/null 2>&1";
  // The command first moves to the root folder, so the script and the task line have to work
  // without relying on the current folder.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto after_slurm = complete_runs(dir);
  ASSERT_EQ(after_slurm.size(), 1u);
  const fs::path run3 = after_slurm[0];
  // The line holds the full path of the run folder, which is what makes it usable from any place.
  EXPECT_NE(lines.find(run3.string()), std::string::npos);
  auto a = nlohmann::json::parse(read_text(run3 / "experience.json"));
  // The run folder has the same name in both sweeps, which allows the matching run to be found in
  // the reference without searching.
  auto b = nlohmann::json::parse(read_text(reference / "runs" / run3.filename() / "experience.json"));
  // The results, the tree and the workload are compared one by one rather than the two manifests
  // as a whole.
  EXPECT_EQ(a["resultats"], b["resultats"]);
  EXPECT_EQ(a["arbre"], b["arbre"]);
  EXPECT_EQ(a["charge"], b["charge"]);

  // The Slurm part has been checked by this point; the skip concerns what depends on the installed
  // program.
  if (!has_parallel()) GTEST_SKIP() << "GNU parallel is not installed";
  // The list still contains the task already done by hand, so running all of it must not disturb
  // that run.
  cmd = "parallel -j 4 < '" + (dir / "taches.txt").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // Tasks run one by one leave their results in the run folders. This call makes the two tables
  // from them without a plan argument.
  auto f = run_cli({"balayage", "--fusion", dir.string()});
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_NE(f.out.find("complètes 8"), std::string::npos) << f.out;
  EXPECT_EQ(read_text(dir / "resultats.csv"), read_text(reference / "resultats.csv"));
  EXPECT_EQ(read_text(dir / "resume.csv"), read_text(reference / "resume.csv"));
}

// The program is started without waiting for it, because the test needs its process number to kill
// it halfway. The caller has to wait for the process afterwards so that it does not remain as a
// zombie.
pid_t start_cli(const std::vector<std::string>& args, const fs::path& log) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The error output goes to a file, so it does not mix with that of the test program.
    FILE* f = std::freopen(log.c_str(), "w", stderr);
    (void)f;
    std::freopen("/dev/null", "w", stdout);
    // execv takes non-const pointers, hence the casts. They point into args, whose strings live
    // until the call replaces the process.
    std::vector<char*> argv = {const_cast<char*>(TAVIRON_CLI_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // The list has to end with a null pointer. If execv returns, it has failed, and _exit leaves
    // at once without running the exit handlers copied from the test process.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Two thresholds, two protocols and four seeds make 16 runs. An uninterrupted sweep is made first
// in another folder, as the reference for the tables.
TEST_F(Balayage, KilledInTheMiddleThenRestartedRedoesNothingAndLosesNoRow) {
  const std::string plan =
      R"({"structure": {"niveaux": [4], "repliq": ["0,1,2"]}, "requetes": {"moyenne": [6]},
      "parametres": {"seuil": [3, 5], "coherence": ["rowa", "vote"]}, "simuler": ["cascade", "ancetre"],
      "graines": [1, 2, 3, 4]})";
  fs::path p = write_plan(scratch_.path() / "runs16", plan);
  fs::path reference = scratch_.path() / "reference";
  ASSERT_EQ(run_cli({"balayage", p.string(), "--sortie", reference.string(), "--jobs", "8"}).exit_code, 0);

  fs::path dir = scratch_.path() / "interrompu";
  // Two jobs, against eight for the reference, keep the sweep going long enough to be cut.
  pid_t pid =
      start_cli({"balayage", p.string(), "--sortie", dir.string(), "--jobs", "2"}, scratch_.path() / "log");
  // The limit keeps a stuck sweep from blocking the test; in that case the check for at least 4
  // runs fails afterwards.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (complete_runs(dir).size() < 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(pid, SIGKILL);  // no chance to clean up: its children die with it
  int status;
  ::waitpid(pid, &status, 0);
  // The pause lets the child processes finish dying, so that the list taken next no longer
  // changes.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The full text of each manifest is kept, so that a run which was written again can be
  // recognised and not just counted.
  std::map<fs::path, std::string> before;
  for (const auto& r : complete_runs(dir)) before[r] = read_text(r / "experience.json");
  ASSERT_GE(before.size(), 4u);
  // With all 16 runs done there would be nothing left to resume, and the rest would prove nothing.
  ASSERT_LT(before.size(), 16u) << "the sweep ended before it was killed";

  // The command line is the same as before: no option is needed to continue a sweep.
  auto again = run_cli({"balayage", p.string(), "--sortie", dir.string(), "--jobs", "2"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_NE(again.err.find(std::to_string(before.size()) + " déjà faites"), std::string::npos) << again.err;
  EXPECT_EQ(complete_runs(dir).size(), 16u);
  for (const auto& [run, text] : before)
    EXPECT_EQ(read_text(run / "experience.json"), text) << run << " was redone";
  // Equal tables show that the runs made before and after the kill were put together without a
  // missing or doubled row.
  EXPECT_EQ(read_text(dir / "resultats.csv"), read_text(reference / "resultats.csv"));
  EXPECT_EQ(read_text(dir / "resume.csv"), read_text(reference / "resume.csv"));
}

// A value the plan check cannot judge (the replica count a tree allows is known
// once it is drawn) fails in its runs only.
TEST_F(Balayage, AFailedRunIsReportedAndTheOthersComplete) {
  // Two replica counts and two seeds give four runs. The two with 500 replicas fail, the two with
  // 2 succeed.
  const std::string plan =
      R"({"structure": {"niveaux": [4], "repliq": ["0,1"], "repliques": [2, 500]}, "simuler": ["cascade"],
      "graines": [5, 6]})";
  fs::path p = write_plan(scratch_.path() / "echec", plan);
  fs::path dir = scratch_.path() / "sortie";
  auto r = run_cli({"balayage", p.string(), "--sortie", dir.string(), "--jobs", "4"});
  // One failed run is enough for exit code 1, although the other runs were completed and merged.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("échec "), std::string::npos) << r.err;
  // The message quotes the command that failed with its arguments, so the run can be tried by
  // hand.
  EXPECT_NE(r.err.find("« structure --niveaux 4 --repliq 0,1 --repliques 500 » : Le nombre de réplique doit "
                       "être compris"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("complètes 2, en échec 2"), std::string::npos) << r.out;
  const std::string rows = read_text(dir / "resultats.csv");
  // Failed runs give no rows: the table has its header and one row for each of the two runs with 2
  // replicas.
  EXPECT_EQ(line_count(rows), 1 + 2u);
  EXPECT_EQ(rows.find("\n500,"), std::string::npos) << rows;
}

// A strategy that stops is not a zero: its row says why, with no time, and
// the summary counts it apart.
TEST_F(Balayage, AStoppedStrategyHasNoTimeAndIsCountedAsAFailure) {
  // No client reaches the threshold of 1000 with this small workload, so cascade has no potential
  // client to work for, while brute still gives a time. One run thus holds a stopped strategy and
  // a successful one.
  fs::path p = write_plan(scratch_.path() / "arret",
                          R"({"structure": {"niveaux": [4]}, "requetes": {"moyenne": [4]},
                              "parametres": {"seuil": [1000]}, "simuler": ["cascade", "brute"],
                              "graines": [1, 2]})");
  fs::path dir = scratch_.path() / "sortie";
  auto r = run_cli({"balayage", p.string(), "--sortie", dir.string(), "--jobs", "2"});
  // A strategy that stops for this reason does not make the run fail, so the exit code remains 0.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string rows = read_text(dir / "resultats.csv");
  // The two cells after the status are empty, which keeps the missing time from being read as 0.
  EXPECT_NE(rows.find("\n1,cascade,0,aucun client potentiel,,\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("\n2,cascade,0,aucun client potentiel,,\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("\n1,brute,0,ok,"), std::string::npos) << rows;
  const std::string resume = read_text(dir / "resume.csv");
  // Here n is 0 and the failures are 2, one per seed; the mean, the deviation and both interval
  // bounds are empty because there is nothing to average.
  EXPECT_NE(resume.find("\ncascade,0,0,2,,,,\n"), std::string::npos) << resume;
  EXPECT_NE(resume.find("\nbrute,0,2,0,"), std::string::npos) << resume;
}

// One good value and one unknown value stand in the same list. The whole plan is refused, and the
// run that would have been valid is not started either.
TEST_F(Balayage, APlanErrorStopsBeforeAnyRun) {
  fs::path p = write_plan(scratch_.path() / "faux",
                          R"({"structure": {"niveaux": [4]}, "parametres": {"coherence": ["rowa", "quorum"]},
                              "simuler": ["cascade"], "graines": [1]})");
  fs::path dir = scratch_.path() / "rien";
  auto r = run_cli({"balayage", p.string(), "--sortie", dir.string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("« parametres.coherence » : la valeur \"quorum\""), std::string::npos) << r.err;
  // The plan is checked before the output folder is created, so a mistake leaves nothing to clean
  // up.
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(Balayage, AnOutputFolderKeepsOnePlan) {
  fs::path dir = scratch_.path() / "dossier";
  // Writing the task list is enough to tie the folder to the plan; no run has to be made.
  ASSERT_EQ(run_cli({"balayage", plan_.string(), "--sortie", dir.string(), "--taches"}).exit_code, 0);
  // The same runs written differently are the same plan.
  fs::path spaced = write_plan(scratch_.path() / "espaces", std::string(kPlan) + "\n\n");
  // The added line ends change the bytes of the file but not the runs it describes, so the
  // comparison cannot be one of raw text.
  EXPECT_EQ(run_cli({"balayage", spaced.string(), "--sortie", dir.string(), "--taches"}).exit_code, 0);
  fs::path other = write_plan(scratch_.path() / "autre",
                              R"({"structure": {"niveaux": [5]}, "simuler": ["cascade"], "graines": [1]})");
  // Runs of two plans in one folder would end up in the same tables, so the second plan is refused
  // even though only the list of tasks was asked for.
  auto r = run_cli({"balayage", other.string(), "--sortie", dir.string(), "--taches"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("contient déjà le balayage d'un autre plan"), std::string::npos) << r.err;
}

TEST(ManifestFile, LoadsIgnoreAnExperienceFileInASaveFolder) {
  TempHome home;
  const std::string h = home.path().string();
  ASSERT_EQ(run_cli({"--home", h, "--seed", "3", "structure", "--niveaux", "4"}).exit_code, 0);
  ASSERT_EQ(run_cli({"--home", h, "sauver", "structure", "--dossier", "1"}).exit_code, 0);
  // The extra file is placed beside the saved tables, and the load must pass over it instead of
  // taking it for one of them.
  std::ofstream(home.path() / "sauv" / "struct" / "1" / "experience.json") << R"({"graine": 3})";
  auto r = run_cli({"--home", h, "charger", "structure", "--dossier", "struct/1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(ManifestFile, ADesktopCampaignManifestIsNotReplayed) {
  TempHome folder;
  // The refusal rests on the "origine" field. The manifest does have a seed and a command, so it
  // is not refused for being incomplete.
  std::ofstream(folder.path() / "experience.json")
      << R"({"origine": "bureau", "graine": 4, "commandes": [{"commande": ["campagne", "strategies", "--dossier", "1"], "graine": 4}]})";
  auto r = run_cli({"rejouer", folder.path().string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("programme de bureau"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

TEST(CampaignManifest, ASweepCampaignGivesOneRowPerStrategyAndScenario) {
  TempHome scratch;
  fs::path p = write_plan(scratch.path() / "plan", R"({"structure": {"niveaux": [4], "repliq": ["0,1,2"]},
      "requetes": {"moyenne": [10]}, "parametres": {"seuil": [3], "ecriture": ["tous"], "coherence": ["rowa", "vote"]},
      "simuler": ["brute"], "campagne": {"type": "strategies", "max": 8}, "graines": [3]})");
  fs::path dir = scratch.path() / "sortie";
  auto r = run_cli({"balayage", p.string(), "--sortie", dir.string(), "--jobs", "2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // With two protocols and one seed there are two runs, each with 1 + 4 * 3 = 13 rows, so 27 lines
  // with the header.
  const std::string rows = read_text(dir / "resultats.csv");
  // Per run: brute once, then cascade, client, commun, ancetre for scenarios 0, 1 and 2.
  EXPECT_EQ(line_count(rows), 1 + 2 * (1 + 4 * 3u)) << rows;
  // The campaign adds the last column, the number of reads changed. Among the parameters just
  // coherence varies, so it is the only one with a column of its own.
  EXPECT_EQ(
      rows.substr(0, rows.find('\n')),
      "coherence,graine,strategie,scenario,statut,temps_moyen,temps_moyen_potentiels,lectures_changees");
  EXPECT_NE(rows.find("vote,3,ancetre,2,ok,"), std::string::npos) << rows;
  EXPECT_NE(rows.find("vote,3,brute,0,ok,"), std::string::npos) << rows;
  // Each run works in a home folder of its own, and the campaign inside it writes a second
  // manifest beside its scenario files. The folder name follows the protocol, which is read from
  // the Rowa setting.
  for (const auto& run : complete_runs(dir)) {
    auto m = nlohmann::json::parse(read_text(run / "experience.json"));
    const std::string protocol = m["reglages"]["Rowa"] == "1" ? "vote" : "rowa";
    EXPECT_TRUE(fs::exists(run / "home" / "sauv" / "result" / protocol / "1" / "experience.json")) << run;
  }
}

// The change campaign's rows give the rate reached and the requests it
// really moved so far. A moved request leaves the potential clients (its Pot
// becomes 0) and is never drawn again, so the count is what Pot lost since
// scenario 0.
TEST(CampaignManifest, AChangeCampaignRowCountsTheRequestsItMoved) {
  // The rates are 20, 40 and 60 for a maximum of 40, since this campaign stops after passing its
  // maximum. With scenario 0 that makes four scenarios, and four strategies give 16 rows.
  TempHome scratch;
  fs::path p = write_plan(scratch.path() / "plan", R"({"structure": {"niveaux": [4], "repliq": ["0,1,2"]},
      "requetes": {"moyenne": [10]}, "parametres": {"seuil": [3], "famille": ["changement"], "taux": [20]},
      "campagne": {"type": "changement", "max": 40}, "graines": [4]})");
  fs::path dir = scratch.path() / "sortie";
  auto r = run_cli({"balayage", p.string(), "--sortie", dir.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto runs = complete_runs(dir);
  ASSERT_EQ(runs.size(), 1u);
  const fs::path folder = runs[0] / "home" / "sauv" / "result" / "rowa" / "1";
  // The expected number is counted from the scenario files and not taken from the manifest, so the
  // two are independent of each other.
  auto potential = [&](int n) {
    auto db = Database::open(folder / ("interrog_" + std::to_string(n) + ".db"), OpenMode::ReadOnly);
    return value_int(db->scalar("select count(*) from interrog where Pot='1'"));
  };
  auto manifest = nlohmann::json::parse(read_text(runs[0] / "experience.json"));
  ASSERT_EQ(manifest["resultats"].size(), 4 * 4u) << "scenarios 0 to 3";
  const std::int64_t at_start = potential(0);
  for (const auto& row : manifest["resultats"]) {
    const int n = row["scenario"];
    // The rate reached is the rate of one step times the scenario number: 0, 20, 40, 60.
    EXPECT_EQ(row["taux"], 20 * n);
    EXPECT_EQ(row["requetes_deplacees"], at_start - potential(n)) << "scenario " << n;
  }
  EXPECT_GT(at_start - potential(3), 0) << "no request moved: the test would prove nothing";
}

// A campaign run by hand: its results folder gets a manifest made of the
// folder's journal and the campaign, which replays to the same figures.
TEST(CampaignManifest, AHandRunCampaignReplaysFromItsJournal) {
  TempHome home;
  const std::string h = home.path().string();
  // The four commands share one home folder and run in this order: the campaign needs the tree,
  // the requests and the settings made before it.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--home", h, "--seed", "5", "structure", "--niveaux", "4", "--repliq",
                                 "0,1"},
        {"--home", h, "--seed", "5", "requetes", "--moyenne", "8"},
        {"--home", h, "--seed", "6", "parametres", "--seuil", "3"},
        {"--home", h, "--seed", "6", "campagne", "strategies", "--dossier", "2", "--max", "8"}}) {
    auto r = run_cli(words);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  fs::path folder = home.path() / "sauv" / "result" / "rowa" / "2";
  auto manifest = nlohmann::json::parse(read_text(folder / "experience.json"));
  // Each command given on the home folder is one entry, with the campaign itself as the last.
  ASSERT_EQ(manifest["commandes"].size(), 4u);
  EXPECT_EQ(manifest["commandes"][0]["commande"][0], "structure");
  // parametres without a change step draws nothing, whatever seed it was given.
  EXPECT_EQ(manifest["commandes"][2]["graine"], "aucune");
  EXPECT_EQ(manifest["commandes"][3]["graine"], 6);
  // Four strategies over scenarios 0, 1 and 2 give 12 results, the number the replay reports
  // below.
  EXPECT_EQ(manifest["resultats"].size(), 4 * 3u);
  auto replay = run_cli({"rejouer", folder.string()});
  EXPECT_EQ(replay.exit_code, 0) << replay.out << replay.err;
  EXPECT_NE(replay.out.find("4 commandes, 12 résultats, identiques"), std::string::npos) << replay.out;

  // Without a seed the draws cannot be replayed, and rejouer says which command drew.
  ASSERT_EQ(run_cli({"--home", h, "requetes", "--moyenne", "8"}).exit_code, 0);
  // The campaign has a seed, but the requests it works on were drawn without one just before. It
  // goes to folder 3, so the manifest in folder 2 is not touched.
  ASSERT_EQ(run_cli({"--home", h, "--seed", "6", "campagne", "strategies", "--dossier", "3", "--max", "4"})
                .exit_code,
            0);
  // The replay is refused as a whole because of one command in the middle, and the message quotes
  // that command rather than the campaign.
  auto refused = run_cli({"rejouer", (home.path() / "sauv" / "result" / "rowa" / "3").string()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("« requetes --moyenne 8 » a tiré ses nombres de l'horloge"), std::string::npos)
      << refused.err;
}

// A campaign's scenario 0 is a row of its own: it never takes the place of
// the `simuler` row of the same strategy, whose figure is the one the run's
// own `simuler` step printed (here after the change step of "Appliquer").
TEST_F(Balayage, ACampaignsFirstScenarioKeepsTheSimulerRowBesideIt) {
  fs::path p =
      write_plan(scratch_.path() / "deux",
                 R"({"structure": {"niveaux": [4], "repliq": ["0,1,2"]}, "requetes": {"moyenne": [10]},
                              "parametres": {"seuil": [3], "famille": ["changement"], "taux": [10]},
                              "simuler": ["cascade"], "campagne": {"type": "changement", "max": 40},
                              "graines": [5]})");
  // The plan asks for cascade twice, once through simuler and once within the campaign, so one run
  // produces two rows with the same strategy and scenario number.
  fs::path dir = scratch_.path() / "sortie";
  auto r = run_cli({"balayage", p.string(), "--sortie", dir.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto runs = complete_runs(dir);
  ASSERT_EQ(runs.size(), 1u);
  // What the simuler step printed: "Repcas moyen, toutes les requêtes : X s".
  const auto manifest = nlohmann::json::parse(read_text(runs[0] / "experience.json"));
  // The manifest keeps what each command printed. The expected time is taken from there, so it
  // does not pass through the table that is being tested.
  std::string printed;
  for (const auto& c : manifest["commandes"])
    if (c["commande"][0] == "simuler") printed = c["sortie"].get<std::string>();
  const std::string mark = "toutes les requêtes : ";
  ASSERT_NE(printed.find(mark), std::string::npos) << printed;
  // stod reads the number and stops at the unit that follows it.
  const double ran = std::stod(printed.substr(printed.find(mark) + mark.size()));

  // The key joins the last two cells of a row, the rate and the number of moved requests. A row
  // from simuler has neither and gets "|", while scenario 0 of the campaign gets "0|0".
  std::map<std::string, double> cascade_0;  // drift cells -> temps_moyen
  std::istringstream rows(read_text(dir / "resultats.csv"));
  std::string line;
  std::getline(rows, line);
  EXPECT_EQ(line,
            "graine,strategie,scenario,statut,temps_moyen,temps_moyen_potentiels,taux,requetes_deplacees");
  while (std::getline(rows, line)) {
    // rfind with position 0 tests whether the line begins with this text, so only the successful
    // cascade rows of scenario 0 are kept.
    if (line.rfind("5,cascade,0,ok,", 0) != 0) continue;
    std::vector<std::string> f;
    std::stringstream cells(line);
    for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
    // Splitting with getline yields no cell after a final comma, so a row with an empty last
    // column comes out one cell short. The resize adds it as an empty string and makes f[7] valid.
    f.resize(8);
    // emplace does not overwrite an existing key, so a second row with the same pair is reported
    // instead of silently replacing the first.
    EXPECT_TRUE(cascade_0.emplace(f[6] + "|" + f[7], std::stod(f[4])).second) << "row twice: " << line;
  }
  ASSERT_EQ(cascade_0.size(), 2u) << read_text(dir / "resultats.csv");
  ASSERT_TRUE(cascade_0.contains("|")) << "the simuler row has no drift";
  // The tolerance is needed because the printed figure was rounded for display, while the table is
  // read with its own number of digits.
  EXPECT_NEAR(cascade_0["|"], ran, 1e-6) << "the simuler row holds what simuler printed";
  EXPECT_TRUE(cascade_0.contains("0|0")) << "the campaign's scenario 0, rate 0, nothing moved";
  // The summary keeps them apart too.
  const std::string resume = read_text(dir / "resume.csv");
  // The two cells after the scenario number are the rate and the moved requests, empty for simuler
  // and 0 for the campaign; then come n = 1 and no failures. Joined into a single line, the two
  // would show n = 2.
  EXPECT_NE(resume.find("\ncascade,0,,,1,0,"), std::string::npos) << resume;
  EXPECT_NE(resume.find("\ncascade,0,0,0,1,0,"), std::string::npos) << resume;
}

}  // namespace
}  // namespace taviron
