// The optimum strategy against a brute force that prices every non-empty set
// of nodes with the frame's own pricing (the one every strategy uses), under
// ROWA and majority vote; against every other strategy on seeded cases; the
// tie rule; the node limit and a stop leave the store as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "store/errors.h"
#include "strategies/optimum_search.h"
#include "strategies/run_frame.h"
#include "strategies/strategy_commands.h"
#include "strategies/strategy_fixture.h"
#include "support/fixtures.h"

namespace taviron::test {
namespace {

// Trees of 6, 11 and 12 nodes, written in Ordre order (root last).
std::vector<TreeNode> small_tree() {
  return {{"21", "11", 100}, {"22", "11", 50}, {"23", "12", 200},
          {"11", "01", 100}, {"12", "01", 25}, {"01", "01", 100}};
}
std::vector<TreeNode> four_levels() {
  return {{"31", "21", 100}, {"32", "21", 40},  {"33", "22", 100}, {"34", "23", 250},
          {"35", "23", 100}, {"21", "11", 100}, {"22", "11", 20},  {"23", "12", 100},
          {"11", "01", 50},  {"12", "01", 200}, {"01", "01", 100}};
}
std::vector<TreeNode> lopsided() {
  return {{"31", "21", 100}, {"32", "21", 100}, {"33", "21", 100}, {"34", "22", 10},
          {"24", "12", 100}, {"21", "11", 100}, {"22", "11", 100}, {"23", "11", 500},
          {"11", "01", 80},  {"12", "01", 100}, {"13", "01", 100}, {"01", "01", 100}};
}

struct TreeCase {
  const char* name;
  std::vector<TreeNode> (*nodes)();
  int client_level;
};
const TreeCase kTrees[] = {
    {"6 noeuds", small_tree, 2}, {"11 noeuds", four_levels, 3}, {"12 noeuds", lopsided, 3}};

// The best set of one item found by pricing every set.
struct BruteBest {
  std::string dt;
  double mean = 0;
  std::vector<int> holders;  // node indices (Ordre order), ascending
};

class OptimumTest : public StrategyTest {
 protected:
  void SetUp() override {
    bd().ctx.data_size_mb = 100;
    bd().settings.Seuil = 1;
  }
  void use_tree(const TreeCase& t) { write_tree(db(), t.nodes(), t.client_level); }
  // Reads and writes of items 1 and 2 drawn for every client.
  void random_workload(unsigned seed, int clients_at) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> reads(0, 3), writes(0, 2);
    Statement st = db().prepare("select Noeud from distrib where substr(Noeud, 1, 1)=? order by Ordre");
    st.bind(1, Value{std::to_string(clients_at)});
    std::vector<std::string> clients;
    while (st.step()) clients.push_back(st.column_text(0));
    for (const char* dt : {"1", "2"})
      for (const std::string& c : clients) add(c, dt, reads(gen), writes(gen));
    finish_workload();
  }

  // Every non-empty set of nodes placed and priced by the frame, item by item.
  std::vector<BruteBest> brute_force() {
    RunFrame frame(bd(), protocol_of(bd().settings.Rowa));
    ReplicaLookup lookup(frame.tree);
    const std::size_t n = frame.tree.nodes.size();
    std::vector<BruteBest> out;
    for (const std::string& dt : frame.items) {
      frame.begin_item(dt);
      std::vector<std::pair<double, std::vector<int>>> priced;
      for (std::uint32_t mask = 1; mask < (1u << n); ++mask) {
        std::vector<int> column(n, -1);
        std::vector<int> set;
        for (std::size_t i = 0; i < n; ++i)
          if (mask >> i & 1) {
            column[i] = 0;
            set.push_back(static_cast<int>(i));
          }
        frame.set_column(column);
        lookup.reset(column);
        frame.price_item(lookup);
        double sum = 0;
        int count = 0;
        for (const RequestRow& r : frame.interrog)
          if (frame.of_item(r) && r.rw != RequestRow::Kind::other) {
            sum += r.rep;
            ++count;
          }
        priced.emplace_back(count ? sum / count : 0.0, set);
      }
      double m = priced.front().first;
      for (const auto& p : priced) m = std::min(m, p.first);
      const std::vector<int>* best = nullptr;
      for (const auto& [mean, set] : priced) {
        if (mean > m + m * 1e-9) continue;
        if (!best || set.size() < best->size() || (set.size() == best->size() && set < *best)) best = &set;
      }
      out.push_back({dt, m, *best});
    }
    return out;
  }

