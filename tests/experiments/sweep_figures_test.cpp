// The chart of a sweep read from resume.csv by its header's names: one line
// per strategy and combination of the other options, points in the order of
// the x values (by value when they are numbers), empty means kept as gaps,
// the scenario drawn along an option, the drift columns of a campaign along
// the x axis, and the refusals that name what is wrong.
#include "experiments/sweep_figures.h"

#include <gtest/gtest.h>

#include <fstream>

#include "store/errors.h"
#include "support/fixtures.h"

namespace taviron::experiments {
namespace {

namespace fs = std::filesystem;

// Two options vary; "client" gave no time at seuil 9 under vote (echecs 2);
// seuil 10 comes before 9 in the file but after it by value.
constexpr const char* kOptions =
    "seuil,coherence,strategie,scenario,n,echecs,temps_moyen,ecart_type,ic95_bas,ic95_haut\n"
    "3,rowa,cascade,0,2,0,4,0.5,-0.5,8.5\n"
    "3,rowa,client,0,2,0,5,1,-4,14\n"
    "10,rowa,cascade,0,2,0,3,0.2,1.2,4.8\n"
    "10,rowa,client,0,2,0,3.5,0.1,2.6,4.4\n"
    "9,rowa,cascade,0,2,0,3.2,0.3,0.5,5.9\n"
    "9,rowa,client,0,2,0,4.1,0.4,0.5,7.7\n"
    "3,vote,cascade,0,2,0,6,,,\n"
    "3,vote,client,0,2,0,7,0.5,2.5,11.5\n"
    "9,vote,cascade,0,2,0,5.5,0.5,1,10\n"
    "9,vote,client,0,0,2,,,,\n"
    "10,vote,cascade,0,2,0,5,0.5,0.5,9.5\n"
    "10,vote,client,0,2,0,6,0.5,1.5,10.5\n";

// A strategy campaign over two seeds: scenarios 0 to 2 with their drift.
constexpr const char* kCampaign =
    "strategie,scenario,lectures_changees,n,echecs,temps_moyen,ecart_type,ic95_bas,ic95_haut\n"
    "ancetre,0,0,2,0,3,0.1,2.1,3.9\n"
    "ancetre,1,4,2,0,3.1,0.1,2.2,4\n"
    "ancetre,2,8,2,0,3.3,0.1,2.4,4.2\n"
    "cascade,0,0,2,0,4,0.2,2.2,5.8\n"
    "cascade,1,4,2,0,4.2,0.2,2.4,6\n"
    "cascade,2,8,2,0,4.5,0.2,2.7,6.3\n";

class SweepFiguresTest : public ::testing::Test {
 protected:
  fs::path sweep(const std::string& resume) {
    std::ofstream(dir_.path() / "resume.csv", std::ios::binary) << resume;
    return dir_.path();
  }
  test::TempHome dir_;
};

std::vector<std::string> xs(const SweepLine& l) {
  std::vector<std::string> out;
  for (const auto& p : l.points) out.push_back(p.x);
  return out;
}

TEST_F(SweepFiguresTest, OneLinePerStrategyAndOtherOptionAlongTheFirstOption) {
  SweepFigures f = sweep_figures(sweep(kOptions), std::nullopt, std::nullopt);
  EXPECT_EQ(f.x_column, "seuil");
  EXPECT_TRUE(f.numeric_x);
  EXPECT_EQ(f.x_values, (std::vector<std::string>{"3", "9", "10"}));
  ASSERT_EQ(f.lines.size(), 4u);
  // In the table's order of strategies, each with its rowa line, then vote.
  EXPECT_EQ(f.lines[0].title, "Cascade (coherence=rowa)");
  EXPECT_EQ(f.lines[1].title, "Cascade (coherence=vote)");
  EXPECT_EQ(f.lines[2].strategie, "client");
  EXPECT_EQ(f.lines[0].variant, 0);
  EXPECT_EQ(f.lines[1].variant, 1);
  for (const auto& l : f.lines) EXPECT_EQ(xs(l), (std::vector<std::string>{"3", "9", "10"})) << l.title;
  const SweepPoint& p = f.lines[0].points[1];
  EXPECT_EQ(p.temps_moyen, 3.2);
  EXPECT_EQ(p.ic95_bas, 0.5);
  EXPECT_EQ(p.ic95_haut, 5.9);
  EXPECT_EQ(f.lines[0].colour, kRed);
  EXPECT_NE(f.subtitle.find("scénario 0"), std::string::npos);
}

TEST_F(SweepFiguresTest, AStrategyWithoutATimeIsAGapNotAZero) {
  SweepFigures f = sweep_figures(sweep(kOptions), std::nullopt, std::nullopt);
  const SweepLine& vote_client = f.lines[3];
  ASSERT_EQ(vote_client.title, "Meilleur client (coherence=vote)");
  EXPECT_EQ(vote_client.points[1].x, "9");
  EXPECT_FALSE(vote_client.points[1].temps_moyen);
  EXPECT_FALSE(vote_client.points[1].ic95_bas);
  EXPECT_EQ(vote_client.points[1].echecs, 2);
  // A single seed's row has a mean and no interval.
  EXPECT_EQ(f.lines[1].points[0].temps_moyen, 6.0);
  EXPECT_FALSE(f.lines[1].points[0].ic95_haut);
}

TEST_F(SweepFiguresTest, AlongATextOptionTheValuesKeepTheirOrder) {
  SweepFigures f = sweep_figures(sweep(kOptions), std::string("coherence"), std::nullopt);
  EXPECT_FALSE(f.numeric_x);
  EXPECT_EQ(f.x_values, (std::vector<std::string>{"rowa", "vote"}));
  ASSERT_EQ(f.lines.size(), 6u);  // two strategies times three thresholds
  EXPECT_EQ(f.lines[0].title, "Cascade (seuil=3)");
}

TEST_F(SweepFiguresTest, ACampaignAlongItsScenariosOrItsDrift) {
  for (const char* x : {"scenario", "lectures_changees"}) {
    SweepFigures f = sweep_figures(sweep(kCampaign), std::string(x), std::nullopt);
    ASSERT_EQ(f.lines.size(), 2u) << x;
    EXPECT_EQ(f.lines[0].strategie, "cascade") << x;  // the table's order, not the file's
    EXPECT_EQ(f.lines[1].title, "Meilleur ancêtre") << x;
    EXPECT_EQ(f.lines[0].points.size(), 3u) << x;
    EXPECT_EQ(f.lines[0].points[2].temps_moyen, 4.5) << x;
  }
  SweepFigures by_default = sweep_figures(sweep(kCampaign), std::nullopt, std::nullopt);
  EXPECT_EQ(by_default.x_column, "scenario");
  EXPECT_EQ(sweep_figures(sweep(kCampaign), std::string("lectures_changees"), std::nullopt).x_values,
            (std::vector<std::string>{"0", "4", "8"}));
}

TEST_F(SweepFiguresTest, TheScenarioDrawnAlongAnOption) {
  std::string two = kOptions;
  two += "3,rowa,cascade,1,2,0,9,0.5,4.5,13.5\n";
  SweepFigures f = sweep_figures(sweep(two), std::nullopt, 1);
  ASSERT_EQ(f.lines.size(), 1u);
  EXPECT_EQ(f.lines[0].points[0].temps_moyen, 9.0);
  EXPECT_NE(f.subtitle.find("scénario 1"), std::string::npos);
  EXPECT_EQ(sweep_figures(sweep(two), std::nullopt, std::nullopt).lines.size(), 4u);  // scenario 0
}

TEST_F(SweepFiguresTest, RefusalsSayWhatIsWrong) {
  struct Case {
    const char* name;
    std::string resume;  // empty: no file
    std::optional<std::string> x;
    std::optional<int> scenario;
    const char* says;
  };
  const Case cases[] = {
      {"no resume.csv", "", std::nullopt, std::nullopt, "introuvable"},
      {"not a resume.csv", "a,b\n1,2\n", std::nullopt, std::nullopt, "« strategie »"},
      {"unknown x", kOptions, std::string("moyenne"), std::nullopt, "seuil, coherence, scenario"},
      {"a result column as x", kOptions, std::string("temps_moyen"), std::nullopt, "--x temps_moyen"},
      {"absent drift column", kOptions, std::string("taux"), std::nullopt, "--x taux"},
      {"scenario not in the file", kOptions, std::nullopt, 4, "--scenario 4"},
      {"scenario along scenarios", kCampaign, std::string("scenario"), 0, "--scenario ne va"},
      {"a mean that is not a number",
       "seuil,strategie,scenario,n,echecs,temps_moyen,ic95_bas,ic95_haut\n"
       "3,cascade,0,2,0,abc,1,2\n",
       std::nullopt, std::nullopt, "« abc »"},
      {"a short row", "seuil,strategie,scenario,n,echecs,temps_moyen,ic95_bas,ic95_haut\n3,cascade\n",
       std::nullopt, std::nullopt, "ligne 2"},
  };
  for (const Case& c : cases) {
    fs::remove(dir_.path() / "resume.csv");
    const fs::path dir = c.resume.empty() ? dir_.path() : sweep(c.resume);
    try {
      sweep_figures(dir, c.x, c.scenario);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const UserError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace taviron::experiments
