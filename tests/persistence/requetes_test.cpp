// "Charger requête": a saved scenario becomes the sequence and the workload,
// with its start times counted again from 0; bad files change nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "persistence/requetes_p.h"
#include "persistence/table_files.h"
#include "store/errors.h"
#include "support/fixtures.h"
#include "support_persistence.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

// One request row for fill. rep matters to interrog alone; demande rows leave it out, so it can
// keep its default 0.
struct Req {
  int debut;
  const char* rw;
  const char* client;
  const char* dt;
  double rep = 0;
};

// Replaces the table's content. The old rows go first, so one call fully defines the table, and
// rows are inserted in list order, which the comparisons by rowid rely on. Any table name other
// than "interrog" takes the demande insert.
void fill(Database& db, const std::string& table, const std::vector<Req>& reqs) {
  db.exec("delete from " + table);
  for (const auto& r : reqs) {
    // Repale2 gets twice Repcas, so the two columns differ whenever rep is not 0: 1.5 gives 1.5
    // and 3.0, and a load that swapped them would show.
    if (table == "interrog")
      db.exec(
          "insert into interrog (Debut, RW, Client, Dt, Pot, Repcas, Repale2) values (?, ?, ?, ?, '0', ?, ?)",
          {std::int64_t{r.debut}, std::string(r.rw), std::string(r.client), std::string(r.dt), r.rep,
           r.rep * 2});
    else
      db.exec("insert into demande (Debut, RW, Client, Dt) values (?, ?, ?, ?)",
              {std::int64_t{r.debut}, std::string(r.rw), std::string(r.client), std::string(r.dt)});
  }
}

// The saved files and the working tables hold different data on purpose: items 1 and 2 in the
// files, item 4 in the store. A load that did nothing, or did half its work, therefore cannot pass
// for a complete one.
class RequetesTest : public StoreTest {
 protected:
  RequetesTest() {
    // ui is already built although it is declared further down, because members are initialised
    // before the constructor body runs.
    bd().set_ui(ui);
    dir = bd().sauv_folder() / "result" / "rowa" / "2";
    fs::create_directories(dir);
    // charger_requete measures its argument against this folder, spelling included: the same
    // folder reached through ".." or "." is refused further down.
    bd().ctx.save_dir = dir.string();
    // Loaded requests must come from clients of the tree.
    write_tree(
        db(),
        {{"01", "01"}, {"11", "01"}, {"21", "11"}, {"22", "11"}, {"23", "11"}, {"24", "11"}, {"25", "11"}},
        2);
    // The campaign's workload: start times 0..3, so last = 3.
    fill(db(), "demande",
         {{0, "0", "21", "1"}, {1, "0", "22", "1"}, {2, "1", "21", "2"}, {3, "0", "23", "2"}});
    // Must be saved before demande is filled again below, or the file would hold the user's single
    // request and last would be 0 instead of 3.
    save_table_file(db(), "demande", dir / "demande.db");
    // Scenario 3: the sequence shifted by last + 1 = 4, a read turned into a
    // write, then a second pass of the workload that is not kept in demande.
    fill(db(), "interrog",
         {{4, "0", "21", "1", 1.5},
          {5, "1", "22", "1", 2.5},
          {6, "1", "21", "2", 3.5},
          {7, "0", "23", "2", 4.5},
          {8, "0", "21", "1", 5.5},
          {9, "1", "22", "1", 6.5}});
    // Saved before interrog is overwritten too, for the same reason.
    save_table_file(db(), "interrog", dir / "interrog_3.db");
    // What the user works on before the load.
    fill(db(), "demande", {{0, "0", "24", "4"}});
    // One request for item 4, which neither saved file contains.
    fill(db(), "interrog", {{1, "0", "24", "4"}});
    // Has to follow the last fill of the tables: expect_unchanged counts on the item list being
    // exactly "4".
    bd().rebuild_nb_donne();
    // The snapshots come last, so they describe the state the user would see just before the load.
    interrog_before = rows(db(), "interrog");
    demande_before = rows(db(), "demande");
  }
  // Compares content and not just row counts, then the item list, which would betray a rebuild
  // from the wrong workload.
  void expect_unchanged() {
    EXPECT_EQ(interrog_before, rows(db(), "interrog"));
    EXPECT_EQ(demande_before, rows(db(), "demande"));
    EXPECT_EQ(std::vector<std::string>{"4"}, bd().data_items());
  }
  std::vector<std::string> interrog_before, demande_before;
  RecordingUserPort ui;
  fs::path dir;
};

