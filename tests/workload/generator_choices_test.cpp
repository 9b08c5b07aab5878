// The generator's choices: each one's defining property measured on a large
// seeded draw within a stated tolerance, the invariants every workload keeps
// through "Distribuer", the refusals, and the start-time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "store/errors.h"
#include "store/random_source.h"
#include "workload/distrib_req_p.h"
#include "workload/request_generator.h"
#include "workload/requests_p.h"
#include "workload_fixture.h"

namespace taviron::test {
namespace {

// The 99 clients of the 9-level default tree, with their ancestors.
class GeneratorTest : public StoreTest {
 protected:
  // The tree is generated on the first call and the list kept, so repeated draws within a test use
  // the same clients and the reference returned stays valid.
  const std::vector<WorkloadClient>& clients() {
    if (clients_.empty()) {
      generate_tree(bd(), 9);
      clients_ = workload_clients(db(), true);
    }
    return clients_;
  }
  // Each call builds its source from the seed, so a draw depends on its arguments alone and not on
  // the draws made before it in the test.
  std::vector<DrawnRequest> draw(const GeneratorChoices& c, std::int64_t total, std::uint64_t seed = 5) {
    RandomSource random(seed);
    return draw_requests(c, clients(), total, random);
  }

 private:
  std::vector<WorkloadClient> clients_;
};

// Least-squares slope of log(count) over log(rank), ranks 1, 2, ...
double log_log_slope(const std::vector<double>& counts) {
  // Sums for the closed form of the fitted line. At least two counts are needed, or the
  // denominator is 0, and they must be above 0 for their logarithms to be finite. Counts of 8 and
  // 4 give (log 4 - log 8) / (log 2 - log 1) = -1.
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double n = static_cast<double>(counts.size());
  for (std::size_t k = 0; k < counts.size(); ++k) {
    const double x = std::log(static_cast<double>(k + 1)), y = std::log(counts[k]);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// Zipf weights (k^-s over ranks 1..n), normalised.
std::vector<double> zipf_shares(int n, double s) {
  // For n = 4 and s = 1 the weights 1, 1/2, 1/3, 1/4 add up to 2.083, giving shares of 0.48, 0.24,
  // 0.16 and 0.12. An exponent of 0 gives equal shares.
  std::vector<double> w;
  for (int k = 1; k <= n; ++k) w.push_back(std::pow(k, -s));
  const double sum = std::accumulate(w.begin(), w.end(), 0.0);
  for (double& x : w) x /= sum;
  return w;
}

// 400,000 requests: a share's standard error is at most 0.0008, so the
// share tolerances of 0.005 below are above six standard errors.
constexpr std::int64_t kLargeDraw = 400000;

TEST_F(GeneratorTest, WriteShareIsThePercentChosen) {
  for (int percent : {0, 10, 50, 85, 100}) {
    GeneratorChoices c;
    c.write_percent = percent;
    auto rows = draw(c, kLargeDraw);
    const double writes =
        static_cast<double>(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.write; }));
    // The tolerance allows a deviation of 2,000 requests in 400,000. At 0 and 100 % it bounds one
    // side only, as the share cannot leave that range.
    EXPECT_NEAR(writes / kLargeDraw, percent / 100.0, 0.005) << "write share " << percent << " %";
  }
}

TEST_F(GeneratorTest, ZipfItemsFollowRankFrequencySlopeMinusS) {
  // Exponent 0 is the even draw: slope 0 and a quarter of the requests for each item.
  for (double s : {0.0, 0.5, 1.0, 2.0}) {
    GeneratorChoices c;
    c.zipf_items = s;
    auto rows = draw(c, kLargeDraw);
    // Even at exponent 2 the rarest item is expected in about 4.4 % of the requests, some 17,500,
    // so the logarithms are taken of large counts.
    std::vector<double> counts(4, 0);
    for (const auto& r : rows) ++counts[static_cast<std::size_t>(r.item - 1)];
    // Item 1 is the most popular: the counts go down with the item's number.
    EXPECT_NEAR(log_log_slope(counts), -s, 0.03) << "exponent " << s;
    const auto shares = zipf_shares(4, s);
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(counts[k] / kLargeDraw, shares[k], 0.005) << "exponent " << s << ", item " << k + 1;
  }
}

TEST_F(GeneratorTest, ZipfClientsFollowRankFrequencySlopeMinusSInADrawnOrder) {
  // Gathers the busiest client of each of the six draws; more than one distinct client shows that
  // the first rank is not tied to a fixed one.
  std::set<int> busiest;
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    for (double s : {0.8, 1.2}) {
      GeneratorChoices c;
      c.zipf_clients = s;
      auto rows = draw(c, kLargeDraw, seed);
      std::vector<double> counts(clients().size(), 0);
      for (const auto& r : rows) ++counts[static_cast<std::size_t>(r.client)];
      // Must come before the sort, which loses track of which client a count belongs to.
      busiest.insert(static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin()));
      // Sorting through reverse iterators puts the largest count first, so index 0 is rank 1 as
      // log_log_slope expects.
      std::sort(counts.rbegin(), counts.rend());
      // Ranks 1 to 99; the least active client still draws some 600 requests,
      // so sorting by count hardly bends the line.
      EXPECT_NEAR(log_log_slope(counts), -s, 0.05) << "exponent " << s << ", seed " << seed;
      EXPECT_NEAR(counts[0] / kLargeDraw, zipf_shares(99, s)[0], 0.005)
          << "exponent " << s << ", seed " << seed;
    }
  }
  // The ranks follow a drawn order, not the clients' numbers.
  EXPECT_GT(busiest.size(), 1u);
}

