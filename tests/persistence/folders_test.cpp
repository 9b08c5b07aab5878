// The two folder dialogs: roots, confinement, refusals, "Nouveau dossier",
// and the round trip of a structure through a save folder.
#include <gtest/gtest.h>

#include <fstream>

#include "mainwindow/menu_p.h"
#include "persistence/bd_files.h"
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

// Runs the save dialog and the load dialog against a test store and compares table rows,
// ctx.save_dir and the messages caught by ui. In several tests kTreeA is saved into a numbered
// folder, kTreeB replaces it in the store, and the load must either bring kTreeA back or, when
// refused, leave kTreeB as it was. ctx.save_mode and the Rowa setting are set before
// Trep_sauv_f::on_show, which picks the root from them, and on_show comes before ok and
// nouveau_dossier. The last tests check typed folder names, scenario names and how the chosen
// folder is carried to the next run.
const std::vector<TreeNode> kTreeA = {{"01", "01", 100, {0, -1, -1, -1}},
                                      {"11", "01", 50},
                                      {"12", "01", 40, {-1, 0, -1, -1}},
                                      {"21", "11", 10},
                                      {"22", "11", 20},
                                      {"23", "12", 30, {0, -1, -1, -1}}};
// Three nodes on two levels against six on three in kTreeA, so the rows of the two trees can never
// compare equal. The level argument given to write_tree follows the depth below the root: 2 for
// kTreeA, 1 here.
const std::vector<TreeNode> kTreeB = {{"01", "01", 70, {0, 0, 0, 0}}, {"11", "01", 5}, {"12", "01", 6}};

// Gives each test a store whose user port is ui, so refusals can be checked by the messages they
// leave, and a shortcut that makes a numbered structure save through the real dialog.
class FoldersTest : public StoreTest {
 protected:
  // Members are built before the constructor body runs, so ui already exists when it is
  // registered.
  FoldersTest() { bd().set_ui(ui); }
  fs::path sauv() { return bd().sauv_folder(); }
  // A structure save of the current tree into sauv/struct/<n> through the dialog.
  fs::path save_structure(const std::string& n) {
    // Must come before on_show, which derives the root from it. The mode stays at structure after
    // the helper returns.
    bd().ctx.save_mode = SaveMode::structure;
    Trep_sauv_f dialog(bd());
    dialog.on_show();
    // ok refuses a folder that does not exist, so the folder is created first.
    dialog.nouveau_dossier(n);
    // EXPECT and not ASSERT: gtest's fatal assertions can only be used in functions returning
    // void.
    EXPECT_TRUE(dialog.ok(dialog.root() / n));
    return dialog.root() / n;
  }
  RecordingUserPort ui;
};

TEST_F(FoldersTest, StructureSavedAndLoadedBackGivesTheSameTreeAndLevels) {
  write_tree(db(), kTreeA, 2);
  // A size other than the 1000 set before the load, so reading 250 afterwards shows that it came
  // back with the saved structure.
  bd().store_data_size(250);
  auto distrib = rows(db(), "distrib");
  auto niveau = rows(db(), "niveau");
  fs::path folder = save_structure("12");
  EXPECT_EQ(folder_text(folder), bd().ctx.save_dir);
  EXPECT_TRUE(ui.messages.empty());

  write_tree(db(), kTreeB, 1);
  // The save left save_dir on folder 12. Without this reset the check after the load would pass
  // even if the load never set it.
  bd().ctx.save_dir = bd().default_save_dir();
  bd().ctx.data_size_mb = 1000;
  Trestor_f load(bd());
  load.on_show();
  ASSERT_TRUE(load.ok(sauv() / "struct" / "12"));

  EXPECT_EQ(distrib, rows(db(), "distrib"));
  EXPECT_EQ(niveau, rows(db(), "niveau"));
  EXPECT_EQ(folder_text(folder), bd().ctx.save_dir);
  EXPECT_EQ(250, bd().ctx.data_size_mb);
  // A structure-only folder: one message per missing request file, tree and levels loaded.
  EXPECT_EQ(std::vector<std::string>(3, "fichier requete innexistant"), ui.messages);
}

