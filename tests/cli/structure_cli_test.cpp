// The runner's structure and chemins commands: a whole run from a fresh
// folder, refusals that change nothing, and a seeded scenario pinned by a
// checked-in expected output.
#include <gtest/gtest.h>

#include "store/database.h"
#include "support/fixtures.h"
#include "support/golden.h"

namespace taviron {
namespace {

using test::run_cli;
using test::TempHome;

// Flattens both structure tables into one text, each value followed by a bar and each row by a
// line break, so two states of a home compare as plain strings. The database is opened afresh from
// the home's file, so the text shows what the commands left on disk. The order by clauses make it
// independent of the order the rows are stored in.
std::string dump(const std::filesystem::path& home) {
  auto db = Database::open(home / "data" / "simul.db");
  std::string out;
  for (const char* sql :
       {"select Ordre, Noeud, Pere, Bande, X, Y, D1, D2, D3, D4, Dest, Chemin from distrib order by Ordre",
        "select * from niveau order by Niveau"}) {
    Statement st = db->prepare(sql);
    while (st.step()) {
      for (int i = 0; i < st.column_count(); ++i) out += value_text(st.column(i)) + "|";
      out += "\n";
    }
  }
  return out;
}

TEST(StructureCli, FourLevelsFromAFreshFolder) {
  TempHome home;
  auto r = run_cli({"--home", home.path().string(), "structure", "--niveaux", "4"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(" vous devez sauvegarder cette structure"), std::string::npos);
  auto db = Database::open(home.path() / "data" / "simul.db");
  // A default tree doubles at each level: 1 + 2 + 4 + 8 + 16 = 31 nodes on levels 0 to 4. Ordre
  // starts with the lowest level, so the sixteen nodes numbered 4x take 1 to 16 and the root 01
  // comes last with 31.
  EXPECT_EQ(value_int(db->scalar("select count(*) from distrib")), 31);
  EXPECT_EQ(value_int(db->scalar("select max(Ordre) from distrib where Noeud like '4%'")), 16);
  EXPECT_EQ(value_int(db->scalar("select Ordre from distrib where Noeud='01'")), 31);
  EXPECT_EQ(value_int(db->scalar("select X from distrib where Noeud='416'")), 1234);
  EXPECT_EQ(value_text(db->scalar("select Dest from distrib where Noeud='41'")), "01");
}

TEST(StructureCli, RefusedCommandsPrintTheMessageAndChangeNothing) {
  TempHome home;
  ASSERT_EQ(run_cli({"--home", home.path().string(), "--seed", "3", "structure", "--niveaux", "3"}).exit_code,
            0);
  // Every case is compared with this one snapshot, so a refused command that rewrote even part of
  // the tree fails here, and so do the cases after it.
  std::string before = dump(home.path());
  // Some of these fail only late in their arguments. In 1=1 then 5=1 the first option is valid,
  // and it must not be applied before the second is refused. In 2=1,5 the second number is for
  // level 1, which has two nodes, so five replicas cannot fit.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"structure", "--niveaux", "12"}, "Le nombre des niveaux doit être compris entre 2 et 9"},
      {{"structure", "--niveaux", "x"}, "nombre invalide"},
      {{"structure", "--niveaux", "4", "--noeuds", "2,2"},
       "le nombre des noeuds doit etre superieur ou egal à 3"},
      {{"structure", "--niveaux", "3", "--repliq", "0,1", "--repliques", "9"},
       "Le nombre de réplique doit être compris entre la valeur minimale et maximale"},
      {{"structure", "--niveaux", "3", "--taille", "big"}, "Nombre invalide"},
      {{"structure", "--niveaux", "3", "--nb-repliq", "2=1,5"}, "Nb.repliq. D2 du niveau 1"},
      {{"structure", "--niveaux", "3", "--nb-repliq", "1=1", "--nb-repliq", "5=1"},
       "--nb-repliq : la donnée « 5 » n'existe pas (données 1 à 4)"},
      {{"structure", "--niveaux", "3", "--nb-repliq", "0=1"}, "la donnée « 0 » n'existe pas"},
      {{"structure", "--niveaux", "2", "--nb-repliq", "3=1,1,1,1"},
       "--nb-repliq : le niveau 3 n'existe pas (niveaux 0 à 2)"},
      {{"chemins", "--donnee", "7"}, "Donnée inconnue"},
  };
  for (const auto& k : cases) {
    std::vector<std::string> args = {"--home", home.path().string()};
    args.insert(args.end(), k.args.begin(), k.args.end());
    auto r = run_cli(args);
    EXPECT_NE(r.exit_code, 0) << k.message;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_EQ(dump(home.path()), before) << k.message;
  }
}

TEST(StructureCli, ReplicaCountsOfEveryItemOnEveryLevel) {
  TempHome home;
  // Each --nb-repliq reads item=counts, one count for each level named by --repliq. So 2=1,1,6
  // asks for one holder of item 2 on level 0, one on level 1 and six on level 2, more than the
  // four nodes a default tree has there.
  auto r = run_cli({"--home",  home.path().string(), "--seed",  "2",           "structure", "--niveaux",
                    "4",       "--noeuds",           "3,6,9",   "--repliq",    "0,1,2",     "--nb-repliq",
                    "1=1,2,3", "--nb-repliq",        "2=1,1,6", "--nb-repliq", "3=1,3,0",   "--nb-repliq",
                    "4=1,0,2", "--nb-repliq",        "3=1,3,1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto db = Database::open(home.path() / "data" / "simul.db");
  // Per level 0, 1, 2 and item 1..4: the holders in distrib; item 3 given
  // twice keeps the last counts.
  const int expected[3][4] = {{1, 1, 1, 1}, {2, 1, 3, 0}, {3, 6, 1, 2}};
  for (int level = 0; level < 3; ++level)
    for (int k = 0; k < 4; ++k) {
      // The column name is spliced in because SQL cannot bind one. The level is bound as text:
      // substr gives text, and SQLite never finds a text equal to an integer. A value of 0 or more
      // marks a holder, -1 none.
      std::string col = "D" + std::to_string(k + 1);
      auto n =
          value_int(db->scalar("select count(*) from distrib where substr(Noeud, 1, 1)=? and " + col + ">=0",
                               {std::to_string(level)}));
      EXPECT_EQ(n, expected[level][k]) << "level " << level << " " << col;
    }
  // Levels 3 and 4 are not in --repliq, so no node there may hold an item.
  EXPECT_EQ(value_int(db->scalar("select count(*) from distrib where substr(Noeud, 1, 1)>'2' and "
                                 "(D1>=0 or D2>=0 or D3>=0 or D4>=0)")),
            0);
}

TEST(StructureCli, EverySubcommandHasHelp) {
  auto r = run_cli({"--help"});
  ASSERT_EQ(r.exit_code, 0);
  for (const char* cmd : {"structure", "chemins"}) {
    auto h = run_cli({cmd, "--help"});
    EXPECT_EQ(h.exit_code, 0) << cmd;
    EXPECT_NE(h.out.find(cmd), std::string::npos);
  }
}

TEST(StructureCli, SeededScenarioGivesTheCheckedInPaths) {
  TempHome home;
  // Only this command gets the seed; the two chemins runs below read the tree it stored. The
  // counts 2=1,1,2 add up to the four replicas asked for by --repliques.
  auto g = run_cli({"--home", home.path().string(), "--seed", "7", "structure", "--niveaux", "3", "--repliq",
                    "0,1,2", "--repliques", "4", "--nb-repliq", "2=1,1,2", "--bande-variable"});
  ASSERT_EQ(g.exit_code, 0) << g.err;
  std::string out;
  for (const char* item : {"1", "2"}) {
    auto r = run_cli({"--home", home.path().string(), "chemins", "--donnee", item});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The item's number heads its output, so a difference from the expected file shows which item
    // it belongs to.
    out += "donnee " + std::string(item) + "\n" + r.out;
  }
  test::expect_golden(out, "structure_chemins_seed7.txt");
}

}  // namespace
}  // namespace taviron
