// Trees and traces through the runner: a home rebuilt from the files another
// home wrote gives the same figures, exports change nothing, and refused
// combinations and files leave every table as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "support/fixtures.h"

namespace taviron::test {
namespace {

// Puts the home and seed before the command's words. Both homes of a comparison run with the same
// seed, so a difference in their output comes from their contents.
CliResult run_in(const TempHome& home, std::vector<std::string> words, const std::string& seed = "7") {
  std::vector<std::string> args = {"--home", home.path().string(), "--seed", seed};
  args.insert(args.end(), words.begin(), words.end());
  return run_cli(args);
}

// The answers of the strategy runs on the home's tree and workload.
std::string strategy_figures(const TempHome& home) {
  // Sets the parameters first so that the three runs work under the same ones in whichever home is
  // given. The outputs are joined in step order, that of parametres included. A failed step is
  // reported but does not stop the others.
  std::string out;
  for (std::vector<std::string> step :
       {std::vector<std::string>{"parametres", "--seuil", "4", "--coherence", "vote"},
        {"simuler", "cascade"},
        {"simuler", "client"},
        {"simuler", "ancetre"}}) {
    CliResult r = run_in(home, step);
    EXPECT_EQ(r.exit_code, 0) << step[0] << ": " << r.err;
    out += r.out;
  }
  return out;
}

TEST(ExchangeCli, AHomeRebuiltFromItsTreeAndTraceFilesGivesTheSameFigures) {
  TempHome original, rebuilt, files;
  ASSERT_EQ(run_in(original, {"structure", "--niveaux", "4", "--repliq", "0,1", "--bande-variable",
                              "--taille", "600", "--nb-repliq", "2=1,1,0"})
                .exit_code,
            0);
  ASSERT_EQ(
      run_in(original, {"requetes", "--moyenne", "25", "--ecritures", "30", "--zipf-donnees", "1"}).exit_code,
      0);
  // The second round exports from the same original but imports over the home the first round
  // filled, so it also covers replacing an earlier tree and trace.
  for (const char* tree : {"arbre.json", "arbre.csv"}) {
    const auto tree_file = (files.path() / tree).string(), trace = (files.path() / "trace.csv").string();
    ASSERT_EQ(run_in(original, {"structure", "--exporter", tree_file}).exit_code, 0);
    ASSERT_EQ(run_in(original, {"requetes", "--exporter", trace}).exit_code, 0);
    // The CSV form carries no size: it is given again.
    std::vector<std::string> import = {"structure", "--importer", tree_file};
    if (std::string(tree) == "arbre.csv") import.insert(import.end(), {"--taille", "600"});
    CliResult t = run_in(rebuilt, import);
    ASSERT_EQ(t.exit_code, 0) << t.err;
    // Levels 0 to 4 of a tree with two children per node hold 1 + 2 + 4 + 8 + 16 = 31 nodes, the
    // last 16 being the clients.
    EXPECT_EQ(t.out,
              std::string("arbre ") + tree + " : 31 noeuds sur 4 niveaux, 16 clients, données de 600 Mo\n");
    CliResult r = run_in(rebuilt, {"requetes", "--importer", trace});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Compares the first line of the output only; 16 clients with 25 requests each make the 400.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "trace trace.csv : 400 requêtes chargées") << r.out;
    EXPECT_EQ(strategy_figures(rebuilt), strategy_figures(original)) << tree;
  }
}

TEST(ExchangeCli, ExportsChangeNoTable) {
  TempHome home, files;
  ASSERT_EQ(run_in(home, {"structure", "--niveaux", "3"}).exit_code, 0);
  ASSERT_EQ(run_in(home, {"requetes", "--moyenne", "4"}).exit_code, 0);
  // Taken after both setup commands, so a difference found later can come only from an export.
  const auto before = dump_store(home.path());
  for (std::vector<std::string> words :
       {std::vector<std::string>{"structure", "--exporter", (files.path() / "a.csv").string()},
        {"requetes", "--exporter", (files.path() / "r.csv").string()}}) {
    CliResult r = run_in(home, words);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(dump_store(home.path()), before) << words[0];
  }
  // The header is 22 characters and its line end makes 23.
  EXPECT_EQ(read_text(files.path() / "r.csv").substr(0, 23), "debut,rw,client,donnee\n");
}

TEST(ExchangeCli, RefusedCombinationsAndFilesLeaveEveryTableAsItWas) {
  TempHome home, files;
  ASSERT_EQ(run_in(home, {"structure", "--niveaux", "3"}).exit_code, 0);
  ASSERT_EQ(run_in(home, {"requetes", "--moyenne", "4"}).exit_code, 0);
  const auto bad_trace = files.path() / "trace.csv";
  std::ofstream(bad_trace) << "debut,rw,client,donnee\n0,0,31,1\n1,0,21,1\n";
  const auto bad_tree = files.path() / "arbre.csv";
  std::ofstream(bad_tree) << "noeud,pere,bande\n01,01,1000\n11,01,100\n21,11,100\n23,11,100\n";
  const auto before = dump_store(home.path());
  struct Case {
    std::vector<std::string> words;
    // A part of the error output is enough: it is searched for, not compared whole.
    std::string message;
  };
  const Case cases[] = {
      {{"requetes", "--importer", bad_trace.string(), "--moyenne", "3"},
       "--importer ne se combine pas avec --moyenne"},
      {{"requetes", "--importer", bad_trace.string(), "--exporter", bad_trace.string()},
       "--importer et --exporter ne se combinent pas"},
      {{"requetes", "--importer", bad_trace.string()},
       "trace.csv, ligne 3 : le demandeur « 21 » n'est pas un client de l'arbre"},
      {{"requetes", "--lecture-seule", "--ecritures", "30"},
       "--lecture-seule et --ecritures 30 se contredisent"},
      {{"requetes", "--clients-chauds", "3"}, "--clients-chauds K et --part-chaude P vont ensemble"},
      {{"requetes", "--arrivees", "weibull"}, "--arrivees attend uniforme ou poisson : weibull"},
      {{"requetes", "--zipf-donnees", "beaucoup"}, "Nombre invalide"},
      {{"requetes", "--zipf-donnees", "12"},
       "L'exposant de Zipf des données doit être compris entre 0 et 10"},
      {{"structure", "--importer", bad_tree.string(), "--niveaux", "4"},
       "--importer ne se combine pas avec --niveaux"},
      {{"structure", "--importer", bad_tree.string()},
       "arbre.csv, ligne 5 : le niveau 2 compte 2 noeuds, numérotés de 21 à 22 : 23 est hors de cette suite "
       "(22 "
       "manque)"},
      {{"structure", "--exporter", (files.path() / "arbre.xml").string()},
       "arbre.xml : un fichier d'arbre finit par .csv ou .json"},
  };
  for (const auto& c : cases) {
    CliResult r = run_in(home, c.words);
    EXPECT_NE(r.exit_code, 0) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << "\n" << r.err;
    // All cases share one home and one earlier dump, so a table changed by one case would also
    // fail the cases after it.
    EXPECT_EQ(dump_store(home.path()), before) << c.message;
  }
}

}  // namespace
}  // namespace taviron::test
