// `taviron-cli balayage` plans as a user writes them: every strategy of
// `simuler` starts from the run's initial placement, whatever the order; the
// fixed placements hold what the plan says; a folder's sweep grows in place
// and refuses a plan that would change a run; the plan check refuses in the
// runner's own words before any run; the size of a plan is bounded before it
// is expanded; the JSON library's English never reaches the user.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/fixtures.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::run_cli;
using test::TempHome;

fs::path write_plan(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// The rows of resultats.csv by "graine,strategie,scenario": the rest of the row.
std::map<std::string, std::string> rows_by_key(const std::string& csv, std::size_t option_columns = 0) {
  std::map<std::string, std::string> rows;
  std::stringstream ss(csv);
  std::string line;
  std::getline(ss, line);  // header
  while (std::getline(ss, line)) {
    std::vector<std::string> cells;
    std::stringstream cs(line);
    std::string cell;
    while (std::getline(cs, cell, ',')) cells.push_back(cell);
    std::string key, rest;
    for (std::size_t i = 0; i < cells.size(); ++i) (i < option_columns + 3 ? key : rest) += cells[i] + ",";
    rows[key] = rest;
  }
  return rows;
}

// temps_moyen of one row: "statut,temps_moyen,..." after the key.
std::string mean_of(const std::map<std::string, std::string>& rows, const std::string& key) {
  auto it = rows.find(key);
  if (it == rows.end()) return "absent";
  const std::string& rest = it->second;
  const auto a = rest.find(',');
  return rest.substr(a + 1, rest.find(',', a + 1) - a - 1);
}

std::vector<std::string> run_folders(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir / "runs", ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class BalayagePlans : public ::testing::Test {
 protected:
  test::CliResult sweep(const std::string& plan, const std::string& folder) {
    const fs::path p = write_plan(scratch_.path() / (folder + ".json"), plan);
    return run_cli({"balayage", p.string(), "--sortie", (scratch_.path() / folder).string(), "--jobs", "4"});
  }
  std::string csv(const std::string& folder) { return read_text(scratch_.path() / folder / "resultats.csv"); }
  TempHome scratch_;
};

constexpr const char* kTree =
    R"("structure": {"niveaux": [4], "repliq": ["0,1,2"]}, "requetes": {"moyenne": [8]},
    "parametres": {"seuil": [3]})";

std::string plan_of(const std::string& rest) { return std::string("{") + kTree + ", " + rest + "}"; }

// brute is the static run of the initial placement wherever it stands in the
// list; placement1 holding what ancetre leaves prices that placement, so it
// gives ancetre's time; placement2 holding the initial placement gives brute's.
TEST_F(BalayagePlans, StrategyRowsDoNotDependOnTheOrderOfSimuler) {
  auto a = sweep(plan_of(R"("simuler": ["placement1", "cascade", "brute", {"commun": {"seuil-cousins": [2]}},
      "ancetre", "placement2"], "sauver": {"placement1": "ancetre", "placement2": "initial"}, "graines": [1, 2])"),
                 "a");
  ASSERT_EQ(a.exit_code, 0) << a.err;
  auto b = sweep(plan_of(R"("simuler": ["brute", "ancetre", "placement2", {"commun": {"seuil-cousins": [2]}},
      "placement1", "cascade"], "sauver": {"placement2": "initial", "placement1": "ancetre"}, "graines": [2, 1])"),
                 "b");
  ASSERT_EQ(b.exit_code, 0) << b.err;
  auto alone = sweep(plan_of(R"("simuler": ["brute"], "graines": [1, 2])"), "seule");
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  const auto rows_a = rows_by_key(csv("a"));
  ASSERT_EQ(rows_a.size(), 12u) << csv("a");
  EXPECT_EQ(rows_a, rows_by_key(csv("b"))) << csv("a") << csv("b");
  const auto rows_alone = rows_by_key(csv("seule"));
  for (const char* seed : {"1", "2"}) {
    const std::string g = std::string(seed) + ",";
    EXPECT_EQ(mean_of(rows_a, g + "brute,0,"), mean_of(rows_alone, g + "brute,0,")) << "seed " << seed;
    EXPECT_EQ(mean_of(rows_a, g + "placement1,0,"), mean_of(rows_a, g + "ancetre,0,")) << "seed " << seed;
    EXPECT_EQ(mean_of(rows_a, g + "placement2,0,"), mean_of(rows_a, g + "brute,0,")) << "seed " << seed;
    EXPECT_NE(mean_of(rows_a, g + "cascade,0,"), mean_of(rows_a, g + "brute,0,"))
        << "cascade and the initial placement give the same time: the test would prove nothing";
  }
  EXPECT_EQ(run_folders(scratch_.path() / "a"), run_folders(scratch_.path() / "b"));
  // A run replays to the same figures from its commands.
  auto replay =
      run_cli({"rejouer", (scratch_.path() / "a" / "runs" / run_folders(scratch_.path() / "a")[0]).string()});
  EXPECT_EQ(replay.exit_code, 0) << replay.out << replay.err;
}

