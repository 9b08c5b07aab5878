// The request grids, the request history, the saved structure and path
// views, and the CSV form of the figures.
#include <gtest/gtest.h>

#include <sstream>

#include "persistence/bd_files.h"
#include "results/chemin_p.h"
#include "results/detail_req_p.h"
#include "results/resultats_p.h"
#include "results_fixture.h"

namespace taviron::test {
namespace {

// These tests check the figures built from the store and the saved trees read back into it. The
// grids come from demande and the history from interrog, while the structure and path views reload
// distrib from a file. For the reloads, a test saves a state, overwrites distrib, then asks for
// the view, so that the expected values can only have come from the file. The CSV test at the end
// uses no store and checks a write followed by a read.
class ResultViews : public ResultsTest {};

TEST_F(ResultViews, EmptyWorkloadAndSequenceGiveEmptyGrids) {
  // The fixture writes a tree but no requests, so the three grids are empty while the threshold
  // label still shows the setting, 6 here.
  ResultGrids g = resultats(bd());
  EXPECT_TRUE(g.requests.data.rows.empty());
  EXPECT_TRUE(g.by_client.data.rows.empty());
  EXPECT_TRUE(g.by_kind.data.rows.empty());
  EXPECT_EQ("Seuil = 6", g.seuil_label);
}

TEST_F(ResultViews, VariantFollowsSimul) {
  struct Case {
    int simul;
    std::vector<std::string> titles;
  } cases[] = {
      {0,
       {"Debut", "R - W", "Client", "Donnée", "Cascade", "Meilleur Client", "Pere Commun", "Ancêtre", "Brute",
        "Optimum"}},
      {2,
       {"Debut", "R - W", "Client", "Donnée", "Cascade", "Meilleur Client", "Pere Commun", "Ancêtre", "Brute",
        "Optimum"}},
      {1, {"Debut", "R - W", "Client", "Donnée", "Placement 1", "Placement 2", "Ancêtre", "Optimum"}}};
  // Simul 0 and 2 share the strategy columns, and 1 swaps them for the placement ones. Titles are
  // display texts, so the names of the underlying columns are checked separately below.
  for (const auto& c : cases) {
    bd().settings.Simul = c.simul;
    EXPECT_EQ(c.titles, resultats(bd()).requests.titles) << c.simul;
  }
  bd().settings.Simul = 1;
  EXPECT_EQ(
      (std::vector<std::string>{"Debut", "RW", "Client", "Dt", "Repale", "Repale2", "Repanc", "Repopt"}),
      resultats(bd()).requests.data.columns);
}

TEST_F(ResultViews, CountsTieByDataItemAndSettingsShown) {
  bd().settings.Rowa = 1;
  bd().settings.Seuil = 4;
  // Each row is RW, Client, Dt, with Debut counted from 1. Item 2 is inserted first so that
  // insertion order cannot produce the expected result.
  const char* rows[][3] = {
      {"0", "22", "2"}, {"1", "22", "2"}, {"0", "21", "1"}, {"0", "21", "1"}, {"0", "23", "1"}};
  int t = 0;
  for (const auto& r : rows)
    db().exec("insert into demande (Debut, RW, Client, Dt) values (?, ?, ?, ?)",
              {std::int64_t{++t}, std::string(r[0]), std::string(r[1]), std::string(r[2])});
  ResultGrids g = resultats(bd());
  EXPECT_EQ("Seuil = 4", g.seuil_label);
  EXPECT_EQ(1, g.coherence);
  // The groups are item 1 with client 21 (2 requests), item 2 with client 22 (2) and item 1 with
  // client 23 (1). The larger counts come first, and the tie at 2 goes to the lower item.
  ASSERT_EQ(3u, g.by_client.data.rows.size());
  EXPECT_EQ((std::vector<Value>{std::string("1"), std::string("21"), std::int64_t{2}}),
            g.by_client.data.rows[0]);
  EXPECT_EQ((std::vector<Value>{std::string("2"), std::string("22"), std::int64_t{2}}),
            g.by_client.data.rows[1]);
  EXPECT_EQ((std::vector<std::string>{"Donnée", "Client", "R - W", "Nombre"}), g.by_kind.titles);
  // Splitting by kind turns client 22's two requests into one read and one write, so there are
  // four groups. Three of them tie at 1, and the write on item 2 ends up last.
  ASSERT_EQ(4u, g.by_kind.data.rows.size());
  EXPECT_EQ((std::vector<Value>{std::string("2"), std::string("22"), std::string("1"), std::int64_t{1}}),
            g.by_kind.data.rows[3]);
}

TEST_F(ResultViews, HistoryRowsInKeyOrderLabelledClientDashKind) {
  // Debut 5 is inserted before Debut 1, so the row order expected below has to come from the key.
  request(5, "1", "23", "1", "0", {1.0, 2.0});
  request(1, "0", "21", "1", "0", {3.0});
  ChartFigures c = historique(bd(), ResultFamily::Strategies);
  ASSERT_EQ(2u, c.data.rows.size());
  int label = c.data.column(c.label_column);
  EXPECT_EQ("21-0", value_text(c.data.rows[0][static_cast<std::size_t>(label)]));
  EXPECT_EQ("23-1", value_text(c.data.rows[1][static_cast<std::size_t>(label)]));
  // The request's key and item, under the table's own names, before its times.
  EXPECT_EQ((std::vector<std::string>{"Debut", "RW", "Client", "Dt"}),
            std::vector<std::string>(c.data.columns.begin(), c.data.columns.begin() + 4));
  EXPECT_EQ((std::vector<std::string>{"5", "1", "23", "1"}),
            (std::vector<std::string>{value_text(c.data.rows[1][0]), value_text(c.data.rows[1][1]),
                                      value_text(c.data.rows[1][2]), value_text(c.data.rows[1][3])}));
  // Request 1 was given a Repcas time alone. Its missing Repcli must stay null, since a 0 would
  // read as a measured time.
  EXPECT_TRUE(is_null(c.data.rows[0][static_cast<std::size_t>(c.data.column("repcli"))]));
  EXPECT_TRUE(c.gradient);
  EXPECT_EQ("Requêtes", c.bottom_title);
  EXPECT_EQ(4u, c.series.size());
  ChartFigures p = historique(bd(), ResultFamily::Placements);
  EXPECT_FALSE(p.gradient);
  EXPECT_EQ("Placement1", p.series[0].title);
}

TEST_F(ResultViews, PathWindowListsOnlyClientsOfTheSavedTree) {
  // Levels 0..3: a saved cascade tree whose clients 31, 32 have paths.
  write_tree(db(), {{"31", "21"}, {"32", "21"}, {"21", "11"}, {"11", "01"}, {"01", "01"}}, 3);
  // Dest and Chemin are filled for the two clients only. The inner nodes are saved too, but must
  // not appear in the path grid.
  db().exec("update distrib set Dest='11', Chemin='31-21-11', D1=-1 where Noeud='31'");
  db().exec("update distrib set Dest='11', Chemin='32-21-11' where Noeud='32'");
  db().exec("update distrib set D1=0 where Noeud='11'");
  // The suffix "_1" is the one the Cascade view reads back. Writing the tree again afterwards
  // replaces the rows carrying these paths.
  sauvgarder(bd(), "_1");
  write_tree(db(), {{"31", "21"}, {"32", "21"}, {"21", "11"}, {"11", "01"}, {"01", "01"}}, 3);
  Grid g = chemins_sauves(bd(), SavedStructure::Cascade);
  EXPECT_EQ((std::vector<std::string>{"Client", "Destination", "Chemin"}), g.titles);
  ASSERT_EQ(2u, g.data.rows.size());
  EXPECT_EQ((std::vector<Value>{std::string("31"), std::string("11"), std::string("31-21-11")}),
            g.data.rows[0]);
  // distrib holds the saved state, every node of it.
  EXPECT_EQ(5, value_int(db().scalar("select count(*) from distrib")));
  EXPECT_EQ(0, value_int(db().scalar("select D1 from distrib where Noeud='11'")));
}

TEST_F(ResultViews, MissingSavedTreeSaysDbAndKeepsTheTree) {
  RecordingUserPort port;
  bd().set_ui(port);
  // Nothing was saved for this structure. The call does not throw: it sends one message through
  // the port and builds its grid from the tree already in distrib.
  Grid g = chemins_sauves(bd(), SavedStructure::PereCommun);
  EXPECT_EQ((std::vector<std::string>{"db"}), port.messages);
  EXPECT_EQ(3u, g.data.rows.size());  // the current tree's clients 22, 21, 23
  structure_sauvee(bd(), SavedStructure::Placement2);
  // The second missing file adds its own message, and the six nodes of the fixture's tree are
  // still there after both calls.
  EXPECT_EQ(2u, port.messages.size());
  EXPECT_EQ(6, value_int(db().scalar("select count(*) from distrib")));
}

TEST_F(ResultViews, PlacementStructureComesFromTheDataFolder) {
  db().exec("update distrib set D2=0 where Noeud='12'");
  enreg(bd(), "_4");
  // Overwriting D2 on every node means the 0 found on node 12 must come from the file saved with
  // "_4", which is the one Placement1 loads.
  db().exec("update distrib set D2=-1");
  structure_sauvee(bd(), SavedStructure::Placement1);
  EXPECT_EQ(0, value_int(db().scalar("select D2 from distrib where Noeud='12'")));
}

TEST(FigureCsv, ReadBackGivesTheFiguresWithAPoint) {
  FigureTable t;
  t.columns = {"Client", "Repcas", "Chemin"};
  t.rows = {{std::int64_t{0}, 1.0 / 3.0, std::string("a,\"b\"")},
            {std::int64_t{12}, Value{}, std::string("é")}};
  std::ostringstream out;
  write_csv(t, out);
  // A position of 0 means the output starts with this text. The field holding a comma and quotes
  // is wrapped in quotes with its inner ones doubled, and the null becomes an empty field.
  EXPECT_EQ(0u, out.str().find("Client,Repcas,Chemin\n0,0.3333333333333333,\"a,\"\"b\"\"\"\n12,,é\n"));
  std::istringstream in(out.str());
  auto rows = read_csv(in);
  ASSERT_EQ(3u, rows.size());
  // The comparison is exact on purpose: the digits written must be enough to restore the same
  // double.
  EXPECT_EQ(1.0 / 3.0, std::stod(rows[1][1]));
  EXPECT_EQ("a,\"b\"", rows[1][2]);
  EXPECT_EQ("", rows[2][1]);
}

}  // namespace
}  // namespace taviron::test