TEST_F(FoldersTest, SavedCopiesAreSingleTableFilesNamedAfterTheirTable) {
  write_tree(db(), kTreeA, 2);
  fs::path folder = save_structure("3");
  for (const char* table : {"distrib", "niveau"}) {
    auto copy = Database::open(folder / (std::string(table) + ".db"), OpenMode::ReadOnly);
    // Exactly one table, together with the name check below, shows that no other table of the
    // store slipped into the copy.
    EXPECT_EQ(1, value_int(copy->scalar("select count(*) from sqlite_master where type='table'")));
    EXPECT_TRUE(copy->table_exists(table));
  }
}

TEST_F(FoldersTest, FolderWithSimulOneAlsoRestoresTheFixedPlacements) {
  // Two placements of the same tree (a load refuses those of another tree).
  std::vector<TreeNode> other_replicas = kTreeA;
  // Node 01 loses its only 0 and node 22 gets two, while names and parents stay the same. The two
  // placements therefore differ in their rows but belong to the same tree.
  other_replicas[0].d = {-1, -1, -1, -1};
  other_replicas[4].d = {0, 0, -1, -1};
  write_tree(db(), other_replicas, 2);
  auto placement1 = rows(db(), "distrib");
  // Keeps the current distrib as data/distrib_4.db, so it has to run before the next write_tree
  // replaces the rows.
  enreg(bd(), "_4");
  write_tree(db(), kTreeA, 2);
  auto placement2 = rows(db(), "distrib");
  enreg(bd(), "_5");
  bd().settings.Simul = 1;
  bd().store_settings();
  bd().ctx.save_mode = SaveMode::results;
  Trep_sauv_f dialog(bd());
  fs::path root = dialog.on_show();
  EXPECT_EQ(sauv() / "result" / "rowa", root);
  dialog.nouveau_dossier("2");
  ASSERT_TRUE(dialog.ok(root / "2"));
  EXPECT_TRUE(fs::exists(root / "2" / "distrib_4.db"));
  EXPECT_TRUE(fs::exists(root / "2" / "entete.db"));

  // With the copies in the data folder gone, the files read back below can only have been put
  // there by the load.
  fs::remove(bd().data_folder() / "distrib_4.db");
  fs::remove(bd().data_folder() / "distrib_5.db");
  // Set back to 0 and stored, so the 1 expected after the load must come from the saved folder.
  bd().settings.Simul = 0;
  bd().store_settings();

  Trestor_f load(bd());
  load.on_show();
  ASSERT_TRUE(load.ok(root / "2"));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(1, bd().settings.Simul);
  // This replaces the store's distrib, so the two placements are loaded and compared one after the
  // other.
  load_table_file(db(), "distrib", bd().data_folder() / "distrib_4.db");
  EXPECT_EQ(placement1, rows(db(), "distrib"));
  load_table_file(db(), "distrib", bd().data_folder() / "distrib_5.db");
  EXPECT_EQ(placement2, rows(db(), "distrib"));

  // With the restored Simul of 1, the three placement entries are enabled and simul_stratg stays
  // off.
  MenuStates states = menu_states_after_load(startup_menu_states(), bd().settings.Simul);
  EXPECT_TRUE(states.simul_plac);
  EXPECT_TRUE(states.auto_plac);
  EXPECT_TRUE(states.struct_placements);
  EXPECT_FALSE(states.simul_stratg);
}