TEST_F(RequetesTest, ScenarioBecomesSequenceAndWorkloadFromTimeZero) {
  ASSERT_EQ(RequeteLoad::loaded, charger_requete(bd(), dir / "interrog_3.db"));
  EXPECT_TRUE(ui.messages.empty());
  // The sequence keeps its six rows and its own start times: Debut 9 is still there with 6.5. The
  // shift to 0 applies to demande alone.
  EXPECT_EQ(6u, rows(db(), "interrog").size());
  EXPECT_EQ(6.5, value_float(db().scalar("select Repcas from interrog where Debut=9")));

  // first = 4, last = 3: interrog's rows up to Debut 7, shifted by 4.
  Statement st = db().prepare("select Debut, RW, Client, Dt, Repcas, Repale2 from demande order by rowid");
  std::vector<std::string> got;
  // Debut 4 to 7 become 0 to 3. Rows 8 and 9 would become 4 and 5, past last, so they must be
  // missing. RW follows the scenario: the second request is a write here, although demande.db has
  // it as a read.
  while (st.step())
    got.push_back(st.column_text(0) + " " + st.column_text(1) + " " + st.column_text(2) + " " +
                  st.column_text(3) + " " + st.column_text(4) + " " + st.column_text(5));
  EXPECT_EQ((std::vector<std::string>{"0 0 21 1 1.5 3.0", "1 1 22 1 2.5 5.0", "2 1 21 2 3.5 7.0",
                                      "3 0 23 2 4.5 9.0"}),
            got);
  // The item list is rebuilt from the new workload: items 1 and 2 are each asked twice but listed
  // once, and the old 4 is gone.
  EXPECT_EQ((std::vector<std::string>{"1", "2"}), bd().data_items());
  EXPECT_TRUE(fs::exists(bd().data_folder() / "interrog_3.db"));
}

// With no demande.db beside the scenario, last comes from the workload in the store. Here last = 1
// and first = 4, so rows 4 and 5 are kept and become 0 and 1.
TEST_F(RequetesTest, MissingWorkloadKeepsTheCurrentOneForLast) {
  fs::remove(dir / "demande.db");
  fill(db(), "demande", {{0, "0", "24", "4"}, {1, "0", "25", "4"}});  // last = 1
  ASSERT_EQ(RequeteLoad::loaded, charger_requete(bd(), dir / "interrog_3.db"));
  // The missing file is reported but does not stop the load, which still returns loaded.
  EXPECT_EQ(std::vector<std::string>{"interrog_3.dbdb"}, ui.messages);
  // Count, minimum and maximum together pin the two rows to times 0 and 1.
  EXPECT_EQ(2, value_int(db().scalar("select count(*) from demande")));
  EXPECT_EQ(0, value_int(db().scalar("select min(Debut) from demande")));
  EXPECT_EQ(1, value_int(db().scalar("select max(Debut) from demande")));
}