TEST_F(GeneratorTest, HotSubtreeIssuesItsShareFromTheClientsNearestToOne) {
  for (auto [k, percent] : {std::pair{5, 30}, std::pair{5, 75}, std::pair{12, 50}}) {
    GeneratorChoices c;
    c.hot_clients = k;
    c.hot_percent = percent;
    auto rows = draw(c, kLargeDraw);
    std::vector<double> counts(clients().size(), 0);
    for (const auto& r : rows) ++counts[static_cast<std::size_t>(r.client)];
    // The draw does not say which clients were hot, so they are recovered as the k busiest. The
    // gap is wide: with 5 clients and 30 %, a hot client averages 6 % of the requests and one of
    // the other 94 about 0.7 %.
    std::vector<int> order(clients().size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return counts[std::size_t(a)] > counts[std::size_t(b)]; });
    std::set<int> hot(order.begin(), order.begin() + k);
    double hot_requests = 0;
    for (int h : hot) hot_requests += counts[static_cast<std::size_t>(h)];
    EXPECT_NEAR(hot_requests / kLargeDraw, percent / 100.0, 0.005) << k << " clients, " << percent << " %";
    // The busiest clients are the hot subtree of one of them.
    bool one_subtree = false;
    // The centre is not reported either, so each hot client is tried as the centre. Comparing sets
    // ignores the order by distance in which hot_subtree lists its clients.
    for (int centre : hot) {
      auto subtree = hot_subtree(clients(), centre, k);
      one_subtree = one_subtree || std::set<int>(subtree.begin(), subtree.end()) == hot;
    }
    EXPECT_TRUE(one_subtree) << k << " clients, " << percent << " %";
  }
}

TEST_F(GeneratorTest, RepeatProbabilityIsTheLocalityPlusChanceMatches) {
  struct Case {
    int locality;
    double zipf;
  };
  for (auto [locality, zipf] : {Case{0, 0}, Case{40, 0}, Case{90, 0}, Case{50, 1.0}}) {
    GeneratorChoices c;
    c.locality_percent = locality;
    c.zipf_items = zipf;
    auto rows = draw(c, kLargeDraw);
    // Last item asked for by each client. A client's first request has no predecessor, so it
    // counts neither as a follower nor as a repeat.
    std::map<int, int> last;
    double follow = 0, repeats = 0;
    for (const auto& r : rows) {
      if (auto it = last.find(r.client); it != last.end()) {
        ++follow;
        repeats += it->second == r.item;
      }
      last[r.client] = r.item;
    }
    // A fresh draw matches the previous item with probability sum p_k^2.
    double same = 0;
    for (double p : zipf_shares(4, zipf)) same += p * p;
    // A repeat comes either from the locality or from a fresh draw that happens to match. With
    // locality 40 and even items, the sum of squares is 4 x 0.0625 = 0.25 and the result 0.4 + 0.6
    // x 0.25 = 0.55.
    const double expected = locality / 100.0 + (1 - locality / 100.0) * same;
    EXPECT_NEAR(repeats / follow, expected, 0.005) << "locality " << locality << " %, exponent " << zipf;
  }
}

// Share of gaps equal to g for an exponential of mean 3 rounded to the
// nearest whole number, at least 1.
double poisson_gap_share(int g) {
  // Probability that an exponential of mean 3 exceeds x.
  auto above = [](double x) { return std::exp(-x / 3); };
  // Gap 1 also takes what would round to 0, so it covers everything below 1.5: 1 - exp(-0.5) =
  // 0.393. Gap 2 covers 1.5 to 2.5: 0.607 - 0.435 = 0.172.
  return g == 1 ? 1 - above(1.5) : above(g - 0.5) - above(g + 0.5);
}