TEST_F(FoldersTest, DamagedPlacementInTheFolderLeavesTheDataFolderCopyWhole) {
  write_tree(db(), kTreeA, 2);
  // Both placements are taken from the same rows, so the folder gets a full pair and the file
  // damaged below is its only defect.
  enreg(bd(), "_4");
  enreg(bd(), "_5");
  auto placement = rows(db(), "distrib");
  bd().settings.Simul = 1;
  bd().store_settings();
  bd().ctx.save_mode = SaveMode::results;
  Trep_sauv_f dialog(bd());
  fs::path folder = dialog.on_show() / "1";
  dialog.nouveau_dossier("1");
  ASSERT_TRUE(dialog.ok(folder));
  // The text begins like an SQLite header, but has a space where the real one has a zero byte, so
  // it cannot be read as a database. The temporary stream closes at the end of the statement,
  // before the load reads the file.
  std::ofstream(folder / "distrib_4.db", std::ios::trunc) << "SQLite format 3 but cut short";
  write_tree(db(), kTreeB, 1);

  auto tree_b = rows(db(), "distrib");
  const std::string dir = bd().ctx.save_dir;

  Trestor_f load(bd());
  load.on_show();
  // The whole load is refused: the tree stays, and so does the data folder's copy.
  EXPECT_THROW(load.ok(folder), UserError);
  EXPECT_EQ(std::vector<std::string>{"db"}, ui.messages);
  EXPECT_EQ(tree_b, rows(db(), "distrib"));
  // Comes after the check of tree_b because it overwrites distrib in the store.
  load_table_file(db(), "distrib", bd().data_folder() / "distrib_4.db");
  EXPECT_EQ(placement, rows(db(), "distrib"));
}

TEST_F(FoldersTest, SavedTreeWithDuplicateKeysIsNotLoadedAndTheTreeStays) {
  write_tree(db(), kTreeA, 2);
  fs::path folder = save_structure("4");
  {
    // A copy without its key, holding two rows with the same Ordre.
    fs::remove(folder / "distrib.db");
    auto bad = Database::open(folder / "distrib.db", OpenMode::Plain);
    const TableDef& def = table_def("distrib");
    TableDef keyless = def;
    // Without a key the table accepts two rows with Ordre 1, which the normal definition would
    // reject at the insert.
    keyless.key.clear();
    bad->exec(create_table_sql(keyless, "distrib"));
    bad->exec("insert into distrib (Ordre, Noeud, Pere) values (1, '01', '01'), (1, '11', '01')");
  }
  write_tree(db(), kTreeB, 1);
  auto before = rows(db(), "distrib");
  Trestor_f load(bd());
  load.on_show();
  EXPECT_THROW(load.ok(folder), UserError);
  // at(0) throws when no message was recorded, so a silent refusal fails the test instead of
  // reading past the end.
  EXPECT_EQ("db", ui.messages.at(0));
  EXPECT_EQ(before, rows(db(), "distrib"));
}

// An empty folder stands for sauv/ itself.
struct RefusalCase {
  std::string folder;  // below sauv/
  bool refused;
};

TEST_F(FoldersTest, LoadDialogRefusesTheFoldersThatHoldSaves) {
  // Only a folder one step below struct, result/rowa or result/vote is accepted. Trailing slashes
  // and dots do not change the answer, and ".." is resolved first: struct/3/../.. is sauv/ itself,
  // and struct/../../data lies outside it. The test creates none of these folders, so the answer
  // does not depend on their existing.
  const RefusalCase cases[] = {{"", true},
                               {"struct", true},
                               {"result", true},
                               {"result/rowa", true},
                               {"result/vote", true},
                               {"result/rowa/", true},
                               {"struct/./", true},
                               {"struct/3", false},
                               {"struct/12/", false},
                               {"result/rowa/2", false},
                               {"result/vote/0", false},
                               {"struct/3/../..", true},
                               {"../data", true},
                               {"struct/../../data", true}};
  Trestor_f load(bd());
  load.on_show();
  for (const auto& c : cases) EXPECT_EQ(c.refused, load.refused(sauv() / c.folder)) << "sauv/" << c.folder;
  EXPECT_TRUE(load.refused(bd().program_folder()));
  EXPECT_TRUE(load.refused(fs::path("/")));
}

