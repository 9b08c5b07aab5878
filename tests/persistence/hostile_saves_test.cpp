// Damaged and hostile save folders: every load reads and checks all its files
// before it changes anything, and a refusal names the file, the row and the
// reason while leaving the tables, save_dir and the data folder as they were.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "persistence/bd_files.h"
#include "persistence/file_sets.h"
#include "persistence/rep_sauv_p.h"
#include "persistence/requetes_p.h"
#include "persistence/restor_p.h"
#include "persistence/save_folders.h"
#include "persistence/table_files.h"
#include "store/errors.h"
#include "support/fixtures.h"
#include "support_persistence.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

// Items 1 and 2 have a replica: the workload below asks for both.
const std::vector<TreeNode> kTree = {{"01", "01", 100, {0, 0, -1, -1}},
                                     {"11", "01", 50},
                                     {"12", "01", 40},
                                     {"21", "11", 10},
                                     {"22", "11", 20},
                                     {"23", "12", 30}};
// Has nodes 01, 11 and 12 but none of the clients 21, 22 and 23 that the saved requests name. A
// load that slips through therefore shows in the tables, and tests that need those clients write
// kTree back first.
const std::vector<TreeNode> kOther = {{"01", "01", 70, {0, 0, 0, 0}}, {"11", "01", 5}, {"12", "01", 6}};

// Everything a refused load must leave alone.
struct Snapshot {
  // Keyed by table name, each holding the text that rows() builds in rowid order, so a null turned
  // into an empty string, or two rows swapped, also counts as a change.
  std::map<std::string, std::vector<std::string>> tables;
  std::map<std::string, std::string> data_files;  // data/ but the store itself
  std::string save_dir;
  // Defaulted, so a field added to Snapshot later is compared without further work.
  bool operator==(const Snapshot&) const = default;
};

// Public members: the table of damages below reaches them.
class HostileSavesTest : public StoreTest {
 public:
  // Works in two halves: it builds a full state and saves it through the real dialog, then
  // overwrites the store with a different state. Without the second half a load that did nothing
  // and one that did everything would leave the same tables.
  HostileSavesTest() {
    bd().set_ui(ui);
    // A whole save in sauv/result/rowa/1 (Simul = 1: the placements too).
    write_tree(db(), kTree, 2);
    // Debut rises with insertion order, so it gives the row number a refusal must quote: Debut 0,
    // 1, 2 are rows 1, 2, 3 of demande.db.
    db().exec(
        "insert into demande (Debut, RW, Client, Dt) values (0, '0', '21', '1'), (1, '1', '22', '2'), "
        "(2, '0', '23', '1')");
    // Here Debut 3, 4, 5 are rows 1, 2, 3 of interrog.db; a damage made where Debut=4 is expected
    // back as "ligne 2".
    db().exec(
        "insert into interrog (Debut, RW, Client, Dt, Pot) values (3, '0', '21', '1', '0'), "
        "(4, '1', '22', '2', '1'), (5, '0', '23', '1', '0')");
    // The two placements are recorded before the dialog runs, since the save made below has to
    // find them; later tests damage distrib_4.db and distrib_5.db in the saved folder.
    enreg(bd(), "_4");
    enreg(bd(), "_5");
    bd().settings.Simul = 1;
    bd().settings.Seuil = 3;
    // Comes after the settings are filled in and before the dialog's ok, because the save is
    // expected to hold an entete row with these values.
    bd().store_settings();
    bd().rebuild_nb_donne();
    bd().ctx.save_mode = SaveMode::results;
    Trep_sauv_f dialog(bd());
    // on_show supplies the root folder for the current save_mode, so the mode must be set first.
    // The tests expect the result to be sauv/result/rowa/1.
    folder = dialog.on_show() / "1";
    dialog.nouveau_dossier("1");
    // EXPECT and not ASSERT: the fatal GoogleTest macros return from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(dialog.ok(folder));
    // Taken before the store is overwritten; it is the reference that a successful load is
    // compared with.
    saved = snapshot();
    // The state a refused load must keep: another tree, no requests, Simul 0.
    write_tree(db(), kOther, 1);
    db().exec("delete from demande");
    db().exec("delete from interrog");
    bd().settings = RunSettings{};
    bd().store_settings();
    bd().rebuild_nb_donne();
    // Put back because the save just made may leave save_dir elsewhere, and the refusal tests
    // compare it with the default.
    bd().ctx.save_dir = bd().default_save_dir();
    // Tests count messages from zero, so what the setup reported is dropped here.
    ui.messages.clear();
  }