TEST_F(GeneratorTest, GapsFollowTheirDistribution) {
  for (Arrivals arrivals : {Arrivals::uniforme, Arrivals::poisson}) {
    GeneratorChoices c;
    c.arrivals = arrivals;
    auto rows = draw(c, kLargeDraw);
    std::map<std::int64_t, double> gaps;
    // The clocks are replayed from -1, as the generator starts them, so a client's first start
    // time counts as a gap too. This needs each client's rows in the order of their start times.
    std::vector<std::int64_t> hr(clients().size(), -1);
    double sum = 0, n = 0;
    for (const auto& r : rows) {
      auto& h = hr[static_cast<std::size_t>(r.client)];
      ++gaps[r.debut - h];
      sum += static_cast<double>(r.debut - h);
      ++n;
      h = r.debut;
    }
    const char* name = arrivals == Arrivals::uniforme ? "uniforme" : "poisson";
    // The map is sorted by gap, so its first key is the smallest one seen.
    EXPECT_GE(gaps.begin()->first, 1) << name;
    double mean = 0;
    // The uniform mean is 3. The rounded exponential's is about 3.14, because raising the gaps
    // below 0.5 to 1 lifts it; what lies beyond 200 is negligible.
    for (int g = 1; g <= 200; ++g)
      mean += g * (arrivals == Arrivals::uniforme ? (g <= 5 ? 0.2 : 0) : poisson_gap_share(g));
    EXPECT_NEAR(sum / n, mean, 0.02) << name;
    // Gaps 6 to 8 check that the uniform draw stops at 5: their expected share is 0, and the map
    // yields 0 for a gap not seen.
    for (int g = 1; g <= 8; ++g) {
      const double expected = arrivals == Arrivals::uniforme ? (g <= 5 ? 0.2 : 0) : poisson_gap_share(g);
      EXPECT_NEAR(gaps[g] / n, expected, 0.005) << name << ", gap " << g;
    }
  }
}

TEST(HotSubtree, TakesTheNearestClientsThenListOrder) {
  // Four levels of two children: clients 41..48 under 31..34 under 21, 22 under 11.
  std::vector<WorkloadClient> clients;
  for (int i = 1; i <= 8; ++i) {
    // Integer division pairs the children: i = 5 and 6 give third 3, i = 7 and 8 give third 4, and
    // both of these give second 2.
    const int third = (i + 1) / 2, second = (third + 1) / 2;
    clients.push_back(
        {"4" + std::to_string(i), {"3" + std::to_string(third), "2" + std::to_string(second), "11", "01"}});
  }
  struct Case {
    int centre;
    int k;
    std::vector<int> expected;
  };
  // Centres and results are indexes in the list, so 5 is client 46. With k = 3 it takes itself,
  // its sibling 45, then 47, which is as near as 48 but earlier in the list. From 47 with k = 5,
  // the four clients under 22 come first and then 41, the first of the distant ones.
  for (const auto& [centre, k, expected] : {Case{0, 1, {0}}, Case{0, 2, {0, 1}}, Case{0, 3, {0, 1, 2}},
                                            Case{5, 3, {5, 4, 6}}, Case{6, 5, {6, 7, 4, 5, 0}}}) {
    EXPECT_EQ(hot_subtree(clients, centre, k), expected)
        << "centre " << clients[std::size_t(centre)].noeud << ", " << k;
  }
}

// Through "Distribuer": the invariants the rest of the program relies on.
struct InvariantCase {
  // The fields are texts as typed into the form. The cases below fill them by position, so a case
  // that changes a late field must spell out those before it, and a new field belongs at the end.
  const char* name;
  const char* writes = "50";
  const char* zipf_items = "0";
  const char* zipf_clients = "0";
  const char* hot_clients = "0";
  const char* hot_share = "0";
  const char* locality = "0";
  Arrivals arrivals = Arrivals::uniforme;
  friend void PrintTo(const InvariantCase& c, std::ostream* os) { *os << c.name; }
};

class InvariantTest : public StoreTest, public ::testing::WithParamInterface<InvariantCase> {};

