// `taviron-cli campagne` as a user types it: the Nb_ecr that ran (stored by
// `parametres`, or given to the campaign) in the drift, the folder's
// entete.db, the manifest and the scenario caption; each scenario's line
// printed as soon as its file is saved; the change campaign's moved
// requests, counted again from the scenario files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "store/database.h"
#include "support/fixtures.h"

namespace taviron::test {
namespace {

namespace fs = std::filesystem;

CliResult run_in(const TempHome& home, std::vector<std::string> words, const char* seed = "11") {
  std::vector<std::string> args = {"--home", home.path().string(), "--seed", seed};
  args.insert(args.end(), words.begin(), words.end());
  return run_cli(args);
}

void set_up(const TempHome& home, const std::vector<std::string>& parametres) {
  ASSERT_EQ(run_in(home, {"structure", "--niveaux", "4", "--repliq", "0,1,2"}).exit_code, 0);
  ASSERT_EQ(run_in(home, {"requetes", "--moyenne", "12"}).exit_code, 0);
  CliResult r = run_in(home, parametres);
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

std::int64_t scalar(const fs::path& file, const std::string& sql) {
  auto db = Database::open(file, OpenMode::ReadOnly);
  return value_int(db->scalar(sql));
}

// The lines of `out` that start with `head`.
std::vector<std::string> lines_with(const std::string& out, const std::string& head) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(head, 0) == 0) lines.push_back(line);
  return lines;
}

TEST(CampagneNbEcr, TheStoredValueRunsAndTheOptionSetsItForTheCampaign) {
  TempHome home;
  set_up(home, {"parametres", "--seuil", "5", "--ecriture", "tous", "--nb-ecr", "2"});
  const fs::path results = home.path() / "sauv" / "result" / "rowa";
  const struct {
    std::vector<std::string> words;
    int nb_ecr;
    std::string steps;  // (Trunc(max / (4 items x Nb_ecr)) + 2) x 4
    std::vector<std::string> drift;
  } cases[] = {
      // The value `parametres` stored, kept by the next invocation.
      {{"campagne", "strategies", "--dossier", "1", "--max", "16"},
       2,
       "étapes : 16 (nb-ecr 2)",
       {"scénario 0 : 0 lectures changées", "scénario 1 : 8 lectures changées",
        "scénario 2 : 16 lectures changées"}},
      // The campaign's own option.
      {{"campagne", "strategies", "--dossier", "2", "--max", "12", "--nb-ecr", "3"},
       3,
       "étapes : 12 (nb-ecr 3)",
       {"scénario 0 : 0 lectures changées", "scénario 1 : 12 lectures changées"}},
  };
  for (const auto& c : cases) {
    const std::string folder = c.words[3];
    CliResult r = run_in(home, c.words);
    ASSERT_EQ(r.exit_code, 0) << folder << ": " << r.err;
    EXPECT_EQ(lines_with(r.out, "étapes"), std::vector<std::string>{c.steps}) << r.out;
    std::vector<std::string> drift;
    for (const std::string& line : lines_with(r.out, "scénario "))
      drift.push_back(line.substr(0, line.find(" ; ")));
    EXPECT_EQ(drift, c.drift) << r.out;
    EXPECT_EQ(scalar(results / folder / "entete.db", "select Nb_ecr from entete"), c.nb_ecr) << folder;
    const auto manifest = nlohmann::json::parse(read_text(results / folder / "experience.json"));
    EXPECT_EQ(manifest["reglages"]["Nb_ecr"], std::to_string(c.nb_ecr)) << folder;
  }
  // The runner's scenario caption gives the writes per scenario that ran: 4 items x 3.
  CliResult stats = run_in(home, {"stats", "scenarios"});
  ASSERT_EQ(stats.exit_code, 0) << stats.err;
  EXPECT_NE(stats.out.find("Sénarios (NB/E=12)"), std::string::npos) << stats.out;
}

// A later `parametres` that changes the family (or names the one in force)
// without --nb-ecr keeps the stored Nb_ecr: the campaign runs with it.
TEST(CampagneNbEcr, ChoosingAFamilyKeepsTheStoredValue) {
  const struct {
    const char* name;
    std::vector<std::string> later;
    const char* family;
    int nb_ecr;
  } cases[] = {
      {"same family named again", {"parametres", "--famille", "strategies"}, "strategies", 2},
      {"other family", {"parametres", "--famille", "placements"}, "placements", 2},
      {"through the change family and back", {"parametres", "--famille", "strategies"}, "strategies", 2},
      {"family with its own value",
       {"parametres", "--famille", "strategies", "--nb-ecr", "3"},
       "strategies",
       3},
  };
  for (const auto& c : cases) {
    TempHome home;
    set_up(home, {"parametres", "--seuil", "5", "--ecriture", "tous", "--nb-ecr", "2"});
    if (std::string(c.name) == "through the change family and back") {
      CliResult r = run_in(home, {"parametres", "--famille", "changement", "--taux", "10"});
      ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    }
    CliResult r = run_in(home, c.later);
    ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    EXPECT_NE(r.out.find("Nb_ecr " + std::to_string(c.nb_ecr) + "\n"), std::string::npos)
        << c.name << ": " << r.out;
    EXPECT_EQ(scalar(home.path() / "data" / "simul.db", "select Nb_ecr from entete"), c.nb_ecr) << c.name;
    if (std::string(c.family) == "placements") {
      ASSERT_EQ(run_in(home, {"sauver", "placement1"}).exit_code, 0);
      ASSERT_EQ(run_in(home, {"sauver", "placement2"}).exit_code, 0);
    }
    CliResult campaign = run_in(home, {"campagne", c.family, "--dossier", "1", "--max", "12"});
    ASSERT_EQ(campaign.exit_code, 0) << c.name << ": " << campaign.err;
    const auto steps = lines_with(campaign.out, "étapes");
    ASSERT_EQ(steps.size(), 1U) << c.name << ": " << campaign.out;
    EXPECT_NE(steps[0].find("(nb-ecr " + std::to_string(c.nb_ecr) + ")"), std::string::npos)
        << c.name << ": " << steps[0];
  }
}

// A child runner whose standard output the test reads as it comes.
struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;
};