  Snapshot snapshot() {
    Snapshot s;
    // Names the tables one by one: a table that loads can touch has to be added to this list
    // before a refusal test can notice a change in it.
    for (const char* t : {"distrib", "niveau", "demande", "interrog", "entete", "client_pot", "nb_donne"})
      s.tables[t] = rows(db(), t);
    for (const auto& e : fs::directory_iterator(bd().data_folder())) {
      std::string name = e.path().filename().string();
      // rfind with position 0 is a prefix test, so it skips simul.db and also side files of the
      // engine such as simul.db-journal, whose bytes may change without any change in the rows.
      if (name.rfind("simul.db", 0) != 0) s.data_files[name] = read_text(e.path());
    }
    s.save_dir = bd().ctx.save_dir;
    return s;
  }

  // A file beside the program folder, outside it.
  fs::path outside_file() const {
    // Named after the home folder so that homes with different names do not share it. It lies
    // beside the home, so the test that creates it has to remove it.
    return home_.path().parent_path() / (home_.path().filename().string() + "-dehors.db");
  }

  // Runs SQL on one saved file of the folder.
  void alter(const std::string& file, const std::string& sql) {
    // The handle is local and goes out of scope on return, before the load under test opens the
    // same file.
    auto copy = Database::open(folder / file, OpenMode::Plain);
    copy->exec(sql);
  }

  // Replaces a saved file by a copy of `table` without key or checks, holding `inserts`.
  void keyless(const std::string& file, const std::string& table, const std::string& inserts) {
    // The old file has to go first, or create table would meet the table that is already there.
    fs::remove(folder / file);
    // A copy, not a reference: the two changes below must not reach the shared schema that the
    // program's own checks use.
    TableDef def = table_def(table);
    // Without a key the engine accepts two rows with the same key values, which a normal saved
    // file would refuse at the insert.
    def.key.clear();
    // Lifts the not-null rule so that a null can be stored in a column such as Debut or RW.
    for (auto& c : def.columns) c.required = false;
    auto copy = Database::open(folder / file, OpenMode::Plain);
    copy->exec(create_table_sql(def, table));
    copy->exec(inserts);
  }

  // Given to bd() in the constructor; it keeps what the program would have shown to the user, in
  // order.
  RecordingUserPort ui;
  fs::path folder;
  Snapshot saved;
};

// One row of the damage table: damage spoils the saved folder, then the refusal must contain both
// file and reason.
struct HostileCase {
  const char* what;
  std::function<void(HostileSavesTest&)> damage;
  // Searched for right after "sauv/result/rowa/1/", so it may carry the row as well: "distrib.db,
  // ligne 4" checks the file and the row in one go.
  const char* file;    // the file the refusal names
  // An empty string is found in any message, so a case that leaves it empty checks only the file
  // name.
  const char* reason;  // a part of the reason
};

