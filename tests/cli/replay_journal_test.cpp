// What a replay needs from the journal and the sweep runs: a command that
// drew no random number is recorded as drawing nothing and replays without a
// seed, so the README's own experiment replays as written; a sweep run's
// steps draw from seeds derived from the run's, each recorded in the
// manifest, and the run replays from them; a manifest whose commands start
// from a load carries what it loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "experiments/step_seed.h"
#include "store/database.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::run_cli;
using test::TempHome;

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The indented lines after "A whole experiment from the shell:" in README.md.
std::string readme_experiment() {
  std::istringstream in(read_text(fs::path(TAVIRON_TEST_DATA) / ".." / ".." / "README.md"));
  std::string line, block;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line == "A whole experiment from the shell:";
      continue;
    }
    if (line.empty()) {
      if (!block.empty()) break;
      continue;
    }
    if (line.rfind("    ", 0) != 0) break;
    block += line.substr(4) + "\n";
  }
  return block;
}

TEST(ReadmeExperiment, RunsAndReplaysAsWritten) {
  const std::string block = readme_experiment();
  ASSERT_NE(block.find("taviron-cli rejouer"), std::string::npos) << "the README block has no replay:\n"
                                                                  << block;
  TempHome scratch;
  std::ofstream(scratch.path() / "experience.sh") << "set -e\n" << block;
  const fs::path tmp = scratch.path() / "tmp";
  fs::create_directories(tmp);
  // The block works in the runner's default home: here the scratch one.
  const std::string command = "cd " + quoted(scratch.path().string()) +
                              " && TAVIRON_HOME=" + quoted((scratch.path() / "home").string()) +
                              " PATH=" + quoted(fs::path(TAVIRON_CLI_PATH).parent_path().string()) +
                              ":\"$PATH\" TMPDIR=" + quoted(tmp.string()) +
                              " bash experience.sh >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  const std::string out = read_text(scratch.path() / "out.txt");
  const std::string err = read_text(scratch.path() / "err.txt");
  ASSERT_EQ(status, 0) << block << "\n--- out\n" << out << "--- err\n" << err;
  EXPECT_NE(out.find("rejouer : 7 commandes, "), std::string::npos) << out;
  EXPECT_NE(out.find(" résultats, identiques"), std::string::npos) << out;
  EXPECT_EQ(out.find("différence"), std::string::npos) << out;
}

// Each command's journal entry says what it drew; only what drew needs a seed.
TEST(Journal, RecordsWhatEachCommandDrew) {
  struct Step {
    const char* name;
    std::vector<std::string> words;  // after --home
    nlohmann::json graine;
  };
  const Step steps[] = {
      {"a tree without replicas to draw", {"--seed", "4", "structure", "--niveaux", "4"}, "aucune"},
      {"a tree with a seed", {"--seed", "4", "structure", "--niveaux", "4", "--repliq", "0,1,2"}, 4},
      {"requests from the clock", {"requetes", "--moyenne", "8"}, "horloge"},
      {"parametres without a change step", {"--seed", "9", "parametres", "--seuil", "3"}, "aucune"},
      {"simuler", {"simuler", "cascade"}, "aucune"},
      {"simuler with a seed", {"--seed", "9", "simuler", "commun"}, "aucune"},
      {"sauver structure", {"sauver", "structure", "--dossier", "1"}, "aucune"},
      {"sauver placement1", {"sauver", "placement1"}, "aucune"},
      {"parametres with a change step",
       {"--seed", "5", "parametres", "--famille", "changement", "--taux", "30"},
       5},
      {"a campaign", {"--seed", "6", "campagne", "changement", "--dossier", "1", "--max", "60"}, 6},
  };
  TempHome home;
  std::size_t recorded = 0;
  for (const auto& s : steps) {
    std::vector<std::string> words = {"--home", home.path().string()};
    words.insert(words.end(), s.words.begin(), s.words.end());
    auto r = run_cli(words);
    ASSERT_EQ(r.exit_code, 0) << s.name << "\n" << r.err;
    // A new tree starts the journal again.
    const bool new_tree = std::string(s.name).rfind("a tree", 0) == 0;
    recorded = new_tree ? 1 : recorded + 1;
    // The journal is the store's table, one entry per row.
    std::string last;
    std::size_t lines = 0;
    {
      auto db = Database::open(home.path() / "data" / "simul.db", OpenMode::ReadOnly);
      Statement st = db->prepare("select Entree from journal order by Numero");
      while (st.step()) last = st.column_text(0), ++lines;
    }
    ASSERT_EQ(lines, recorded) << s.name;
    EXPECT_EQ(nlohmann::json::parse(last)["graine"], s.graine) << s.name << "\n" << last;
  }
}