TEST_F(FoldersTest, SymbolicLinkLeadingOutOfTheRootIsRefused) {
  fs::create_directories(sauv() / "struct");
  fs::create_directories(home_.path() / "elsewhere" / "5");
  // By its spelling lien lies below sauv/struct, but it resolves to a folder outside sauv, so
  // comparing path text alone would let it through.
  fs::create_directory_symlink(home_.path() / "elsewhere", sauv() / "struct" / "lien");
  Trestor_f load(bd());
  load.on_show();
  EXPECT_TRUE(load.refused(sauv() / "struct" / "lien" / "5"));
  // The last part does not exist, yet the link above it must still be noticed.
  EXPECT_TRUE(load.refused(sauv() / "struct" / "lien" / "not-yet"));
  EXPECT_EQ(sauv(), load.confine(sauv() / "struct" / "lien" / "5"));
  bd().ctx.save_mode = SaveMode::structure;
  Trep_sauv_f dialog(bd());
  dialog.on_show();
  EXPECT_FALSE(dialog.ok(sauv() / "struct" / "lien"));
  // A false result is not enough: nothing may have been written through the link either.
  EXPECT_FALSE(fs::exists(home_.path() / "elsewhere" / "distrib.db"));
}

// sauv/ itself on another disk: the user's link is followed, for saves, the
// request files and both loads; a link inside it is still refused, by name.
TEST_F(FoldersTest, SaveRootThatIsALinkSavesAndLoadsThroughIt) {
  const fs::path disk = home_.path() / "autre_disque" / "sauv";
  fs::create_directories(disk);
  // The link has to be made while nothing is at sauv yet, since creating it fails if the name is
  // taken.
  fs::create_directory_symlink(disk, sauv());
  write_tree(db(), kTreeA, 2);
  db().exec("insert into demande (Debut, RW, Client, Dt) values (0, '0', '21', '1'), (1, '1', '23', '1')");
  db().exec(
      "insert into interrog (Debut, RW, Client, Dt, Pot) values (2, '0', '21', '1', '0'), "
      "(3, '1', '23', '1', '0')");
  bd().rebuild_nb_donne();
  const auto distrib = rows(db(), "distrib");
  const auto interrog = rows(db(), "interrog");
  fs::path folder = save_structure("3");
  // Writes into ctx.save_dir, which the save just above set to folder 3, so the request files join
  // the tree there.
  copie_requetes(bd());
  // A second copy of the same rows under a scenario name, for charger_requete below.
  save_table_file(db(), "interrog", folder / "interrog_1.db");
  EXPECT_TRUE(fs::exists(disk / "struct" / "3" / "distrib.db"));
  EXPECT_TRUE(fs::exists(disk / "struct" / "3" / "demande.db"));
  // The shown path keeps the name sauv and not the place on the other disk that the link leads to.
  EXPECT_EQ("sauv/struct/3", shown_path(bd(), folder));

  write_tree(db(), kTreeB, 1);
  // Both request tables are emptied so that the rows compared after the load can only come from
  // the saved files.
  db().exec("delete from interrog");
  db().exec("delete from demande");
  Trestor_f load(bd());
  load.on_show();
  ASSERT_TRUE(load.ok(folder)) << "the load went through the link of sauv";
  EXPECT_EQ(distrib, rows(db(), "distrib"));
  EXPECT_EQ(interrog, rows(db(), "interrog"));
  // The folder load has just refilled interrog. Emptying it again makes the two rows counted below
  // the work of charger_requete.
  db().exec("delete from interrog");
  EXPECT_EQ(RequeteLoad::loaded, charger_requete(bd(), folder / "interrog_1.db"));
  EXPECT_EQ(2u, rows(db(), "interrog").size());
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();

  // Inside the linked root, a file that is a link is refused and named as a link.
  fs::copy_file(folder / "distrib.db", home_.path() / "autre_disque" / "distrib.db");
  fs::remove(folder / "distrib.db");
  // The link leads to a sound copy of the same table, so the refusal is due to the link and not to
  // the content.
  fs::create_symlink(home_.path() / "autre_disque" / "distrib.db", folder / "distrib.db");
  try {
    load.ok(folder);
    ADD_FAILURE() << "loaded through a link inside sauv";
  } catch (const UserError& e) {
    EXPECT_NE(std::string::npos,
              std::string(e.what()).find("sauv/struct/3/distrib.db est un lien symbolique"))
        << e.what();
  }
  // A folder inside it that is a link is refused by both dialogs.
  fs::create_directory_symlink(folder, sauv() / "struct" / "4");
  // This link points to a folder inside the same root and is still refused: the rule is about
  // being a link, not about where it leads.
  EXPECT_TRUE(load.refused(sauv() / "struct" / "4"));
  bd().ctx.save_mode = SaveMode::structure;
  Trep_sauv_f dialog(bd());
  dialog.on_show();
  EXPECT_FALSE(dialog.ok(sauv() / "struct" / "4"));
}

