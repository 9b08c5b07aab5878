// Tree files: a generated tree exported and imported again in both forms,
// what an import derives (order, levels, layout, replicas of items the file
// leaves out), and hostile files each refused with its reason while the
// tree stays as it was.
#include "exchange/tree_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "store/errors.h"
#include "support/fixtures.h"
#include "support/structures.h"

namespace taviron::test {
namespace {

class TreeFileTest : public StoreTest {
 protected:
  std::filesystem::path file(const std::string& name, const std::string& text) {
    auto p = home_.path() / name;
    // Written in binary, so that the text, and any byte position an error reports, is the same on
    // every platform.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::vector<std::string> rows(const std::string& sql) {
    Statement st = db().prepare(sql);
    return rows_as_text(st);
  }
  // Reads the rows in rowid order and not by key, so a refused import that deleted the tree and
  // wrote it back in another order would show too.
  std::vector<std::string> tree_tables() {
    std::vector<std::string> all;
    for (const char* t : {"distrib", "niveau"})
      for (auto& row : rows(std::string("select * from ") + t + " order by rowid"))
        all.push_back(std::string(t) + ":" + row);
    return all;
  }
};

TEST_F(TreeFileTest, AGeneratedTreeComesBackTheSameThroughEitherForm) {
  // Replicas on three levels and varying bandwidths make the nodes differ, so a column lost or
  // swapped on the way through a file shows in the comparison.
  generate_structure(bd(), {.levels = 5,
                            .replicated_levels = {0, 1, 2},
                            .replicas_for_all_items = true,
                            .variable_bandwidth = true});
  const auto nodes = rows("select * from distrib order by Ordre");
  // What a generation and an import both know of each level.
  const char* const levels =
      "select Niveau, Nb_noeud, Initial, Decalage, Bande, Taille from niveau order by Niveau";
  const auto level_facts = rows(levels);
  // The width of the view lives in the context and not in a table, so it is compared separately.
  const auto view_width = bd().ctx.view_width;

  for (const char* name : {"arbre.csv", "arbre.json"}) {
    const auto path = home_.path() / name;
    TreeSummary out = export_tree(bd(), path);
    // Five levels below the root give 1 + 2 + 4 + 8 + 16 + 32 = 63 nodes, the last 32 of them
    // clients.
    EXPECT_EQ(out.nodes, 63) << name;
    // With the nodes gone, what is compared below can only come from the file. The second pass
    // exports the tree imported by the first, so the JSON form starts from the CSV form's result.
    db().exec("delete from distrib");
    TreeSummary in = import_tree(bd(), path);
    EXPECT_EQ(in.nodes, 63) << name;
    EXPECT_EQ(in.levels, 5) << name;
    EXPECT_EQ(in.clients, 32) << name;
    EXPECT_EQ(rows("select * from distrib order by Ordre"), nodes) << name;
    EXPECT_EQ(rows(levels), level_facts) << name;
    EXPECT_EQ(bd().ctx.view_width, view_width) << name;
  }
  // An imported tree exported and imported again: every table the same.
  const auto imported = tree_tables();
  // The CSV file dates from the first pass, while the tables now hold the JSON import. Both forms
  // must therefore give the same rows in the same stored order, including the niveau columns that
  // the loop leaves out.
  import_tree(bd(), home_.path() / "arbre.csv");
  EXPECT_EQ(tree_tables(), imported);
}

// The file lists children before their fathers and names only d2, held by 31 and 22. The import
// has to sort the nodes itself and give the root items 1, 3 and 4, but not item 2, which the file
// places elsewhere.
TEST_F(TreeFileTest, ImportDerivesOrderLevelsReplicasAndLayoutAsGenerationDoes) {
  // Rows in any order; item 2 given, the other items left to the root.
  auto f = file(
      "arbre.csv",
      "pere,noeud,bande,d2\n"
      "21,31,100,0\n11,21,200,-1\n01,01,1000,-1\n21,32,100,-1\n11,22,200,0\n22,33,150,-1\n01,11,400,-1\n");
  // The width of 1000 leaves 952 pixels for the layout. The three clients span all of it, at 4,
  // 480 and 956, steps of 952 / 2 = 476. A level above with n nodes uses steps of 952 / (n + 1):
  // 317 and 634 for two nodes, 476 for one. Y is 4 plus 100 for each level.
  TreeSummary t = import_tree(bd(), f, {.data_size_mb = 500, .window_width = 1000});
  EXPECT_EQ(t.nodes, 7);
  EXPECT_EQ(t.levels, 3);
  // Bandwidths differ among the clients, 100 against 150, so level 3 has a null Bande below, while
  // the two nodes of level 2 share 200.
  EXPECT_EQ(t.clients, 3);
  // Clients first, each level in number order, the root last; X from the
  // levels' spacing over max(1000 - 48, 64 x 2) = 952 pixels.
  EXPECT_EQ(rows("select Ordre, Noeud, Pere, Bande, D1, D2, D3, D4, X, Y from distrib order by Ordre"),
            (std::vector<std::string>{"1|31|21|100|-1|0|-1|-1|4|304|", "2|32|21|100|-1|-1|-1|-1|480|304|",
                                      "3|33|22|150|-1|-1|-1|-1|956|304|", "4|21|11|200|-1|-1|-1|-1|317|204|",
                                      "5|22|11|200|-1|0|-1|-1|634|204|", "6|11|01|400|-1|-1|-1|-1|476|104|",
                                      "7|01|01|1000|0|-1|0|0|476|4|"}));
  // Level 0 holds items 1, 3, 4; level 2 item 2 once; the clients' flag stays
  // empty; a bandwidth only where the level's nodes share one.
  EXPECT_EQ(
      rows("select Niveau, Nb_noeud, Repliq, Bande, Nb_repliq1, Nb_repliq2, Nb_repliq3, Nb_repliq4, Taille "
           "from niveau order by Niveau"),
      (std::vector<std::string>{"0|1|O|null|1|0|1|1|500|", "1|1|N|400|0|0|0|0|500|", "2|2|O|200|0|1|0|0|500|",
                                "3|3|null|null|0|1|0|0|500|"}));
  // The size given in the options must reach both the running context and the store, or a later
  // command would price paths with another size.
  EXPECT_EQ(bd().ctx.data_size_mb, 500);
  EXPECT_EQ(bd().stored_data_size(), 500);
}

TEST_F(TreeFileTest, TheJsonSizeHoldsUnlessTheSizeIsGiven) {
  // The smallest tree an import takes: a root and two levels below it, one node each.
  const std::string nodes = R"("noeuds": [{"noeud": "01", "pere": "01", "bande": 1000},
      {"noeud": "11", "pere": "01", "bande": 100}, {"noeud": "21", "pere": "11", "bande": 100}])";
  auto f = file("arbre.json", "{\"taille\": 250, " + nodes + "}");
  EXPECT_EQ(import_tree(bd(), f).data_size_mb, 250);
  // The option wins over the 250 in the file.
  EXPECT_EQ(import_tree(bd(), f, {.data_size_mb = 80}).data_size_mb, 80);
  // With no size in the file or the options the import takes 1000, and not the 80 of the import
  // just before.
  EXPECT_EQ(import_tree(bd(), file("sans.json", "{" + nodes + "}")).data_size_mb, 1000);
}

