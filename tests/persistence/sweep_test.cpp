// What an interrupted save or load leaves: the start-up sweep finishes the sets
// whose journal says they were written, discards the others, and removes every
// temporary file, while the files of the store and of the saves stay.
#include <gtest/gtest.h>

#include <fstream>

#include "persistence/file_sets.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

// Creates the folders on the way, since the save folder may not exist yet, and replaces earlier
// content. The stream is a temporary, so the file is closed when the statement ends and the sweep
// finds the full text.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Builds by hand the files an interruption leaves, in both folders a set can span. Staged files
// say "nouveau" and targets "ancien", so the text of a target tells whether the set was finished
// or discarded.
class SweepTest : public StoreTest {
 protected:
  fs::path data() { return bd().data_folder(); }
  fs::path save() { return bd().sauv_folder() / "struct" / "3"; }
  // A journal as a set leaves it once written: two staged files and their targets.
  void journal(const std::string& token) {
    // A header line, the token line, then one line per file: staged path, tab, target. The paths
    // are relative to the home folder that the tests pass to the sweep.
    write(data() / ".ecriture-00000000000000aa.liste",
          "taviron-ecriture\njeton " + token +
              "\n"
              "sauv/struct/3/.distrib_4.db.00000000000000aa.tmp\tsauv/struct/3/distrib_4.db\n"
              "data/.distrib_4.db.00000000000000ab.tmp\tdata/distrib_4.db\n");
    write(save() / ".distrib_4.db.00000000000000aa.tmp", "nouveau");
    write(data() / ".distrib_4.db.00000000000000ab.tmp", "nouveau");
    // The targets already exist, so finishing the set means replacing files and not just renaming
    // into free names.
    write(save() / "distrib_4.db", "ancien");
    write(data() / "distrib_4.db", "ancien");
  }
  void expect_no_temporary() {
    for (const fs::path& dir : {data(), save()})
      for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        EXPECT_EQ(std::string::npos, name.find(".tmp")) << name;
        // rfind from position 0 gives 0 only for names that start with ".ecriture", so the journal
        // itself must be gone too, whether its set was finished or discarded.
        EXPECT_NE(0u, name.rfind(".ecriture", 0)) << name;
      }
  }
};

// The token "-" names no transaction, so the set is finished without any user_version being set
// for it.
TEST_F(SweepTest, WrittenJournalIsFinished) {
  journal("-");
  sweep_interrupted_saves(home_.path());
  EXPECT_EQ("nouveau", read_text(save() / "distrib_4.db"));
  EXPECT_EQ("nouveau", read_text(data() / "distrib_4.db"));
  expect_no_temporary();
}

// The token is compared with the store's user_version: 41 in the store against 42 in the journal
// means the transaction did not commit, and the old files must stay.
TEST_F(SweepTest, JournalOfATransactionThatDidNotCommitIsDiscarded) {
  db().exec("PRAGMA user_version = 41");
  journal("42");
  sweep_interrupted_saves(home_.path());
  EXPECT_EQ("ancien", read_text(save() / "distrib_4.db"));
  EXPECT_EQ("ancien", read_text(data() / "distrib_4.db"));
  expect_no_temporary();
}

// The same journal with user_version 42 in the store: the numbers agree, so both targets take the
// new text.
TEST_F(SweepTest, JournalOfATransactionThatCommittedIsFinished) {
  db().exec("PRAGMA user_version = 42");
  journal("42");
  sweep_interrupted_saves(home_.path());
  EXPECT_EQ("nouveau", read_text(save() / "distrib_4.db"));
  EXPECT_EQ("nouveau", read_text(data() / "distrib_4.db"));
  expect_no_temporary();
}

TEST_F(SweepTest, TemporaryFilesGoAndEverythingElseStays) {
  // Two naming patterns, each also with the "-journal" file that SQLite keeps beside a database
  // being written, and a staged journal of a set.
  const char* debris[] = {".distrib.db.0123456789abcdef.tmp", ".distrib.db.0123456789abcdef.tmp-journal",
                          "demande.db.tmp2718281828", "demande.db.tmp2718281828-journal",
                          ".ecriture-0123456789abcdef.liste.fedcba9876543210.tmp"};
  // Near misses: ".tmp" without the digits, too few digits, or just a leading dot. A looser
  // pattern in the sweep would delete a user's file.
  const char* kept[] = {"distrib.db", "interrog_3.db", "notes.tmp", ".cache", "distrib.db.tmp", "a.0123.tmp"};
  for (const fs::path& dir : {data(), save()}) {
    for (const char* name : debris) write(dir / name, "x");
    for (const char* name : kept) write(dir / name, "x");
  }
  sweep_interrupted_saves(home_.path());
  for (const fs::path& dir : {data(), save()}) {
    for (const char* name : debris) EXPECT_FALSE(fs::exists(dir / name)) << dir / name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(dir / name)) << dir / name;
  }
  EXPECT_TRUE(fs::exists(data() / "simul.db"));
  // The store still opens with its tables.
  reopen();
  EXPECT_TRUE(db().table_exists("distrib"));
}

}  // namespace
}  // namespace taviron::test