TEST_F(FoldersTest, ConfineSendsFoldersOutsideBackToTheRoot) {
  bd().ctx.save_mode = SaveMode::structure;
  Trep_sauv_f dialog(bd());
  fs::path root = dialog.on_show();
  // A folder below the root comes back unchanged, even though the test never creates 7.
  EXPECT_EQ(root / "7", dialog.confine(root / "7"));
  EXPECT_EQ(root, dialog.confine(sauv() / "result"));
  // Starts with the root as text, but resolves to sauv/result, a sibling of struct.
  EXPECT_EQ(root, dialog.confine(root / ".." / "result"));
  EXPECT_EQ(root, dialog.confine(sauv() / "structure"));  // shares a prefix, not a component
}

TEST_F(FoldersTest, SaveDialogRootFollowsModeAndProtocol) {
  // One dialog object serves all three cases, so on_show must work out the root afresh at each
  // call.
  Trep_sauv_f dialog(bd());
  bd().ctx.save_mode = SaveMode::structure;
  bd().settings.Rowa = 1;
  EXPECT_EQ(sauv() / "struct", dialog.on_show());
  bd().ctx.save_mode = SaveMode::results;
  // Rowa at 1 gives the vote folder and at 0 the rowa folder. In structure mode the value 1 had no
  // effect on the root.
  EXPECT_EQ(sauv() / "result" / "vote", dialog.on_show());
  bd().settings.Rowa = 0;
  EXPECT_EQ(sauv() / "result" / "rowa", dialog.on_show());
}

TEST_F(FoldersTest, SaveDialogOkRefusesItsRootAndMissingFolders) {
  write_tree(db(), kTreeA, 2);
  bd().ctx.save_mode = SaveMode::structure;
  std::string before = bd().ctx.save_dir;
  Trep_sauv_f dialog(bd());
  fs::path root = dialog.on_show();
  EXPECT_FALSE(dialog.ok(root));
  // Appending an empty part only adds a trailing separator, so this is the root again under
  // another spelling.
  EXPECT_FALSE(dialog.ok(root / ""));
  EXPECT_FALSE(dialog.ok(root / "99"));
  EXPECT_FALSE(dialog.ok(sauv()));
  EXPECT_EQ(before, bd().ctx.save_dir);
  EXPECT_FALSE(fs::exists(root / "distrib.db"));
  // These refusals are silent: the caller learns of them from the false result alone.
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FoldersTest, NouveauDossierSetsSaveDirBeforeItsChecks) {
  bd().ctx.save_mode = SaveMode::structure;
  Trep_sauv_f dialog(bd());
  fs::path root = dialog.on_show();
  std::string start = bd().ctx.save_dir;

  // None of these is a plain number. Each is turned down before save_dir is touched and leaves one
  // message, hence the seven expected below.
  for (const char* bad : {"", "abc", "-3", "1 2", "..", "3/4", "12'"}) {
    EXPECT_FALSE(dialog.nouveau_dossier(bad)) << bad;
    EXPECT_EQ(start, bd().ctx.save_dir) << bad;
  }
  EXPECT_EQ(std::vector<std::string>(7, "répertoire invalide"), ui.messages);
  ui.messages.clear();

  // The name is taken as a number, so 012 creates folder 12 and later collides with a typed 12.
  EXPECT_TRUE(dialog.nouveau_dossier("012"));
  EXPECT_TRUE(fs::is_directory(root / "12"));
  EXPECT_EQ((root / "12").string(), bd().ctx.save_dir);

  // Put back so that the next call's change can be seen. That call returns false because folder 12
  // exists, yet save_dir has already moved to it.
  bd().ctx.save_dir = start;
  EXPECT_FALSE(dialog.nouveau_dossier("12"));
  EXPECT_EQ(std::vector<std::string>{"Ce répertoire existe déja.\rChoisissez un autre S.V.P."}, ui.messages);
  EXPECT_EQ((root / "12").string(), bd().ctx.save_dir);
}