// A placement campaign prices the two placements the plan names; without
// saying them the plan is refused before anything is made.
TEST_F(BalayagePlans, APlacementCampaignPricesThePlacementsThePlanSays) {
  const std::string family =
      R"("parametres": {"seuil": [3], "famille": ["placements"], "ecriture": ["tous"]})";
  const std::string tree =
      R"("structure": {"niveaux": [4], "repliq": ["0,1,2"]}, "requetes": {"moyenne": [8]})";
  auto unsaid = sweep("{" + tree + ", " + family + R"(, "campagne": {"type": "placements", "max": 6},
      "graines": [1]})",
                      "sans");
  EXPECT_EQ(unsaid.exit_code, 1);
  EXPECT_NE(unsaid.err.find("« placement1 » est utilisé (campagne placements) sans dire quel placement"),
            std::string::npos)
      << unsaid.err;
  EXPECT_FALSE(fs::exists(scratch_.path() / "sans"));

  auto r = sweep("{" + tree + ", " + family + R"(, "simuler": ["ancetre", "brute"],
      "campagne": {"type": "placements", "max": 6}, "sauver": {"placement1": "ancetre", "placement2": "initial"},
      "graines": [1]})",
                 "avec");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string text = csv("avec");
  const auto rows = rows_by_key(text);
  EXPECT_EQ(mean_of(rows, "1,placement1,0,"), mean_of(rows, "1,ancetre,0,")) << text;
  EXPECT_EQ(mean_of(rows, "1,placement2,0,"), mean_of(rows, "1,brute,0,")) << text;
  EXPECT_NE(mean_of(rows, "1,placement1,2,"), "absent") << text;
}

