// The two cost models on small trees: the worked examples, the store
// procedures against the in-memory pricing of a run, and path pricing.
#include <gtest/gtest.h>

#include "costs/appli_quorum_p.h"
#include "costs/appli_rowa_p.h"
#include "costs/cost_model.h"
#include "costs/path_cost.h"
#include "store/cherche_clt_repliq.h"
#include "store/errors.h"
#include "store/migrations.h"
#include "store/schema.h"
#include "strategies/strategy_commands.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

using test::TreeNode;

// 01 -> 11 (21 -> 31, 22), 12 -> 24; client level 3 (31 is the only client).
std::vector<TreeNode> example_tree(std::vector<std::string> holders, int bande = 100) {
  // Tests rely on this order: index 3 is 24, and the path test hands out bandwidths by position.
  // The root is its own father. A node's bande belongs to the link up to its father, and d[0] = 0
  // makes it a holder of item 1.
  std::vector<TreeNode> nodes = {{"31", "21"}, {"21", "11"}, {"22", "11"}, {"24", "12"},
                                 {"11", "01"}, {"12", "01"}, {"01", "01"}};
  for (auto& n : nodes) {
    n.bande = bande;
    for (const auto& h : holders)
      if (n.noeud == h) n.d[0] = 0;
  }
  return nodes;
}

class CostModelTest : public test::StoreTest {
 protected:
  // Item 1 and column D1 must go together, since example_tree places replicas in d[0] only. With
  // 1000 MB and a bandwidth of 100, each link costs 10, which the expected values below build on.
  void SetUp() override {
    bd().ctx.cur_data_id = "1";
    bd().ctx.cur_data_col = "D1";
    bd().ctx.data_size_mb = 1000;
    db().exec("insert into nb_donne values ('1')");
    db().exec(
        "insert into interrog (Debut, RW, Client, Dt) values (1, '0', '31', '1'), (2, '1', '31', '1'), "
        "(3, 'x', '31', '1')");
    // No price can be negative, so a row still at -7 was not priced.
    db().exec("update interrog set Rep=-7");
  }
  double rep(int debut) {
    return value_float(db().scalar("select Rep from interrog where Debut=?", {std::int64_t{debut}}));
  }
  double client(const char* field) {
    return value_float(db().scalar(std::string("select ") + field + " from distrib where Noeud='31'"));
  }
};

TEST_F(CostModelTest, RowaWorkedExample) {
  test::write_tree(db(), example_tree({"11", "24"}), 3);
  cherche_clt_repliq(bd());
  Tappli_rowa_f m(bd());
  m.chemin_repl_repl();
  m.transf_cout();
  // The nearest holder is 11, two links up through 21, so a read costs 20. The write adds 32 to
  // that: 30 for the three links 11-01-12-24 to the other replica, and 2 more.
  EXPECT_EQ(rep(1), 20.0);
  EXPECT_EQ(rep(2), 52.0);
  EXPECT_EQ(rep(3), -7.0) << "a row that is neither read nor write keeps its Rep";
  EXPECT_EQ(value_text(db().scalar("select Dest from interrog where Debut=3")), "11");
  EXPECT_EQ(client("Transfert"), 20.0);
  EXPECT_EQ(client("Maj"), 32.0);
  EXPECT_EQ(value_text(db().scalar("select Noeud || '>' || Dest || '=' || Maj from maj")), "11>24=30.0");

  // The per-client procedures must arrive at the values transf_cout has just stored, and must
  // replace them rather than add to them.
  m.propa_Maj("31");
  m.transf("31");
  EXPECT_EQ(client("Maj"), 32.0);
  EXPECT_EQ(client("Transfert"), 20.0);
}

TEST_F(CostModelTest, VoteWorkedExampleAndQuorums) {
  test::write_tree(db(), example_tree({"11", "22", "24"}), 3);
  cherche_clt_repliq(bd());
  Tappli_quorum_f m(bd());
  m.quorum();
  // Two of the three replicas make either quorum: 11 at 20, then 22 one link further at 10, which
  // gives the read its 30. The third replica, 24, is left out of both prices.
  EXPECT_EQ(m.write_quorum, 2);
  EXPECT_EQ(m.read_quorum, 2);
  m.chemin_repl_repl();
  m.transf_cout();
  EXPECT_EQ(rep(1), 30.0);
  EXPECT_EQ(rep(2), 32.0);
  EXPECT_EQ(client("Maj"), 32.0) << "the whole write time";
  // Three holders make three pairs, where the two holders of the rowa example gave a single row.
  EXPECT_EQ(value_int(db().scalar("select count(*) from maj")), 3);

  m.propa_Maj("31");
  // The inner select sorts the rows first, as group_concat alone promises no order. Both prices
  // are counted from 11, the client's nearest holder.
  EXPECT_EQ(value_text(db().scalar(
                "select group_concat(Dest || '=' || Maj, ' ') from (select * from majprov order by Dest)")),
            "22=10.0 24=30.0");
  EXPECT_EQ(client("Maj"), 32.0);
  m.transf("31");
  EXPECT_EQ(client("Transfert"), 30.0);

  // Write is n / 2 + 1 and read is (n + 1) / 2, in whole numbers. They add up to n + 1, so a read
  // quorum always shares a replica with a write quorum: with 4 replicas, 3 + 2 = 5.
  const int expected[][3] = {{0, 1, 0}, {1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 3, 2}, {5, 3, 3}, {6, 4, 3}};
  for (const auto& e : expected) {
    Quorums q = quorum_sizes(e[0]);
    EXPECT_EQ(q.write, e[1]) << e[0] << " replicas";
    EXPECT_EQ(q.read, e[2]) << e[0] << " replicas";
  }
}

