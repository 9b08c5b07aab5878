// The runner's sauver/charger when something is wrong: a save that writes
// nothing, a damaged or hostile save folder, hostile paths and names. Each
// exits non-zero with a French message, prints no success line and changes
// nothing: not the tables, not the data folder, not the save folder.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "persistence/table_files.h"
#include "store/database.h"
#include "store/value.h"
#include "support/fixtures.h"
#include "support/structures.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

// Takes the words by value, so putting --home in front leaves the caller's list as it was for
// messages.
CliResult cli(const fs::path& home, std::vector<std::string> words) {
  words.insert(words.begin(), {"--home", home.string()});
  return run_cli(words);
}

// The tables and the data folder's files, and every file under sauv/.
std::map<std::string, std::string> state(const fs::path& home) {
  // Keys are "table distrib" or a path relative to the home, such as "sauv/struct/1/entete.db".
  // Comparing two of these maps therefore shows a changed, added or removed entry alike.
  std::map<std::string, std::string> s;
  {
    auto db = Database::open(home / "data" / "simul.db", OpenMode::ReadOnly);
    for (const char* t : {"distrib", "niveau", "demande", "interrog", "entete", "nb_donne"}) {
      // The rowid order makes the text repeatable: unchanged tables give identical strings in both
      // snapshots.
      Statement st = db->prepare(std::string("select * from ") + t + " order by rowid");
      std::string rows;
      while (st.step()) {
        for (int i = 0; i < st.column_count(); ++i) rows += st.column_text(i) + "|";
        rows += "\n";
      }
      s[std::string("table ") + t] = rows;
    }
  }
  for (const fs::path& dir : {home / "data", home / "sauv"}) {
    if (!fs::exists(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      std::string name = e.path().lexically_relative(home).generic_string();
      // The prefix test skips the store and the files SQLite may put beside it, such as
      // simul.db-journal. Their bytes can differ while the rows do not, and the rows are already
      // compared above.
      if (name.rfind("data/simul.db", 0) == 0 || name == "data/.lock") continue;
      // Folders get a marker instead of content, so even an empty folder left behind by a refused
      // command appears as a new key.
      s[name] = e.is_regular_file() ? read_text(e.path()) : "<dossier>";
    }
  }
  return s;
}

// The rows of distrib in a store or a saved copy, as text.
std::string read_rows(const fs::path& file) {
  // Sorting by Ordre lets the live store and a saved copy be compared whatever order their rows
  // were written in.
  auto db = Database::open(file, OpenMode::ReadOnly);
  Statement st = db->prepare("select * from distrib order by Ordre");
  std::string rows;
  for (const auto& r : rows_as_text(st)) rows += r + "\n";
  return rows;
}

// Words of the engine or the system that must never reach the user.
void expect_french(const CliResult& r) {
  for (const char* english : {"No such file", "filesystem error", "database", "constraint", "unable to open",
                              "malformed", "Permission denied"})
    EXPECT_EQ(std::string::npos, r.err.find(english)) << r.err;
}

// Each test gets a fresh home holding a seeded tree with its requests, both saved under
// sauv/struct/1, plus a scenario file made from the saved requests. Tests then damage or misuse
// that folder and compare state() before and after.
class PersistenceRefusalsTest : public ::testing::Test {
 protected:
  PersistenceRefusalsTest() {
    // The order counts: the tree comes before its requests, and the structure is saved to folder 1
    // before the requests, which name no folder and go to the current one. EXPECT is used because
    // ASSERT returns from the function, which a constructor does not allow.
    EXPECT_EQ(0, cli(h(), {"--seed", "7", "structure", "--niveaux", "3"}).exit_code);
    EXPECT_EQ(0, cli(h(), {"--seed", "7", "requetes", "--moyenne", "2"}).exit_code);
    EXPECT_EQ(0, cli(h(), {"sauver", "structure", "--dossier", "1"}).exit_code);
    EXPECT_EQ(0, cli(h(), {"sauver", "requetes"}).exit_code);
    // Gives the folder a numbered scenario, since charger refuses the plain name interrog.db. The
    // copy throws if the request save did not write into folder 1.
    fs::copy_file(folder() / "interrog.db", folder() / "interrog_0.db");
  }
  const fs::path& h() const { return home_.path(); }
  fs::path folder() const { return h() / "sauv" / "struct" / "1"; }

  TempHome home_;
};

// No structure has been saved in this home, so the requests have no save folder to go to. The
// command must fail, name the file concerned at the end of a line, and leave state() equal.
TEST(PersistenceRefusals, RequestSaveInAFreshHomeFailsAndSavesNothing) {
  TempHome home;
  ASSERT_EQ(0, cli(home.path(), {"--seed", "7", "structure", "--niveaux", "2"}).exit_code);
  for (const char* what : {"requetes"}) {
    auto before = state(home.path());
    CliResult r = cli(home.path(), {"sauver", what});
    EXPECT_NE(0, r.exit_code) << what;
    EXPECT_EQ("", r.out) << what;
    EXPECT_NE(std::string::npos, r.err.find("db\n")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("rien n'a été changé")) << r.err;
    expect_french(r);
    EXPECT_EQ(before, state(home.path())) << what;
  }
  EXPECT_FALSE(fs::exists(home.path() / "data" / "distrib_4.db"));
}

// A fixed placement is kept in data/, which every home has: a home that never
// saved a structure saves it there, and makes no save folder for it.
TEST(PersistenceRefusals, PlacementSavesInAFreshHomeKeepTheDataCopy) {
  TempHome home;
  ASSERT_EQ(0, cli(home.path(), {"--seed", "7", "structure", "--niveaux", "2"}).exit_code);
  // Read before either save, so both copies are compared with the tree as it was generated.
  const std::string tree = read_rows(home.path() / "data" / "simul.db");
  for (const char* what : {"placement1", "placement2"}) {
    CliResult r = cli(home.path(), {"sauver", what});
    ASSERT_EQ(0, r.exit_code) << what << ": " << r.err;
    EXPECT_NE(std::string::npos, r.out.find("dans data")) << r.out;
    // Index 9 is the digit that ends the word: "placement1" gives distrib_4.db and "placement2"
    // gives distrib_5.db.
    const fs::path copy =
        home.path() / "data" / (std::string("distrib_") + (what[9] == '1' ? "4" : "5") + ".db");
    ASSERT_TRUE(fs::exists(copy)) << copy;
    EXPECT_EQ(tree, read_rows(copy)) << what << ": the copy holds the tree";
  }
  EXPECT_FALSE(fs::exists(home.path() / "sauv" / "struct" / "0"));
}

TEST_F(PersistenceRefusalsTest, DamagedFolderIsRefusedWithANonZeroExitAndNothingLoaded) {
  // Truncates the file to these 15 characters. It still exists and begins like a database, but is
  // too short to hold the SQLite header, so a check for existence alone would not catch it.
  std::ofstream(folder() / "entete.db", std::ios::trunc) << "SQLite format 3";
  // Puts a different tree in the store. Were folder 1 loaded even in part, the tables would change
  // and the comparison of states would show it.
  ASSERT_EQ(0, cli(h(), {"--seed", "9", "structure", "--niveaux", "2"}).exit_code);
  auto before = state(h());
  CliResult r = cli(h(), {"charger", "structure", "--dossier", "struct/1"});
  EXPECT_NE(0, r.exit_code);
  EXPECT_EQ(std::string::npos, r.out.find("chargée")) << r.out;
  EXPECT_NE(std::string::npos, r.err.find("fichier requete innexistant")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("sauv/struct/1/entete.db")) << r.err;
  expect_french(r);
  EXPECT_EQ(before, state(h()));
}

// Swaps the scenario for one whose two rows share Debut 3, RW 0 and Client 31 and differ only in
// Dt. The table declares no key, so SQLite accepts both rows here and the refusal has to come from
// the load, which must name the second row.
TEST_F(PersistenceRefusalsTest, HostileScenarioLeavesNoCopyInData) {
  {
    // Two rows with one key, in a copy that declares none.
    fs::remove(folder() / "interrog_0.db");
    auto copy = Database::open(folder() / "interrog_0.db", OpenMode::Plain);
    copy->exec(
        "create table interrog (Debut int, RW text, Client text, Dest text, Transfert real, Attente real, "
        "Maj "
        "real, Rep real, Repcas real, Repcli real, Repper real, Repanc real, Repale real, Repale2 real, Dt "
        "text, "
        "Pot text)");
    copy->exec(
        "insert into interrog (Debut, RW, Client, Dt) values (3, '0', '31', '1'), (3, '0', '31', '2')");
  }
  // Taken after the file was replaced, so the snapshot already holds the bad scenario and only the
  // command's own effects can differ.
  auto before = state(h());
  CliResult r = cli(h(), {"charger", "requete", "interrog_0.db"});
  EXPECT_NE(0, r.exit_code);
  EXPECT_NE(std::string::npos, r.err.find("ligne 2")) << r.err;
  expect_french(r);
  EXPECT_EQ(before, state(h()));
  // Equal states would also hold if the copy had been in data/ beforehand; this asserts that it is
  // absent.
  EXPECT_FALSE(fs::exists(h() / "data" / "interrog_0.db"));
}

// Checks that a refusal does not move the current save folder. The cases are a folder that is not
// a numbered one, an existing folder without the scenario, and a save number already taken by a
// regular file.
TEST_F(PersistenceRefusalsTest, RefusedCommandsLeaveTheSaveFolderWhereItWas) {
  fs::create_directories(h() / "sauv" / "struct" / "2");
  std::ofstream(h() / "sauv" / "struct" / "5") << "un fichier";
  // The current save folder, as the store records it.
  auto recorded = [&] {
    // Read separately because state() does not list the table dossier_sauv.
    auto db = Database::open(h() / "data" / "simul.db", OpenMode::ReadOnly);
    return value_text(db->scalar("select Dossier from dossier_sauv"));
  };
  const std::string save_dir = recorded();
  // Without a recorded folder to start from, the comparisons below would hold for an empty value
  // and prove nothing.
  ASSERT_NE("", save_dir);
  struct Case {
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {{"charger", "requete", "interrog_0.db", "--dossier", "struct"}},
      {{"charger", "requete", "interrog_0.db", "--dossier", "struct/2"}},
      {{"sauver", "structure", "--dossier", "5"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& w : c.words) shown += w + " ";
    auto before = state(h());
    CliResult r = cli(h(), c.words);
    EXPECT_NE(0, r.exit_code) << shown;
    expect_french(r);
    EXPECT_EQ(save_dir, recorded()) << shown;
    EXPECT_EQ(before, state(h())) << shown;
  }
}

// Runs each bad path or name against the same home and requires failure, an empty standard output,
// a message and unchanged state. Since nothing may change, the cases do not depend on their order.
TEST_F(PersistenceRefusalsTest, HostilePathsAndNamesAreRefused) {
  fs::create_directories(h() / "dehors");
  // The link sits inside sauv/struct but leads out of it, so its path has no ".." or odd character
  // to give it away.
  fs::create_directory_symlink(h() / "dehors", h() / "sauv" / "struct" / "lien");
  // Folders are taken relative to sauv/, so "struct/../../data" would land on the home's own data
  // folder, which exists. Several other entries are a valid word with one thing added, such as a
  // quote, a leading blank or a trailing slash.
  const std::vector<std::vector<std::string>> cases = {
      {"charger", "structure", "--dossier", ""},
      {"charger", "structure", "--dossier", "/"},
      {"charger", "structure", "--dossier", "/etc"},
      {"charger", "structure", "--dossier", ".."},
      {"charger", "structure", "--dossier", "struct/../../data"},
      {"charger", "structure", "--dossier", "struct/1/../.."},
      {"charger", "structure", "--dossier", "struct/1'"},
      {"charger", "structure", "--dossier", "struct/\"1\""},
      {"charger", "structure", "--dossier", "struct\\1"},
      {"charger", "structure", "--dossier", "struct/1;ls"},
      {"charger", "structure", "--dossier", "struct/1/distrib.db"},
      {"charger", "structure", "--dossier", "struct/lien"},
      {"charger", "structure", "--dossier", "struct"},
      {"charger", "structure", "--dossier", "result/rowa"},
      {"charger", "structure", "--dossier", "struct/99"},
      {"charger", "structure", "--dossier", " struct/1"},
      {"charger", "requete", "../1/interrog_0.db"},
      {"charger", "requete", "/etc/passwd"},
      {"charger", "requete", "interrog_0.db'"},
      {"charger", "requete", "interrog_-1.db"},
      {"charger", "requete", "interrog_0.db/"},
      {"charger", "requete", "Interrog_0.db"},
      {"charger", "requete", "interrog_0.db;rm"},
      {"charger", "requete", "interrog.db"},
      {"charger", "requete", ""},
      {"charger", "requete", "interrog_0.db", "--dossier", "struct/lien"},
      {"charger", "requete", "interrog_0.db", "--dossier", "../sauv/struct/1"},
      {"sauver", "structure", "--dossier", "-1"},
      {"sauver", "structure", "--dossier", "1'"},
      {"sauver", "structure", "--dossier", "1/2"},
      {"sauver", "structure", "--dossier", "1234567890"},
      {"sauver", "structure", "--dossier", ""},
  };
  for (const auto& words : cases) {
    // The brackets make an empty word or a leading blank visible in a failure message.
    std::string shown;
    for (const auto& w : words) shown += "[" + w + "] ";
    auto before = state(h());
    CliResult r = cli(h(), words);
    EXPECT_NE(0, r.exit_code) << shown;
    EXPECT_EQ("", r.out) << shown;
    EXPECT_FALSE(r.err.empty()) << shown;
    expect_french(r);
    EXPECT_EQ(before, state(h())) << shown;
    // state() walks only data/ and sauv/, so the link's target has to be checked on its own.
    EXPECT_TRUE(fs::is_empty(h() / "dehors")) << shown;
  }
}

}  // namespace
}  // namespace taviron::test
