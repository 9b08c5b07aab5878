// `taviron-cli simuler`: a seeded scenario (generated tree, requests written
// with a fixed generator) through every strategy under both protocols,
// compared with the checked-in output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "store/database.h"
#include "support/fixtures.h"
#include "support/golden.h"

namespace taviron {
namespace {

using test::run_cli;

// Needs the tree already stored, since the clients are read from distrib. It fills demande row by
// row, then derives interrog and client_pot from it in SQL, so the three tables describe one and
// the same workload.
void write_workload(const std::filesystem::path& home) {
  auto db = Database::open(home / "data" / "simul.db");
  // The standard fixes the sequence mt19937 gives for a seed, and pick reduces it with a plain
  // modulo. A std::uniform_int_distribution could draw other values on another standard library
  // and break the comparison with the checked-in output.
  std::mt19937 rng(99);
  // Both bounds are included: pick(1, 5) adds 1 to rng() % 5, giving 1 to 5.
  auto pick = [&](int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
  };
  std::vector<std::string> clients;
  // The order matters: a client's position decides how many requests it gets and which draws they
  // use.
  Statement st = db->prepare("select Noeud from distrib where substr(Noeud, 1, 1)='4' order by Ordre");
  while (st.step()) clients.push_back(st.column_text(0));
  Transaction tx(*db);
  for (std::size_t c = 0; c < clients.size(); ++c) {
    // Clients 0, 3, 6 and so on get 30 requests, the others 8. Time restarts at 0 for each client
    // and grows by at least 1, so no client has two requests with the same Debut.
    int t = 0, n = c % 3 == 0 ? 30 : 8;
    for (int k = 0; k < n; ++k) {
      t += pick(1, 5);
      // The values sit in a braced list, which is evaluated left to right, so RW is drawn before
      // Dt. As plain function arguments their order would be unspecified.
      db->exec("insert into demande (Debut, RW, Client, Dt) values (?, ?, ?, ?)",
               {std::int64_t{t}, std::to_string(pick(0, 1)), clients[c], std::to_string(pick(1, 3))});
    }
  }
  // The copies start after the last request of demande: if its largest Debut is 100, a request at
  // 5 becomes one at 106.
  db->exec(
      "insert into interrog (Debut, RW, Client, Dt) select Debut + (select max(Debut) + 1 from demande), RW, "
      "Client, Dt from demande");
  // Keeps a request when its client has at least 7 requests of the same Dt: a client with 8
  // requests, 7 of Dt 1 and one of Dt 2, keeps the 7. The insert names no columns, so the select
  // must follow the table's column order.
  db->exec(
      "insert into client_pot select a.Debut, a.RW, a.Client, a.Dt, '0' from demande a where a.Client in "
      "(select b.Client from demande b where b.Dt=a.Dt group by b.Client having count(*)>6)");
  tx.commit();
}

TEST(SimulerCli, SeededScenarioMatchesExpectedOutput) {
  test::TempHome home;
  std::string h = home.path().string();
  auto r = run_cli(
      {"--home", h, "--seed", "7", "structure", "--niveaux", "4", "--repliq", "0,1,2", "--bande-variable"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  write_workload(home.path());
  std::string out;
  for (const char* rowa : {"0", "1"}) {
    {
      auto db = Database::open(home.path() / "data" / "simul.db");
      db->exec("update entete set Rowa=?", {std::string(rowa)});
    }
    // brute comes first and last, so the expected output also covers a second run after the other
    // strategies have stored their results.
    for (const char* s : {"brute", "cascade", "client", "commun", "ancetre", "brute"}) {
      auto run = run_cli({"--home", h, "simuler", s});
      ASSERT_EQ(run.exit_code, 0) << s << ": " << run.err;
      out += run.out;
    }
    auto run = run_cli({"--home", h, "simuler", "commun", "--seuil-cousins", "2"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    out += run.out;
  }
  auto refused = run_cli({"--home", h, "simuler", "commun", "--seuil-cousins", "7"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("ne doit pas dépasser"), std::string::npos) << refused.err;
  auto missing = run_cli({"--home", h, "simuler", "placement1"});
  EXPECT_EQ(missing.exit_code, 0) << "a missing placement file shows its message and prices distrib";
  EXPECT_NE(missing.err.find("db"), std::string::npos);

  test::expect_golden(out, "simuler_expected.txt");
}

// The stages build on one another: `stats ecarts` is refused until optimum has run, then the
// Repopt values of the small tree serve to show that a refused run leaves them alone.
TEST(SimulerCli, OptimumRunsOnASmallTreeAndALargerOneIsRefusedUnchanged) {
  test::TempHome home;
  const std::string h = home.path().string();
  // count(Repopt) skips nulls, so this is the number of requests that have an optimum.
  auto count_repopt = [&] {
    auto db = Database::open(home.path() / "data" / "simul.db");
    return value_int(db->scalar("select count(Repopt) from interrog"));
  };
  ASSERT_EQ(
      0, run_cli({"--home", h, "--seed", "3", "structure", "--niveaux", "3", "--noeuds", "2,3,6"}).exit_code);
  ASSERT_EQ(0, run_cli({"--home", h, "--seed", "3", "requetes", "--moyenne", "6"}).exit_code);
  auto early = run_cli({"--home", h, "stats", "ecarts"});
  EXPECT_EQ(1, early.exit_code);
  EXPECT_NE(early.err.find("lancez « simuler optimum »"), std::string::npos) << early.err;
  ASSERT_EQ(0, run_cli({"--home", h, "simuler", "ancetre"}).exit_code);
  auto run = run_cli({"--home", h, "simuler", "optimum"});
  ASSERT_EQ(0, run.exit_code) << run.err;
  auto gaps = run_cli({"--home", h, "stats", "ecarts"});
  ASSERT_EQ(0, gaps.exit_code) << gaps.err;
  EXPECT_NE(gaps.out.find("\nancetre    Repanc "), std::string::npos) << gaps.out;
  EXPECT_NE(gaps.out.find(" %\n"), std::string::npos) << gaps.out;
  EXPECT_NE(run.out.find("Optimum (petits arbres) (ROWA)\n  Repopt moyen, toutes les requêtes : "),
            std::string::npos)
      << run.out;
  const auto priced = count_repopt();
  // Without this check, the last comparison would also hold if optimum had never priced a request,
  // as 0 equals 0.
  EXPECT_GT(priced, 0);

  // The levels add up to 32 and the message below counts 33, one more. Counted the same way, the
  // first tree has 12, under the limit of 24. The count was taken before this command, so the new
  // tree must leave Repopt alone too.
  ASSERT_EQ(
      0,
      run_cli({"--home", h, "--seed", "3", "structure", "--niveaux", "3", "--noeuds", "2,6,24"}).exit_code);
  auto refused = run_cli({"--home", h, "simuler", "optimum"});
  EXPECT_EQ(1, refused.exit_code);
  EXPECT_NE(refused.err.find("au plus 24 nœuds"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("cet arbre en a 33"), std::string::npos) << refused.err;
  EXPECT_EQ(priced, count_repopt()) << "the refused run changed Repopt";
}

}  // namespace
}  // namespace taviron