// The run prices in memory; it must give the store procedures' values.
TEST_F(CostModelTest, RunPricingMatchesStoreProcedures) {
  struct Case {
    std::vector<std::string> holders;
    int rowa;
    double read, write;
  };
  // Rowa = 0 selects the rowa model and 1 the vote. For 22 and 24 under the vote, the read needs
  // one replica, three links away: 30. The write needs both, so 30 + 40 for the four links between
  // them, and 3 more. In each case that remainder is the nearest holder's level plus one.
  const Case cases[] = {{{"11", "24"}, 0, 20, 52},
                        {{"11", "22", "24"}, 1, 30, 32},
                        {{"11", "22", "24"}, 0, 20, 62},
                        {{"31"}, 0, 0, 4},
                        {{"01"}, 1, 30, 31},
                        {{"22", "24"}, 1, 30, 73}};
  for (const Case& c : cases) {
    test::write_tree(db(), example_tree(c.holders), 3);
    bd().settings.Rowa = c.rowa;
    simuler_brute(bd());
    EXPECT_EQ(value_float(db().scalar("select Repale from interrog where Debut=1")), c.read) << c.holders[0];
    EXPECT_EQ(value_float(db().scalar("select Repale from interrog where Debut=2")), c.write) << c.holders[0];
    // Kept before the store procedures run, because they write the same two columns of the
    // client's row.
    double run_t = client("Transfert"), run_m = client("Maj");
    cherche_clt_repliq(bd());
    if (c.rowa == 0) {
      Tappli_rowa_f m(bd());
      m.chemin_repl_repl();
      m.transf_cout();
    } else {
      Tappli_quorum_f m(bd());
      m.quorum();
      m.chemin_repl_repl();
      m.transf_cout();
    }
    EXPECT_EQ(client("Transfert"), run_t);
    EXPECT_EQ(client("Maj"), run_m);
  }
}

TEST(PathCost, TextAndIndexPricesAgreeBothWays) {
  // Uneven bandwidths so that the summation order shows.
  auto db = Database::open_memory();
  open_store(*db);
  std::vector<TreeNode> nodes = example_tree({"11"});
  // In example_tree's order: 31 gets 7, 21 gets 3, 22 gets 9, 24 gets 11, 11 gets 13, 12 gets 17
  // and the root 1.
  int bands[] = {7, 3, 9, 11, 13, 17, 1};
  for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i].bande = bands[i];
  test::write_tree(*db, nodes, 3);
  GridTree tree = load_grid_tree(*db);
  PathPricer pricer(tree, 1000);
  EXPECT_EQ(tree_path_text(tree, tree.index_of("11"), tree.index_of("24")), "11-01-12-24-");
  for (std::size_t a = 0; a < tree.nodes.size(); ++a)
    for (std::size_t b = 0; b < tree.nodes.size(); ++b) {
      int ia = static_cast<int>(a), ib = static_cast<int>(b);
      double text = cout_chemin(tree, tree_path_text(tree, ia, ib), tree.nodes[a].noeud, 1000);
      // In the same direction both pricers add the same terms in the same order, so the sums must
      // be identical. The reverse path adds them the other way round, and floating-point rounding
      // may then differ in the last digits, hence the tolerance below.
      EXPECT_EQ(pricer.pair(ia, ib), text) << tree.nodes[a].noeud << "->" << tree.nodes[b].noeud;
      EXPECT_NEAR(pricer.pair(ib, ia), text, 1e-9);
    }
  EXPECT_EQ(cout_chemin(tree, "31-", "31", 1000), 0.0);
  // Only the links of 31 and 21 are crossed; the bandwidth of 11, where the path ends, does not
  // count.
  EXPECT_DOUBLE_EQ(cout_chemin(tree, "31-21-11-", "31", 1000), 1000.0 / 7 + 1000.0 / 3);
}

TEST_F(CostModelTest, ZeroBandOnAPricedPathIsRefused) {
  auto nodes = example_tree({"11", "24"});
  nodes[3].bande = 0;  // 24's link
  test::write_tree(db(), nodes, 3);
  cherche_clt_repliq(bd());
  Tappli_rowa_f m(bd());
  // The client's own path to 11 avoids the zero link, so the search before passes. The refusal
  // comes when the path from 11 to 24 is priced.
  EXPECT_THROW(m.chemin_repl_repl(), UserError);
}

}  // namespace
}  // namespace taviron
