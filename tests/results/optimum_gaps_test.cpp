// The gap of each strategy to the optimum: means over the requests both
// columns priced, the relative gap, columns no run filled left out.
#include "results/optimum_gaps.h"

#include <gtest/gtest.h>

#include "results/results_fixture.h"

namespace taviron::test {
namespace {

class OptimumGapsTest : public ResultsTest {
 protected:
  void with_optimum(int debut, const Times& t, std::optional<double> optimum) {
    request(debut, "0", "21", "1", "0", t);
    db().exec("update interrog set Repopt=? where Debut=?",
              {optimum ? Value{*optimum} : Value{}, std::int64_t{debut}});
  }
};

TEST_F(OptimumGapsTest, MeansOverTheRequestsBothPricedAndTheRelativeGap) {
  // Repcas, Repcli, Repper, Repanc, Repale, Repale2.
  with_optimum(1, {3.0, 4.0, std::nullopt, 0.0, 0.0}, 2.0);
  with_optimum(2, {5.0, std::nullopt, std::nullopt, 0.0, 0.0}, 4.0);
  with_optimum(3, {9.0, 8.0, std::nullopt, 0.0, 0.0}, std::nullopt);  // no optimum time: left out
  const OptimumGaps g = optimum_gaps(db());
  EXPECT_EQ("Repopt", g.column);
  EXPECT_EQ(2, g.optimum_requests);
  ASSERT_TRUE(g.optimum_mean);
  EXPECT_DOUBLE_EQ(3.0, *g.optimum_mean);
  struct Expected {
    const char* column;
    const char* strategies;
    std::int64_t requests;
    double mean, optimum, gap;
  } expected[] = {{"Repcas", "cascade", 2, 4.0, 3.0, 1.0 / 3.0}, {"Repcli", "client", 1, 4.0, 2.0, 1.0}};
  // Repper never priced, Repanc, Repale and Repale2 at 0 as the reset leaves them: no rows.
  ASSERT_EQ(std::size(expected), g.rows.size());
  for (std::size_t i = 0; i < g.rows.size(); ++i) {
    SCOPED_TRACE(expected[i].column);
    EXPECT_EQ(expected[i].column, g.rows[i].column);
    EXPECT_EQ(expected[i].strategies, g.rows[i].strategies);
    EXPECT_EQ(expected[i].requests, g.rows[i].requests);
    EXPECT_DOUBLE_EQ(expected[i].mean, g.rows[i].mean);
    EXPECT_DOUBLE_EQ(expected[i].optimum, g.rows[i].optimum);
    ASSERT_TRUE(g.rows[i].gap);
    EXPECT_DOUBLE_EQ(expected[i].gap, *g.rows[i].gap);
  }
  const FigureTable t = optimum_gap_table(g);
  EXPECT_EQ((std::vector<std::string>{"strategie", "colonne", "requetes", "temps_moyen",
                                      "temps_moyen_optimum", "ecart_optimum"}),
            t.columns);
  ASSERT_EQ(2u, t.rows.size());
}

TEST_F(OptimumGapsTest, NoOptimumTimeOrOnlyZerosGiveNoMean) {
  EXPECT_FALSE(optimum_gaps(db()).optimum_mean);
  with_optimum(1, {3.0}, std::nullopt);
  EXPECT_FALSE(optimum_gaps(db()).optimum_mean);
  // Zeros alone are what the parameters' reset leaves: no mean either.
  with_optimum(2, {2.0}, 0.0);
  EXPECT_FALSE(optimum_gaps(db()).optimum_mean);
}

}  // namespace
}  // namespace taviron::test
