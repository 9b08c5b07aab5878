// Student's t quantiles against published values, the summaries over seeds,
// and the two result files built from complete runs.
#include "experiments/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "experiments/results.h"

namespace taviron::experiments {
namespace {

// One published value: a Student variable with df degrees of freedom falls below t with
// probability p. The table holds p above 0.5 throughout, so t is positive and can serve as the
// scale of a relative tolerance.
struct Quantile {
  double p;
  int df;
  double t;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Quantile. With it a failing parameter reads "t(0.975, 4) = 2.77645" instead of a dump of its
// bytes.
void PrintTo(const Quantile& q, std::ostream* os) { *os << "t(" << q.p << ", " << q.df << ") = " << q.t; }

class StudentQuantile : public ::testing::TestWithParam<Quantile> {};

// Checks each table entry from three sides: the quantile itself, its mirror image in the lower
// tail, and the cdf, which must lead back from t to p.
TEST_P(StudentQuantile, MatchesTheTables) {
  const Quantile& q = GetParam();
  // The tolerance is relative because the values spread widely: at df 1 it is about 1.3e-8, at df
  // 100 about 2e-9.
  EXPECT_NEAR(student_t_quantile(q.p, q.df), q.t, 1e-9 * q.t) << "p " << q.p << ", df " << q.df;
  // The distribution is symmetric about 0, so the quantile at 0.025 is minus the one at 0.975. An
  // entry with p below 0.5 would have a negative t and so a negative tolerance, which no result
  // can meet.
  EXPECT_NEAR(student_t_quantile(1 - q.p, q.df), -q.t, 1e-9 * q.t);
  EXPECT_NEAR(student_t_cdf(q.t, q.df), q.p, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, StudentQuantile,
    ::testing::Values(Quantile{0.975, 1, 12.706204736174698}, Quantile{0.975, 2, 4.302652729749464},
                      Quantile{0.975, 3, 3.182446305284263}, Quantile{0.975, 4, 2.7764451051977934},
                      Quantile{0.975, 5, 2.570581835636314}, Quantile{0.975, 9, 2.2621571627982053},
                      Quantile{0.975, 29, 2.045229642132703}, Quantile{0.975, 100, 1.9839715184496334},
                      Quantile{0.95, 1, 6.313751514675041}, Quantile{0.995, 4, 4.604094871415897},
                      Quantile{0.9, 10, 1.3721836411103356}));

TEST(StudentQuantileLimit, TendsToTheNormalQuantile) {
  // The normal quantile plus the first two terms of the Cornish-Fisher expansion.
  const double z = 1.959963984540054;
  // The correction to z is about 0.0024 at df 1000 and 2.4e-7 at df 10000000, still well above the
  // tolerance, so returning the plain normal quantile would fail even at the last value. The first
  // term left out of the expansion is about 2.6e-9 at df 1000; a much smaller df would need a
  // wider tolerance.
  for (int df : {1000, 100000, 10000000}) {
    // The conversion comes before the products: 96 * df * df in int arithmetic would overflow
    // already at df 100000.
    const double v = df;
    const double t =
        z + (z * z * z + z) / (4 * v) + (5 * std::pow(z, 5) + 16 * std::pow(z, 3) + 3 * z) / (96 * v * v);
    EXPECT_NEAR(student_t_quantile(0.975, df), t, 5e-9) << df;
  }
}

// A quantile needs at least one degree of freedom and a p strictly between 0 and 1, since at
// either end it would be infinite. The refusal is an exception, not a NaN or an infinity that
// could slip into a result file.
TEST(StudentQuantileDomain, RefusesWhatHasNoQuantile) {
  EXPECT_THROW(student_t_quantile(0.975, 0), std::invalid_argument);
  EXPECT_THROW(student_t_quantile(1.0, 3), std::invalid_argument);
  EXPECT_THROW(student_t_quantile(0.0, 3), std::invalid_argument);
  // The median is 0 by symmetry. A comparison in units of the last place leaves practically no
  // room around 0, so a search that stopped at 1e-12 would fail here.
  EXPECT_DOUBLE_EQ(student_t_quantile(0.5, 3), 0.0);
}

TEST(Summary, MeanSampleDeviationAndStudentInterval) {
  Summary s = summarize({1, 2, 3, 4});
  EXPECT_EQ(s.n, 4u);
  EXPECT_DOUBLE_EQ(s.moyenne, 2.5);
  // Stops the test here if the deviation is absent, because the next line dereferences it.
  ASSERT_TRUE(s.ecart_type);
  // The squared deviations from 2.5 are 2.25, 0.25, 0.25 and 2.25, in all 5. Dividing by n - 1 = 3
  // gives the sample variance 5/3; dividing by n would give 5/4.
  EXPECT_NEAR(*s.ecart_type, std::sqrt(5.0 / 3.0), 1e-15);
  // Half the interval is t(0.975, n - 1) times the deviation over the root of n. Here df is 3 and
  // the final 2 is the root of 4, which gives about 2.054.
  const double half = 3.182446305284263 * std::sqrt(5.0 / 3.0) / 2;
  EXPECT_NEAR(*s.ic95_bas, 2.5 - half, 1e-12);
  EXPECT_NEAR(*s.ic95_haut, 2.5 + half, 1e-12);
  // A single value has a mean, but n - 1 is 0, so the deviation and the interval are absent. They
  // must not become 0, which would read as perfect agreement between seeds.
  Summary one = summarize({7});
  EXPECT_EQ(one.n, 1u);
  EXPECT_DOUBLE_EQ(one.moyenne, 7);
  EXPECT_FALSE(one.ecart_type);
  EXPECT_FALSE(one.ic95_bas);
  // Without a value there is not even a mean, so an empty list is refused and a caller has to deal
  // with an empty group itself.
  EXPECT_THROW(summarize({}), std::invalid_argument);
}

TEST(ResultFiles, OneRowPerRunStrategyScenarioAndOnePerGroupOverSeeds) {
  // Two values of repliq times two seeds make four runs. The two strategies don't multiply the
  // runs; they are rows inside each one. niveaux has one value and therefore gets no column in the
  // files.
  Plan plan = parse_plan(R"({"structure": {"niveaux": [4], "repliq": ["0,1", "0,2"]},
      "simuler": ["cascade", "ancetre"], "graines": [1, 2]})");
  auto runs = expand_runs(plan);
  ASSERT_EQ(runs.size(), 4u);
  // The seeds vary fastest in the expansion: runs 0 and 1 are "0,1" with seeds 1 and 2, runs 2 and
  // 3 are "0,2". The rows cover a full time, a missing second time, a strategy stopped with a
  // reason, and a timed row that has no time at all.
  std::vector<CompleteRun> done = {
      {runs[0], {timed_row("cascade", 0, 1.5, 2.0), timed_row("ancetre", 0, 1.0, std::nullopt)}},
      {runs[1], {timed_row("cascade", 0, 2.5, 3.0), stopped_row("ancetre", 0, "aucun client potentiel")}},
      {runs[2], {timed_row("cascade", 0, 0.1, 0.2), stopped_row("ancetre", 0, "aucun client potentiel")}},
      {runs[3],
       {timed_row("cascade", 0, std::nullopt, std::nullopt),
        stopped_row("ancetre", 0, "aucun client potentiel")}},
  };
  // A value holding a comma is quoted and a missing number is an empty field. The status depends
  // on the mean alone: ancetre at seed 1 is ok without its second time, while a timed row without
  // a mean gets a status that says so. A stopped row shows its own reason.
  EXPECT_EQ(resultats_csv(plan, done),
            "repliq,graine,strategie,scenario,statut,temps_moyen,temps_moyen_potentiels\n"
            "\"0,1\",1,cascade,0,ok,1.5,2\n"
            "\"0,1\",1,ancetre,0,ok,1,\n"
            "\"0,1\",2,cascade,0,ok,2.5,3\n"
            "\"0,1\",2,ancetre,0,aucun client potentiel,,\n"
            "\"0,2\",1,cascade,0,ok,0.1,0.2\n"
            "\"0,2\",1,ancetre,0,aucun client potentiel,,\n"
            "\"0,2\",2,cascade,0,aucun temps de réponse,,\n"
            "\"0,2\",2,ancetre,0,aucun client potentiel,,\n");
  // The means 1.5 and 2.5 have mean 2 and sample deviation sqrt(0.5). With df 1 the half width is
  // 12.706 * 0.7071 / 1.4142, about 6.353.
  const double half = student_t_quantile(0.975, 1) * std::sqrt(0.5) / std::sqrt(2.0);
  // n counts the runs that gave a mean and echecs the others, so here they add up to the two
  // seeds. With n 1 the row has a mean and no interval; with n 0 it has neither, but it stays in
  // the file so that the failure can be seen.
  EXPECT_EQ(resume_csv(plan, done),
            "repliq,strategie,scenario,n,echecs,temps_moyen,ecart_type,ic95_bas,ic95_haut\n"
            "\"0,1\",cascade,0,2,0,2," +
                number_text(std::sqrt(0.5)) + "," + number_text(2 - half) + "," + number_text(2 + half) +
                "\n"
                "\"0,1\",ancetre,0,1,1,1,,,\n"
                "\"0,2\",cascade,0,1,1,0.1,,,\n"
                "\"0,2\",ancetre,0,0,2,,,,\n");
}

TEST(ResultFiles, CampaignRowsCarryTheirDriftAndNoHeaderRepeatsAName) {
  Plan plan = parse_plan(R"({"structure": {"niveaux": [4]}, "parametres": {"famille": ["changement"],
      "taux": [10, 20]}, "campagne": {"type": "changement"}, "graines": [1, 2]})");
  auto runs = expand_runs(plan);
  ASSERT_EQ(runs.size(), 4u);
  // Builds the drift of one scenario, setting just the two figures that the files are expected to
  // show for this campaign.
  auto moved = [](std::int64_t rate, std::int64_t n) {
    Drift d;
    d.taux = rate;
    d.requetes_deplacees = n;
    return d;
  };
  // Two of the four runs are given, both for rate 10: the files can be built while part of the
  // plan has no result.
  std::vector<CompleteRun> done = {
      {runs[0],
       {timed_row("cascade", 0, 2.0, 1.0, moved(0, 0)), timed_row("cascade", 1, 3.0, 2.0, moved(10, 4))}},
      {runs[1],
       {timed_row("cascade", 0, 4.0, 1.0, moved(0, 0)), timed_row("cascade", 1, 5.0, 2.0, moved(10, 3))}},
  };
  const std::string rows = resultats_csv(plan, done);
  EXPECT_EQ(rows.substr(0, rows.find('\n')),
            "parametres.taux,graine,strategie,scenario,statut,temps_moyen,temps_moyen_potentiels,taux,"
            "requetes_deplacees");
  // The leading newline ties the match to the start of a row. The first 10 is the option's value
  // and the later 10 is the row's drift, two figures that the prefix in the header keeps apart.
  EXPECT_NE(rows.find("\n10,2,cascade,1,ok,5,2,10,3\n"), std::string::npos) << rows;
  const std::string resume = resume_csv(plan, done);
  EXPECT_EQ(resume.substr(0, resume.find('\n')),
            "parametres.taux,strategie,scenario,taux,requetes_deplacees,n,echecs,temps_moyen,ecart_type,"
            "ic95_bas,ic95_haut");
  // The drift over the seeds is their mean: 4 and 3 moved requests.
  EXPECT_NE(resume.find("\n10,cascade,1,10,3.5,2,0,4,"), std::string::npos) << resume;
  EXPECT_EQ(option_column_names(plan), (std::vector<std::string>{"parametres.taux"}));
  Plan reads = parse_plan(R"({"structure": {"niveaux": [4]}, "parametres": {"taux": [10, 20]},
      "campagne": {"type": "strategies"}, "graines": [1]})");
  EXPECT_EQ(option_column_names(reads), (std::vector<std::string>{"parametres.taux"}))
      << "a name the files use for a drift column stays apart whatever the campaign";
}

