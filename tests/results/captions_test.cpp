// The bottom-axis captions of the per-client charts: labels, terminators,
// "%8.3f" with the user's decimal separator, line breaks, and no label for an
// empty or zero average.
#include <gtest/gtest.h>

#include "results/figures.h"
#include "results/moy_clt_p.h"
#include "results_fixture.h"

namespace taviron::test {
namespace {

// The width of 8 is a minimum: 123456.789 takes ten characters and is not cut. Values are rounded,
// not truncated, so 12.34567 gives 12,346, and a zero result is still printed here.
TEST(AverageFormat, EightCharactersThreeDecimalsWithTheSeparator) {
  struct Case {
    double value;
    char sep;
    const char* text;
  } cases[] = {{1.5, '.', "   1.500"},      {1.5, ',', "   1,500"},   {0.0004, '.', "   0.000"},
               {12.34567, ',', "  12,346"}, {-2.25, '.', "  -2.250"}, {123456.789, '.', "123456.789"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, format_average(c.value, c.sep)) << c.value;
}

// A missing or zero average adds neither its label nor its terminator. Otherwise the pieces follow
// one another directly: "Cascade", eight characters of number, then the terminator.
TEST(AverageFormat, EmptyAndZeroAveragesAddNoLabel) {
  std::string caption = "x: ";
  append_average(caption, "Cascade", std::nullopt, ".  ", ',');
  append_average(caption, "Brute", 0.0, ".", ',');
  EXPECT_EQ("x: ", caption);
  append_average(caption, "Cascade", 1.5, ".  ", ',');
  EXPECT_EQ("x: Cascade   1,500.  ", caption);
}

// Two returns in a row give an empty line, trailing spaces stay, and an empty caption is one empty
// line rather than no line.
TEST(AverageFormat, CaptionLinesSplitAtCarriageReturns) {
  EXPECT_EQ((std::vector<std::string>{"Clients", "", "a", "b "}), caption_lines("Clients\r\ra\rb "));
  EXPECT_EQ((std::vector<std::string>{""}), caption_lines(""));
}

class PerClientChart : public ResultsTest {};

// Two requests of client 21 are marked potential, the one of client 23 is not. Cascade is then
// (1.5 + 2.5) / 2 = 2 on the first line and (1.5 + 2.5 + 5) / 3 = 3 on the second.
TEST_F(PerClientChart, StrategyCaptionUnderCommaAndPoint) {
  request(1, "0", "21", "1", "1", {1.5, 2.0, 3.0, 0.25, 4.0});
  request(2, "0", "21", "1", "1", {2.5, 2.0, 3.0, 0.75, 4.0});
  // The 0.0 counts as a measured time: the common-father average over the three requests is (3 + 3
  // + 0) / 3 = 2, where skipping it would give 3.
  request(3, "1", "23", "1", "0", {5.0, 8.0, 0.0, 1.0, 10.0});
  ChartFigures comma = moyenne_par_client(bd(), ResultFamily::Strategies, ',');
  EXPECT_EQ("moyenne par client   ", comma.title);
  EXPECT_EQ(
      "Clients\r\rMoyenne générale (Clients Potentiels): Cascade   2,000.  Meilleur client   2,000.  "
      "Père commun   3,000.  Meilleur ancêtre   0,500.  Brute   4,000."
      "\rMoyenne générale (Tous les clients): Cascade   3,000.  Meilleur client   4,000.  "
      "Père commun   2,000.  Meilleur ancêtre   0,667.  Brute   6,000.",
      comma.bottom_title);
  ChartFigures point = moyenne_par_client(bd(), ResultFamily::Strategies, '.');
  EXPECT_EQ(
      "Clients\r\rMoyenne générale (Clients Potentiels): Cascade   2.000.  Meilleur client   2.000.  "
      "Père commun   3.000.  Meilleur ancêtre   0.500.  Brute   4.000."
      "\rMoyenne générale (Tous les clients): Cascade   3.000.  Meilleur client   4.000.  "
      "Père commun   2.000.  Meilleur ancêtre   0.667.  Brute   6.000.",
      point.bottom_title);
}

TEST_F(PerClientChart, PlacementCaptionOrderAndTerminators) {
  // The fifth value, drawn as Brute in the strategy chart, is placement1 here, and the sixth is
  // placement2. The caption puts them before the fourth, and their terminator is a bare point
  // without spaces.
  request(1, "0", "22", "1", "1", {std::nullopt, std::nullopt, std::nullopt, 3.0, 1.0, 2.0});
  ChartFigures c = moyenne_par_client(bd(), ResultFamily::Placements, ',');
  EXPECT_EQ(
      "Clients\r\rMoyenne générale (Clients Potentiels): placement1   1,000.placement2   2,000."
      "Meilleur ancêtre   3,000.  \rMoyenne générale (Tous les clients): placement1   1,000."
      "placement2   2,000.Meilleur ancêtre   3,000.  ",
      c.bottom_title);
  // Optimum is drawn as a series but has no average in the caption.
  ASSERT_EQ(4u, c.series.size());
  EXPECT_EQ("placement1", c.series[0].title);
  EXPECT_EQ(kRed, c.series[0].colour);
  EXPECT_EQ("placement2", c.series[1].title);
  EXPECT_EQ(kGreen, c.series[1].colour);
  EXPECT_EQ("Meilleur ancêtre", c.series[2].title);
  EXPECT_EQ(kLightCyan, c.series[2].colour);
  EXPECT_EQ("Optimum", c.series[3].title);
  EXPECT_EQ(kPurple, c.series[3].colour);
}

TEST_F(PerClientChart, NoPotentialRequestLeavesTheFirstLineBare) {
  // The values not given stay null, unlike the explicit 0.0, yet neither kind gets a label in the
  // caption.
  request(1, "0", "21", "1", "0", {1.0, 0.0});
  ChartFigures c = moyenne_par_client(bd(), ResultFamily::Strategies, '.');
  std::vector<std::string> lines = caption_lines(c.bottom_title);
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ("Moyenne générale (Clients Potentiels): ", lines[2]);
  // Best client averaged 0: no label; the others were never run.
  EXPECT_EQ("Moyenne générale (Tous les clients): Cascade   1.000.  ", lines[3]);
}

TEST_F(PerClientChart, OneGroupPerClientWithRequestsInDrawingOrder) {
  request(1, "0", "21", "1", "0", {1.0});
  request(2, "0", "22", "1", "0", {3.0});
  request(3, "0", "22", "2", "0", {5.0});
  ChartFigures c = moyenne_par_client(bd(), ResultFamily::Strategies, '.');
  EXPECT_EQ((std::vector<std::string>{"Client", "Ordre", "Repcas", "Repcli", "Repper", "Repanc", "Repale",
                                      "Repale2", "Repopt"}),
            c.data.columns);
  ASSERT_EQ(2u, c.data.rows.size());  // 23 has no request
  // Client 22 comes before 21 although its requests were added later, so rows follow neither the
  // client number nor the order of the requests.
  EXPECT_EQ("22", value_text(c.data.rows[0][0]));
  // Column 2 is Repcas, after Client and Ordre: (3 + 5) / 2 = 4 over the two requests of client
  // 22.
  EXPECT_DOUBLE_EQ(4.0, value_float(c.data.rows[0][2]));
  EXPECT_EQ("21", value_text(c.data.rows[1][0]));
  // A strategy that was never run gives null, not 0, so the chart can tell it from a measured
  // zero.
  EXPECT_TRUE(is_null(c.data.rows[1][3]));
  ASSERT_EQ(6u, c.series.size());
  const char* titles[] = {"Meilleur ancêtre", "Cascade", "Meilleur client",
                          "Pere commun",      "Brute",   "Optimum"};
  const Rgb colours[] = {kLightCyan, kRed, kLightYellow, kGreen, kOrange, kPurple};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(titles[i], c.series[static_cast<std::size_t>(i)].title);
    EXPECT_EQ(colours[i], c.series[static_cast<std::size_t>(i)].colour);
    // Columns 0 and 1 are Client and Ordre; a series pointing there would draw labels or ranks as
    // times.
    EXPECT_GE(c.data.column(c.series[static_cast<std::size_t>(i)].column), 2);
  }
}

// With no requests there is nothing to average, and both prefixes remain without any number.
TEST_F(PerClientChart, EmptySequenceGivesAnEmptyChartWithBarePrefixes) {
  ChartFigures c = moyenne_par_client(bd(), ResultFamily::Strategies, '.');
  EXPECT_TRUE(c.data.rows.empty());
  EXPECT_EQ("Clients\r\rMoyenne générale (Clients Potentiels): \rMoyenne générale (Tous les clients): ",
            c.bottom_title);
}

}  // namespace
}  // namespace taviron::test

namespace taviron::test {
namespace {

TEST(AverageFormat, CLocaleGivesAPoint) {
  // LC_ALL takes precedence over LC_NUMERIC and LANG, so the result does not depend on the
  // machine's locale. It has to be set before the separator is asked for.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ('.', user_decimal_separator());
  EXPECT_EQ("   1.500", format_average(1.5, user_decimal_separator()));
  // Removed again so that the forced locale does not reach tests that run later in the same
  // process.
  unsetenv("LC_ALL");
}

}  // namespace
}  // namespace taviron::test