TEST_F(HostileSavesTest, LoadingTheWholeSaveGivesBackEveryTableAndThePlacements) {
  Trestor_f load(bd());
  load.on_show();
  ASSERT_TRUE(load.ok(folder));
  Snapshot now = snapshot();
  // client_pot is in the snapshot but not in this list, so this test makes no claim about it.
  for (const char* t : {"distrib", "niveau", "demande", "interrog", "entete", "nb_donne"})
    EXPECT_EQ(saved.tables[t], now.tables[t]) << t;
  // Only the sizes are compared, not the bytes or the rows.
  EXPECT_EQ(saved.data_files["distrib_4.db"].size(), now.data_files["distrib_4.db"].size());
  // The constructor reset the settings after saving, so Simul = 1 can only come back from the
  // saved entete row.
  EXPECT_EQ(1, bd().settings.Simul);
  EXPECT_EQ(3, bd().settings.Seuil);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(HostileSavesTest, DamagedFileIsRefusedWithItsRowAndReasonAndNothingChanges) {
  // The expected reason speaks of a limit of 3 characters, which this value passes by far. It is
  // declared outside the table because its lambda captures it by value.
  const std::string long_client(1000, '2');
  // Row numbers start at 1 while levels start at 0, so Niveau=1 is "ligne 2" of niveau.db. kTree
  // has 1, 2 and 3 nodes on levels 0, 1 and 2, which is why level 1 allows at most 2 replicas and
  // renaming level 2 to 5 leaves a gap.
  const HostileCase cases[] = {
      {"father that names no node",
       [](auto& t) { t.alter("distrib.db", "update distrib set Pere='39' where Ordre=4"); },
       "distrib.db, ligne 4", "n'est pas un noeud de l'arbre"},
      {"father two levels up",
       [](auto& t) { t.alter("distrib.db", "update distrib set Pere='01' where Ordre=4"); },
       "distrib.db, ligne 4", "niveau juste au-dessus"},
      {"null node", [](auto& t) { t.alter("distrib.db", "update distrib set Noeud=null where Ordre=2"); },
       "distrib.db, ligne 2", "Noeud est vide"},
      {"a second root", [](auto& t) { t.alter("distrib.db", "update distrib set Noeud='02' where Ordre=2"); },
       "distrib.db, ligne 2", "racine"},
      {"threshold in words", [](auto& t) { t.alter("entete.db", "update entete set Seuil='six'"); },
       "entete.db, ligne 1", "Seuil"},
      {"two settings rows", [](auto& t) { t.alter("entete.db", "insert into entete select * from entete"); },
       "entete.db", "2 lignes"},
      {"protocol 7", [](auto& t) { t.alter("entete.db", "update entete set Rowa=7"); }, "entete.db, ligne 1",
       "Rowa vaut 7"},
      {"family 9", [](auto& t) { t.alter("entete.db", "update entete set Simul=9"); }, "entete.db, ligne 1",
       "Simul vaut 9"},
      {"unknown item", [](auto& t) { t.alter("demande.db", "update demande set Dt='x' where Debut=1"); },
       "demande.db, ligne 2", "Dt"},
      {"start time in words",
       [](auto& t) { t.alter("interrog.db", "update interrog set Debut='abc' where Debut=4"); },
       "interrog.db, ligne 2", "Debut"},
      {"requester outside the tree", [](auto& t) { t.alter("demande.db", "update demande set Client='29'"); },
       "demande.db, ligne 1", "le demandeur 29 n'est pas un client de l'arbre"},
      {"requester that is not a client",
       [](auto& t) { t.alter("interrog.db", "update interrog set Client='11'"); }, "interrog.db, ligne 1",
       "le demandeur 11 n'est pas un client"},
      {"client of 1000 characters",
       [long_client](auto& t) { t.alter("demande.db", "update demande set Client='" + long_client + "'"); },
       "demande.db, ligne 1", "dépasse 3 caractères"},
      {"duplicate keys",
       [](auto& t) {
         // The rows differ only in Dt, which is not part of the key: both have Debut 0, RW 0 and
         // client 21, so row 2 repeats row 1.
         t.keyless(
             "demande.db", "demande",
             "insert into demande (Debut, RW, Client, Dt) values (0, '0', '21', '1'), (0, '0', '21', '2')");
       },
       "demande.db, ligne 2", "clé de la ligne 1 revient"},
      {"null key",
       [](auto& t) {
         // A null Debut cannot be written with alter, as the saved table's own rules would stop
         // it; hence the table without checks.
         t.keyless("interrog.db", "interrog",
                   "insert into interrog (Debut, RW, Client, Dt) values (null, '0', '21', '1')");
       },
       "interrog.db, ligne 1", "Debut est vide"},
      {"level with a gap", [](auto& t) { t.alter("niveau.db", "update niveau set Niveau=5 where Niveau=2"); },
       "niveau.db", "sans trou"},
      {"missing column",
       [](auto& t) {
         // With the file gone, alter opens a new database and creates entete with Seuil as its
         // single column.
         fs::remove(t.folder / "entete.db");
         t.alter("entete.db", "create table entete (Seuil int)");
       },
       "entete.db", "manque"},
      {"not SQLite",
       [](auto& t) { std::ofstream(t.folder / "niveau.db", std::ios::trunc) << "ceci n'est pas une table"; },
       "niveau.db", "pas une table lisible"},
      {"cut short",
       [](auto& t) {
         // SQLite pages are at least 512 bytes and a power of two in size, so 1500 bytes keep the
         // 100-byte header but end inside a page.
         std::string bytes = read_text(t.folder / "interrog.db");
         std::ofstream(t.folder / "interrog.db", std::ios::trunc | std::ios::binary) << bytes.substr(0, 1500);
       },
       "interrog.db", ""},
      {"damaged placement",
       [](auto& t) { std::ofstream(t.folder / "distrib_5.db", std::ios::trunc) << "SQLite format 3"; },
       "distrib_5.db", ""},
      // Fields a load accepts only within the ranges the program itself keeps.
      {"bandwidth 0 (a division by zero in every path cost)",
       [](auto& t) { t.alter("distrib.db", "update distrib set Bande=0 where Ordre=3"); },
       "distrib.db, ligne 3", "Bande vaut 0 : elle doit être supérieure à 0"},
      {"bandwidth empty",
       [](auto& t) { t.alter("distrib.db", "update distrib set Bande=null where Ordre=5"); },
       "distrib.db, ligne 5", "elle doit être supérieure à 0"},
      {"negative bandwidth",
       [](auto& t) { t.alter("distrib.db", "update distrib set Bande=-40 where Ordre=2"); },
       "distrib.db, ligne 2", "Bande vaut -40"},
      {"replica state -7", [](auto& t) { t.alter("distrib.db", "update distrib set D2=-7 where Ordre=4"); },
       "distrib.db, ligne 4", "D2 vaut -7"},
      {"negative client cost",
       [](auto& t) { t.alter("distrib.db", "update distrib set Transfert=-0.5 where Ordre=6"); },
       "distrib.db, ligne 6", "Transfert vaut"},
      {"infinite write cost",
       [](auto& t) { t.alter("distrib.db", "update distrib set Maj=9e999 where Ordre=6"); },
       "distrib.db, ligne 6", "Maj vaut"},
      {"negative response time",
       [](auto& t) { t.alter("interrog.db", "update interrog set Rep=-2.5 where Debut=4"); },
       "interrog.db, ligne 2", "Rep vaut"},
      {"negative time of a strategy",
       [](auto& t) { t.alter("demande.db", "update demande set Repcas=-1 where Debut=0"); },
       "demande.db, ligne 1", "Repcas vaut"},
      {"Pot mark 7", [](auto& t) { t.alter("interrog.db", "update interrog set Pot='7' where Debut=5"); },
       "interrog.db, ligne 3", "la marque Pot vaut « 7 » au lieu de 0 ou 1"},
      {"negative start time",
       [](auto& t) { t.alter("demande.db", "update demande set Debut=-1 where Debut=2"); },
       "demande.db, ligne 3", "Debut vaut -1"},
      {"negative threshold", [](auto& t) { t.alter("entete.db", "update entete set Seuil=-5"); },
       "entete.db, ligne 1", "Seuil vaut -5, hors de 0 à 32767"},
      {"reads to change below 0", [](auto& t) { t.alter("entete.db", "update entete set Nb_ecr=-2"); },
       "entete.db, ligne 1", "Nb_ecr vaut -2"},
      {"more replicas than nodes on a level",
       [](auto& t) { t.alter("niveau.db", "update niveau set Nb_repliq1=5 where Niveau=1"); },
       "niveau.db, ligne 2", "Nb_repliq1 vaut 5, hors de 0 à 2"},
      {"level count that is not the tree's",
       [](auto& t) { t.alter("niveau.db", "update niveau set Nb_noeud=4 where Niveau=1"); },
       "niveau.db, ligne 2", "le niveau 1 annonce 4 noeuds et l'arbre sauv/result/rowa/1/distrib.db en a 2"},
      {"placement of another tree",
       [](auto& t) { t.alter("distrib_4.db", "delete from distrib where Noeud='23'"); }, "distrib_4.db",
       "ce placement n'est pas celui de l'arbre chargé (le noeud 23"},
      {"placement without a replica of a requested item",
       [](auto& t) { t.alter("distrib_5.db", "update distrib set D2=-1"); }, "distrib_5.db",
       "aucune réplique de la donnée 2, que la charge demande"},
      {"link to a file outside the home",
       [](auto& t) {
         // The target is a whole, valid distrib.db, so nothing in its contents can cause the
         // refusal; only the link can.
         fs::path outside = t.outside_file();
         // overwrite_existing lets the test run again when an interrupted run left its file
         // behind.
         fs::copy_file(t.folder / "distrib.db", outside, fs::copy_options::overwrite_existing);
         fs::remove(t.folder / "distrib.db");
         fs::create_symlink(outside, t.folder / "distrib.db");
       },
       "distrib.db", "lien"},
  };
  // Lies beside the save folder and not inside it, so emptying that folder between cases leaves it
  // alone.
  const std::string pristine = folder.string() + ".pristine";
  fs::copy(folder, pristine);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the intact save, otherwise the first damage would be reported again in
    // later cases. remove_all deletes a symbolic link itself and not its target.
    fs::remove_all(folder);
    fs::copy(pristine, folder);
    c.damage(*this);
    // Taken after the damage and before on_show, so a change made merely by showing the dialog
    // would be caught too.
    Snapshot before = snapshot();
    ui.messages.clear();
    Trestor_f load(bd());
    load.on_show();
    // Only UserError is caught: an engine error that escapes as another type fails the test
    // instead of passing for a refusal.
    try {
      load.ok(folder);
      // Not fatal, so the remaining damages are still tried after one that loads.
      ADD_FAILURE() << "loaded";
    } catch (const UserError& e) {
      std::string m = e.what();
      // The path is expected relative to the home and with forward slashes, as the user sees it.
      EXPECT_NE(std::string::npos, m.find(std::string("sauv/result/rowa/1/") + c.file)) << m;
      EXPECT_NE(std::string::npos, m.find(c.reason)) << m;
      EXPECT_NE(std::string::npos, m.find("rien n'a été changé")) << m;
    }
    EXPECT_TRUE(before == snapshot());
    // before is taken anew for each case, so a drift left by an earlier case would go unseen
    // there; this compares with a fixed value.
    EXPECT_EQ(bd().default_save_dir(), bd().ctx.save_dir);
  }
  fs::remove_all(pristine);
  fs::remove(outside_file());
}