// The file name is part of the case because its extension decides whether the text is read as CSV
// or JSON.
struct HostileTree {
  const char* name;
  const char* file;
  std::string text;
  std::string message;  // after the file name
  // Keeps GoogleTest's output to the case's name instead of the whole file text.
  friend void PrintTo(const HostileTree& c, std::ostream* os) { *os << c.name; }
};

class HostileTreeTest : public TreeFileTest, public ::testing::WithParamInterface<HostileTree> {};

TEST_P(HostileTreeTest, IsRefusedWithItsPlaceAndReasonAndChangesNothing) {
  generate_structure(bd(), {.levels = 3});
  const auto before = tree_tables();
  // An import also sets these two context values, which the table snapshot does not cover. A
  // refusal must leave them alone as well.
  const int size = bd().ctx.data_size_mb, width = bd().ctx.view_width;
  const auto& c = GetParam();
  try {
    // The generated tree is in place at this point, so a file that is only found bad on its last
    // row must not have replaced any of it.
    import_tree(bd(), file(c.file, c.text));
    ADD_FAILURE() << c.name << ": accepted";
  } catch (const UserError& e) {
    EXPECT_EQ(std::string(e.what()), c.file + c.message) << c.name;
  }
  EXPECT_EQ(tree_tables(), before) << c.name;
  EXPECT_EQ(bd().ctx.data_size_mb, size) << c.name;
  EXPECT_EQ(bd().ctx.view_width, width) << c.name;
}

const std::string kHead = "noeud,pere,bande\n01,01,1000\n11,01,100\n12,01,100\n";
// This is node 1 of the JSON cases; errors count nodes from 1, so the one added after it is node
// 2.
const std::string kJsonRoot = R"({"noeud": "01", "pere": "01", "bande": 1000})";