TEST_P(InvariantTest, EveryWorkloadKeepsTheRequestInvariants) {
  const InvariantCase& c = GetParam();
  generate_tree(bd(), 9);
  Tdistrib_req_f form(bd());
  form.mean_text = "50";
  form.writes_text = c.writes;
  form.zipf_items_text = c.zipf_items;
  form.zipf_clients_text = c.zipf_clients;
  form.hot_clients_text = c.hot_clients;
  form.hot_share_text = c.hot_share;
  form.locality_text = c.locality;
  form.arrivals = c.arrivals;
  form.distribuer();

  auto rows = requests(db(), "demande");
  ASSERT_EQ(rows.size(), 50u * 99u) << c.name;
  std::map<std::string, std::vector<std::int64_t>> times;
  for (const auto& r : rows) {
    ASSERT_TRUE(r.rw == "0" || r.rw == "1") << c.name << ": kind " << r.rw;
    // The comparison is on text, where "10" also lies between "1" and "4"; the length check
    // excludes it.
    ASSERT_TRUE(r.dt >= "1" && r.dt <= "4" && r.dt.size() == 1) << c.name << ": item " << r.dt;
    ASSERT_EQ(r.client[0], '9') << c.name;
    ASSERT_GE(r.debut, 0) << c.name;
    ASSERT_LE(r.debut, kMaxDemandeDebut) << c.name;
    times[r.client].push_back(r.debut);
  }
  for (auto& [client, t] : times) {
    // rows come in key order (Debut first): each client's own times in turn
    for (std::size_t i = 1; i < t.size(); ++i) ASSERT_LT(t[i - 1], t[i]) << c.name << ": client " << client;
    // The last start time read is the client's latest, and distrib must hold it as the client's
    // clock.
    EXPECT_EQ(value_int(db().scalar("select Hr from distrib where Noeud=?", {client})), t.back()) << c.name;
  }
  EXPECT_EQ(value_int(db().scalar("select count(*) from interrog")), 4950) << c.name;
}

// Each choice is tried alone, then several together. The exponent is written "1.5" in one case and
// "1,1" in another, so both decimal signs go through the form.
INSTANTIATE_TEST_SUITE_P(
    Choices, InvariantTest,
    ::testing::Values(InvariantCase{"Uniform"}, InvariantCase{"Writes20", "20"},
                      InvariantCase{"ZipfItems", "50", "1.5"}, InvariantCase{"ZipfClients", "50", "0", "1,1"},
                      InvariantCase{"HotSubtree", "50", "0", "0", "6", "60"},
                      InvariantCase{"Locality", "50", "0", "0", "0", "0", "80"},
                      InvariantCase{"Poisson", "50", "0", "0", "0", "0", "0", Arrivals::poisson},
                      InvariantCase{"AllAtOnce", "70", "1", "0", "4", "40", "60", Arrivals::poisson}),
    [](const ::testing::TestParamInfo<InvariantCase>& param_info) {
      return std::string(param_info.param.name);
    });

class GeneratorFormTest : public StoreTest {
 protected:
  // Reseeds the store's source before each run, so two calls with the same seed can differ only
  // through what `set` changes. It runs after the mean is filled in and may override it.
  std::vector<Req> generate(const std::function<void(Tdistrib_req_f&)>& set, std::uint64_t seed = 3) {
    bd().random.set_seed(seed);
    Tdistrib_req_f form(bd());
    form.mean_text = "20";
    set(form);
    form.distribuer();
    return requests(db(), "demande");
  }
};

TEST_F(GeneratorFormTest, ShareZeroIsReadOnlyAndFiftyIsTheDefaultDrawForDraw) {
  write_two_level_tree(db(), 9);
  const auto plain = generate([](Tdistrib_req_f&) {});
  // Equality row for row shows that an explicit 50 takes the same random numbers as the untouched
  // form, not merely the same proportion of writes.
  EXPECT_EQ(generate([](Tdistrib_req_f& f) { f.writes_text = "50"; }), plain);
  const auto read_only = generate([](Tdistrib_req_f& f) { f.read_only = true; });
  // The rows can match only if a share of 0 leaves the random sequence as the checked box does,
  // with the same clients, times and items.
  EXPECT_EQ(generate([](Tdistrib_req_f& f) { f.writes_text = "0"; }), read_only);
  // "Lecture seule" wins over the share field.
  EXPECT_EQ(generate([](Tdistrib_req_f& f) {
              f.read_only = true;
              f.writes_text = "80";
            }),
            read_only);
}

