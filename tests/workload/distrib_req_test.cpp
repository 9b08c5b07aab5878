/*
 * Exercises the request generator's form against a real store. A test writes a tree, sets the
 * form's fields, calls distribuer or dist_demande, then reads demande, interrog and distrib back
 * and compares them with what the choices allow. One helper rederives the rows from the seed,
 * which pins the order of the random draws and not just their ranges. The last tests turn to the
 * count grids, with hand-made rows and then with the engine's own group-by as the reference.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "store/errors.h"
#include "store/random_source.h"
#include "workload/distrib_req_p.h"
#include "workload_fixture.h"

namespace taviron::test {
namespace {

class DistribReqTest : public StoreTest {};

TEST_F(DistribReqTest, NineLevelTreeMeanFiftyKeepsEveryClientClockConsistent) {
  generate_tree(bd(), 9);
  // Level 9 holds the 99 clients, so the mean of 50 set below must give 50 x 99 = 4950 requests.
  const int n = static_cast<int>(value_int(db().scalar("select Nb_noeud from niveau where Niveau=9")));
  ASSERT_EQ(n, 99);
  Tdistrib_req_f form(bd());
  form.mean_text = "50";
  form.distribuer();

  auto rows = requests(db(), "demande");
  ASSERT_EQ(rows.size(), 4950u);
  // Start times per client, from which each client's clock is checked below.
  std::map<std::string, std::vector<std::int64_t>> times;
  // A client may start one request at a given time; emplace reports false when the pair is already
  // there.
  std::set<std::pair<std::int64_t, std::string>> debut_client;
  for (const auto& r : rows) {
    ASSERT_EQ(r.client[0], '9');
    // A client's name is its level followed by its number from 1: "957" is client 57 of level 9.
    int index = std::stoi(r.client.substr(1));
    ASSERT_TRUE(index >= 1 && index <= 99) << r.client;
    times[r.client].push_back(r.debut);
    EXPECT_TRUE(debut_client.emplace(r.debut, r.client).second) << "same start time twice for " << r.client;
  }
  for (auto& [client, t] : times) {
    std::sort(t.begin(), t.end());
    // The clock starts at -1 and a gap is 1 to 5, so the first request falls between 0 and 4.
    EXPECT_GE(t.front(), 0) << client;
    EXPECT_LE(t.front(), 4) << client;
    for (std::size_t i = 1; i < t.size(); ++i) {
      EXPECT_GE(t[i] - t[i - 1], 1) << client;
      EXPECT_LE(t[i] - t[i - 1], 5) << client;
    }
    // Hr holds the client's clock after the draw, which is its latest start time.
    EXPECT_EQ(value_int(db().scalar("select Hr from distrib where Noeud=?", {client})), t.back()) << client;
  }
  // Nodes that drew nothing (every non-client here, and idle clients) keep -1.
  Statement st = db().prepare("select Noeud, Hr from distrib");
  while (st.step())
    if (!times.count(st.column_text(0))) {
      EXPECT_EQ(st.column_int(1), -1) << st.column_text(0);
    }
  // "Distribuer" also rebuilt the replayed sequence.
  EXPECT_EQ(value_int(db().scalar("select count(*) from interrog")), 4950);
}

// The rows a generator must produce from a seed: per request client, gap,
// then kind and item only when their box is unchecked.
std::vector<Req> expected_rows(std::uint64_t seed, int level, int n, int total, bool read_only,
                               bool single_item) {
  // The same source and seed are read in the generator's order, so one draw added, dropped or
  // swapped there shifts the values that follow and the rows stop matching.
  RandomSource r(seed);
  // Starting at -1 lets a first gap of 1 give start time 0.
  std::vector<std::int64_t> hr(static_cast<std::size_t>(n), -1);
  std::vector<Req> out;
  for (int k = 0; k < total; ++k) {
    auto i = static_cast<std::size_t>(r.uniform(n));
    hr[i] += r.uniform(5) + 1;
    std::string rw = read_only ? "0" : std::to_string(r.uniform(2));
    std::string dt = single_item ? "1" : std::to_string(r.uniform(4) + 1);
    // The index drawn counts from 0 and the name from 1: index 0 at level 2 is client "21".
    out.push_back({hr[i], rw, std::to_string(level) + std::to_string(i + 1), dt});
  }
  // Puts the rows in the order in which they are read back. The item needs no place in the key: a
  // client's gaps are at least 1, so two of its rows cannot share a start time. Clients compare as
  // text, "210" before "22".
  std::sort(out.begin(), out.end(), [](const Req& a, const Req& b) {
    return std::tie(a.debut, a.rw, a.client) < std::tie(b.debut, b.rw, b.client);
  });
  return out;
}

struct DrawCase {
  bool read_only;
  bool single_item;
};

// Runs once per setting of the two boxes, since a checked box takes no random number: a request
// uses four draws with both unchecked, three with one checked and two with both.
class DrawOrderTest : public StoreTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawOrderTest, DrawsClientGapKindItemInThatOrder) {
  write_two_level_tree(db(), 7);
  Tdistrib_req_f form(bd());
  form.mean_text = "6";
  form.read_only = GetParam().read_only;
  form.single_item = GetParam().single_item;
  form.dist_demande();  // the fixture's store draws from seed 42
  // The first 42 is the seed and the second the number of requests, a mean of 6 times 7 clients;
  // they are equal by coincidence.
  EXPECT_EQ(requests(db(), "demande"), expected_rows(42, 2, 7, 42, form.read_only, form.single_item));
}

// The name joins one word per box, such as LecturesEcrituresUneDonnee for {false, true}, which
// keeps the four names distinct as googletest requires.
INSTANTIATE_TEST_SUITE_P(Boxes, DrawOrderTest,
                         ::testing::Values(DrawCase{false, false}, DrawCase{true, false},
                                           DrawCase{false, true}, DrawCase{true, true}),
                         [](const ::testing::TestParamInfo<DrawCase>& param_info) {
                           return std::string(param_info.param.read_only ? "LectureSeule"
                                                                         : "LecturesEcritures") +
                                  (param_info.param.single_item ? "UneDonnee" : "QuatreDonnees");
                         });

TEST_F(DistribReqTest, BothBoxesGiveReadsOfItemOneAndClosingListsOnlyItemOne) {
  write_two_level_tree(db(), 8);
  Tdistrib_req_f form(bd());
  form.read_only = true;
  form.single_item = true;
  form.distribuer();
  form.on_close();
  auto rows = requests(db(), "demande");
  // The mean is left at the form's default here: 40 requests for 8 clients, or 5 per client.
  ASSERT_EQ(rows.size(), 40u);
  for (const auto& r : rows) {
    EXPECT_EQ(r.rw, "0");
    EXPECT_EQ(r.dt, "1");
  }
  EXPECT_EQ(bd().data_items(), std::vector<std::string>{"1"});
}

TEST_F(DistribReqTest, LargeWorkloadUsesAllFourItemsAndBothKinds) {
  write_two_level_tree(db(), 8);
  Tdistrib_req_f form(bd());
  // A mean of 100 over 8 clients gives 800 requests, enough that missing one of the four items by
  // chance is negligible.
  form.mean_text = "100";
  form.distribuer();
  form.on_close();
  auto items = bd().data_items();
  // The order of the list is not under test, so it is sorted before the comparison.
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(value_int(db().scalar("select count(distinct RW) from demande")), 2);
}

TEST_F(DistribReqTest, MeanZeroLeavesEverythingEmpty) {
  write_two_level_tree(db(), 4);
  // Both tables are filled first, so that finding them empty afterwards shows that the run cleared
  // them.
  insert_requests(db(), "demande", burst("21", "2", 3, 0));
  insert_requests(db(), "interrog", burst("21", "2", 3, 10));
  Tdistrib_req_f form(bd());
  form.mean_text = "0";
  form.distribuer();
  form.on_close();
  EXPECT_TRUE(requests(db(), "demande").empty());
  EXPECT_TRUE(requests(db(), "interrog").empty());
  EXPECT_TRUE(bd().data_items().empty());
  EXPECT_EQ(value_int(db().scalar("select count(*) from distrib where Hr<>-1")), 0);
}

TEST_F(DistribReqTest, ClosingWithoutGeneratingStillRebuildsTheItemList) {
  // The rows are written straight into demande with item 3, so the list can only have come from
  // reading the table.
  insert_requests(db(), "demande", burst("21", "3", 2, 0));
  Tdistrib_req_f form(bd());
  form.on_show();
  form.on_close();
  EXPECT_EQ(bd().data_items(), std::vector<std::string>{"3"});
}

TEST_F(DistribReqTest, MeanThatIsNotAWholeNumberIsRefusedBeforeAnythingIsEmptied) {
  write_two_level_tree(db(), 4);
  insert_requests(db(), "demande", burst("21", "2", 3, 0));
  // 7 differs from the -1 of a reset clock, so a reset made before the refusal would show.
  db().exec("update distrib set Hr=7");
  for (const char* text : {"x", "1.5", "", "5a"}) {
    // A new form for each text, so that nothing carries over from the previous refusal.
    Tdistrib_req_f form(bd());
    form.mean_text = text;
    try {
      form.distribuer();
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), "Nombre invalide");
    }
    EXPECT_EQ(requests(db(), "demande").size(), 3u) << text;
    EXPECT_EQ(value_int(db().scalar("select count(*) from distrib where Hr<>7")), 0) << text;
  }
}

TEST_F(DistribReqTest, CountGridsFollowTheirOrders) {
  // Client 22 asks twice for item 1 and client 21 twice for item 2, so two groups tie at 2 and the
  // item decides between them. Client "210" is there to tell text order from numeric order: it
  // comes after "21" and before "22".
  std::vector<Req> rows = {{0, "1", "22", "1"}, {1, "0", "22", "1"}, {2, "0", "21", "1"}, {3, "1", "21", "2"},
                           {4, "0", "21", "2"}, {5, "0", "23", "2"}, {6, "1", "210", "1"}};
  insert_requests(db(), "demande", rows);
  Tdistrib_req_f form(bd());
  form.on_show();
  EXPECT_EQ(form.by_item_client,
            (std::vector<ItemClientCount>{
                {"1", "22", 2}, {"2", "21", 2}, {"1", "21", 1}, {"1", "210", 1}, {"2", "23", 1}}));
  // Per item: every read count first, then the writes, clients in text order.
  EXPECT_EQ(form.by_item_kind_client, (std::vector<ItemKindClientCount>{{"1", "21", "0", 1},
                                                                        {"1", "22", "0", 1},
                                                                        {"1", "210", "1", 1},
                                                                        {"1", "22", "1", 1},
                                                                        {"2", "21", "0", 1},
                                                                        {"2", "23", "0", 1},
                                                                        {"2", "21", "1", 1}}));
}

// The counts of one scan give, row for row and in the same order, what the
// engine's two sorted group-bys give: ties on the count broken by Dt then
// client, texts in binary order ("10" before "9", capitals first), a null Dt
// apart from an empty one and first.
TEST_F(DistribReqTest, OneScanCountsAreTheEnginesGroupedCounts) {
  // Dt is optional because a null item and an empty one form separate groups.
  struct Case {
    const char* name;
    std::vector<std::tuple<int, const char*, const char*, std::optional<std::string>>>
        rows;  // Debut, RW, Client, Dt
  };
  // In the second case item 1 of client 42 counts 2 and comes first; the three groups left tie at
  // 1 and follow as 1/41, 2/41, 2/42.
  const std::vector<Case> cases = {
      {"empty demande", {}},
      {"ties on the count",
       {{1, "0", "42", "2"},
        {2, "1", "41", "2"},
        {3, "0", "41", "1"},
        {4, "0", "42", "1"},
        {5, "1", "42", "1"}}},
      {"binary text order",
       {{1, "0", "9", "10"},
        {2, "0", "10", "9"},
        {3, "1", "a", "B"},
        {4, "0", "B", "a"},
        {5, "1", "9", "10"}}},
      {"null and empty items",
       {{1, "0", "41", std::nullopt}, {2, "1", "41", ""}, {3, "0", "41", std::nullopt}, {4, "0", "42", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one store, so each must start from an empty table.
    db().exec("delete from demande");
    for (const auto& [debut, rw, client, dt] : c.rows)
      db().exec("insert into demande (Debut, RW, Client, Dt) values (?, ?, ?, ?)",
                {std::int64_t{debut}, std::string(rw), std::string(client),
                 dt ? Value{*dt} : Value{std::monostate{}}});
    std::vector<ItemClientCount> by_client;
    Statement a = db().prepare(
        "select Dt, Client, count(*) nbre from demande group by Dt, Client order by nbre desc, Dt, Client");
    while (a.step()) by_client.push_back({a.column_text(0), a.column_text(1), a.column_int(2)});
    std::vector<ItemKindClientCount> by_kind;
    Statement b = db().prepare(
        "select RW, Client, Dt, count(*) nbre from demande group by Dt, RW, Client order by Dt, RW, Client");
    // The query returns RW, Client, Dt while the struct takes item, client, kind, hence the
    // reversed column numbers.
    while (b.step())
      by_kind.push_back({b.column_text(2), b.column_text(1), b.column_text(0), b.column_int(3)});

    RequestCounts counts = count_requests(db());
    // ASSERT leaves the test on a difference in size, which keeps the loop below from indexing
    // past the shorter list.
    ASSERT_EQ(counts.by_item_client.size(), by_client.size());
    for (std::size_t i = 0; i < by_client.size(); ++i)
      EXPECT_EQ(counts.by_item_client[i], by_client[i])
          << "row " << i << ": " << counts.by_item_client[i].dt << "/" << counts.by_item_client[i].client
          << " instead of " << by_client[i].dt << "/" << by_client[i].client;
    ASSERT_EQ(counts.by_item_kind_client.size(), by_kind.size());
    for (std::size_t i = 0; i < by_kind.size(); ++i)
      EXPECT_EQ(counts.by_item_kind_client[i], by_kind[i])
          << "row " << i << ": " << counts.by_item_kind_client[i].dt << "/"
          << counts.by_item_kind_client[i].rw << "/" << counts.by_item_kind_client[i].client;
  }
}

}  // namespace
}  // namespace taviron::test
