// RowWindow: the rows of a table in key order, read a page at a time, equal
// to the ordered select whatever order the rows are asked for in (pages
// kept, dropped and read again), following the table after a reload, and
// refusing rows outside the table or gone from it.
#include "store/row_window.h"

#include <gtest/gtest.h>

#include <random>

#include "store/errors.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

constexpr int kRows = RowWindow::kPageRows * (RowWindow::kPagesKept + 2) + 17;

class RowWindowTest : public test::StoreTest {
 protected:
  void SetUp() override {
    // Inserted out of key order, so that rowid order and key order differ.
    std::mt19937 rng(7);
    std::vector<int> starts(kRows);
    for (int i = 0; i < kRows; ++i) starts[static_cast<std::size_t>(i)] = i;
    std::shuffle(starts.begin(), starts.end(), rng);
    Transaction tx(db());
    Statement ins = db().prepare("insert into demande (Debut, RW, Client, Dt, Rep) values (?, ?, ?, ?, ?)");
    for (int s : starts) {
      ins.bind(1, std::int64_t{s / 2})
          .bind(2, std::string(s % 2 ? "1" : "0"))
          .bind(3, std::string("3") + std::to_string(s % 7))
          .bind(4, std::to_string(1 + s % 4));
      if (s % 5) ins.bind(5, 0.25 * s);
      ins.run();
    }
    tx.commit();
  }
  static std::vector<std::string> fields() {
    return {"Debut", "RW", "Client", "Dt", "Rep", "Client||'-'||RW"};
  }
  RowWindow window() { return RowWindow(db(), "demande", fields(), "Debut, RW, Client"); }
  // The rows as one ordered select gives them.
  std::vector<std::vector<Value>> whole() {
    std::vector<std::vector<Value>> rows;
    Statement st = db().prepare(
        "select Debut, RW, Client, Dt, Rep, Client||'-'||RW from demande order by Debut, RW, Client");
    while (st.step()) {
      rows.emplace_back();
      for (int i = 0; i < st.column_count(); ++i) rows.back().push_back(st.column(i));
    }
    return rows;
  }
};

TEST_F(RowWindowTest, RowsEqualTheOrderedSelectInEveryOrderOfReading) {
  const auto expected = whole();
  ASSERT_EQ(static_cast<int>(expected.size()), kRows);
  std::vector<int> forward(kRows), backward, scattered;
  for (int r = 0; r < kRows; ++r) forward[static_cast<std::size_t>(r)] = r;
  backward.assign(forward.rbegin(), forward.rend());
  scattered = forward;
  std::shuffle(scattered.begin(), scattered.end(), std::mt19937(11));
  // Page edges and both ends, then back to the first page once it was dropped.
  std::vector<int> edges = {0, kRows - 1, RowWindow::kPageRows - 1, RowWindow::kPageRows, 0};
  for (int p = 0; p <= RowWindow::kPagesKept + 1; ++p) edges.push_back(p * RowWindow::kPageRows + 3);
  edges.push_back(0);
  const struct {
    const char* name;
    const std::vector<int>& order;
  } cases[] = {{"forward", forward}, {"backward", backward}, {"scattered", scattered}, {"page edges", edges}};
  for (const auto& c : cases) {
    RowWindow w = window();
    ASSERT_EQ(w.count(), kRows) << c.name;
    for (int r : c.order)
      ASSERT_EQ(w.row(r), expected[static_cast<std::size_t>(r)]) << c.name << ": row " << r;
  }
}

TEST_F(RowWindowTest, EachAndMaximumAreTheEnginesPasses) {
  RowWindow w = window();
  std::vector<std::vector<Value>> seen;
  w.each([&](const std::vector<Value>& row) { seen.push_back(row); });
  EXPECT_EQ(seen, whole());
  EXPECT_EQ(w.maximum("Rep"), db().scalar("select max(Rep) from demande"));
  db().exec("update demande set Rep=null");
  EXPECT_TRUE(is_null(w.maximum("Rep")));
}

TEST_F(RowWindowTest, ReloadFollowsRowsAddedMovedAndRemoved) {
  RowWindow w = window();
  (void)w.row(0);
  (void)w.row(kRows - 1);
  db().exec("insert into demande (Debut, RW, Client, Dt) values (-1, '0', '31', '2')");
  db().exec("update demande set Debut=100000 where Debut=0 and RW='0'");
  db().exec("delete from demande where Debut=5");
  w.reload();
  const auto expected = whole();
  ASSERT_EQ(w.count(), static_cast<int>(expected.size()));
  for (int r : {0, 1, w.count() / 2, w.count() - 1})
    EXPECT_EQ(w.row(r), expected[static_cast<std::size_t>(r)]) << "row " << r;
  EXPECT_EQ(value_int(w.row(0)[0]), -1);
  EXPECT_EQ(value_int(w.row(w.count() - 1)[0]), 100000);
}

TEST_F(RowWindowTest, RowsOutsideTheTableOrGoneFromItAreRefused) {
  RowWindow w = window();
  EXPECT_THROW((void)w.row(-1), StoreError);
  EXPECT_THROW((void)w.row(kRows), StoreError);
  EXPECT_THROW((void)w.rowid(kRows), StoreError);
  // Removed after the order was read, in a page not read yet: refused, not a
  // row of another place.
  db().exec("delete from demande where rowid=?", {w.rowid(kRows - 1)});
  try {
    (void)w.row(kRows - 1);
    FAIL() << "a removed row was read";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("n'existe plus"), std::string::npos) << e.what();
  }
  EXPECT_THROW(RowWindow(db(), "demande", {"Absent"}, "Debut"), StoreError);
}

}  // namespace
}  // namespace taviron
