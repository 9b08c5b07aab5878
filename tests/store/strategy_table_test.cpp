// The strategy table holds together: one row per runner word, each saved
// placement under its own suffix, every window's places 1..n once each, a
// strategy re-priced by a campaign able to find its placement, and the
// schema's result columns the table's columns.
#include "store/strategy_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "store/schema.h"

namespace taviron {
namespace {

TEST(StrategyTable, RunnerWordsAndSuffixesAreEachUsedOnce) {
  std::set<std::string_view> words, suffixes;
  for (const Strategy& s : strategies()) {
    EXPECT_TRUE(words.insert(s.runner).second) << "runner word used twice: " << s.runner;
    // An empty suffix marks a strategy that saves no placement. Several rows may have one, so it
    // stays out of the uniqueness check.
    if (!s.suffix.empty()) {
      EXPECT_TRUE(suffixes.insert(s.suffix).second) << "suffix used twice: " << s.suffix;
    }
    // Compares addresses: the lookup must return the table's own row, not an equal copy.
    EXPECT_EQ(find_strategy(s.runner), &s);
  }
  EXPECT_EQ(find_strategy("optimum-inconnu"), nullptr);
}

TEST(StrategyTable, EveryWindowPlacesItsStrategiesOneToNOnce) {
  for (ResultWindow w :
       {ResultWindow::RequestGrid, ResultWindow::ClientChart, ResultWindow::ClientCaption,
        ResultWindow::ScenarioChart, ResultWindow::ScenarioCaption, ResultWindow::HistoryChart})
    for (ResultFamily f : {ResultFamily::Strategies, ResultFamily::Placements}) {
      const std::vector<Shown> shown = shown_in(w, f);
      // The place must equal the index plus one, so a gap, a duplicate or a wrong order all fail:
      // places 1, 2, 2 fail at index 2, where 3 is expected. An empty list passes.
      for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].appearance->place, static_cast<int>(i) + 1)
            << "window " << static_cast<int>(w) << ", family " << static_cast<int>(f) << ": "
            << shown[i].strategy->runner << " out of place";
    }
}

TEST(StrategyTable, ACampaignFindsThePlacementOfEachStrategyItReprices) {
  for (CampaignKind k : kCampaignKinds)
    for (const CampaignColumn& c : campaign_columns(k))
      if (c.role == CampaignRole::Repriced) {
        EXPECT_FALSE(c.strategy->suffix.empty())
            << campaign_word(k) << " re-prices " << c.strategy->runner << ", which saves no placement";
      }
}

TEST(StrategyTable, CampaignsRunTheirStrategiesInTheOrderTheirScenariosAreRead) {
  const std::map<CampaignKind, std::vector<std::string_view>> expected = {
      {CampaignKind::Strategies, {"cascade", "client", "commun", "ancetre"}},
      {CampaignKind::Placements, {"placement1", "placement2", "ancetre"}},
      {CampaignKind::Changement, {"cascade", "client", "commun", "ancetre"}}};
  // Columns of every role count here, and the comparison is by order as well as content, so adding
  // or moving a campaign's strategy means changing the list above.
  for (const auto& [kind, runners] : expected) {
    std::vector<std::string_view> got;
    for (const CampaignColumn& c : campaign_columns(kind)) got.push_back(c.strategy->runner);
    EXPECT_EQ(got, runners) << campaign_word(kind);
  }
}

TEST(StrategyTable, ResultTablesHoldEveryResultColumnAsAFloat) {
  for (const char* table : {"demande", "interrog", "demande_sauv", "interrog_sauv", "reponse"})
    for (const std::string& column : result_columns()) {
      // ASSERT ends the test at the first missing column, so column_def is never asked for a
      // column the table lacks.
      ASSERT_TRUE(is_column(table_def(table), column)) << table << " lacks " << column;
      EXPECT_EQ(column_def(table_def(table), column).type, ColType::Float) << table << "." << column;
    }
}

TEST(StrategyTable, SqlOverTheResultColumnsSpellsEachColumnAsAsked) {
  // Two whole entries of 10 characters each, separator included. The second separator shows that a
  // third column follows.
  EXPECT_EQ(each_result_column("{col}=0", ", ").substr(0, 20), "Repcas=0, Repcli=0, ");
  // {low} gives the lower-case name at both of its places. The first entry with its comma takes 18
  // characters, so the cut at 32 falls inside the second alias, repcli.
  EXPECT_EQ(each_result_column("avg({low}){low}", ",").substr(0, 32), "avg(repcas)repcas,avg(repcli)rep");
}

}  // namespace
}  // namespace taviron
