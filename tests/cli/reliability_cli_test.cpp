// The runner under hostile input, damaged tables, a second program on the
// same home and store failures: every refusal has its French message, a
// non-zero exit, no success line and leaves the home as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "store/home_lock.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

// The home as a later command would see it: every table's rows, and every
// file outside the store with its contents (the lock and the store's own
// files left out).
struct HomeState {
  // Compared in order, so the same rows listed in another order count as a change.
  std::vector<std::string> tables;
  // Keyed by the path relative to the home, so the order in which the file system lists the
  // entries has no effect on the comparison.
  std::map<std::string, std::string> files;
  // Compares tables, then files, member by member. A field added to the struct joins the
  // comparison by itself.
  bool operator==(const HomeState&) const = default;
};

// Takes a snapshot that the tests compare before and after a command. The home folder must exist,
// since the directory iterator throws on a path it cannot open. The iterator does not enter links
// to folders, so such a link counts as one entry and what lies behind it is not listed.
HomeState home_state(const fs::path& home) {
  HomeState s;
  s.tables = dump_store(home);
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    std::string rel = fs::relative(e.path(), home).generic_string();
    // rfind with position 0 tests the start of the name, so files SQLite puts beside the store,
    // such as data/simul.db-journal, are skipped too; the store's rows are already in the tables.
    // The skip has to come before read_text: when the test itself holds the home lock, opening and
    // closing data/.lock would release it.
    if (rel == "data/.lock" || rel.rfind("data/simul.db", 0) == 0) continue;
    // Folders get a fixed marker instead of contents, so a refused command that leaves a new empty
    // folder behind is still noticed.
    s.files[rel] = e.is_regular_file() ? read_text(e.path()) : std::string("<dossier>");
  }
  return s;
}

// The global options go before the command: {"comptes"} becomes --home <home> --seed 7 comptes.
// The fixed seed makes the random draws repeat from one test run to the next. Cases that test
// --home or --seed themselves have to call run_cli directly.
CliResult run_in(const fs::path& home, const std::vector<std::string>& words) {
  std::vector<std::string> args = {"--home", home.string(), "--seed", "7"};
  args.insert(args.end(), words.begin(), words.end());
  return run_cli(args);
}

// Builds the label shown when a check fails. An empty word after the first shows up as a trailing
// or double space: {"simuler", ""} gives "simuler ".
std::string joined(const std::vector<std::string>& words) {
  std::string t;
  for (const auto& w : words) t += (t.empty() ? "" : " ") + w;
  return t;
}

// A home with a 4-level tree, a workload, potential clients, and the
// structure and the requests saved in sauv/struct/1.
void prepare(const fs::path& home) {
  // The order matters: the requests are drawn for the clients of the tree, so the tree comes
  // first, and the saves come last so that they have something to write. The second save names no
  // folder and goes to the one the structure was just saved in. The first list spells out its type
  // so that the braces after it can be read as word lists too.
  for (const std::vector<std::string>& step : {std::vector<std::string>{"structure", "--niveaux", "4"},
                                               {"requetes", "--moyenne", "6"},
                                               {"parametres", "--seuil", "2"},
                                               {"sauver", "structure", "--dossier", "1"},
                                               {"sauver", "requetes"}})
    ASSERT_EQ(run_in(home, step).exit_code, 0) << joined(step);
}

// Checks a refused command: non-zero exit, the message, the runner's line
// naming what was not done, nothing on standard output.
void expect_refused(const CliResult& r, const std::string& what, const std::string& message) {
  // The checks here are non-fatal, so a loop over many cases goes on after a failure and reports
  // each of them under its own label.
  EXPECT_NE(r.exit_code, 0) << what;
  // The search is for a part of the text and respects case, so the expected message has to match
  // the runner's capitals and accents exactly.
  EXPECT_NE(r.err.find(message), std::string::npos) << what << ": " << r.err;
  // A refusal ends with one of two sentences, and either is accepted here, so a case does not have
  // to say which one it expects.
  EXPECT_TRUE(r.err.find("n'a pas abouti") != std::string::npos ||
              r.err.find("Aucune commande n'a été exécutée") != std::string::npos)
      << what << ": " << r.err;
  // Even a partial result or a progress line printed before the refusal fails this check.
  EXPECT_EQ(r.out, "") << what;
}