TEST_F(FoldersTest, NouveauDossierAsksWithAnEmptyBoxAndCancelDoesNothing) {
  bd().ctx.save_mode = SaveMode::structure;
  Trep_sauv_f dialog(bd());
  fs::path root = dialog.on_show();
  std::string start = bd().ctx.save_dir;
  // The first call gets a cancel and the second gets 5. Both prompts are recorded, each with an
  // empty starting text.
  ui.answers = {std::nullopt, std::string("5")};
  dialog.nouveau_dossier();
  EXPECT_EQ(start, bd().ctx.save_dir);
  dialog.nouveau_dossier();
  EXPECT_TRUE(fs::is_directory(root / "5"));
  EXPECT_EQ(std::vector<std::string>(2, ""), ui.prompts);
}

TEST_F(FoldersTest, LoadDialogRefusalChangesNothing) {
  write_tree(db(), kTreeA, 2);
  save_structure("1");
  write_tree(db(), kTreeB, 1);
  auto before = rows(db(), "distrib");
  std::string dir = bd().ctx.save_dir;
  fs::create_directories(sauv() / "result" / "rowa");
  // Puts a sound distrib.db in result/rowa itself, so the refusal comes from the folder's place in
  // the tree and not from a missing file.
  fs::copy(sauv() / "struct" / "1" / "distrib.db", sauv() / "result" / "rowa" / "distrib.db");
  Trestor_f load(bd());
  load.on_show();
  EXPECT_FALSE(load.ok(sauv() / "result" / "rowa"));
  EXPECT_FALSE(load.ok(sauv() / "struct" / "77"));
  EXPECT_EQ(before, rows(db(), "distrib"));
  EXPECT_EQ(dir, bd().ctx.save_dir);
}

TEST_F(FoldersTest, CopieRequetesIntoAMissingFolderSavesNothing) {
  // Set directly, because the dialog would not accept a folder that does not exist.
  bd().ctx.save_dir = (sauv() / "struct" / "404").string();
  EXPECT_THROW(copie_requetes(bd()), UserError);
  // The copy does not stop at its first failure: four messages are recorded before the exception
  // reaches the caller.
  EXPECT_EQ(std::vector<std::string>(4, "db"), ui.messages);
  EXPECT_FALSE(fs::exists(sauv() / "struct" / "404"));
}

// Accepted text must give a path strictly below the root, and any other must throw UserError.
struct InputCase {
  std::string text;
  bool accepted;
};

TEST(FolderFromInput, RefusesQuotesDotsAndAbsolutePaths) {
  const fs::path root = fs::path("/p") / "sauv";
  // Dot parts are refused even where the result would stay inside, as in struct/./3, while a
  // doubled slash is accepted and collapsed. Quotes, backticks and backslashes are refused
  // wherever they stand.
  const InputCase cases[] = {{"struct/3", true},    {"result/rowa/2", true}, {"struct//3", true},
                             {"", false},           {"..", false},           {"struct/../..", false},
                             {"struct/./3", false}, {"/etc", false},         {"struct/3'", false},
                             {"\"struct\"", false}, {"struct\\3", false},    {"`x`", false}};
  for (const auto& c : cases) {
    if (c.accepted) {
      fs::path p = folder_from_input(root, c.text);
      EXPECT_TRUE(strictly_below(root, p)) << c.text;
    } else {
      EXPECT_THROW(folder_from_input(root, c.text), UserError) << c.text;
    }
  }
  EXPECT_EQ(root / "struct" / "3", folder_from_input(root, "struct//3"));
}