  // distrib as text: replicas and the clients' lookup and costs.
  std::vector<std::string> tree_rows() {
    Statement st = db().prepare(
        "select Noeud, D1, D2, D3, D4, Dest, Chemin, Transfert, Maj from distrib order by Ordre");
    return rows_as_text(st);
  }
  // The node indices holding the item after the run.
  std::vector<int> placed(const std::string& dt) {
    std::vector<int> out;
    Statement st = db().prepare("select D" + dt + " from distrib order by Ordre");
    for (int i = 0; st.step(); ++i)
      if (st.column_int(0) >= 0) out.push_back(i);
    return out;
  }
  double item_mean(const std::string& column, const std::string& dt) {
    return value("select avg(" + column + ") from interrog where Dt='" + dt + "' and RW in ('0', '1')");
  }
};

TEST_F(OptimumTest, EqualsTheBruteForceMinimumAndItsTieRuleChoice) {
  for (const TreeCase& tree : kTrees)
    for (int rowa : {0, 1})
      for (unsigned seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(std::string(tree.name) + (rowa ? ", vote" : ", ROWA") + ", graine " +
                     std::to_string(seed));
        db().exec("delete from demande");
        db().exec("delete from interrog");
        use_tree(tree);
        bd().settings.Rowa = rowa;
        random_workload(seed, tree.client_level);
        const std::vector<BruteBest> best = brute_force();
        simuler_optimum(bd());
        ASSERT_EQ(2u, best.size());
        for (const BruteBest& b : best) {
          EXPECT_NEAR(b.mean, item_mean("Repopt", b.dt), 1e-9 * b.mean) << "donnée " << b.dt;
          EXPECT_EQ(b.holders, placed(b.dt)) << "donnée " << b.dt;
        }
      }
}

TEST_F(OptimumTest, NoOtherStrategyBeatsIt) {
  for (const TreeCase& tree : kTrees)
    for (int rowa : {0, 1})
      for (unsigned seed : {21u, 22u, 23u, 24u}) {
        SCOPED_TRACE(std::string(tree.name) + (rowa ? ", vote" : ", ROWA") + ", graine " +
                     std::to_string(seed));
        db().exec("delete from demande");
        db().exec("delete from interrog");
        use_tree(tree);
        bd().settings.Rowa = rowa;
        random_workload(seed, tree.client_level);
        RunRequest request;
        request.seuil_cousins = 1;
        request.with_timing = false;
        std::vector<std::pair<std::string, double>> means;
        // The static run prices whatever the strategy before it left.
        for (const char* s : {"cascade", "brute", "client", "commun", "ancetre", "brute"}) {
          CommandResult r = simuler(bd(), s, request);
          if (r.outcome.stopped) continue;
          means.emplace_back(s, *average_response(db(), r.column).all);
        }
        const double optimum = *average_response(db(), simuler(bd(), "optimum", request).column).all;
        ASSERT_FALSE(means.empty());
        for (const auto& [name, mean] : means) EXPECT_GE(mean, optimum - 1e-9 * optimum) << name;
      }
}

// Client 21 under 11 under 01, one read and one write, every hop 0.5 s: a
// replica on 21, 11 or 01 gives the same mean (3 / 2), any two replicas more.
// 22 and 23 send nothing and come first in Ordre, so the rule's choice, 21,
// is neither the first node nor the last.
TEST_F(OptimumTest, TiesGoToFewerReplicasThenTheFirstOrdreList) {
  write_tree(db(),
             {{"22", "11", 200},
              {"23", "12", 200},
              {"21", "11", 200},
              {"11", "01", 200},
              {"12", "01", 200},
              {"01", "01", 200}},
             2);
  bd().settings.Rowa = 0;
  add("21", "1", 1, 1);
  finish_workload();
  const std::vector<BruteBest> best = brute_force();
  ASSERT_EQ(1u, best.size());
  EXPECT_DOUBLE_EQ(1.5, best[0].mean);
  simuler_optimum(bd());
  EXPECT_EQ((std::set<std::string>{"21"}), holders("D1"));
  EXPECT_DOUBLE_EQ(1.5, item_mean("Repopt", "1"));
}

TEST(OptimumRule, FewerReplicasThenTheFirstSortedOrdreList) {
  struct Case {
    std::uint32_t a, b;
    bool a_first;
  } cases[] = {
      {0b0001, 0b0011, true},   // fewer replicas
      {0b1000, 0b0011, true},   // fewer replicas, whatever their Ordre
      {0b0101, 0b0110, true},   // {0, 2} before {1, 2}
      {0b0110, 0b1001, false},  // {1, 2} after {0, 3}
      {0b1010, 0b1100, true},   // {1, 3} before {2, 3}
      {0b0101, 0b0101, false},  // a set is not preferred to itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a_first, OptimumSearch::preferred(c.a, c.b)) << c.a << " / " << c.b;
    if (c.a != c.b) {
      EXPECT_EQ(!c.a_first, OptimumSearch::preferred(c.b, c.a)) << c.b << " / " << c.a;
    }
  }
}

// Many sets tie when few clients send: the choice is the same however the
// sets are shared among threads.
TEST_F(OptimumTest, TheChoiceDoesNotDependOnTheThreads) {
  use_tree(kTrees[2]);
  for (int rowa : {0, 1}) {
    RunFrame frame(bd(), protocol_of(rowa));
    OptimumSearch search(frame.tree, frame.pricer, frame.protocol);
    std::vector<std::int64_t> none(frame.tree.clients.size(), 0), reads = none, writes = none;
    reads[1] = 2;
    writes[3] = 1;
    for (const auto& [r, w] : {std::pair{none, none}, std::pair{reads, none}, std::pair{reads, writes}}) {
      const OptimumChoice one = search.search(r, w, {}, 1);
      for (unsigned threads : {2u, 3u, 7u}) {
        const OptimumChoice many = search.search(r, w, {}, threads);
        EXPECT_EQ(one.holders, many.holders) << threads << " threads";
        EXPECT_EQ(one.total, many.total) << threads << " threads";
        EXPECT_EQ((std::uint64_t{1} << frame.tree.nodes.size()) - 1, many.priced);
      }
    }
  }
}

TEST_F(OptimumTest, ATreeAboveTheLimitIsRefusedBeforeAnythingChanges) {
  std::vector<TreeNode> nodes;
  for (int i = 1; i <= kOptimumMaxCandidates; ++i) nodes.push_back({"2" + std::to_string(i), "11", 100});
  nodes.push_back({"11", "01", 100});
  nodes.push_back({"01", "01", 100});
  write_tree(db(), nodes, 2);
  add("21", "1", 2, 1);
  finish_workload();
  db().exec("update distrib set D1=0 where Noeud='01'");
  db().exec("update interrog set Repopt=7");
  const auto before = tree_rows();
  try {
    simuler_optimum(bd());
    FAIL() << "a tree of " << nodes.size() << " nodes was searched";
  } catch (const UserError& e) {
    EXPECT_NE(std::string(e.what()).find(std::to_string(kOptimumMaxCandidates) + " nœuds"), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find(std::to_string(nodes.size())), std::string::npos) << e.what();
  }
  EXPECT_EQ(before, tree_rows());
  EXPECT_DOUBLE_EQ(7.0, value("select min(Repopt) from interrog"));
  EXPECT_DOUBLE_EQ(7.0, value("select max(Repopt) from interrog"));
}

TEST_F(OptimumTest, AStopDuringTheSearchChangesNothing) {
  use_tree(kTrees[2]);
  random_workload(5, 3);
  db().exec("update interrog set Repopt=7");
  const auto before = tree_rows();
  // The second item's search is stopped: the first item's placement and
  // times are not kept either.
  int asked = 0;
  SearchControl control;
  control.stop = [&] { return ++asked >= 2; };
  try {
    simuler_optimum(bd(), control);
    FAIL() << "the stopped search wrote its results";
  } catch (const UserError& e) {
    EXPECT_STREQ(kOptimumStopped, e.what());
  }
  EXPECT_EQ(before, tree_rows());
  EXPECT_DOUBLE_EQ(7.0, value("select min(Repopt) from interrog"));
  EXPECT_DOUBLE_EQ(7.0, value("select max(Repopt) from interrog"));
}

TEST_F(OptimumTest, ProgressRisesToTheWholeCountOfEveryItem) {
  use_tree(kTrees[1]);
  random_workload(6, 3);
  std::uint64_t last = 0, seen_total = 0;
  SearchControl control;
  control.progress = [&](std::uint64_t done, std::uint64_t total) {
    EXPECT_LE(done, total);
    EXPECT_GE(done, last);
    last = done;
    seen_total = total;
  };
  RecordingUserPort port;
  bd().set_ui(port);
  simuler_optimum(bd(), control);
  EXPECT_EQ(port.progress_labels, (std::vector<std::string>{kOptimumProgressLabel}));
  EXPECT_EQ(2 * ((std::uint64_t{1} << 11) - 1), seen_total);
  EXPECT_EQ(seen_total, last);
}

}  // namespace
}  // namespace taviron::test