// A plan that only adds values or seeds runs only the new runs and rebuilds
// both files as a fresh sweep of it would; one that would change a run of the
// folder is refused naming it, with nothing changed.
TEST_F(BalayagePlans, ASweepGrowsInPlaceAndRefusesToChangeARun) {
  auto first = sweep(plan_of(R"("simuler": ["cascade"], "graines": [1])"), "dossier");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const fs::path dir = scratch_.path() / "dossier";
  const auto before = run_folders(dir);
  ASSERT_EQ(before.size(), 1u);
  const std::string manifest = read_text(dir / "runs" / before[0] / "experience.json");

  // More seeds and one more value, the keys in another order.
  const std::string grown = R"({"graines": [1, 2], "simuler": ["cascade"],
      "parametres": {"seuil": [3, 5]}, "requetes": {"moyenne": [8]},
      "structure": {"repliq": ["0,1,2"], "niveaux": [4]}})";
  auto more = sweep(grown, "dossier");
  ASSERT_EQ(more.exit_code, 0) << more.err;
  EXPECT_NE(more.err.find("le plan ajoute 3 exécutions aux 1 du dossier"), std::string::npos) << more.err;
  EXPECT_NE(more.err.find("4 exécutions, 1 déjà faites, 3 à faire"), std::string::npos) << more.err;
  EXPECT_EQ(read_text(dir / "runs" / before[0] / "experience.json"), manifest) << "the first run was redone";
  auto fresh = sweep(grown, "neuf");
  ASSERT_EQ(fresh.exit_code, 0) << fresh.err;
  EXPECT_EQ(csv("dossier"), csv("neuf"));
  EXPECT_EQ(read_text(dir / "resume.csv"), read_text(scratch_.path() / "neuf" / "resume.csv"));
  EXPECT_EQ(csv("dossier").substr(0, 6), "seuil,");

  // Another mean number of requests changes every run: refused, naming one.
  const std::string plan_copy = read_text(dir / "plan.json");
  const std::string rows = csv("dossier");
  auto changed = sweep(R"({"structure": {"niveaux": [4], "repliq": ["0,1,2"]}, "requetes": {"moyenne": [9]},
      "parametres": {"seuil": [3, 5]}, "simuler": ["cascade"], "graines": [1, 2]})",
                       "dossier");
  EXPECT_EQ(changed.exit_code, 1);
  EXPECT_NE(changed.err.find("changerait ou retirerait son exécution " + before[0] + " (seuil 3, graine 1)"),
            std::string::npos)
      << changed.err;
  // Leaving out a seed would drop runs from the files: refused too.
  auto fewer = sweep(R"({"structure": {"niveaux": [4], "repliq": ["0,1,2"]}, "requetes": {"moyenne": [8]},
      "parametres": {"seuil": [3, 5]}, "simuler": ["cascade"], "graines": [1]})",
                     "dossier");
  EXPECT_EQ(fewer.exit_code, 1);
  EXPECT_NE(fewer.err.find("graine 2)"), std::string::npos) << fewer.err;
  EXPECT_EQ(read_text(dir / "plan.json"), plan_copy);
  EXPECT_EQ(csv("dossier"), rows);
  EXPECT_EQ(run_folders(dir).size(), 4u);
}

// A campaign's rows give the writes per item and scenario that ran: the value
// of parametres.nb-ecr in the row is the Nb_ecr the run's manifest records,
// and the campaign turned that many reads into writes per item and scenario.
TEST_F(BalayagePlans, WritesPerItemInTheRowsAreThoseThatRan) {
  TempHome probe;
  ASSERT_EQ(run_cli({"--home", probe.path().string(), "parametres", "--nb-ecr", "2"}).exit_code, 0);
  if (run_cli({"--home", probe.path().string(), "parametres"}).out.find("Nb_ecr 2") == std::string::npos)
    GTEST_SKIP() << "the runner does not keep the stored Nb_ecr from one invocation to the next yet";
  auto r = sweep(R"({"structure": {"niveaux": [4], "repliq": ["0,1,2"]}, "requetes": {"moyenne": [10]},
      "parametres": {"seuil": [3], "ecriture": ["tous"], "nb-ecr": [1, 3]},
      "campagne": {"type": "strategies", "max": 6}, "graines": [1]})",
                 "ecritures");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string text = csv("ecritures");
  ASSERT_EQ(text.substr(0, text.find('\n')),
            "nb-ecr,graine,strategie,scenario,statut,temps_moyen,temps_moyen_potentiels,lectures_changees");
  // lectures_changees of cascade at scenario 1, per value of nb-ecr.
  std::map<std::string, long> drift;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line))
    if (line.find(",1,cascade,1,ok,") != std::string::npos)
      drift[line.substr(0, line.find(','))] = std::stol(line.substr(line.rfind(',') + 1));
  ASSERT_EQ(drift.size(), 2u) << text;
  EXPECT_GT(drift["1"], 0) << text;
  EXPECT_EQ(drift["3"], 3 * drift["1"]) << text;
  for (const auto& run : run_folders(scratch_.path() / "ecritures")) {
    const auto m =
        nlohmann::json::parse(read_text(scratch_.path() / "ecritures" / "runs" / run / "experience.json"));
    const std::string nb = m["reglages"]["Nb_ecr"].get<std::string>();
    EXPECT_TRUE(nb == "1" || nb == "3") << run << " ran with Nb_ecr " << nb;
    bool named = false;
    for (const auto& c : m["commandes"])
      for (const auto& w : c["commande"]) named = named || w == nb;
    EXPECT_TRUE(named) << run << ": Nb_ecr " << nb << " is not the value its commands gave";
  }
}