Child start_runner(const std::vector<std::string>& words) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::vector<std::string> args = {TAVIRON_CLI_PATH};
  args.insert(args.end(), words.begin(), words.end());
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  return {pid, fdopen(fds[0], "r")};
}

TEST(CampagneOutput, EachScenarioLineComesAsSoonAsItsScenarioIsSaved) {
  TempHome home;
  ASSERT_EQ(run_in(home, {"structure", "--niveaux", "5"}, "3").exit_code, 0);
  ASSERT_EQ(run_in(home, {"requetes", "--moyenne", "60"}, "3").exit_code, 0);
  ASSERT_EQ(run_in(home, {"parametres", "--seuil", "5", "--ecriture", "tous"}).exit_code, 0);
  // Some 250 scenarios: seconds of work after the first ones.
  Child child = start_runner({"--home", home.path().string(), "--seed", "4", "campagne", "strategies",
                              "--dossier", "1", "--seuil-cousins", "2"});
  ASSERT_NE(child.out, nullptr);
  const fs::path folder = home.path() / "sauv" / "result" / "rowa" / "1";
  char buf[4096];
  std::vector<std::string> lines;
  while (lines.size() < 3 && std::fgets(buf, sizeof buf, child.out)) lines.emplace_back(buf);
  ASSERT_EQ(lines.size(), 3u);
  // Read while the campaign goes on: the lines were not held back to its end.
  int status = 0;
  EXPECT_EQ(waitpid(child.pid, &status, WNOHANG), 0) << "the campaign had already ended";
  EXPECT_EQ(lines[0].rfind("étapes : ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("scénario 0 : 0 lectures changées", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("scénario 1 : 4 lectures changées", 0), 0u) << lines[2];
  EXPECT_TRUE(fs::exists(folder / "interrog_1.db")) << "a scenario's line follows its file";
  EXPECT_FALSE(fs::exists(folder / "interrog_100.db")) << "the lines came once the campaign was over";
  kill(child.pid, SIGKILL);
  waitpid(child.pid, &status, 0);
  std::fclose(child.out);
}

TEST(CampagneOutput, ChangeCampaignPrintsTheRequestsActuallyMoved) {
  TempHome home;
  set_up(home, {"parametres", "--seuil", "5", "--famille", "changement", "--taux", "30"});
  CliResult r = run_in(home, {"campagne", "changement", "--dossier", "1", "--max", "100"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const fs::path folder = home.path() / "sauv" / "result" / "rowa" / "1";
  const std::regex line("scénario ([0-9]+) : taux ([0-9]+) % ; ([0-9]+) requêtes déplacées ; .*");
  const std::int64_t unmarked =
      scalar(folder / "interrog_0.db", "select count(*) from interrog where Pot='0'");
  const std::int64_t pool = scalar(folder / "interrog_0.db", "select count(*) from interrog where Pot='1'");
  int scenarios = 0;
  std::int64_t last = 0;
  for (const std::string& text : lines_with(r.out, "scénario ")) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, line)) << text;
    const int n = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), 30 * n) << text;
    // Every move gives a potential request to another client and marks it "0".
    const std::int64_t moved = scalar(folder / ("interrog_" + std::to_string(n) + ".db"),
                                      "select count(*) from interrog where Pot='0'") -
                               unmarked;
    EXPECT_EQ(std::stoll(m[3]), moved) << text;
    last = moved;
    ++scenarios;
  }
  EXPECT_EQ(scenarios, 5) << r.out;  // Trunc(100 / 30) + 1 scenarios after scenario 0
  EXPECT_GT(last, 0);
  EXPECT_LE(last, pool);
}

}  // namespace
}  // namespace taviron::test
