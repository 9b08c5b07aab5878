// The averages the runner prints after a strategy run, against a plain
// reference computed row by row.
#include <gtest/gtest.h>

#include <random>

#include "store/database.h"
#include "store/errors.h"
#include "strategies/strategy_commands.h"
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

}  // namespace
}  // namespace taviron::test