// One row of the table of refusals. The words start at the command, because run_in adds the global
// options.
struct BadInput {
  std::vector<std::string> words;
  std::string message;  // a part of the refusal
};

TEST(ReliabilityCli, EveryOptionRefusesBadValuesAndStoresNothing) {
  TempHome home;
  prepare(home.path());
  // Taken once, after the setup. Each refusal below is compared with this same state, not with the
  // state left by the case before it.
  const HomeState before = home_state(home.path());
  // Used for text that is not a number and for values too large to read, such as 99999999999. A
  // value that can be read but lies outside its limits, such as 2147483647 for a width, gets the
  // range message of its option instead. --niveaux and --repliques answer with a small "n", so
  // their rows write the text out.
  const std::string bad_number = "Nombre invalide";
  // Tried just outside both ends with 0 and 10, and with a negative number, which is read as a
  // number and refused by the range.
  const std::string levels = "Le nombre des niveaux doit être compris entre 2 et 9";
  // 32812 is one past the upper limit; 32811 itself is accepted in TheBoundsThemselvesAreAccepted.
  const std::string width = "La largeur de la fenêtre doit être comprise entre 1 et 32811 pixels";
  const std::string size = "La taille des données doit être un nombre de Mo supérieur à 0";
  // -1 and 5001 are the nearest values outside the range. The bounds 0 and 5000 are accepted in
  // TheBoundsThemselvesAreAccepted.
  const std::string mean = "Le nombre moyen de requêtes par client doit être compris entre 0 et 5000";
  const std::string replicas = "Le nombre de réplique doit être compris entre la valeur minimale et maximale";
  // 32767 is the largest signed 16-bit value, so 40000 is a readable number that has to be stopped
  // by the range check.
  const std::string seuil = "Le seuil doit être compris entre 0 et 32767";
  const std::string nb_ecr = "Le nombre de lectures à changer en écriture doit être compris entre 0 et 32767";
  // Zero is outside this range, unlike the threshold's, so both 0 and -1 are tried.
  const std::string taux = "La valeur doit être > 0 et <=100";
  const std::string stray = "argument en trop";
  // The rows share one prepared home, and each must be refused for its own reason: the other words
  // of the row have to be valid, or a different message would come first. A row that is accepted
  // and changes the home makes the comparisons of the rows after it fail too, so the first failure
  // is the one to look at.
  const std::vector<BadInput> cases = {
      // structure
      {{"structure", "--niveaux", "x"}, "nombre invalide"},
      {{"structure", "--niveaux", ""}, "nombre invalide"},
      {{"structure", "--niveaux", "99999999999"}, "nombre invalide"},
      {{"structure", "--niveaux", "-3"}, levels},
      {{"structure", "--niveaux", "0"}, levels},
      {{"structure", "--niveaux", "10"}, levels},
      {{"structure", "--niveaux", "'"}, "nombre invalide"},
      {{"structure", "--niveaux", "3/4"}, "nombre invalide"},
      {{"structure"}, "--niveaux N est obligatoire"},
      {{"structure", "--niveaux", "3", "--largeur", "0"}, width},
      {{"structure", "--niveaux", "3", "--largeur", "-500"}, width},
      {{"structure", "--niveaux", "3", "--largeur", "2147483647"}, width},
      {{"structure", "--niveaux", "3", "--largeur", "32812"}, width},
      {{"structure", "--niveaux", "3", "--largeur", "99999999999"}, bad_number},
      {{"structure", "--niveaux", "3", "--largeur", "x"}, bad_number},
      {{"structure", "--niveaux", "3", "--largeur", ""}, bad_number},
      {{"structure", "--niveaux", "3", "--taille", "0"}, size},
      {{"structure", "--niveaux", "3", "--taille", "-1000"}, size},
      {{"structure", "--niveaux", "3", "--taille", "99999999999"}, bad_number},
      {{"structure", "--niveaux", "3", "--taille", "x"}, bad_number},
      {{"structure", "--niveaux", "3", "--taille", ""}, bad_number},
      {{"structure", "--niveaux", "3", "--taille", "'"}, bad_number},
      {{"structure", "--niveaux", "3", "--taille", "a/b"}, bad_number},
      {{"structure", "--niveaux", "3", "--noeuds", "x"}, "Nombre invalide dans --noeuds"},
      {{"structure", "--niveaux", "3", "--noeuds", ""}, "Liste vide pour --noeuds"},
      {{"structure", "--niveaux", "3", "--noeuds", "0"},
       "le nombre des noeuds doit etre superieur ou egal à 2"},
      {{"structure", "--niveaux", "3", "--noeuds", "-5"},
       "le nombre des noeuds doit etre superieur ou egal à 2"},
      {{"structure", "--niveaux", "3", "--noeuds", "100000"}, "inferieur ou egal à 99"},
      {{"structure", "--niveaux", "3", "--noeuds", "2,3,4,5"}, "--noeuds : 4 nombres pour 3 niveaux"},
      {{"structure", "--niveaux", "3", "--repliq", "x"}, "Nombre invalide dans --repliq"},
      {{"structure", "--niveaux", "3", "--repliq", "-1"}, "ne peut pas recevoir de répliques"},
      {{"structure", "--niveaux", "3", "--repliq", "99"}, "ne peut pas recevoir de répliques"},
      {{"structure", "--niveaux", "3", "--repliques", "0"}, replicas},
      {{"structure", "--niveaux", "3", "--repliques", "-1"}, replicas},
      {{"structure", "--niveaux", "3", "--repliques", "99999"}, replicas},
      {{"structure", "--niveaux", "3", "--repliques", "x"}, "nombre invalide"},
      {{"structure", "--niveaux", "3", "--nb-repliq", "2=x"}, "Nombre invalide dans --nb-repliq"},
      {{"structure", "--niveaux", "3", "--nb-repliq", "5=1"}, "--nb-repliq"},
      {{"structure", "--niveaux", "3", "--nb-repliq", "2=-1"},
       "doit être compris entre 0 et le nombre de noeuds"},
      {{"structure", "--niveaux", "3", "--nb-repliq", "2=99999"},
       "doit être compris entre 0 et le nombre de noeuds"},
      {{"structure", "--niveaux", "3", "--nb-repliq", "'"}, "--nb-repliq attend ITEM=n0,n1,..."},
      {{"structure", "--niveaux", "3", "surplus"}, stray},
      // chemins
      {{"chemins", "--donnee", "5"}, "Donnée inconnue : 5"},
      {{"chemins", "--donnee", ""}, "Donnée inconnue"},
      {{"chemins", "--donnee", "'"}, "Donnée inconnue"},
      {{"chemins", "--donnee", "../1"}, "Donnée inconnue"},
      {{"chemins", "x"}, stray},
      // requetes, actualiser, comptes
      {{"requetes", "--moyenne", "x"}, bad_number},
      {{"requetes", "--moyenne", ""}, bad_number},
      {{"requetes", "--moyenne", "2.5"}, bad_number},
      {{"requetes", "--moyenne", "'"}, bad_number},
      {{"requetes", "--moyenne", "1/2"}, bad_number},
      {{"requetes", "--moyenne", "99999999999"}, bad_number},
      {{"requetes", "--moyenne", "-1"}, mean},
      {{"requetes", "--moyenne", "5001"}, mean},
      {{"requetes", "--moyenne", "2147483647"}, mean},
      {{"requetes", "--moyenne"}, "L'option --moyenne attend une valeur"},
      {{"requetes", "--moyenne", "5", "--lecture-seule=oui"}, "ne prend pas de valeur"},
      {{"requetes", "--moyenne", "5", "plus"}, stray},
      {{"actualiser", "x"}, stray},
      {{"comptes", "foo"}, stray},
      {{"comptes", "--x"}, "Option inconnue : --x"},
      // parametres
      {{"parametres", "--seuil", "x"}, bad_number},
      {{"parametres", "--seuil", ""}, bad_number},
      {{"parametres", "--seuil", "'"}, bad_number},
      {{"parametres", "--seuil", "99999999999"}, bad_number},
      {{"parametres", "--seuil", "-1"}, seuil},
      {{"parametres", "--seuil", "40000"}, seuil},
      {{"parametres", "--famille", "strategies", "--nb-ecr", "-1"}, nb_ecr},
      {{"parametres", "--famille", "strategies", "--nb-ecr", "40000"}, nb_ecr},
      {{"parametres", "--famille", "strategies", "--nb-ecr", "x"}, bad_number},
      {{"parametres", "--famille", "changement", "--taux", "-1"}, taux},
      {{"parametres", "--famille", "changement", "--taux", "0"}, taux},
      {{"parametres", "--famille", "changement", "--taux", "2147483647"}, taux},
      {{"parametres", "--famille", "changement", "--taux", ""}, bad_number},
      {{"parametres", "--famille", ""}, "--famille attend strategies, placements ou changement"},
      {{"parametres", "--famille", "../x"}, "--famille attend strategies, placements ou changement"},
      {{"parametres", "--coherence", "'"}, "--coherence attend rowa ou vote"},
      {{"parametres", "--ecriture", "x"}, "--ecriture attend potentiels ou tous"},
      {{"parametres", "x"}, stray},
      // whole numbers are digits alone, as seeds: no sign "+", no blank around them
      {{"structure", "--niveaux", "+4"}, "nombre invalide"},
      {{"structure", "--niveaux", " 4"}, "nombre invalide"},
      {{"structure", "--niveaux", "3", "--largeur", "800 "}, bad_number},
      {{"structure", "--niveaux", "3", "--noeuds", "2, 3"}, "Nombre invalide dans --noeuds"},
      {{"requetes", "--moyenne", "+5"}, bad_number},
      {{"requetes", "--moyenne", "\t5"}, bad_number},
      {{"requetes", "--moyenne", "5", "--ecritures", "+10"}, bad_number},
      {{"requetes", "--moyenne", "5", "--zipf-donnees", "+1.5"}, bad_number},
      {{"parametres", "--seuil", " 3 "}, bad_number},
      {{"parametres", "--famille", "strategies", "--nb-ecr", "+2"}, bad_number},
      {{"simuler", "commun", "--seuil-cousins", "+1"}, bad_number},
      {{"campagne", "strategies", "--dossier", "4", "--seuil-cousins", " 1"}, bad_number},
      // the cousins threshold of a campaign is never negative
      {{"campagne", "strategies", "--dossier", "4", "--seuil-cousins", "-1"},
       "Le seuil des cousins doit être un nombre entier positif"},
      {{"campagne", "changement", "--dossier", "4", "--seuil-cousins", "-3"},
       "Le seuil des cousins doit être un nombre entier positif"},
      // simuler
      {{"simuler"}, "simuler attend une stratégie"},
      {{"simuler", "x"}, "Stratégie inconnue : x"},
      {{"simuler", ""}, "Stratégie inconnue"},
      {{"simuler", "cascade", "brute"}, stray},
      {{"simuler", "cascade", "--seuil-cousins", "1"}, "--seuil-cousins ne sert qu'à « commun »"},
      {{"simuler", "commun", "--seuil-cousins", "x"}, bad_number},
      {{"simuler", "commun", "--seuil-cousins", "-1"},
       "Le seuil des cousins doit être un nombre entier positif"},
      {{"simuler", "commun", "--seuil-cousins", "99999"},
       "ne doit pas dépasser le seuil des clients potentiels"},
      // sauver, charger
      {{"sauver", "structure", "--dossier", "x"}, "répertoire invalide"},
      {{"sauver", "structure", "--dossier", "-1"}, "répertoire invalide"},
      {{"sauver", "structure", "--dossier", ""}, "répertoire invalide"},
      {{"sauver", "structure", "--dossier", "'"}, "répertoire invalide"},
      {{"sauver", "structure", "--dossier", "a/b"}, "répertoire invalide"},
      {{"sauver", "structure", "--dossier", "99999999999999"}, "répertoire invalide"},
      {{"sauver", "requetes", "x"}, stray},
      {{"sauver", "x"}, "sauver"},
      {{"charger", "structure", "--dossier", ""}, "Dossier refusé"},
      {{"charger", "structure", "--dossier", "/etc"}, "Dossier refusé"},
      {{"charger", "structure", "--dossier", "'"}, "Dossier refusé"},
      {{"charger", "structure", "--dossier", "../data"}, "Dossier refusé"},
      {{"charger", "requete", "../x.db"}, "Le fichier doit se trouver dans le dossier de sauvegarde courant"},
      {{"charger", "requete", "/etc/passwd"},
       "Le fichier doit se trouver dans le dossier de sauvegarde courant"},
      {{"charger", "requete", "'"}, "interrog_<n>.db"},
      {{"charger", "structure", "--dossier", "struct/1", "x"}, stray},
      // the program's own options and commands
      {{"inconnue"}, "Commande inconnue : inconnue"},
  };
  int tried = 0;
  for (const auto& c : cases) {
    CliResult r = run_in(home.path(), c.words);
    expect_refused(r, joined(c.words), c.message);
    // The exit code and message alone would not show a command that wrote something before it
    // noticed the bad value, so the home is compared after each row.
    EXPECT_TRUE(home_state(home.path()) == before) << joined(c.words) << " changed the home";
    ++tried;
  }
  // Seeds are decimal digits within 64 bits; the home option is a folder.
  const std::vector<std::vector<std::string>> globals = {
      {"--seed", " 7", "comptes"},
      {"--seed", "7 ", "comptes"},
      {"--seed", "-1", "comptes"},
      {"--seed", "+7", "comptes"},
      {"--seed", "", "comptes"},
      {"--seed", "0x10", "comptes"},
      {"--seed", "18446744073709551616", "comptes"},
      {"--seed", "99999999999999999999999", "comptes"},
  };
  // These go straight to run_cli, because run_in would already pass --seed 7. The value
  // 18446744073709551616 is 2 to the power 64, one more than an unsigned 64-bit number can hold,
  // and the longer one checks that reading does not wrap around to a valid seed.
  for (const auto& g : globals) {
    std::vector<std::string> args = {"--home", home.path().string()};
    args.insert(args.end(), g.begin(), g.end());
    expect_refused(run_cli(args), joined(g), "Graine invalide");
    EXPECT_TRUE(home_state(home.path()) == before) << joined(g);
    ++tried;
  }
  // An empty home names no folder to take a snapshot of, so the refusal itself is checked here.
  expect_refused(run_cli({"--home", "", "comptes"}), "--home ''", "L'option --home attend un dossier");
  ++tried;
  // Puts the number of refusals tried into the test report, where a shrinking table can be
  // noticed.
  RecordProperty("bad_inputs", tried);
  // The two ends of the seed range, 0 and 2 to the power 64 minus 1, must both be accepted.
  for (const char* seed : {"0", "18446744073709551615"})
    EXPECT_EQ(run_cli({"--home", home.path().string(), "--seed", seed, "comptes"}).exit_code, 0) << seed;
}