// Each value the runner's option refuses is refused by the plan check in the
// runner's own words, before any run.
TEST_F(BalayagePlans, ThePlanCheckRefusesInTheRunnersOwnWords) {
  struct Case {
    const char* name;
    std::string plan_body;                 // "structure": ... and the rest of the plan but seeds
    std::vector<std::string> runner_args;  // the same value given to the runner
  };
  const Case cases[] = {
      {"mean",
       R"("structure": {"niveaux": [4]}, "requetes": {"moyenne": [6000]})",
       {"requetes", "--moyenne", "6000"}},
      {"threshold",
       R"("structure": {"niveaux": [4]}, "parametres": {"seuil": [40000]})",
       {"parametres", "--seuil", "40000"}},
      {"size",
       R"("structure": {"niveaux": [4], "taille": [0]})",
       {"structure", "--niveaux", "4", "--taille", "0"}},
      {"width",
       R"("structure": {"niveaux": [4], "largeur": [40000]})",
       {"structure", "--niveaux", "4", "--largeur", "40000"}},
      {"writes",
       R"("structure": {"niveaux": [4]}, "parametres": {"nb-ecr": [40000]})",
       {"parametres", "--nb-ecr", "40000"}},
      {"replica level",
       R"("structure": {"niveaux": [4], "repliq": ["0,4"]})",
       {"structure", "--niveaux", "4", "--repliq", "0,4"}},
      {"node counts",
       R"("structure": {"niveaux": [3], "noeuds": ["3,5,9,17"]})",
       {"structure", "--niveaux", "3", "--noeuds", "3,5,9,17"}},
      {"node order",
       R"("structure": {"niveaux": [4], "noeuds": ["3,5,20"]})",
       {"structure", "--niveaux", "4", "--noeuds", "3,5,20"}},
      {"item counts",
       R"("structure": {"niveaux": [4], "nb-repliq": {"3": ["1,2,5"]}})",
       {"structure", "--niveaux", "4", "--nb-repliq", "3=1,2,5"}},
  };
  for (const Case& c : cases) {
    TempHome home;
    std::vector<std::string> args = {"--home", home.path().string()};
    args.insert(args.end(), c.runner_args.begin(), c.runner_args.end());
    auto runner = run_cli(args);
    ASSERT_EQ(runner.exit_code, 1) << c.name << ": the runner accepts it";
    const std::string own = runner.err.substr(0, runner.err.find('\n'));
    auto r = sweep("{" + c.plan_body + R"(, "simuler": ["cascade"], "graines": [1]})", "refus");
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_NE(r.err.find(own), std::string::npos) << c.name << ": " << r.err << " lacks the runner's " << own;
    EXPECT_FALSE(fs::exists(scratch_.path() / "refus")) << c.name;
  }
}

// The runner as a child of its own, with its peak memory.
struct Measured {
  int exit_code = -1;
  long max_rss_kb = 0;
  std::string err;
};

Measured run_measured(const std::vector<std::string>& args, const fs::path& log) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen(log.c_str(), "w", stderr)) ::_exit(126);
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(126);
    std::vector<char*> argv = {const_cast<char*>(TAVIRON_CLI_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Measured m;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) m.exit_code = WEXITSTATUS(status);
  m.max_rss_kb = usage.ru_maxrss;
  m.err = read_text(log);
  return m;
}