// No header repeats a name: an option the plan gives under two commands says
// its command even where only one of them varies, and so does one named like
// a column of the files.
TEST(ResultFiles, AnOptionGivenUnderTwoCommandsSaysWhichInEveryHeader) {
  struct Case {
    const char* name;
    const char* plan;
    std::vector<std::string> columns;
  };
  // An option with a single value gets no column, which is why niveaux appears in the third case
  // alone, where it is [4, 5]. Each key of nb-repliq varies by itself and gets its own column.
  const Case cases[] = {
      {"one of two varies",
       R"({"structure": {"niveaux": [4]}, "simuler": [{"commun": {"seuil-cousins": [2, 3]}}],
           "campagne": {"type": "strategies", "seuil-cousins": [1]}, "graines": [1]})",
       {"simuler.seuil-cousins"}},
      {"both vary",
       R"({"structure": {"niveaux": [4]}, "simuler": [{"commun": {"seuil-cousins": [2, 3]}}],
           "campagne": {"type": "strategies", "seuil-cousins": [1, 2]}, "graines": [1]})",
       {"simuler.seuil-cousins", "campagne.seuil-cousins"}},
      {"under one command",
       R"({"structure": {"niveaux": [4, 5]}, "simuler": [{"commun": {"seuil-cousins": [2, 3]}}], "graines": [1]})",
       {"niveaux", "seuil-cousins"}},
      {"items of nb-repliq",
       R"({"structure": {"niveaux": [4], "nb-repliq": {"2": ["1,1", "1,2"], "3": ["0,1", "1,1"]}},
           "simuler": ["cascade"], "graines": [1]})",
       {"nb-repliq.2", "nb-repliq.3"}},
      {"named like a drift column",
       R"({"structure": {"niveaux": [4]}, "parametres": {"famille": ["changement"], "taux": [10, 20]},
           "campagne": "changement", "graines": [1]})",
       {"parametres.taux"}},
  };
  for (const Case& c : cases) {
    const Plan plan = parse_plan(c.plan);
    EXPECT_EQ(option_column_names(plan), c.columns) << c.name;
    // Both files are built without any run, so the header has to come from the plan alone.
    for (const std::string& file : {resultats_csv(plan, {}), resume_csv(plan, {})}) {
      std::stringstream header(file.substr(0, file.find('\n')));
      std::set<std::string> seen;
      std::string name;
      // insert reports false for a name already in the set, which is how a repeated column shows
      // up. Splitting at commas is enough as long as no column name holds one.
      while (std::getline(header, name, ','))
        EXPECT_TRUE(seen.insert(name).second) << c.name << ": " << name << " twice in " << file;
    }
  }
}