// A saved copy in write-ahead-log mode (made by another tool) is read like
// any copy, and the engine's -wal and -shm files do not stay beside it.
TEST_F(HostileSavesTest, WriteAheadLogCopyIsReadAndLeavesNoSideFile) {
  // The journal mode is stored in the file itself, so whoever opens these copies later gets
  // write-ahead logging again.
  for (const char* file : {"distrib.db", "interrog.db", "demande.db"}) alter(file, "PRAGMA journal_mode=WAL");
  write_tree(db(), kTree, 2);
  bd().ctx.save_dir = folder.string();
  // The file alone is enough: SQLite moves the log into the database and deletes it when the last
  // connection closes. The copy keeps the mode, so the scenario path is tested with it as well.
  fs::copy_file(folder / "interrog.db", folder / "interrog_1.db");
  EXPECT_EQ(RequeteLoad::loaded, charger_requete(bd(), folder / "interrog_1.db"));
  Trestor_f load(bd());
  load.on_show();
  ASSERT_TRUE(load.ok(folder));
  EXPECT_EQ(saved.tables["distrib"], rows(db(), "distrib"));
  // Run after both loads, so it covers the scenario copy and the files of the whole save.
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(name.ends_with("-shm") || name.ends_with("-wal")) << name << " left beside the copy";
  }
}

