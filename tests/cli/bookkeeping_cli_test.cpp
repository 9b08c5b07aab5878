// The current save folder and the command journal commit with the tables: a
// runner stopped right after its store commit (the fault point
// "apres-commit", reached through TAVIRON_PANNE) leaves both saying what the
// committed command did, so the next command works on the right folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "store/database.h"
#include "store/fault_points.h"
#include "store/value.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

CliResult run_in(const fs::path& home, const std::vector<std::string>& words) {
  std::vector<std::string> args = {"--home", home.string(), "--seed", "5"};
  args.insert(args.end(), words.begin(), words.end());
  return run_cli(args);
}

// The runner stopped at the fault point right after its commit.
CliResult stopped_after_commit(const fs::path& home, const std::vector<std::string>& words) {
  setenv("TAVIRON_PANNE", "apres-commit", 1);
  CliResult r = run_in(home, words);
  unsetenv("TAVIRON_PANNE");
  return r;
}

std::string recorded_folder(const fs::path& home) {
  auto db = Database::open(home / "data" / "simul.db", OpenMode::ReadOnly);
  return value_text(db->scalar("select Dossier from dossier_sauv"));
}

std::string last_entry(const fs::path& home) {
  auto db = Database::open(home / "data" / "simul.db", OpenMode::ReadOnly);
  return value_text(db->scalar("select Entree from journal order by Numero desc limit 1"));
}

std::string words_json(const std::vector<std::string>& words) {
  std::string t = "\"commande\":[";
  for (std::size_t i = 0; i < words.size(); ++i) t += (i ? ",\"" : "\"") + words[i] + "\"";
  return t + "]";
}

class BookkeepingCli : public ::testing::Test {
 protected:
  // Two trees, each saved with its requests: struct/1 (4 levels), struct/2
  // (3 levels, the current one, save_dir struct/2).
  void SetUp() override {
    for (const std::vector<std::string>& step : {std::vector<std::string>{"structure", "--niveaux", "4"},
                                                 {"requetes", "--moyenne", "4"},
                                                 {"sauver", "structure", "--dossier", "1"},
                                                 {"sauver", "requetes"},
                                                 {"structure", "--niveaux", "3"},
                                                 {"requetes", "--moyenne", "3"},
                                                 {"sauver", "structure", "--dossier", "2"},
                                                 {"sauver", "requetes"}}) {
      CliResult r = run_in(home_.path(), step);
      ASSERT_EQ(r.exit_code, 0) << step[0] << ": " << r.err;
    }
    ASSERT_EQ("struct/2", recorded_folder(home_.path()));
  }
  fs::path sauv(const char* rel) const { return home_.path() / "sauv" / rel; }
  TempHome home_;
};

struct StoppedCase {
  const char* what;
  std::vector<std::string> words;
  const char* folder;  // save_dir the commit leaves
};

TEST_F(BookkeepingCli, StopRightAfterTheCommitLeavesSaveDirAndJournalWithIt) {
  const StoppedCase cases[] = {
      {"a load moves save_dir to the loaded folder",
       {"charger", "structure", "--dossier", "struct/1"},
       "struct/1"},
      {"a save moves save_dir to its new folder", {"sauver", "structure", "--dossier", "3"}, "struct/3"},
      {"a transactional command keeps save_dir", {"parametres", "--seuil", "9"}, "struct/2"},
  };
  const std::string pristine = home_.path().string() + ".pristine";
  fs::copy(home_.path(), pristine, fs::copy_options::recursive);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home_.path());
    fs::copy(pristine, home_.path(), fs::copy_options::recursive);
    CliResult r = stopped_after_commit(home_.path(), c.words);
    ASSERT_EQ(kFaultExitCode, r.exit_code) << "the runner did not stop at the fault point: " << r.err;
    EXPECT_EQ(c.folder, recorded_folder(home_.path()));
    EXPECT_NE(std::string::npos, last_entry(home_.path()).find(words_json(c.words)))
        << last_entry(home_.path());
  }
  fs::remove_all(pristine);
}

// The probe's case: after the load of struct/1 stopped right after its
// commit, "sauver requetes" writes into struct/1, never over struct/2,
// which holds another tree's requests.
TEST_F(BookkeepingCli, NextSaveAfterAStoppedLoadGoesToTheLoadedFolder) {
  const std::string other_tree = read_text(sauv("struct/2") / "demande.db");
  CliResult r = stopped_after_commit(home_.path(), {"charger", "structure", "--dossier", "struct/1"});
  ASSERT_EQ(kFaultExitCode, r.exit_code) << r.err;
  CliResult save = run_in(home_.path(), {"sauver", "requetes"});
  ASSERT_EQ(0, save.exit_code) << save.err;
  EXPECT_NE(std::string::npos, save.out.find("sauv/struct/1")) << save.out;
  EXPECT_EQ(other_tree, read_text(sauv("struct/2") / "demande.db"));
}

// Homes of earlier versions kept both in data/: a writer's start moves them
// into the store once; data/save_dir.txt as a folder stops the program.
TEST_F(BookkeepingCli, FilesOfEarlierVersionsMoveIntoTheStoreOnce) {
  const fs::path data = home_.path() / "data";
  {
    auto db = Database::open(data / "simul.db");
    db->exec("delete from dossier_sauv; delete from journal");
  }
  std::ofstream(data / "save_dir.txt") << "struct/1\n";
  std::ofstream(data / "journal.jsonl") << "{\"commande\":[\"structure\",\"--niveaux\",\"4\"],\"code\":0}\n"
                                        << "{\"commande\":[\"requetes\",\"--mo";  // cut by a crash
  CliResult r = run_in(home_.path(), {"parametres", "--seuil", "3"});
  ASSERT_EQ(0, r.exit_code) << r.err;
  EXPECT_FALSE(fs::exists(data / "save_dir.txt"));
  EXPECT_FALSE(fs::exists(data / "journal.jsonl"));
  EXPECT_EQ("struct/1", recorded_folder(home_.path()));
  auto db = Database::open(data / "simul.db", OpenMode::ReadOnly);
  EXPECT_EQ(2, value_int(db->scalar("select count(*) from journal")));
  EXPECT_NE(std::string::npos, last_entry(home_.path()).find(words_json({"parametres", "--seuil", "3"})));

  fs::create_directory(data / "save_dir.txt");
  CliResult refused = run_in(home_.path(), {"parametres", "--seuil", "4"});
  EXPECT_NE(0, refused.exit_code);
  EXPECT_NE(std::string::npos, refused.err.find("data/save_dir.txt est un dossier")) << refused.err;
  CliResult reader = run_in(home_.path(), {"comptes"});
  EXPECT_NE(0, reader.exit_code);
  EXPECT_NE(std::string::npos, reader.err.find("data/save_dir.txt est un dossier")) << reader.err;
}

}  // namespace
}  // namespace taviron::test