// The comparison is exact, so the text must carry enough digits to give back the same double. A
// fixed number of decimals would turn 1e-300 into 0. Padding to 17 digits would pass here, but the
// rows above expect 0.1 to be written as 0.1.
TEST(ResultFiles, NumbersReadBackExactly) {
  for (double v : {0.1, 1.0 / 3.0, 5.171875, 1e-300, 123456789.125}) EXPECT_EQ(std::stod(number_text(v)), v);
}

TEST(ResultRows, AMergedRowReplacesTheSameStrategyAndScenario) {
  std::vector<ResultRow> rows = {timed_row("cascade", 0, 1.0, 1.0), timed_row("brute", 0, 2.0, 2.0)};
  // The first new row takes the place of the old cascade row and the second is appended, so the
  // order becomes cascade 0, brute 0, cascade 1. The indexes below rely on that order.
  merge_rows(rows, {timed_row("cascade", 0, 3.0, 3.0), timed_row("cascade", 1, 4.0, 4.0)});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].temps_moyen, 3.0);
  EXPECT_EQ(rows[2].scenario, 1);
}

TEST(ResultRows, ACampaignsScenarioZeroIsARowBesideTheSimulerRow) {
  // Both figures are set, to 0. A drift of zero differs from no drift, and it is what marks the
  // row as a campaign's although nothing has moved yet.
  Drift start;
  start.taux = 0;
  start.requetes_deplacees = 0;
  std::vector<ResultRow> rows = {timed_row("cascade", 0, 1.0, 1.0)};
  merge_rows(rows, {timed_row("cascade", 0, 2.0, 2.0, start)});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].temps_moyen, 1.0) << "the simuler row keeps its figure";
  EXPECT_TRUE(is_campaign_row(rows[1]));
  // A campaign's row replaces only the campaign's own row.
  merge_rows(rows, {timed_row("cascade", 0, 3.0, 3.0, start)});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].temps_moyen, 1.0);
  EXPECT_EQ(rows[1].temps_moyen, 3.0);
}