// 10^8 runs from a plan of a few hundred bytes: refused with that number
// before anything is expanded, so the runner stays small (its time is in
// bench_plans).
TEST_F(BalayagePlans, APlanOfTenToTheEightRunsIsRefusedBeforeExpansion) {
  std::string hundred;
  for (int i = 1; i <= 100; ++i) hundred += (i > 1 ? "," : "") + std::to_string(i);
  const fs::path p = write_plan(scratch_.path() / "enorme.json",
                                R"({"structure": {"niveaux": [4]}, "requetes": {"moyenne": [)" + hundred +
                                    R"(]}, "parametres": {"seuil": [)" + hundred + R"(], "nb-ecr": [)" +
                                    hundred + R"(]}, "simuler": ["cascade"], "graines": [)" + hundred + "]}");
  const fs::path dir = scratch_.path() / "enorme";
  const Measured m =
      run_measured({"balayage", p.string(), "--sortie", dir.string()}, scratch_.path() / "log");
  EXPECT_EQ(m.exit_code, 1) << m.err;
  EXPECT_NE(m.err.find("Plan : 100000000 exécutions"), std::string::npos) << m.err;
  EXPECT_NE(m.err.find("au plus 100000"), std::string::npos) << m.err;
  EXPECT_LT(m.max_rss_kb, 100 * 1024) << "peak memory in kB";
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(BalayagePlans, AFolderNameWithALineBreakIsRefused) {
  const fs::path p =
      write_plan(scratch_.path() / "p.json", plan_of(R"("simuler": ["cascade"], "graines": [1])"));
  for (const char* name : {"deux\nlignes", "retour\r"}) {
    const fs::path dir = scratch_.path() / name;
    auto r = run_cli({"balayage", p.string(), "--sortie", dir.string(), "--taches"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.err.find("--sortie : le nom du dossier contient un retour à la ligne"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir));
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(scratch_.path(), ec))
    EXPECT_NE(e.path().filename().string().rfind("deux", 0), 0u) << e.path() << " was made";
}

// What the JSON library says is English and about its parser: the runner
// says in French what it could not read, and where.
TEST_F(BalayagePlans, JsonTheRunnerCannotReadIsToldInFrench) {
  const fs::path plan = write_plan(scratch_.path() / "casse.json", "{\"structure\": {\"niveaux\": [4]},,}");
  auto bad_plan = run_cli({"balayage", plan.string(), "--sortie", (scratch_.path() / "x").string()});
  const fs::path folder = scratch_.path() / "manifeste";
  write_plan(folder / "experience.json", "{\"graine\": 1, \"commandes\": [");
  auto bad_manifest = run_cli({"rejouer", folder.string()});
  const fs::path twice = write_plan(scratch_.path() / "deux.json",
                                    R"({"structure": {"niveaux": [4]}, "simuler": ["cascade"], "graines": [1],
                                        "graines": [2]})");
  auto twice_plan = run_cli({"balayage", twice.string(), "--sortie", (scratch_.path() / "y").string()});
  const std::pair<const char*, const test::CliResult*> cases[] = {
      {"Plan : JSON invalide à la ligne 1, colonne", &bad_plan},
      {"n'est pas du JSON valide (ligne 1, colonne", &bad_manifest},
      {"Plan : la clé « graines » est donnée deux fois", &twice_plan},
  };
  for (const auto& [french, r] : cases) {
    EXPECT_EQ(r->exit_code, 1) << french;
    EXPECT_NE(r->err.find(french), std::string::npos) << r->err;
    for (const char* english : {"json.exception", "parse error", "syntax error", "unexpected"})
      EXPECT_EQ(r->err.find(english), std::string::npos) << r->err;
  }
}

}  // namespace
}  // namespace taviron
