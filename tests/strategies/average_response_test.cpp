// The averages the runner prints after a strategy run, against a plain
// reference computed row by row.
#include <gtest/gtest.h>

#include <random>

#include "store/database.h"
#include "store/errors.h"
#include "strategies/strategy_commands.h"
#include "strategies/strategy_fixture.h"
#include "support/fixtures.h"

namespace taviron::test {
namespace {

class AverageResponseTest : public StoreTest {};

TEST_F(AverageResponseTest, MatchesARowByRowReferenceOnARandomCase) {
  std::mt19937 gen(20261220);
  std::uniform_int_distribution<int> client(1, 12), item(1, 4), coin(0, 3);
  std::uniform_real_distribution<double> seconds(0.0, 50.0);
  struct Row {
    std::string client, dt;
    std::optional<double> v;
  };
  std::vector<Row> rows;
  {
    Transaction tx(db());
    for (int k = 0; k < 600; ++k) {
      Row r{"4" + std::to_string(client(gen)), std::to_string(item(gen)), {}};
      if (coin(gen) != 0) r.v = seconds(gen);
      db().exec("insert into interrog (Debut, RW, Client, Dt, Repcas) values (?, '0', ?, ?, ?)",
                {std::int64_t{k}, r.client, r.dt, r.v ? Value{*r.v} : Value{}});
      rows.push_back(r);
    }
    // client_pot holds several rows per pair and pairs with no request at all.
    for (int k = 0; k < 80; ++k)
      db().exec("insert into client_pot (Debut, Rw, Client, Dt, Trouv) values (?, '0', ?, ?, '0')",
                {std::int64_t{k}, "4" + std::to_string(client(gen) + 6), std::to_string(item(gen))});
    tx.commit();
  }
  std::vector<std::pair<std::string, std::string>> pot;
  Statement st = db().prepare("select Client, Dt from client_pot");
  while (st.step()) pot.emplace_back(st.column_text(0), st.column_text(1));

  double all = 0, in_pot = 0;
  std::int64_t n_all = 0, n_pot = 0;
  for (const Row& r : rows) {
    if (!r.v) continue;
    all += *r.v;
    ++n_all;
    for (const auto& [c, d] : pot)
      if (c == r.client && d == r.dt) {
        in_pot += *r.v;
        ++n_pot;
        break;
      }
  }
  ASSERT_GT(n_pot, 0);
  ASSERT_LT(n_pot, n_all);

  Averages a = average_response(db(), "repcas");
  EXPECT_EQ(a.all_count, n_all);
  EXPECT_EQ(a.pot_count, n_pot);
  ASSERT_TRUE(a.all && a.pot);
  EXPECT_DOUBLE_EQ(*a.all, all / static_cast<double>(n_all));
  EXPECT_DOUBLE_EQ(*a.pot, in_pot / static_cast<double>(n_pot));
}

TEST_F(AverageResponseTest, EmptyTablesAndUnknownColumns) {
  Averages a = average_response(db(), "Repcas");
  EXPECT_FALSE(a.all);
  EXPECT_FALSE(a.pot);
  EXPECT_EQ(a.all_count, 0);
  EXPECT_EQ(a.pot_count, 0);
  db().exec("insert into interrog (Debut, RW, Client, Dt, Repcas) values (1, '0', '41', '1', 2.5)");
  a = average_response(db(), "Repcas");
  EXPECT_EQ(a.all, 2.5);
  EXPECT_FALSE(a.pot);  // no potential client
  EXPECT_THROW(average_response(db(), "Rep; drop table interrog"), StoreError);
}

// The averages a run computes from its own rows are the ones the store gives
// afterwards, to the last bit, for every strategy and both protocols; rows
// the run cannot judge in memory leave them to the store.
class RunAveragesTest : public StrategyTest {};

TEST_F(RunAveragesTest, RunsGiveTheStoresAveragesFromTheirRows) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> client(1, 6), item(1, 4), count(0, 9);
  for (int k = 0; k < 30; ++k)
    add("4" + std::to_string(client(gen)), std::to_string(item(gen)), count(gen), count(gen) / 3);
  finish_workload();
  struct Case {
    const char* name;
    CommandResult (*run)(Tbd&);
  } cases[] = {
      {"cascade", [](Tbd& b) { return simuler_cascade(b); }},
      {"client", [](Tbd& b) { return simuler_client(b); }},
      {"commun", [](Tbd& b) { return simuler_commun(b, 3); }},
      {"ancetre", [](Tbd& b) { return simuler_ancetre(b, false); }},
      {"brute", [](Tbd& b) { return simuler_brute(b); }},
  };
  for (int rowa : {0, 1})
    for (const Case& c : cases) {
      bd().settings.Rowa = rowa;
      CommandResult r = c.run(bd());
      ASSERT_TRUE(r.averages) << c.name;
      Averages stored = average_response(db(), r.column);
      EXPECT_EQ(r.averages->all_count, stored.all_count) << c.name;
      EXPECT_EQ(r.averages->pot_count, stored.pot_count) << c.name;
      EXPECT_EQ(r.averages->all, stored.all) << c.name << " " << rowa;
      EXPECT_EQ(r.averages->pot, stored.pot) << c.name << " " << rowa;
      EXPECT_GT(stored.pot_count, 0) << c.name;
    }
  // A Rep of another kind on an item the run does not price: the store decides.
  db().exec("insert into interrog (Debut, RW, Client, Dt, Rep) values (9999, '2', '41', '7', 'x')");
  EXPECT_FALSE(simuler_brute(bd()).averages);
}

}  // namespace
}  // namespace taviron::test