TEST_F(RequetesTest, InvalidScenarioFileLeavesSequenceAndWorkloadAsTheyWere) {
  std::ofstream(dir / "interrog_4.db", std::ios::binary) << "ceci n'est pas une table";
  fs::copy(dir / "demande.db", dir / "interrog_5.db");  // a table, but demande
  {
    // The inner block lets copy go out of scope before the loop below loads this file.
    auto copy = Database::open(dir / "interrog_6.db", OpenMode::Plain);  // interrog without Pot
    copy->exec("create table interrog (Debut integer, RW text, Client text, Dt text)");
    copy->exec("insert into interrog values (0, '0', '21', '1')");
  }
  // interrog_7.db is not created above, so the last name covers a file that does not exist.
  for (const char* name : {"interrog_4.db", "interrog_5.db", "interrog_6.db", "interrog_7.db"}) {
    // Cleared on each turn, so that the single message expected below belongs to this file.
    ui.messages.clear();
    EXPECT_EQ(RequeteLoad::invalid_file, charger_requete(bd(), dir / name)) << name;
    ASSERT_EQ(1u, ui.messages.size()) << name;
    // rfind from position 0 returns 0 only when the message starts with this text; what follows it
    // is left open.
    EXPECT_EQ(0u, ui.messages[0].rfind(std::string("Chargement de ") + name + " impossible", 0))
        << ui.messages[0];
    expect_unchanged();
    // A refused file must not be left behind in the data folder, where a successful load puts its
    // copy.
    EXPECT_FALSE(fs::exists(bd().data_folder() / name)) << name;
  }
}

TEST_F(RequetesTest, BadNamesAndFilesOutsideSaveDirChangeNothing) {
  fs::create_directories(dir / "sous");
  // All three copies hold a valid scenario, so only their place or their name can be the cause of
  // the refusal.
  fs::copy(dir / "interrog_3.db", dir / "sous" / "interrog_3.db");
  fs::copy(dir / "interrog_3.db", dir / "interrog_3'.db");
  fs::copy(dir / "interrog_3.db", dir / "scenario.db");
  EXPECT_EQ(RequeteLoad::outside_save_dir, charger_requete(bd(), dir / "sous" / "interrog_3.db"));
  // "2x" begins with the save folder's own name "2", so a check on a plain string prefix would let
  // it through.
  EXPECT_EQ(RequeteLoad::outside_save_dir, charger_requete(bd(), dir / ".." / "2x" / "interrog_3.db"));
  EXPECT_EQ(RequeteLoad::outside_save_dir, charger_requete(bd(), dir / ".." / "interrog_3.db"));
  // This path leads to the real scenario file, yet the detour through ".." is enough for a
  // refusal; the "." below is treated alike.
  EXPECT_EQ(RequeteLoad::outside_save_dir, charger_requete(bd(), dir / ".." / "2" / "interrog_3.db"));
  EXPECT_EQ(RequeteLoad::outside_save_dir, charger_requete(bd(), dir / "." / "interrog_3.db"));
  EXPECT_EQ(RequeteLoad::outside_save_dir, charger_requete(bd(), dir));
  // A path outside the save folder is refused silently, while each bad name produces one message,
  // hence the 2 below.
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(RequeteLoad::bad_name, charger_requete(bd(), dir / "interrog_3'.db"));
  EXPECT_EQ(RequeteLoad::bad_name, charger_requete(bd(), dir / "scenario.db"));
  EXPECT_EQ(2u, ui.messages.size());
  expect_unchanged();
}

TEST_F(RequetesTest, CopieRequetesWritesTheFourTablesAndReplacesOlderCopies) {
  bd().ctx.save_dir = dir.string();
  // The older file is plain text and not a table, so entete can pass check_table_file below only
  // if it was really replaced.
  std::ofstream(dir / "entete.db", std::ios::trunc) << "older";
  copie_requetes(bd());
  EXPECT_TRUE(ui.messages.empty());
  for (const char* table : {"demande", "interrog", "entete", "client_pot"})
    EXPECT_NO_THROW(check_table_file(table, dir / (std::string(table) + ".db"))) << table;
  // Reading the copy back over interrog must give the same rows as before, which checks the file's
  // content as well as its form.
  load_table_file(db(), "interrog", dir / "interrog.db");
  expect_unchanged();
  // Looks through the whole folder, as a temporary name left by the copy could belong to any of
  // the four tables.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(std::string::npos, e.path().filename().string().find(".tmp")) << e.path().filename();
}

}  // namespace
}  // namespace taviron::test
