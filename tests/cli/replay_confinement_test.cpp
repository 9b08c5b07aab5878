// `rejouer` runs only what a replay may run: every command of a manifest is
// checked before the first one runs, so a manifest cannot rewrite another
// home, write a file outside the replay's temporary home or start a replay
// of itself; a manifest of the wrong shape is refused in French. Each case
// checks the exit code, the message naming the command, that the other home
// is as it was and that no temporary home was even made.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>

#include "support/fixtures.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using test::dump_store;
using test::run_cli;
using test::TempHome;

// The replay's temporary folders go into a folder of the test's own while it
// runs, so that a test can see whether one was made.
class ReplayRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* before = std::getenv("TMPDIR");
    if (before) saved_tmpdir_ = before;
    had_tmpdir_ = before != nullptr;
    tmp_ = std::make_unique<TempHome>();
    ::setenv("TMPDIR", tmp_->path().c_str(), 1);
    ASSERT_EQ(
        run_cli({"--home", victim_.path().string(), "--seed", "2", "structure", "--niveaux", "4"}).exit_code,
        0);
    victim_store_ = dump_store(victim_.path());
  }
  void TearDown() override {
    if (had_tmpdir_)
      ::setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  // Writes the manifest into a folder of its own and replays it.
  test::CliResult replay(const std::string& manifest) {
    std::ofstream(folder_.path() / "experience.json", std::ios::binary) << manifest;
    return run_cli({"rejouer", folder_.path().string()});
  }
  std::size_t temporary_homes() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(tmp_->path()))
      if (e.path().filename().string().rfind("taviron-rejeu-", 0) == 0) ++n;
    return n;
  }

  TempHome victim_;
  TempHome folder_;
  std::vector<std::string> victim_store_;
  std::unique_ptr<TempHome> tmp_;
  std::string saved_tmpdir_;
  bool had_tmpdir_ = false;
};

std::string command_json(const std::vector<std::string>& words) {
  std::string out = "{\"commande\": [";
  for (std::size_t i = 0; i < words.size(); ++i) out += (i ? ", \"" : "\"") + words[i] + "\"";
  return out + "], \"graine\": 3}";
}

// A legitimate first command, then the one under test: the check refuses
// before the first runs.
std::string manifest_of(const std::vector<std::string>& words) {
  return "{\"graine\": 3, \"commandes\": [" + command_json({"structure", "--niveaux", "3"}) + ", " +
         command_json(words) + "]}";
}

struct RefusedCommand {
  const char* name;
  std::vector<std::string> words;  // "VICTIM" stands for the other home, "SELF" for the manifest's folder
  const char* message;
};

TEST_F(ReplayRefusal, ACommandThatLeavesTheTemporaryHomeIsRefusedBeforeAnyRuns) {
  const std::string victim = victim_.path().string();
  const std::string self = folder_.path().string();
  const RefusedCommand cases[] = {
      {"--home rewrites another home",
       {"--home", "VICTIM", "structure", "--niveaux", "3"},
       "--home est fixé"},
      {"--home after the command", {"structure", "--home", "VICTIM", "--niveaux", "3"}, "--home est fixé"},
      {"--seed in the words", {"structure", "--seed=4", "--niveaux", "3"}, "--seed est fixé"},
      {"the recursive manifest", {"rejouer", "SELF"}, "« rejouer » ne se rejoue pas"},
      {"a sweep", {"balayage", "SELF/plan.json", "--sortie", "SELF/b"}, "« balayage » ne se rejoue pas"},
      {"a sweep executor",
       {"balayage", "--executer", "SELF/r", "--graine", "1", "--etape", "rejouer"},
       "« balayage » ne se rejoue pas"},
      {"no runner command", {"sh", "-c", "true"}, "« sh » n'est pas une commande du programme"},
      {"an option the command does not take", {"simuler", "cascade", "--force"}, "Option inconnue : --force"},
      {"--csv into another home", {"stats", "requetes", "--csv", "VICTIM/x.csv"}, "--csv VICTIM/x.csv sort"},
      {"--csv climbing out", {"stats", "requetes", "--csv=../../x.csv"}, "--csv ../../x.csv sort"},
      {"--exporter to an absolute file",
       {"structure", "--exporter", "VICTIM/arbre.csv"},
       "--exporter VICTIM/arbre.csv sort"},
      {"--importer from outside", {"requetes", "--importer", "../trace.csv"}, "--importer ../trace.csv sort"},
      {"charger structure from another home",
       {"charger", "structure", "--dossier", "VICTIM/sauv/struct/1"},
       "--dossier VICTIM/sauv/struct/1 sort"},
      {"charger requete from outside",
       {"charger", "requete", "../../../interrog_1.db"},
       "../../../interrog_1.db sort"},
  };
  auto put = [&](std::string text) {
    for (auto [key, value] : {std::pair{std::string("VICTIM"), victim}, {std::string("SELF"), self}})
      for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
  };
  for (const auto& c : cases) {
    std::vector<std::string> words;
    for (const auto& w : c.words) words.push_back(put(w));
    const auto started = std::chrono::steady_clock::now();
    auto r = replay(manifest_of(words));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find("commande refusée"), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(put(c.message)), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("rien n'a été exécuté"), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_EQ(temporary_homes(), 0u) << c.name << ": a command ran before the check";
    EXPECT_LT(seconds, 5.0) << c.name;
    EXPECT_EQ(dump_store(victim_.path()), victim_store_) << c.name << ": the other home changed";
    EXPECT_FALSE(fs::exists(victim_.path() / "x.csv")) << c.name;
    EXPECT_FALSE(fs::exists(victim_.path() / "arbre.csv")) << c.name;
  }
}