TEST_F(HostileSavesTest, FolderWithoutAnySavedFileIsRefused) {
  fs::path empty = folder.parent_path() / "2";
  fs::create_directories(empty);
  Snapshot before = snapshot();
  Trestor_f load(bd());
  load.on_show();
  EXPECT_THROW(load.ok(empty), UserError);
  // The refusal is also reported through the user port: five messages come before or with the
  // exception, not just the first missing file.
  EXPECT_EQ(5u, ui.messages.size());
  EXPECT_TRUE(before == snapshot());
}

// charger_requete reports a bad file by its return value and one message, where the restore dialog
// throws. Three damages are tried: a repeated key, a null RW and an item that does not exist.
TEST_F(HostileSavesTest, HostileScenarioIsRefusedInFrenchAndNotCopiedIntoData) {
  // The requests must come from clients of the current tree.
  write_tree(db(), kTree, 2);
  bd().ctx.save_dir = folder.string();
  keyless("interrog_2.db", "interrog",
          "insert into interrog (Debut, RW, Client, Dt) values (3, '0', '21', '1'), (3, '0', '21', '2')");
  keyless("interrog_3.db", "interrog",
          "insert into interrog (Debut, RW, Client, Dt) values (3, null, '21', '1')");
  // The constructor emptied interrog, so this writes a file with its normal key and checks but no
  // rows; the insert that follows becomes row 1. Its item 7 breaks no rule of the table, only one
  // of the load.
  save_table_file(db(), "interrog", folder / "interrog_4.db");
  alter("interrog_4.db", "insert into interrog (Debut, RW, Client, Dt) values (9, '0', '22', '7')");
  for (const char* name : {"interrog_2.db", "interrog_3.db", "interrog_4.db"}) {
    SCOPED_TRACE(name);
    Snapshot before = snapshot();
    ui.messages.clear();
    EXPECT_EQ(RequeteLoad::invalid_file, charger_requete(bd(), folder / name));
    ASSERT_EQ(1u, ui.messages.size());
    // rfind from position 0 returns 0 only if the message begins with this text.
    EXPECT_EQ(0u, ui.messages[0].rfind(std::string("Chargement de ") + name + " impossible : ", 0))
        << ui.messages[0];
    EXPECT_NE(std::string::npos, ui.messages[0].find("ligne")) << ui.messages[0];
    // "constraint" is a word of SQLite's own error texts; its absence shows that the rows were
    // checked before an insert could fail.
    EXPECT_EQ(std::string::npos, ui.messages[0].find("constraint")) << ui.messages[0];
    EXPECT_TRUE(before == snapshot());
    EXPECT_FALSE(fs::exists(bd().data_folder() / name));
  }
}