TEST(ResultFiles, APlanWithTheOptimumGivesEachRowItsGapToTheSameRunsOptimum) {
  Plan plan = parse_plan(R"({"structure": {"niveaux": [3]}, "simuler": ["cascade", "optimum"],
      "graines": [1, 2, 3]})");
  auto runs = expand_runs(plan);
  ASSERT_EQ(runs.size(), 3u);
  std::vector<CompleteRun> done = {
      {runs[0], {timed_row("cascade", 0, 3.0, std::nullopt), timed_row("optimum", 0, 2.0, std::nullopt)}},
      {runs[1], {timed_row("cascade", 0, 5.0, std::nullopt), timed_row("optimum", 0, 4.0, std::nullopt)}},
      // No optimum time in this run: no gap, and the others' mean leaves it out.
      {runs[2], {timed_row("cascade", 0, 9.0, std::nullopt), stopped_row("optimum", 0, "arrêt")}},
  };
  // The gap is the row's time over the optimum of the same run, minus 1: 3 / 2 - 1 = 0.5 and 5 / 4
  // - 1 = 0.25. The optimum's own gap is therefore 0.
  EXPECT_EQ(resultats_csv(plan, done),
            "graine,strategie,scenario,statut,temps_moyen,temps_moyen_potentiels,ecart_optimum\n"
            "1,cascade,0,ok,3,,0.5\n"
            "1,optimum,0,ok,2,,0\n"
            "2,cascade,0,ok,5,,0.25\n"
            "2,optimum,0,ok,4,,0\n"
            "3,cascade,0,ok,9,,\n"
            "3,optimum,0,arrêt,,,\n");
  const std::string resume = resume_csv(plan, done);
  EXPECT_EQ(resume.substr(0, resume.find('\n')),
            "strategie,scenario,n,echecs,temps_moyen,ecart_type,ic95_bas,ic95_haut,ecart_optimum");
  EXPECT_NE(resume.find("\ncascade,0,3,0,"), std::string::npos) << resume;
  // The mean of the two gaps that exist, (0.5 + 0.25) / 2. The mean time in the same row still
  // covers all three runs, so the gap can't be worked out from the mean times of the summary.
  EXPECT_NE(resume.find(",0.375\n"), std::string::npos) << resume;
  EXPECT_NE(resume.find("\noptimum,0,2,1,3,"), std::string::npos) << resume;
  // A plan without the optimum has no such column.
  Plan without = parse_plan(R"({"structure": {"niveaux": [3]}, "simuler": ["cascade"], "graines": [1]})");
  EXPECT_EQ(resultats_csv(without, {{expand_runs(without)[0], {timed_row("cascade", 0, 3.0, std::nullopt)}}}),
            "graine,strategie,scenario,statut,temps_moyen,temps_moyen_potentiels\n1,cascade,0,ok,3,\n");
}

}  // namespace
}  // namespace taviron::experiments