TEST_F(ReplayRefusal, AManifestOfTheWrongShapeGetsAFrenchMessage) {
  const std::pair<const char*, const char*> cases[] = {
      {"[1, 2]", "un objet JSON"},
      {"\"texte\"", "un objet JSON"},
      {"{\"graine\": 3}", "« commandes » doit être une liste"},
      {"{\"commandes\": {\"a\": 1}}", "« commandes » doit être une liste"},
      {"{\"commandes\": []}", "aucune commande à rejouer"},
      {"{\"commandes\": [[\"structure\"]]}", "la commande 1 n'est pas un objet"},
      {"{\"commandes\": [{\"commande\": \"structure\"}]}", "« commande » doit être une liste de mots"},
      {"{\"commandes\": [{\"commande\": [\"structure\", 4]}]}", "« commande » doit être une liste de mots"},
      {"{\"commandes\": [{\"commande\": [\"structure\"], \"graine\": 1, \"code\": \"0\"}]}",
       "« code » doit être un nombre entier"},
      {"{\"origine\": 5, \"graine\": [1], \"commandes\": [{\"commande\": [\"structure\"]}]}",
       "« graine » doit être un nombre entier positif"},
      {"{\"commandes\": [{\"commande\": [\"structure\", \"--niveaux\", \"3\"], \"graine\": \"horloge\"}]}",
       "a tiré ses nombres de l'horloge"},
      {"{\"commandes\": [{\"commande\": [\"structure\", \"--niveaux\", \"3\"], \"graine\": 1}], "
       "\"resultats\": 7}",
       "« resultats » n'est pas une liste"},
  };
  for (const auto& c : cases) {
    auto r = replay(c.first);
    EXPECT_EQ(r.exit_code, 1) << c.first << "\n" << r.err;
    EXPECT_NE(r.err.find(c.second), std::string::npos) << c.first << "\n" << r.err;
    EXPECT_EQ(r.err.find("json.exception"), std::string::npos) << c.first << "\n" << r.err;
    EXPECT_EQ(r.err.find("Erreur inattendue"), std::string::npos) << c.first << "\n" << r.err;
    EXPECT_EQ(temporary_homes(), 0u) << c.first;
  }
}

// What passes the check runs inside the temporary home: a relative --csv of
// a replayed command is written there and removed with it, never into the
// folder rejouer was started from.
TEST_F(ReplayRefusal, ARelativeFileOfAReplayedCommandStaysInTheTemporaryHome) {
  const std::string manifest = "{\"graine\": 3, \"commandes\": [" +
                               command_json({"structure", "--niveaux", "3"}) + ", " +
                               command_json({"requetes", "--moyenne", "4"}) + ", " +
                               command_json({"stats", "requetes", "--csv", "sortie.csv"}) + "]}";
  auto r = replay(manifest);
  // The manifest holds no figures of its own, so the replay's differ.
  EXPECT_NE(r.out.find("rejouer : 3 commandes"), std::string::npos) << r.out << r.err;
  EXPECT_FALSE(fs::exists(fs::current_path() / "sortie.csv"));
  EXPECT_FALSE(fs::exists(folder_.path() / "sortie.csv"));
  EXPECT_EQ(temporary_homes(), 0u) << "the temporary home was not removed";
}

}  // namespace
}  // namespace taviron
