// `taviron-cli campagne`: a seeded experiment through the three campaigns,
// compared with the checked-in transcript (timing lines aside), the same
// scenario files from two runs with the same seed, and the refusals that
// come before anything is written.
#include <gtest/gtest.h>

#include <fstream>

#include "store/database.h"
#include "support/fixtures.h"
#include "support/golden.h"

namespace taviron::test {
namespace {

namespace fs = std::filesystem;

// Every call is its own program run on the same home, so state passes from one command to the next
// only through that folder. The fixed seed is what lets two homes given the same commands be
// compared.
CliResult run_in(const TempHome& home, std::vector<std::string> words) {
  std::vector<std::string> args = {"--home", home.path().string(), "--seed", "11"};
  args.insert(args.end(), words.begin(), words.end());
  return run_cli(args);
}

// The output without its last line, the timing line, which follows the clock.
std::string without_timing(const std::string& out) {
  std::string s = out;
  // The final newline goes first; otherwise rfind would stop on it and the timing line would look
  // empty. For "a\nb\n" the string becomes "a\nb", the timing is "b" and the result is "a\n".
  if (!s.empty() && s.back() == '\n') s.pop_back();
  auto last = s.rfind('\n');
  std::string timing = last == std::string::npos ? s : s.substr(last + 1);
  // The clock values differ from run to run but their layout does not, so only the width is
  // checked: 31 characters. A last line of another length is reported rather than silently
  // dropped.
  EXPECT_EQ(timing.size(), std::string("12:00:00 - 12:00:00    00:00:00").size()) << timing;
  return last == std::string::npos ? "" : s.substr(0, last + 1);
}

// Run in this order by each test here before its own steps. No family is named, and a strategies
// campaign is accepted right after it.
const std::vector<std::vector<std::string>> kSetup = {
    {"structure", "--niveaux", "4", "--repliq", "0,1,2"},
    {"requetes", "--moyenne", "12"},
    {"parametres", "--seuil", "5", "--ecriture", "tous"},
};

// Every row of every scenario file of a folder, as text.
std::string scenario_rows(const fs::path& dir) {
  std::string out;
  // Files are numbered from 0 without gaps, and the first missing number ends the loop. A folder
  // that is missing or has no interrog_0.db therefore gives an empty string, which the caller has
  // to rule out itself.
  for (int n = 0;; ++n) {
    fs::path f = dir / ("interrog_" + std::to_string(n) + ".db");
    if (!fs::exists(f)) break;
    auto db = Database::open(f, OpenMode::ReadOnly);
    Statement st = db->prepare("select * from interrog order by Debut, RW, Client");
    while (st.step()) {
      for (int i = 0; i < st.column_count(); ++i) out += value_text(st.column(i)) + "|";
      out += "\n";
    }
  }
  return out;
}

// Plays the whole command sequence in one home and returns the commands with the campaigns'
// output. The order matters: each campaign runs under the settings and saved placements that the
// steps before it left in the home.
std::string run_experiment(const TempHome& home) {
  std::string transcript;
  auto step = [&](const std::vector<std::string>& words, bool campaign) {
    CliResult r = run_in(home, words);
    // A failed step is recorded but the sequence goes on, so the transcript still shows what the
    // later steps printed.
    EXPECT_EQ(r.exit_code, 0) << words[0] << ": " << r.err;
    transcript += "$";
    for (const auto& w : words) transcript += " " + w;
    // Other commands add only their command line. Their output must not go through without_timing,
    // which takes the last line for a timing line and would cut it.
    transcript += "\n" + (campaign ? without_timing(r.out) : std::string());
  };
  for (const auto& s : kSetup) step(s, false);
  step({"campagne", "strategies", "--dossier", "1", "--max", "12", "--seuil-cousins", "4"}, true);
  step({"parametres", "--ecriture", "potentiels"}, false);
  step({"campagne", "strategies", "--dossier", "2", "--max", "6"}, true);
  // The family has to change before the campaign, which is refused outside its own family. The
  // vote setting also decides where the results go: folder 3 ends up under vote/, the others under
  // rowa/.
  step({"parametres", "--famille", "placements", "--ecriture", "tous", "--coherence", "vote"}, false);
  // Both placements must be saved before the placements campaign, which is refused when either is
  // absent.
  step({"sauver", "placement1"}, false);
  step({"simuler", "cascade"}, false);
  step({"sauver", "placement2"}, false);
  step({"campagne", "placements", "--dossier", "3", "--max", "9"}, true);
  step({"parametres", "--famille", "changement", "--taux", "25", "--coherence", "rowa"}, false);
  step({"campagne", "changement", "--dossier", "4", "--max", "60"}, true);
  return transcript;
}

TEST(CampagneCli, SeededExperimentMatchesTheTranscriptAndRepeats) {
  TempHome home, again;
  std::string transcript = run_experiment(home);
  test::expect_golden(transcript, "campagne_cli_scenario.txt");

  // The second run starts from an untouched home, so nothing left by the first can help it match.
  EXPECT_EQ(run_experiment(again), transcript);
  for (const char* dir : {"rowa/1", "rowa/2", "vote/3", "rowa/4"}) {
    std::string rows = scenario_rows(home.path() / "sauv" / "result" / dir);
    // Without this check, two missing folders would both read as empty text and pass as equal.
    EXPECT_FALSE(rows.empty()) << dir;
    EXPECT_EQ(scenario_rows(again.path() / "sauv" / "result" / dir), rows) << dir;
  }
}

TEST(CampagneCli, RefusalsComeBeforeAnythingIsWritten) {
  TempHome home;
  for (const auto& s : kSetup) ASSERT_EQ(run_in(home, s).exit_code, 0);
  struct Refusal {
    std::vector<std::string> words;
    std::string message;
  };
  // Cut just before the family name; each case adds the name it expects, such as "strategies »".
  const std::string outside =
      "la famille en vigueur est « changement » : choisissez-la avec « parametres --famille ";
  const struct {
    std::string famille;
    std::vector<Refusal> refusals;
  } families[] = {
      {"changement",
       {
           {{"campagne", "changement", "--dossier", "1", "--max", "120"}, "entre 30 et 100"},
           {{"campagne", "changement", "--dossier", "1", "--max", "20"}, "entre 30 et 100"},
           {{"campagne", "changement", "--dossier", "1", "--max", "-5"},
            "--max attend un nombre entier positif ou nul : -5"},
           {{"campagne", "strategies", "--dossier", "1", "--max", "douze"}, "Nombre invalide"},
           {{"campagne", "strategies", "--max", "3"}, "--dossier"},
           {{"campagne", "strategies", "--dossier", "x"}, "répertoire invalide"},
           {{"campagne", "changement", "--dossier", "1", "--max", "40", "--seuil-cousins", "9"},
            "ne doit pas dépasser"},
           {{"campagne", "placements", "--dossier", "1", "--seuil-cousins", "2"}, "--seuil-cousins"},
           {{"campagne", "tout", "--dossier", "1"}, "Campagne inconnue"},
           {{"campagne", "changement", "--dossier", "1", "--nb-ecr", "2"},
            "--nb-ecr ne sert qu'aux campagnes strategies et placements"},
           {{"campagne", "strategies", "--dossier", "1", "--nb-ecr", "40000"}, "compris entre 0 et 32767"},
           {{"campagne", "strategies", "--dossier", "1", "--max", "4"},
            "La campagne « strategies » ne se lance que dans la famille de simulation « strategies » ; " +
                outside + "strategies »"},
           {{"campagne", "placements", "--dossier", "1"}, outside + "placements »"},
       }},
      {"strategies",
       {
           {{"campagne", "strategies", "--dossier", "1", "--max", "100000"},
            "100000 dépasse les 105 lectures que la campagne peut changer"},
           {{"campagne", "strategies", "--dossier", "1", "--nb-ecr", "-1"}, "compris entre 0 et 32767"},
           {{"campagne", "strategies", "--dossier", "1", "--nb-ecr", "0"}, "doit être au moins 1"},
           {{"campagne", "changement", "--dossier", "1"},
            "la famille en vigueur est « strategies » : choisissez-la avec « parametres --famille changement "
            "»"},
       }},
      // No fixed placement was ever saved in this home.
      {"placements",
       {
           {{"campagne", "placements", "--dossier", "1", "--max", "4"},
            "Placement1 n'a jamais été sauvegardé (data/distrib_4.db absent) : sauvez-le d'abord avec « "
            "sauver "
            "placement1 »"},
       }},
  };
  // Families are taken in the order listed. The last one, placements, stays in force after the
  // loop, and the check that follows it depends on that.
  for (const auto& f : families) {
    std::vector<std::string> parametres = {"parametres", "--famille", f.famille};
    // This rate matches the lower bound in the expected "entre 30 et 100": 20 falls below it and
    // 120 above the upper one.
    if (f.famille == "changement") parametres.insert(parametres.end(), {"--taux", "30"});
    if (f.famille != "changement") parametres.insert(parametres.end(), {"--ecriture", "tous"});
    ASSERT_EQ(run_in(home, parametres).exit_code, 0) << f.famille;
    // Taken after parametres, which writes to the store itself. One snapshot serves all the
    // refusals of the family, so a difference shows that one of them wrote, not which.
    const auto before = dump_store(home.path());
    for (const auto& r : f.refusals) {
      CliResult out = run_in(home, r.words);
      EXPECT_EQ(out.exit_code, 1) << f.famille << ": " << r.words[1] << " " << r.words.back();
      EXPECT_NE(out.err.find(r.message), std::string::npos) << f.famille << ": " << out.err;
      EXPECT_TRUE(out.out.empty()) << out.out;
    }
    EXPECT_EQ(before, dump_store(home.path())) << f.famille << ": the store is as it was";
  }
  EXPECT_FALSE(fs::exists(home.path() / "sauv" / "result")) << "no results folder was made";
  // Saving one fixed placement is not enough.
  ASSERT_EQ(run_in(home, {"sauver", "placement1"}).exit_code, 0);
  // The family in force is still placements and Placement1 now exists, so the refusal can only be
  // about Placement2.
  CliResult r = run_in(home, {"campagne", "placements", "--dossier", "1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Placement2 n'a jamais été sauvegardé"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(home.path() / "sauv" / "result"));
}

// A strategy run leaves the tree's lookup columns other than the start-up
// of the next command makes them; a command that commits on its own (a
// campaign, a save, a load) and is refused before its first commit leaves
// the store as the strategy run left it.
TEST(CampagneCli, RefusedAfterAStrategyRunTheStoreIsAsItWas) {
  TempHome home;
  for (const auto& step : kSetup) ASSERT_EQ(run_in(home, step).exit_code, 0) << step[0];
  ASSERT_EQ(run_in(home, {"sauver", "structure", "--dossier", "1"}).exit_code, 0);
  // An empty message matches any error text, so the missing folder case rests on the exit code and
  // the unchanged store.
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {"campaign, negative --max", {"campagne", "strategies", "--dossier", "2", "--max", "-1"}, "--max"},
      {"campaign, folder not a number", {"campagne", "strategies", "--dossier", "x"}, "répertoire invalide"},
      {"campaign outside its family", {"campagne", "changement", "--dossier", "2"}, "famille"},
      {"load of a missing folder", {"charger", "structure", "--dossier", "struct/77"}, ""},
      {"save into a climbing folder", {"sauver", "structure", "--dossier", "../x"}, "répertoire invalide"},
  };
  for (const auto& c : cases) {
    for (const char* strategy : {"cascade", "ancetre"}) {
      // Simulated again before each refusal, so that every case starts from the columns a strategy
      // run leaves, and the snapshot is taken before the refused command starts.
      ASSERT_EQ(run_in(home, {"simuler", strategy}).exit_code, 0) << strategy;
      const auto before = dump_store(home.path());
      CliResult r = run_in(home, c.words);
      EXPECT_EQ(r.exit_code, 1) << c.name << " after " << strategy;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
      EXPECT_EQ(before, dump_store(home.path()))
          << c.name << " after simuler " << strategy << ": the store changed";
    }
  }
  EXPECT_FALSE(fs::exists(home.path() / "sauv" / "result")) << "no results folder was made";
}

TEST(CampagneCli, ChangeCountZeroRunsWithAWarningLine) {
  TempHome home;
  for (const auto& s : kSetup) ASSERT_EQ(run_in(home, s).exit_code, 0);
  {
    auto db = Database::open(home.path() / "data" / "simul.db");
    // Written directly to the store in place of a parametres command. With a rate of 1 and --max
    // 2, the expected step count is (2 / 1 + 2) x 4 = 16.
    db->exec("update entete set Prob=1, Simul=2");
    db->exec("delete from client_pot");
  }
  // A threshold no client passes: no potential request, so nothing can move.
  {
    auto db = Database::open(home.path() / "data" / "simul.db");
    db->exec("update entete set Seuil=1000");
  }
  CliResult r =
      run_in(home, {"campagne", "changement", "--dossier", "5", "--max", "2", "--seuil-cousins", "3"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // rfind from position 0 is a prefix test: the step count and the warning must be the first two
  // lines. The next check shows that the campaign still goes on to its scenarios.
  EXPECT_EQ(r.out.rfind("étapes : 16\nattention : aucune requête ne sera déplacée", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("scénario 0 : taux 0 %"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace taviron::test