// A one-run sweep: its tree and its workload draw from the first two step
// seeds of the run's, the other steps draw nothing, and the run replays.
TEST(SweepSteps, EachStepDrawsFromItsOwnSeedAndTheRunReplays) {
  TempHome scratch;
  const fs::path plan = scratch.path() / "plan.json";
  std::ofstream(plan) << R"({"structure": {"niveaux": [4], "repliq": ["0,1,2"]},
      "requetes": {"moyenne": [8]}, "parametres": {"seuil": [3]}, "simuler": ["cascade", "brute"],
      "graines": [17]})";
  const fs::path dir = scratch.path() / "sortie";
  auto r = run_cli({"balayage", plan.string(), "--sortie", dir.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  fs::path run;
  for (const auto& e : fs::directory_iterator(dir / "runs"))
    if (fs::exists(e.path() / "experience.json")) run = e.path();
  ASSERT_FALSE(run.empty());
  const auto manifest = nlohmann::json::parse(read_text(run / "experience.json"));
  EXPECT_EQ(manifest["graine"], 17);
  const auto& commands = manifest["commandes"];
  // structure, requetes, parametres, the initial state kept (sauver structure, sauver requetes), cascade,
  // the initial state loaded again, brute.
  ASSERT_EQ(commands.size(), 8u);
  const nlohmann::json expected[] = {experiments::step_seed(17, 1),
                                     experiments::step_seed(17, 2),
                                     "aucune",
                                     "aucune",
                                     "aucune",
                                     "aucune",
                                     "aucune",
                                     "aucune"};
  for (std::size_t k = 0; k < commands.size(); ++k)
    EXPECT_EQ(commands[k]["graine"], expected[k]) << commands[k]["commande"].dump();
  EXPECT_NE(commands[0]["graine"], commands[1]["graine"]);

  // The tree is the one `structure` makes by hand with the first step seed.
  TempHome by_hand;
  auto tree =
      run_cli({"--home", by_hand.path().string(), "--seed", std::to_string(experiments::step_seed(17, 1)),
               "structure", "--niveaux", "4", "--repliq", "0,1,2"});
  ASSERT_EQ(tree.exit_code, 0) << tree.err;
  EXPECT_EQ(tree.out, commands[0]["sortie"].get<std::string>());

  auto replay = run_cli({"rejouer", run.string()});
  EXPECT_EQ(replay.exit_code, 0) << replay.out << replay.err;
  EXPECT_NE(replay.out.find("8 commandes, 2 résultats, identiques"), std::string::npos) << replay.out;
}

// A home whose tree came from a save folder brought from elsewhere: its
// journal starts from the `charger structure`, the campaign's results folder
// keeps a copy of what was loaded, and the replay, in a fresh home, puts it
// back and gives the same figures, even once the save folder and its home are
// gone. Without the copy, the replay is refused before anything runs.
TEST(LoadedStructure, AManifestStartingFromALoadReplaysFromItsCopy) {
  TempHome first, second, kept;
  const std::string h1 = first.path().string(), h2 = second.path().string();
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--home", h1, "--seed", "5", "structure", "--niveaux", "4", "--repliq",
                                 "0,1"},
        {"--home", h1, "--seed", "5", "requetes", "--moyenne", "8"},
        {"--home", h1, "sauver", "structure", "--dossier", "3"},
        {"--home", h1, "sauver", "requetes"}}) {
    auto r = run_cli(words);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  fs::create_directories(second.path() / "sauv" / "struct");
  fs::copy(first.path() / "sauv" / "struct" / "3", second.path() / "sauv" / "struct" / "3");
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--home", h2, "charger", "structure", "--dossier", "struct/3"},
        {"--home", h2, "parametres", "--seuil", "3"},
        {"--home", h2, "simuler", "cascade"},
        // Requests saved into the loaded folder after the load change it;
        // the copy is the folder as it was loaded.
        {"--home", h2, "sauver", "requetes"},
        {"--home", h2, "--seed", "6", "campagne", "strategies", "--dossier", "2", "--max", "8"}}) {
    auto r = run_cli(words);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  const fs::path results = kept.path() / "2";
  fs::copy(second.path() / "sauv" / "result" / "rowa" / "2", results, fs::copy_options::recursive);
  fs::remove_all(second.path());
  const auto manifest = nlohmann::json::parse(read_text(results / "experience.json"));
  ASSERT_EQ(manifest["commandes"].size(), 5u) << manifest["commandes"].dump();
  EXPECT_EQ(manifest["commandes"][0]["commande"][0], "charger");
  ASSERT_EQ(manifest["chargements"].size(), 1u) << manifest["chargements"].dump();
  EXPECT_EQ(manifest["chargements"][0]["commande"], 1);
  EXPECT_EQ(manifest["chargements"][0]["dossier"], "struct/3");
  EXPECT_TRUE(fs::exists(results / "chargement" / "0" / "distrib.db"));
  EXPECT_TRUE(fs::exists(results / "chargement" / "0" / "demande.db"));

  auto replay = run_cli({"rejouer", results.string()});
  EXPECT_EQ(replay.exit_code, 0) << replay.out << replay.err;
  EXPECT_NE(replay.out.find("5 commandes, 12 résultats, identiques"), std::string::npos) << replay.out;

  // Without its copy: refused before anything runs, whether the copy or its
  // mention is missing.
  fs::remove_all(results / "chargement");
  auto refused = run_cli({"rejouer", results.string()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("la copie de ce qu'a chargé « charger structure --dossier struct/3 » manque"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("rien n'a été exécuté"), std::string::npos) << refused.err;
  auto unlisted = manifest;
  unlisted.erase("chargements");
  std::ofstream(results / "experience.json") << unlisted.dump(2);
  refused = run_cli({"rejouer", results.string()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("« charger structure --dossier struct/3 » charge un dossier dont le manifeste "
                             "n'a pas gardé la copie"),
            std::string::npos)
      << refused.err;
}

// A load in the middle of the journal, of a folder brought from another
// home, then of the same folder once requests were saved over it: each load
// replays with the files it read.
TEST(LoadedStructure, ALoadInTheMiddleReplaysTheFilesItLoaded) {
  TempHome other, home;
  const std::string ho = other.path().string(), h = home.path().string();
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--home", ho, "--seed", "9", "structure", "--niveaux", "4", "--repliq",
                                 "0,1"},
        {"--home", ho, "--seed", "9", "requetes", "--moyenne", "10"},
        {"--home", ho, "sauver", "structure", "--dossier", "4"},
        {"--home", ho, "sauver", "requetes"},
        {"--home", h, "--seed", "5", "structure", "--niveaux", "4", "--repliq", "0,1"},
        {"--home", h, "--seed", "5", "requetes", "--moyenne", "8"}}) {
    auto r = run_cli(words);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  fs::create_directories(home.path() / "sauv" / "struct");
  fs::copy(other.path() / "sauv" / "struct" / "4", home.path() / "sauv" / "struct" / "4");
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--home", h, "charger", "structure", "--dossier", "struct/4"},
        {"--home", h, "--seed", "8", "requetes", "--moyenne", "6"},
        {"--home", h, "sauver", "requetes"},
        {"--home", h, "charger", "structure", "--dossier=struct/4"},
        {"--home", h, "parametres", "--seuil", "3"},
        {"--home", h, "--seed", "6", "campagne", "strategies", "--dossier", "2", "--max", "8"}}) {
    auto r = run_cli(words);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  const fs::path results = home.path() / "sauv" / "result" / "rowa" / "2";
  const auto manifest = nlohmann::json::parse(read_text(results / "experience.json"));
  ASSERT_EQ(manifest["chargements"].size(), 2u) << manifest["chargements"].dump();
  EXPECT_EQ(manifest["chargements"][0]["commande"], 3);
  EXPECT_EQ(manifest["chargements"][1]["commande"], 6);
  EXPECT_EQ(manifest["chargements"][1]["dossier"], "struct/4");
  auto replay = run_cli({"rejouer", results.string()});
  EXPECT_EQ(replay.exit_code, 0) << replay.out << replay.err;
  EXPECT_NE(replay.out.find("8 commandes, "), std::string::npos) << replay.out;
  EXPECT_NE(replay.out.find("identiques"), std::string::npos) << replay.out;
}

}  // namespace
}  // namespace taviron