struct RefusalCase {
  const char* name;
  // Applied to a form whose mean is already valid, so the refusal comes from the fields set here.
  std::function<void(Tdistrib_req_f&)> set;
  const char* message;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class GeneratorRefusalTest : public StoreTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GeneratorRefusalTest, RefusesWithItsReasonAndChangesNothing) {
  write_two_level_tree(db(), 8);
  insert_requests(db(), "demande", burst("21", "2", 3, 0));
  // A recognisable clock value: a reset to -1 before the refusal would show in the snapshot of
  // distrib.
  db().exec("update distrib set Hr=7");
  // Both snapshots are taken before the form exists, so they cover whatever it might write.
  const auto before = snapshot(db(), "demande");
  const auto tree_before = snapshot(db(), "distrib");
  Tdistrib_req_f form(bd());
  form.mean_text = "10";
  GetParam().set(form);
  try {
    form.distribuer();
    ADD_FAILURE() << GetParam().name << ": accepted";
  } catch (const UserError& e) {
    // The exact text is compared, so that a refusal for another reason does not pass for the
    // expected one.
    EXPECT_STREQ(e.what(), GetParam().message) << GetParam().name;
  }
  EXPECT_EQ(snapshot(db(), "demande"), before) << GetParam().name;
  EXPECT_EQ(snapshot(db(), "distrib"), tree_before) << GetParam().name;
}

// The limit of 7 in the hot client message follows from the 8 clients of the tree written by the
// test; changing that tree means changing the message.
INSTANTIATE_TEST_SUITE_P(
    Choices, GeneratorRefusalTest,
    ::testing::Values(
        RefusalCase{"ShareNotANumber", [](auto& f) { f.writes_text = "moitié"; }, "Nombre invalide"},
        RefusalCase{"ShareAbove100", [](auto& f) { f.writes_text = "101"; },
                    "La part des écritures doit être comprise entre 0 et 100 %"},
        RefusalCase{"NegativeExponent", [](auto& f) { f.zipf_items_text = "-0.5"; },
                    "L'exposant de Zipf des données doit être compris entre 0 et 10"},
        RefusalCase{"ExponentNotADecimal", [](auto& f) { f.zipf_clients_text = "1e2"; }, "Nombre invalide"},
        RefusalCase{
            "AllClientsHot", [](auto& f) { f.hot_clients_text = "8"; },
            "Le nombre de clients chauds doit être compris entre 0 et 7 (le nombre de clients moins un)"},
        RefusalCase{"HotShareWithoutHotClients", [](auto& f) { f.hot_share_text = "40"; },
                    "Une part de requêtes des clients chauds demande un nombre de clients chauds"},
        RefusalCase{
            "HotClientsAndZipfClients",
            [](auto& f) {
              // Two hot clients are within the limit and an exponent of 1 is valid by itself; it
              // is the pair that is refused.
              f.hot_clients_text = "2";
              f.zipf_clients_text = "1";
            },
            "Les clients chauds et la loi de Zipf des clients ne se combinent pas : choisissez l'un des "
            "deux"},
        RefusalCase{"ZipfItemsWithOneItem",
                    [](auto& f) {
                      // An exponent of 1 is accepted when the items are free to vary, so the
                      // refusal is due to the box.
                      f.single_item = true;
                      f.zipf_items_text = "1";
                    },
                    "« Une seule donnée » et la loi de Zipf des données ne se combinent pas"},
        RefusalCase{"LocalityAbove100", [](auto& f) { f.locality_text = "150"; },
                    "La probabilité de reprendre la donnée précédente doit être comprise entre 0 et 100 %"}),
    [](const ::testing::TestParamInfo<RefusalCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST_F(GeneratorFormTest, StartTimesBeyondTheReplayLimitRefuseTheWholeDraw) {
  write_two_level_tree(db(), 8);
  insert_requests(db(), "demande", burst("21", "2", 3, 0));
  const auto before = snapshot(db(), "demande");
  // One hot client issues every request: some 40,000 of them, 3 units apart.
  Tdistrib_req_f form(bd());
  // 5000 x 8 clients is 40,000 requests. Spread evenly, each client's clock would end near 15,000
  // and fit; given to a single client with gaps of 3 on average, it ends near 120,000, well past
  // the limit.
  form.mean_text = "5000";
  form.hot_clients_text = "1";
  form.hot_share_text = "100";
  try {
    form.distribuer();
    ADD_FAILURE() << "accepted";
  } catch (const UserError& e) {
    const std::string text = e.what();
    const std::string start =
        "Les dates de début rejouées dépasseraient 32767 : la dernière requête de la demande commence à ";
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test; the number that follows is then read from the end of the prefix.
    ASSERT_EQ(text.rfind(start, 0), 0u) << text;
    EXPECT_GT(std::stoll(text.substr(start.size())), kMaxDemandeDebut) << text;
  }
  // The requests present before must survive, although the excess is known only once start times
  // have been worked out.
  EXPECT_EQ(snapshot(db(), "demande"), before);
}

}  // namespace
}  // namespace taviron::test