// A scenario file with the table and no request has nothing to replay: it
// would leave an empty sequence and a workload cut to nothing.
TEST_F(HostileSavesTest, EmptyScenarioFileIsRefused) {
  write_tree(db(), kTree, 2);
  bd().ctx.save_dir = folder.string();
  save_table_file(db(), "interrog", folder / "interrog_5.db");
  alter("interrog_5.db", "delete from interrog");
  // Inserted after the file was written, so that the store has a request to lose: if the empty
  // scenario were loaded, the snapshots would differ.
  db().exec("insert into interrog (Debut, RW, Client, Dt, Pot) values (3, '0', '21', '1', '0')");
  Snapshot before = snapshot();
  ui.messages.clear();
  EXPECT_EQ(RequeteLoad::invalid_file, charger_requete(bd(), folder / "interrog_5.db"));
  ASSERT_EQ(1u, ui.messages.size());
  EXPECT_EQ(
      "Chargement de interrog_5.db impossible : sauv/result/rowa/1/interrog_5.db : le scénario ne contient "
      "aucune requête",
      ui.messages[0]);
  EXPECT_TRUE(before == snapshot());
}

TEST_F(HostileSavesTest, DamagedWorkloadBesideTheScenarioRefusesTheWholeLoad) {
  write_tree(db(), kTree, 2);
  bd().ctx.save_dir = folder.string();
  fs::copy_file(folder / "interrog.db", folder / "interrog_1.db");
  // The scenario copied above is intact, so the refusal can only come from demande.db, which is
  // read along with it from save_dir.
  alter("demande.db", "update demande set RW='r'");
  Snapshot before = snapshot();
  EXPECT_EQ(RequeteLoad::invalid_file, charger_requete(bd(), folder / "interrog_1.db"));
  EXPECT_TRUE(before == snapshot());
}

TEST_F(HostileSavesTest, PlacementRunLoadsOnlyATreeThatChecks) {
  write_tree(db(), kTree, 2);
  auto tree = rows(db(), "distrib");
  bd().ctx.save_dir = folder.string();
  // Otherwise the placement has the same nodes as the store, so a father 99 appearing in distrib
  // would show that it was loaded in spite of the check.
  alter("distrib_4.db", "update distrib set Pere='99' where Ordre=5");
  remplir(bd(), "_4");
  // remplir does not throw here; the single message "db" is the only sign of the refusal.
  EXPECT_EQ(std::vector<std::string>{"db"}, ui.messages);
  EXPECT_EQ(tree, rows(db(), "distrib"));
}

