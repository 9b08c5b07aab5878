// The per-scenario charts: every interrog_<n>.db of save_dir averaged into
// reponse in scenario-number order, the three request selections, the step
// prefixes of the caption, and the files that are skipped or stop the command.
#include <gtest/gtest.h>

#include <fstream>

#include "results/moy_sena_p.h"
#include "results_fixture.h"
#include "store/errors.h"

namespace taviron::test {
namespace {

// The tests here go through files on disk: request() adds rows to interrog, save_scenario() moves
// them into a numbered file and empties the table, and moyenne_par_scenario() then averages the
// files it finds into reponse. The chart it returns and the rows left in reponse are both checked.
// A file holds just the requests added since the previous save, so the order of these calls
// decides what a scenario contains. The caption and the choice of columns also depend on
// bd().settings, and the threshold on entete, so tests set these before the call.
class ScenarioChartTest : public ResultsTest {
 protected:
  // The Client column of reponse holds the scenario number here. Reading by rowid instead of
  // sorting on Client is what lets the tests see the order in which the rows were stored.
  std::vector<std::int64_t> reponse_clients() {
    std::vector<std::int64_t> v;
    Statement st = db().prepare("select Client from reponse order by rowid");
    while (st.step()) v.push_back(st.column_int(0));
    return v;
  }
};

TEST_F(ScenarioChartTest, ThreeFilesGiveScenariosZeroOneTwoInNumberOrder) {
  // The files are saved as 2, 0, 1, so an order taken from their creation would fail. Their Repcas
  // values are 1+n, that is 3, 1 and 2, while the other times are the same in each file.
  for (int n : {2, 0, 1}) {
    request(1, "0", "21", "1", "0", {1.0 + n, 2.0, 3.0, 4.0});
    save_scenario("interrog_" + std::to_string(n) + ".db");
  }
  ScenarioChart r = moyenne_par_scenario(bd(), ScenarioSelection::Tous, '.');
  EXPECT_EQ((std::vector<std::int64_t>{0, 1, 2}), reponse_clients());
  ASSERT_EQ(3u, r.chart.data.rows.size());
  EXPECT_EQ("scenario", r.chart.data.columns[0]);
  EXPECT_EQ("scenario", r.chart.label_column);
  // Row 2 is scenario 2, whose only request had Repcas 1.0 + 2 = 3.
  EXPECT_DOUBLE_EQ(3.0, value_float(r.chart.data.rows[2][1]));
  EXPECT_EQ("Moyenne par sénario (tous les clients)", r.chart.title);
  // The overall Cascade mean is (1 + 2 + 3) / 3 = 2. Repale and Repale2 were never given a time,
  // so they get no label. The \r parts the caption's two lines.
  EXPECT_EQ(
      "Sénarios (NB/E=0)\rMoyenne générale (Tous les sénarios): Cascade   2.000.  Meilleur client   2.000.  "
      "Père commun   3.000.  Meilleur ancêtre   4.000.  ",
      r.chart.bottom_title);
  EXPECT_TRUE(r.timing.empty());
}

TEST_F(ScenarioChartTest, TenComesAfterTwoAndOddNamesAreSkipped) {
  // Sorted as text, "10" would come before "2". The names with a letter or nothing in place of the
  // number must not become scenarios, although their contents are valid tables.
  for (const char* name : {"interrog_10.db", "interrog_2.db", "interrog_x.db", "interrog_.db"}) {
    request(1, "0", "21", "1", "0", {1.0});
    save_scenario(name);
  }
  // This one has a valid number but the wrong extension, and reading it as a table would fail.
  std::ofstream(scenario_dir_ / "interrog_3.txt") << "not a scenario";
  moyenne_par_scenario(bd(), ScenarioSelection::Tous, '.');
  EXPECT_EQ((std::vector<std::int64_t>{2, 10}), reponse_clients());
}

TEST_F(ScenarioChartTest, UnreadableFileStopsTheCommandNamingIt) {
  request(1, "0", "21", "1", "0", {1.0});
  save_scenario("interrog_0.db");
  // Scenario 0 is readable, so the error can only come from this file, and its name in the message
  // tells the user which one to look at.
  std::ofstream(scenario_dir_ / "interrog_1.db") << "pas une table";
  try {
    moyenne_par_scenario(bd(), ScenarioSelection::Tous, '.');
    FAIL() << "no error";
  } catch (const UserError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("interrog_1.db")) << e.what();
  }
}

TEST_F(ScenarioChartTest, NoFileGivesAnEmptyChartWithThePrefix) {
  // With Simul 2 the prefix shows Prob instead of NB/E. With no file there is no average to label,
  // so the second caption line stops after its colon and space.
  bd().settings.Simul = 2;
  bd().settings.Prob = 10;
  ScenarioChart r = moyenne_par_scenario(bd(), ScenarioSelection::Tous, ',');
  EXPECT_TRUE(r.chart.data.rows.empty());
  EXPECT_EQ("Sénarios (Taux/Chang=10)\rMoyenne générale (Tous les sénarios): ", r.chart.bottom_title);
}

TEST_F(ScenarioChartTest, StepPrefixesByFamily) {
  // Two rows in nb_donne and Nb_ecr at 3 account for the 6 expected after NB/E, as 2 x 3.
  db().exec("insert into nb_donne (Dt) values ('1'), ('2')");
  bd().settings.Nb_ecr = 3;
  bd().settings.Prob = 10;
  struct Case {
    int simul;
    ScenarioSelection selection;
    const char* prefix;
  } cases[] = {{0, ScenarioSelection::Tous, "Sénarios (NB/E=6)"},
               {1, ScenarioSelection::Tous, "Sénarios (NB/E=6)"},
               {2, ScenarioSelection::Tous, "Sénarios (Taux/Chang=10)"},
               {1, ScenarioSelection::Potentiels, "Sénarios (NB/E=6)"},
               {2, ScenarioSelection::Potentiels, "Sénarios (Taux/Chang=10)"},
               {0, ScenarioSelection::Nouveaux, "Sénarios (Taux/Chang=10)"},
               {1, ScenarioSelection::Nouveaux, "Sénarios (Taux/Chang=10)"}};
  // No scenario file exists in this test, so only the first caption line is of interest. For Tous
  // and Potentiels it follows Simul, while Nouveaux shows the rate under Simul 0 and 1 alike.
  for (const auto& c : cases) {
    bd().settings.Simul = c.simul;
    ScenarioChart r = moyenne_par_scenario(bd(), c.selection, '.');
    EXPECT_EQ(c.prefix, caption_lines(r.chart.bottom_title)[0]) << c.simul;
  }
}

TEST_F(ScenarioChartTest, NoPotentialRequestGivesARowOfEmptyAverages) {
  // Pot is "0" on the only request, so the potential selection keeps nothing from this file. The
  // file still gives its row, with the scenario number in column 0 and null averages from column 1
  // on.
  request(1, "0", "21", "1", "0", {1.0, 2.0, 3.0, 4.0});
  save_scenario("interrog_0.db");
  ScenarioChart r = moyenne_par_scenario(bd(), ScenarioSelection::Potentiels, '.');
  ASSERT_EQ(1u, r.chart.data.rows.size());
  for (std::size_t i = 1; i < r.chart.data.columns.size(); ++i) EXPECT_TRUE(is_null(r.chart.data.rows[0][i]));
  EXPECT_EQ("Sénarios (NB/E=0)\rMoyenne générale (Tous les sénarios): ", r.chart.bottom_title);
  EXPECT_FALSE(r.timing.empty());  // the strategy chart of potential clients reports its time
  EXPECT_EQ("Moyenne par sénario (clients potentiels)", r.chart.title);
}

TEST_F(ScenarioChartTest, PotentialSelectionReadsPotAndThePlacementColumns) {
  bd().settings.Simul = 1;
  // Only this request has Pot at "1". Had the second one counted too, the Repanc mean would be (1
  // + 5) / 2 = 3 instead of 1.
  request(1, "0", "21", "1", "1", {9.0, 9.0, 9.0, 1.0, 2.0, 3.0});
  request(2, "0", "22", "1", "0", {9.0, 9.0, 9.0, 5.0, 6.0, 7.0});
  save_scenario("interrog_4.db");
  ScenarioChart r = moyenne_par_scenario(bd(), ScenarioSelection::Potentiels, ',');
  ASSERT_EQ(1u, r.chart.data.rows.size());
  const auto& row = r.chart.data.rows[0];
  EXPECT_EQ(4, value_int(row[0]));
  EXPECT_TRUE(is_null(row[1]));  // Repcas is not read by the placement forms
  // After the scenario number the columns follow the order of Times, so 4, 5 and 6 are Repanc,
  // Repale and Repale2.
  EXPECT_DOUBLE_EQ(1.0, value_float(row[4]));
  EXPECT_DOUBLE_EQ(2.0, value_float(row[5]));
  EXPECT_DOUBLE_EQ(3.0, value_float(row[6]));
  EXPECT_EQ(
      "Sénarios (NB/E=0)\rMoyenne générale (Tous les sénarios): Placement1   2,000.  Placement2   3,000.  "
      "Meilleur ancêtre   1,000.  ",
      r.chart.bottom_title);
  EXPECT_TRUE(r.timing.empty());
  // The series start with the ancestor, whereas the caption above names it last: the two orders
  // are separate and both are fixed here.
  ASSERT_EQ(3u, r.chart.series.size());
  EXPECT_EQ("Meilleur ancêtre", r.chart.series[0].title);
  EXPECT_EQ("Placement1", r.chart.series[1].title);
}

TEST_F(ScenarioChartTest, NewPotentialClientsAreThoseAboveSeuilInTheFile) {
  db().exec("update entete set Seuil=2");
  bd().settings.Seuil = 9;  // the stored value wins
  // 21 asks item 1 three times (above 2), item 2 once; 22 asks item 1 twice.
  request(1, "0", "21", "1", "0", {1.0});
  // Client 21 with item 1 is the only pair kept, giving (1 + 2 + 3) / 3 = 2. The times of 100 and
  // 50 belong to pairs that must stay out, and would visibly shift the mean if they were let in.
  request(2, "0", "21", "1", "0", {2.0});
  request(3, "0", "21", "1", "0", {3.0});
  request(4, "0", "21", "2", "0", {100.0});
  request(5, "0", "22", "1", "1", {50.0});
  // The read and the write of client 22 make two requests for item 1. That equals the threshold
  // without passing it, so the pair is left out even though its Pot is "1".
  request(6, "1", "22", "1", "1", {50.0});
  save_scenario("interrog_0.db");
  RecordingUserPort port;
  bd().set_ui(port);
  ScenarioChart r = moyenne_par_scenario(bd(), ScenarioSelection::Nouveaux, '.');
  // The call also copies the stored threshold into the settings. With 9 kept, no pair would have
  // qualified.
  EXPECT_EQ(2, bd().settings.Seuil);
  ASSERT_EQ(1u, r.chart.data.rows.size());
  EXPECT_DOUBLE_EQ(2.0, value_float(r.chart.data.rows[0][1]));
  // The step bar alone: the files and two more, one step per file, full at the end.
  EXPECT_EQ(0, port.progress_runs);
  EXPECT_EQ(1, port.steps_runs);
  EXPECT_EQ(3, port.campaign_maximum);
  EXPECT_EQ(1, port.campaign_steps);
  EXPECT_EQ(3, port.campaign_last_position);
  EXPECT_FALSE(r.timing.empty());
  EXPECT_EQ("Moyenne par sénario (nouveaux clients potentiels)", r.chart.title);
}

TEST_F(ScenarioChartTest, ZeroOverallAverageGetsNoLabelButItsBars) {
  request(1, "0", "21", "1", "0", {0.0, 2.0});
  save_scenario("interrog_0.db");
  ScenarioChart r = moyenne_par_scenario(bd(), ScenarioSelection::Tous, '.');
  // Cascade averages 0 and is missing from the caption, yet its cell in the row keeps the value 0
  // and is not made null.
  EXPECT_EQ("Sénarios (NB/E=0)\rMoyenne générale (Tous les sénarios): Meilleur client   2.000.  ",
            r.chart.bottom_title);
  EXPECT_DOUBLE_EQ(0.0, value_float(r.chart.data.rows[0][1]));
}

TEST_F(ScenarioChartTest, ReponseIsRefilledEachTime) {
  request(1, "0", "21", "1", "0", {1.0});
  save_scenario("interrog_0.db");
  moyenne_par_scenario(bd(), ScenarioSelection::Tous, '.');
  // With its file gone, scenario 0 would survive in reponse if the second call only added rows
  // instead of clearing the table first.
  std::filesystem::remove(scenario_dir_ / "interrog_0.db");
  moyenne_par_scenario(bd(), ScenarioSelection::Tous, '.');
  EXPECT_TRUE(reponse_clients().empty());
}

}  // namespace
}  // namespace taviron::test