TEST(ScenarioName, OnlyInterrogNumberDb) {
  // Leading zeros are allowed, so 007 passes.
  for (const char* good : {"interrog_0.db", "interrog_12.db", "interrog_007.db"})
    EXPECT_TRUE(is_scenario_name(good));
  // The whole name must match, in lower case and with at least one digit. A separator makes it a
  // path and is refused, and so is a number of ten digits.
  for (const char* bad :
       {"interrog.db", "interrog_.db", "interrog_1.px", "interrog_1.db.db", "interrog_x.db", "Interrog_1.db",
        "interrog_1'.db", "../interrog_1.db", "interrog_1/.db", "interrog_1234567890.db", "demande.db"})
    EXPECT_FALSE(is_scenario_name(bad)) << bad;
}

TEST_F(FoldersTest, SaveDirCarriedToTheNextRunUnderSauvOnly) {
  bd().ctx.save_mode = SaveMode::structure;
  Trep_sauv_f dialog(bd());
  fs::path root = dialog.on_show();
  dialog.nouveau_dossier("8");
  std::string chosen = bd().ctx.save_dir;
  // A reopened store starts on the default folder; only restore_save_dir brings the chosen one
  // back.
  reopen();
  EXPECT_EQ(bd().default_save_dir(), bd().ctx.save_dir);
  restore_save_dir(bd());
  EXPECT_EQ(chosen, bd().ctx.save_dir);

  // A damaged record, in the store's row or in the file of earlier versions
  // (read while no row exists), leaves the start-up value.
  for (const char* damaged : {"../../etc", "/etc", "struct/'8'"}) {
    // Bound as a parameter, so the quotes in the third value reach the row unchanged.
    db().exec("update dossier_sauv set Dossier=?", {Value{std::string(damaged)}});
    // Without the reset, the folder restored earlier would still be in place and the comparison
    // would fail for the wrong reason.
    bd().ctx.save_dir = bd().default_save_dir();
    restore_save_dir(bd());
    EXPECT_EQ(bd().default_save_dir(), bd().ctx.save_dir) << "row " << damaged;
  }
  db().exec("delete from dossier_sauv");
  for (const char* damaged : {"../../etc", "/etc", "struct/'8'", ""}) {
    // The empty entry leaves a file holding only a line end, which must count as damaged too.
    std::ofstream(save_dir_file(bd()), std::ios::trunc) << damaged << "\n";
    bd().ctx.save_dir = bd().default_save_dir();
    restore_save_dir(bd());
    EXPECT_EQ(bd().default_save_dir(), bd().ctx.save_dir) << "file " << damaged;
  }
}

// data/save_dir.txt of an earlier version: read once into the store's row and
// removed; a stale copy beside an existing row is removed unread; a folder
// in its place is an error, not silence.
TEST_F(FoldersTest, SaveDirFileOfAnEarlierVersionIsMigratedOnce) {
  fs::create_directories(sauv() / "struct" / "5");
  fs::create_directories(sauv() / "struct" / "6");
  // The record is relative to sauv/ and ends in a newline, which must not reach the row.
  std::ofstream(save_dir_file(bd())) << "struct/5\n";
  migrate_save_dir_file(bd());
  EXPECT_FALSE(fs::exists(save_dir_file(bd())));
  EXPECT_EQ("struct/5", value_text(db().scalar("select Dossier from dossier_sauv")));
  restore_save_dir(bd());
  EXPECT_EQ(folder_text(sauv() / "struct" / "5"), bd().ctx.save_dir);

  std::ofstream(save_dir_file(bd())) << "struct/6\n";  // left by a run killed before its removal
  // Folder 6 exists, so the row keeps struct/5 because a row takes precedence, not because the
  // file's folder is missing.
  migrate_save_dir_file(bd());
  EXPECT_FALSE(fs::exists(save_dir_file(bd())));
  EXPECT_EQ("struct/5", value_text(db().scalar("select Dossier from dossier_sauv")));

  // The migration above removed the file, which leaves the name free for a folder.
  fs::create_directory(save_dir_file(bd()));
  EXPECT_THROW(migrate_save_dir_file(bd()), UserError);
  // Throws even though a valid row exists, so the obstacle is reported and not passed over.
  EXPECT_THROW(restore_save_dir(bd()), UserError);
  // Neither error may have deleted the row or added a second one.
  EXPECT_EQ(1, value_int(db().scalar("select count(*) from dossier_sauv")));
}

}  // namespace
}  // namespace taviron::test