TEST_F(HostileSavesTest, SavesThatCannotWriteEveryFileWriteNoneAndSaySo) {
  write_tree(db(), kTree, 2);
  // A fresh home's save_dir, sauv/struct/0, does not exist.
  bd().ctx.save_dir = bd().default_save_dir();
  // Both saves go through the same checks, wrapped in std::function because two lambdas have two
  // different types.
  for (auto save : {std::function<void()>([&] { copie_requetes(bd()); }),
                    std::function<void()>([&] { copie_structure(bd()); })}) {
    Snapshot before = snapshot();
    ui.messages.clear();
    try {
      save();
      ADD_FAILURE() << "saved";
    } catch (const UserError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("rien n'a été changé")) << e.what();
      EXPECT_NE(std::string::npos, std::string(e.what()).find("sauv/struct/0")) << e.what();
    }
    EXPECT_FALSE(ui.messages.empty());
    for (const auto& m : ui.messages) EXPECT_EQ("db", m);
    EXPECT_TRUE(before == snapshot());
  }
  // A failed save must not create the missing folder either; the snapshot does not look under
  // sauv, so this is checked apart.
  EXPECT_FALSE(fs::exists(bd().sauv_folder() / "struct" / "0"));
}

// A fixed placement lives in data/: without a save folder yet it is kept
// there alone; with one, a copy that cannot be written there leaves the
// data copy unwritten too.
TEST_F(HostileSavesTest, PlacementSaveWithoutASaveFolderKeepsTheDataCopyAndIsAllOrNothingWithOne) {
  write_tree(db(), kTree, 2);
  const auto tree = rows(db(), "distrib");
  // Removed so that finding it again below proves that this call wrote it.
  fs::remove(bd().data_folder() / "distrib_4.db");
  bd().ctx.save_dir = bd().default_save_dir();
  // False tells the caller that no copy went to a save folder; it is not a failure, as the data
  // copy is written.
  EXPECT_FALSE(sauver_placement(bd(), "_4"));
  {
    // ReadOnly does not create a missing file, so the open itself fails if nothing was saved.
    auto copy = Database::open(bd().data_folder() / "distrib_4.db", OpenMode::ReadOnly);
    EXPECT_EQ(tree, rows(*copy, "distrib"));
  }
  EXPECT_FALSE(fs::exists(bd().sauv_folder() / "struct" / "0"));

  bd().ctx.save_dir = folder.string();
  fs::remove(folder / "distrib_5.db");
  // A file cannot replace a folder of the same name, which makes the write fail whatever rights
  // the user has.
  fs::create_directories(folder / "distrib_5.db");  // a folder where the copy would go
  Snapshot before = snapshot();
  ui.messages.clear();
  EXPECT_THROW(sauver_placement(bd(), "_5"), UserError);
  EXPECT_EQ(std::vector<std::string>{"db"}, ui.messages);
  EXPECT_TRUE(before == snapshot()) << "the data copy of Placement2 is the one saved before";
}

TEST_F(HostileSavesTest, PlacementSaveWritesBothCopiesTogether) {
  write_tree(db(), kTree, 2);
  bd().ctx.save_dir = folder.string();
  // One of the two targets cannot be written: a folder holds its name.
  fs::remove(folder / "distrib_4.db");
  fs::create_directory(folder / "distrib_4.db");
  std::string data_copy = read_text(bd().data_folder() / "distrib_4.db");
  // The store must differ from what the data copy holds, or an unwanted rewrite of that copy would
  // give the same rows and pass unnoticed.
  write_tree(db(), kOther, 1);
  EXPECT_THROW(sauver_placement(bd(), "_4"), UserError);
  EXPECT_EQ(data_copy, read_text(bd().data_folder() / "distrib_4.db"));
  // A staged file left behind would mean the refused save did not clean up after itself.
  for (const auto& e : fs::directory_iterator(bd().data_folder()))
    EXPECT_EQ(std::string::npos, e.path().filename().string().find(".tmp")) << e.path();
}

TEST_F(HostileSavesTest, RefusedSaveDialogOkLeavesSaveDirWhereItWas) {
  write_tree(db(), kTree, 2);
  bd().ctx.save_mode = SaveMode::structure;
  Trep_sauv_f dialog(bd());
  fs::path root = dialog.on_show();
  // The obstacle is on niveau.db while the last check looks for distrib.db, so a save that writes
  // files one after the other without staging them would be caught.
  fs::create_directories(root / "6" / "niveau.db");  // niveau.db cannot be written
  const std::string before = bd().ctx.save_dir;
  EXPECT_THROW(dialog.ok(root / "6"), UserError);
  EXPECT_EQ(before, bd().ctx.save_dir);
  EXPECT_FALSE(fs::exists(root / "6" / "distrib.db"));
}

}  // namespace
}  // namespace taviron::test