// GapInNumbers has three nodes on level 2, so they must be 21, 22 and 23, and 24 is reported with
// the missing 23. LeadingZero reads 201 as level 2 with the number 01. NotJson holds 12 bytes, so
// byte 13 is where the text ends too early. The last two JSON cases also have an empty node list,
// but the unknown key and the zero size are reported first.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileTreeTest,
    ::testing::Values(
        HostileTree{"OtherExtension", "arbre.txt", kHead, " : un fichier d'arbre finit par .csv ou .json"},
        HostileTree{"UnknownColumn", "arbre.csv", "noeud,pere,bande,poids\n",
                    ", ligne 1 : la colonne « poids » n'est pas attendue (colonnes attendues : noeud, pere, "
                    "bande, et au choix d1, d2, d3, d4)"},
        HostileTree{"NoRoot", "arbre.csv", "noeud,pere,bande\n11,01,100\n21,11,100\n",
                    " : l'arbre n'a pas de racine 01"},
        HostileTree{"RootWithAnotherFather", "arbre.csv",
                    "noeud,pere,bande\n01,11,1000\n11,01,100\n21,11,100\n",
                    ", ligne 2 : seule la racine 01, son propre père, est au niveau 0"},
        HostileTree{"SecondNodeOnLevelZero", "arbre.csv", kHead + "02,01,100\n21,11,100\n",
                    ", ligne 5 : seule la racine 01, son propre père, est au niveau 0"},
        HostileTree{"FatherTwoLevelsUp", "arbre.csv", kHead + "21,11,100\n31,11,100\n",
                    ", ligne 6 : le père 11 du noeud 31 n'est pas au niveau juste au-dessus"},
        HostileTree{"FatherMissing", "arbre.csv", kHead + "21,13,100\n",
                    ", ligne 5 : le père 13 du noeud 21 n'est pas un noeud de l'arbre"},
        HostileTree{"NodeTwice", "arbre.csv", kHead + "21,11,100\n21,12,100\n",
                    ", ligne 6 : le noeud 21 figure deux fois"},
        HostileTree{
            "GapInNumbers", "arbre.csv", kHead + "21,11,100\n22,11,100\n24,12,100\n",
            ", ligne 7 : le niveau 2 compte 3 noeuds, numérotés de 21 à 23 : 24 est hors de cette suite "
            "(23 manque)"},
        HostileTree{
            "LeadingZero", "arbre.csv", kHead + "201,11,100\n",
            ", ligne 5 : le noeud « 201 » n'est pas un identifiant de noeud (le chiffre du niveau, puis "
            "son numéro de 1 à 99 sans zéro devant)"},
        HostileTree{"OneLevel", "arbre.csv", kHead,
                    " : Le nombre des niveaux doit être compris entre 2 et 9"},
        HostileTree{"ZeroBand", "arbre.csv", kHead + "21,11,0\n",
                    ", ligne 5 : la bande « 0 » n'est pas un nombre entier de 1 à 32767 (Mo/s)"},
        HostileTree{"BandTooWide", "arbre.csv", kHead + "21,11,40000\n",
                    ", ligne 5 : la bande « 40000 » n'est pas un nombre entier de 1 à 32767 (Mo/s)"},
        HostileTree{"ReplicaFlagOne", "arbre.csv", "noeud,pere,bande,d2\n01,01,1000,1\n",
                    ", ligne 2 : d2 vaut « 1 » au lieu de 0 (une réplique) ou -1 (aucune)"},
        HostileTree{"Empty", "arbre.csv", "noeud,pere,bande\n", " : aucun noeud"},
        HostileTree{"NotJson", "arbre.json", "{\"noeuds\": [",
                    " : ce fichier n'est pas du JSON lisible (octet 13)"},
        HostileTree{"JsonList", "arbre.json", "[" + kJsonRoot + "]",
                    " : un objet {\"taille\": Mo, \"noeuds\": [...]} est attendu"},
        HostileTree{"JsonIdentifierAsNumber", "arbre.json",
                    "{\"noeuds\": [" + kJsonRoot + R"(, {"noeud": 11, "pere": "01", "bande": 100}]})",
                    ", noeud 2 : « noeud » et « pere » sont des textes (\"21\"), pas « 11 » ou « \"01\" »"},
        HostileTree{"JsonMissingBand", "arbre.json",
                    "{\"noeuds\": [" + kJsonRoot + R"(, {"noeud": "11", "pere": "01"}]})",
                    ", noeud 2 : la clé « bande » manque"},
        HostileTree{"JsonUnknownKey", "arbre.json", "{\"noeuds\": [], \"graine\": 3}",
                    " : la clé « graine » n'est pas attendue (clés : taille, noeuds)"},
        HostileTree{"JsonSizeZero", "arbre.json", "{\"taille\": 0, \"noeuds\": []}",
                    " : la taille « 0 » n'est pas un nombre entier de Mo supérieur à 0"}),
    [](const ::testing::TestParamInfo<HostileTree>& param_info) {
      // The names become part of the test names, so they hold only letters and no two are alike.
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace taviron::test