// sauv/ a link to another disk: the runner's saves and loads go through it;
// a folder inside it that is a link is refused, and the message says so.
TEST(ReliabilityCli, SaveRootOnAnotherDiskWorksThroughItsLink) {
  TempHome home;
  TempHome disk;
  // The link is created inside the home, so the home folder must exist first. The link in turn
  // must be there before prepare runs, or the first save would find no sauv to go through.
  fs::create_directories(home.path());
  fs::create_directory_symlink(disk.path(), home.path() / "sauv");
  prepare(home.path());
  // A fatal failure inside prepare returns from prepare alone, so the test has to stop here itself
  // before it relies on the saved files.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // Looked up through the disk's own path, which proves that the save went through the link and
  // did not replace it with a folder in the home.
  EXPECT_TRUE(fs::exists(disk.path() / "struct" / "1" / "distrib.db"));
  EXPECT_TRUE(fs::exists(disk.path() / "struct" / "1" / "interrog.db"));
  // Loading takes a folder relative to sauv, "struct/1", whereas saving takes the bare number,
  // "1".
  CliResult load = run_in(home.path(), {"charger", "structure", "--dossier", "struct/1"});
  EXPECT_EQ(load.exit_code, 0) << load.err;
  EXPECT_NE(load.out.find("Structure chargée depuis sauv/struct/1"), std::string::npos) << load.out;

  // The link points to a complete save that was just loaded with success, so what distinguishes
  // struct/2 from struct/1 is that it is a link.
  fs::create_directory_symlink(disk.path() / "struct" / "1", disk.path() / "struct" / "2");
  const HomeState before = home_state(home.path());
  // Covers loading a structure, saving over the link and loading a request file through it. All
  // three must name the link itself, not a problem with the files behind it.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"charger", "structure", "--dossier", "struct/2"},
        {"sauver", "structure", "--dossier", "2"},
        {"charger", "requete", "interrog_1.db", "--dossier", "struct/2"}}) {
    CliResult r = run_in(home.path(), words);
    expect_refused(r, joined(words), "sauv/struct/2 est un lien symbolique");
    EXPECT_TRUE(home_state(home.path()) == before) << joined(words);
  }
}

