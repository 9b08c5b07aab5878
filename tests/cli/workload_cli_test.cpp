/*
 * Drives the structure, requetes, comptes and parametres commands through the command line, each
 * test in a temporary home of its own. The commands of one test share that home, so each works on
 * the tables the previous ones left, and a tree has to exist before requests and parameters are
 * made. The tests compare printed output with a checked-in text, or the whole store before and
 * after a command.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "store/schema.h"
#include "support/fixtures.h"
#include "support/golden.h"

namespace taviron::test {
namespace {

// Puts the home and the seed before the command's own words. Every command of a scenario gets the
// seed again, since each is a separate run.
CliResult run_in(const TempHome& home, std::vector<std::string> words, const std::string& seed = "7") {
  std::vector<std::string> args = {"--home", home.path().string(), "--seed", seed};
  args.insert(args.end(), words.begin(), words.end());
  return run_cli(args);
}

TEST(WorkloadCli, SeededScenarioMatchesTheExpectedOutput) {
  TempHome home;
  const std::vector<std::vector<std::string>> steps = {
      {"structure", "--niveaux", "3"},
      {"requetes", "--moyenne", "5"},
      {"comptes"},
      {"parametres", "--seuil", "3", "--famille", "changement", "--taux", "30"},
      {"parametres", "--famille", "strategies", "--ecriture", "tous", "--nb-ecr", "2"}};
  std::string transcript;
  for (const auto& step : steps) {
    CliResult r = run_in(home, step);
    // Stops at the first failing step, because the later ones need the tables it should have
    // written.
    ASSERT_EQ(r.exit_code, 0) << step[0] << ": " << r.err;
    transcript += "$ " + step[0] + "\n" + r.out;
  }
  test::expect_golden(transcript, "workload_cli_scenario.txt");
}

struct Refusal {
  std::vector<std::string> words;
  std::string message;
};

TEST(WorkloadCli, BadInputIsRefusedAndLeavesEveryTableAsItWas) {
  TempHome home;
  ASSERT_EQ(run_in(home, {"structure", "--niveaux", "4"}).exit_code, 0);
  ASSERT_EQ(run_in(home, {"requetes", "--moyenne", "6"}).exit_code, 0);
  ASSERT_EQ(run_in(home, {"parametres", "--seuil", "2"}).exit_code, 0);
  // Taken after a full set-up, so tree, requests and parameters all hold rows that a refused
  // command could damage.
  const auto before = dump_store(home.path());
  const Refusal cases[] = {
      {{"requetes", "--moyenne", "x"}, "Nombre invalide"},
      {{"requetes", "--moyenne", "2.5"}, "Nombre invalide"},
      {{"parametres", "--seuil", "1.5"}, "Nombre invalide"},
      {{"parametres", "--famille", "strategies", "--nb-ecr", "deux"}, "Nombre invalide"},
      {{"parametres", "--famille", "changement", "--taux", "0"}, "La valeur doit être > 0 et <=100"},
      {{"parametres", "--famille", "changement", "--taux", "101"}, "La valeur doit être > 0 et <=100"},
      {{"parametres", "--famille", "changement", "--taux", "x"}, "Nombre invalide"},
  };
  // The rates 0 and 101 lie just outside the accepted range on either side. The last word of each
  // command is the bad value, which makes it the label of a failure.
  for (const auto& c : cases) {
    CliResult r = run_in(home, c.words);
    EXPECT_NE(r.exit_code, 0) << c.words.back();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.words.back() << ": " << r.err;
    EXPECT_EQ(dump_store(home.path()), before) << c.words.back();
  }
}

TEST(WorkloadCli, TooSmallRateIsReportedWithAProposal) {
  TempHome home;
  ASSERT_EQ(run_in(home, {"structure", "--niveaux", "3"}).exit_code, 0);
  ASSERT_EQ(run_in(home, {"requetes", "--moyenne", "10", "--une-donnee"}).exit_code, 0);
  // At most 80 potential requests: a rate of 1 % changes none.
  CliResult r = run_in(home, {"parametres", "--seuil", "6", "--famille", "changement", "--taux", "1"});
  // Three levels give 8 clients, and 8 x 10 = 80 requests; 1 % of that is 0.8, less than one whole
  // request. This is a warning and not a refusal: the command succeeds, warns on the error stream
  // and proposes a rate on the output.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("Aucune requête ne pourra être changée"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("taux proposé : "), std::string::npos) << r.out;
}

// Builds a workload in a fresh home and returns the whole store as text. The checks are EXPECT and
// not ASSERT because ASSERT can only be used in a function returning void.
std::string seeded_run(const std::string& seed) {
  TempHome home;
  EXPECT_EQ(run_in(home, {"structure", "--niveaux", "5"}, seed).exit_code, 0);
  EXPECT_EQ(run_in(home, {"requetes", "--moyenne", "12"}, seed).exit_code, 0);
  EXPECT_EQ(
      run_in(home, {"parametres", "--seuil", "3", "--famille", "changement", "--taux", "40"}, seed).exit_code,
      0);
  std::string d;
  for (const auto& line : dump_store(home.path())) d += line + "\n";
  return d;
}

TEST(WorkloadCli, SameSeedGivesTheSameWorkloadAndTheSameChangeStep) {
  const std::string first = seeded_run("31");
  EXPECT_EQ(seeded_run("31"), first);
  // Without this check, a program that ignored its seed would pass the one above.
  EXPECT_NE(seeded_run("32"), first);
}

}  // namespace
}  // namespace taviron::test