// Limits that hold at their bound: the largest mean and width are accepted.
TEST(ReliabilityCli, TheBoundsThemselvesAreAccepted) {
  TempHome home;
  // Starts from an empty home: no prepare is needed, since this command builds the tree the rest
  // of the test reads.
  ASSERT_EQ(run_in(home.path(), {"structure", "--niveaux", "4", "--largeur", "32811"}).exit_code, 0);
  auto db = Database::open(home.path() / "data" / "simul.db");
  // At the greatest width the node positions must still fit a signed 16-bit number, whose largest
  // value is 32767.
  EXPECT_LE(value_int(db->scalar("select max(X) from distrib")), 32767);
  CliResult r = run_in(home.path(), {"requetes", "--moyenne", "5000"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The mean is per client and the tree has 16 clients, so the table must hold exactly 5000 * 16 =
  // 80000 rows.
  EXPECT_EQ(value_int(db->scalar("select count(*) from demande")), 5000 * 16);
  // The start times keep to the same 16-bit limit even with the largest workload.
  EXPECT_LE(value_int(db->scalar("select max(Debut) from demande")), 32767);
  // A mean of 0 is valid and gives an empty workload. The count of 0 below also shows that a new
  // workload replaces the 80000 earlier rows instead of being added to them.
  EXPECT_EQ(run_in(home.path(), {"requetes", "--moyenne", "0"}).exit_code, 0);
  EXPECT_EQ(value_int(db->scalar("select count(*) from demande")), 0);
}

// A workload made for another tree: every strategy refuses it by name, as
// the common parent and the best ancestor did, instead of empty times.
TEST(ReliabilityCli, StrategiesRefuseAWorkloadOfAnotherTree) {
  TempHome home;
  // The last step creates the mismatch: the workload and the placements are made and saved with
  // the 3-level tree, then a 2-level tree takes its place while the requests stay. Moving that
  // step earlier would give requests that fit the tree, and nothing would be refused.
  for (const std::vector<std::string>& step : {std::vector<std::string>{"structure", "--niveaux", "3"},
                                               {"requetes", "--moyenne", "5"},
                                               {"parametres", "--seuil", "2"},
                                               {"sauver", "structure", "--dossier", "1"},
                                               {"sauver", "placement1"},
                                               {"sauver", "placement2"},
                                               {"structure", "--niveaux", "2"}})
    ASSERT_EQ(run_in(home.path(), step).exit_code, 0) << joined(step);
  const HomeState before = home_state(home.path());
  for (const char* s : {"cascade", "client", "commun", "ancetre", "brute"}) {
    CliResult r = run_in(home.path(), {"simuler", s});
    // The common parent names the potential client first.
    expect_refused(
        r, s,
        std::string(s) == "commun" ? "n'est pas un noeud de l'arbre" : "n'est pas un client de l'arbre");
    // The user must also be told that no response time was recorded, which the comparison below
    // confirms in the store.
    EXPECT_NE(r.err.find("aucun temps de réponse n'est enregistré"), std::string::npos) << r.err;
    EXPECT_TRUE(home_state(home.path()) == before) << s;
  }
  // The placement strategies run under their own family of settings. Changing the family writes to
  // the home, so the loop below needs a new snapshot instead of the earlier one.
  ASSERT_EQ(run_in(home.path(), {"parametres", "--famille", "placements"}).exit_code, 0);
  const HomeState placements = home_state(home.path());
  for (const char* s : {"placement1", "placement2"}) {
    expect_refused(run_in(home.path(), {"simuler", s}), s, "n'est pas un client de l'arbre");
    EXPECT_TRUE(home_state(home.path()) == placements) << s;
  }
}

// A damaged settings row or tree stops the commands that need it, with a
// French message, but never the ones that replace it.
TEST(ReliabilityCli, ADamagedTableNeverBlocksTheCommandsThatReplaceIt) {
  TempHome home;
  prepare(home.path());
  {
    auto db = Database::open(home.path() / "data" / "simul.db");
    // SQLite can keep text in a numeric column, so the row is stored and the error appears when a
    // command reads it as a number. The braces close the database before the next command runs.
    db->exec("update entete set Seuil='six'");
  }
  CliResult blocked = run_in(home.path(), {"requetes", "--moyenne", "3"});
  expect_refused(blocked, "requetes", "'six' n'est pas une valeur entière correcte");
  // Loading a structure brings its settings back, so it has to run although the current ones
  // cannot be read. It succeeds with exit code 0 and still mentions the incomplete start on the
  // error output.
  CliResult load = run_in(home.path(), {"charger", "structure", "--dossier", "struct/1"});
  EXPECT_EQ(load.exit_code, 0) << load.err;
  EXPECT_NE(load.err.find("Démarrage incomplet"), std::string::npos) << load.err;
  // The same command that was blocked above now passes, which shows that the load really replaced
  // the damaged row.
  EXPECT_EQ(run_in(home.path(), {"requetes", "--moyenne", "3"}).exit_code, 0);

  {
    auto db = Database::open(home.path() / "data" / "simul.db");
    // Damages the tree this time, by giving the first row a parent that breaks it. The value 39 is
    // what the refusal must quote.
    db->exec("update distrib set Pere='39' where Ordre=1");
  }
  expect_refused(run_in(home.path(), {"requetes", "--moyenne", "3"}), "requetes on a broken tree", "39");
  // Building a new tree does not need the old one, so it succeeds where the requests were refused,
  // and the requests work again afterwards.
  CliResult rebuilt = run_in(home.path(), {"structure", "--niveaux", "3"});
  EXPECT_EQ(rebuilt.exit_code, 0) << rebuilt.err;
  EXPECT_NE(rebuilt.out.find("vous devez sauvegarder cette structure"), std::string::npos);
  EXPECT_EQ(run_in(home.path(), {"requetes", "--moyenne", "3"}).exit_code, 0);
}

// A second program on the same home is refused at once, naming the process
// that holds it; readers share the home and write nothing.
TEST(ReliabilityCli, OneWriterPerHomeAndReadersShare) {
  TempHome home;
  prepare(home.path());
  // The locks below are taken by the test process itself, so its own number is the one the
  // refusals must show.
  const std::string pid = std::to_string(getpid());
  {
    // Opening the lock file here would release this process's lock: its
    // contents are read once the refusals are checked.
    HomeLock writer(home.path() / "data", LockKind::Exclusive);
    // Can be taken while the lock is held because home_state passes over data/.lock without
    // opening it.
    const HomeState before = home_state(home.path());
    // The list includes comptes, which reads without writing: an exclusive holder keeps readers
    // out as well as writers.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"requetes", "--moyenne", "3"}, {"comptes"}, {"simuler", "cascade"}}) {
      CliResult r = run_in(home.path(), words);
      expect_refused(r, joined(words),
                     "est déjà utilisé par un autre programme TAVIRON (processus " + pid + ")");
      EXPECT_TRUE(home_state(home.path()) == before);
    }
    // Has to stay after the loop, since this read ends the protection the refusals depend on. The
    // file holds the process number and a line break, nothing else.
    EXPECT_EQ(read_text(home.path() / "data" / ".lock"), pid + "\n");
  }
  const fs::path store = home.path() / "data" / "simul.db";
  // Raw bytes, not a snapshot: home_state compares the rows and skips the store file, so it would
  // not notice a rewrite that leaves the rows equal.
  const std::string bytes = read_text(store);
  {
    // A shared lock lets the two reading commands below run beside it, but a command that writes
    // needs the home to itself and is refused, with the reader's process number in the message.
    HomeLock reader(home.path() / "data", LockKind::Shared);
    for (const char* command : {"comptes", "chemins"}) {
      CliResult r = run_in(home.path(), {command});
      EXPECT_EQ(r.exit_code, 0) << command << ": " << r.err;
      EXPECT_FALSE(r.out.empty());
    }
    expect_refused(run_in(home.path(), {"parametres", "--seuil", "3"}), "parametres beside a reader",
                   "(processus " + pid + ")");
  }
  // The comparison comes after the refused parametres too, so it also shows that this command left
  // the store untouched.
  EXPECT_EQ(read_text(store), bytes) << "a read-only command wrote into the store";
  // With the reader gone, the very command refused above succeeds, so the lock was the reason for
  // the refusal.
  EXPECT_EQ(run_in(home.path(), {"parametres", "--seuil", "3"}).exit_code, 0);
}

// Store and system failures reach the user as a French sentence with the
// file, the engine's text in parentheses.
TEST(ReliabilityCli, StoreFailuresAreToldInFrenchWithTheFile) {
  TempHome home;
  // No command has run in this home yet, so the test makes the data folder itself before it puts a
  // file there.
  fs::create_directories(home.path() / "data");
  const fs::path store = home.path() / "data" / "simul.db";
  // The contents must not be empty, because SQLite takes an empty file for a new database; 4096
  // bytes of "x" lack the header it looks for. The stream is a temporary, so the file is written
  // and closed before the command starts.
  std::ofstream(store) << std::string(4096, 'x');
  CliResult garbage = run_in(home.path(), {"comptes"});
  expect_refused(
      garbage, "garbage store",
      "Le fichier n'est pas une base de données : " + store.string() + " (file is not a database)");
  fs::remove(store);
  // A folder under the store's name makes the opening itself fail, a different error from a file
  // that opens but holds no database. The garbage file has to be removed first, as the two share
  // one path.
  fs::create_directory(store);
  CliResult folder = run_in(home.path(), {"comptes"});
  expect_refused(folder, "store is a folder",
                 "Impossible d'ouvrir le fichier de la base de données : " + store.string());
  // The engine's own text is checked apart from the French sentence and the path, which
  // expect_refused has already matched.
  EXPECT_NE(folder.err.find("(unable to open database file)"), std::string::npos) << folder.err;
}

}  // namespace
}  // namespace taviron::test
