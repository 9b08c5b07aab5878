// The runner killed with SIGKILL at seeded random moments of the commands
// that change the store: after each kill the home opens, the store passes
// its integrity check, the tables are all as before the command or all as
// the whole command leaves them, and no request is lost or doubled.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "mainwindow/menu_p.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "store/value.h"
#include "support/fixtures.h"
#include "support/runner_process.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

// One checksum per table: the whole store's contents in a few numbers.
using TableSums = std::map<std::string, std::size_t>;

// Folds each row's hash into its table's sum, the table being the text before the row's first ':'.
// The fold depends on order: the same rows listed in another order give another sum. std::hash may
// differ from one execution to the next, so sums are compared within one test process.
TableSums table_sums(const fs::path& home) {
  TableSums sums;
  for (const std::string& row : dump_store(home)) {
    const std::string table = row.substr(0, row.find(':'));
    std::size_t& h = sums[table];
    h = h * 1000003u ^ std::hash<std::string>{}(row);
  }
  return sums;
}

// Each start of a command gets the same seed, so a killed run that reached its end can be compared
// with the timed run.
std::vector<std::string> runner_args(const fs::path& home, const std::vector<std::string>& words) {
  std::vector<std::string> args = {"--home", home.string(), "--seed", "11"};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

// Requests of a table that share a key with another one: doubled rows.
std::int64_t doubled(Database& db, const char* table) {
  // Three rows of which two share Debut, RW and Client give 3 - 2 = 1; a table without doubles
  // gives 0.
  return value_int(
      db.scalar(std::string("select count(*) - (select count(*) from (select distinct Debut, RW, "
                            "Client from ") +
                table + ")) from " + table));
}

struct Figures {
  int kills = 0;
  int old_state = 0;
  int new_state = 0;
  // Counts kills, not requests: one kill adds 1 however many rows are wrong.
  std::int64_t lost_or_doubled = 0;
};

// Kills `words` at `kills` random moments, each from a fresh copy of `base`.
void kill_at_random(const fs::path& base, const fs::path& scratch, const std::vector<std::string>& words,
                    int kills, std::mt19937& random, Figures& figures) {
  std::string what;
  for (const auto& w : words) what += w + " ";
  const TableSums before = table_sums(base);
  std::int64_t interrog_before = 0;
  {
    auto db = Database::open(base / "data" / "simul.db");
    interrog_before = value_int(db->scalar("select count(*) from interrog"));
  }
  // The whole command once, timed, gives the new state.
  copy_home(base, scratch);
  auto start = std::chrono::steady_clock::now();
  // A fatal assertion leaves this function only, so callers must test HasFatalFailure after each
  // call.
  ASSERT_EQ(wait_exit_code(spawn_runner(runner_args(scratch, words))), 0) << what;
  const auto full = std::chrono::steady_clock::now() - start;
  const TableSums after = table_sums(scratch);
  ASSERT_NE(before, after) << what << "changes nothing: the test would prove nothing";
  std::int64_t interrog_after = 0;
  {
    auto db = Database::open(scratch / "data" / "simul.db");
    interrog_after = value_int(db->scalar("select count(*) from interrog"));
  }
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(full).count();
  // The range runs a fifth past the measured time, so some kills may come after the command has
  // ended: 500000 µs gives moments from 0 to 600000.
  std::uniform_int_distribution<long long> moment(0, span + span / 5);
  for (int k = 0; k < kills; ++k) {
    copy_home(base, scratch);
    pid_t pid = spawn_runner(runner_args(scratch, words));
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGKILL);
    // Waits until the process is gone before its store is opened. The exit code is ignored, since
    // the command may have been killed or have finished first.
    wait_exit_code(pid);
    ++figures.kills;
    {
      auto db = Database::open(scratch / "data" / "simul.db");
      ASSERT_EQ(value_text(db->scalar("pragma integrity_check")), "ok") << what << "kill " << k;
      std::int64_t rows = value_int(db->scalar("select count(*) from interrog"));
      std::int64_t twice = doubled(*db, "interrog") + doubled(*db, "demande");
      // The number of requests must be that of the old or of the new state; with 400 before and
      // 500 after, 450 counts as a loss even if no key is doubled.
      if ((rows != interrog_before && rows != interrog_after) || twice != 0) ++figures.lost_or_doubled;
      EXPECT_EQ(twice, 0) << what << "kill " << k;
    }
    const TableSums now = table_sums(scratch);
    // The two states are known to differ, so a store can match one branch at most.
    if (now == before) {
      ++figures.old_state;
    } else if (now == after) {
      ++figures.new_state;
    } else {
      // Names the tables that match neither state. The failure after the loop is recorded even
      // when each table matches one of them, because old and new tables side by side mean a
      // half-applied command.
      for (const auto& [table, sum] : now)
        EXPECT_TRUE(sum == before.at(table) || sum == after.at(table))
            << what << "kill " << k << ": " << table;
      ADD_FAILURE() << what << "kill " << k << ": tables from both states";
    }
    // The next program opens the home and runs its start-up steps.
    try {
      // Comes after the sums are taken, so that whatever the start-up steps write is not mistaken
      // for the command's work.
      Tbd next(scratch);
      startup_store_steps(next, 1280);
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << "kill " << k << ": the home does not open: " << e.what();
    }
  }
}

// Runs the steps in order on one home, each on the store the previous one left, and stops at the
// first that fails.
void run_steps(const fs::path& home, const std::vector<std::vector<std::string>>& steps) {
  for (const auto& step : steps) {
    CliResult r = run_cli(runner_args(home, step));
    ASSERT_EQ(r.exit_code, 0) << step[0] << ": " << r.err;
  }
}

TEST(CrashCli, KilledCommandsLeaveTheOldOrTheNewStore) {
  TempHome work;
  const fs::path strategies = work.path() / "strategies";
  const fs::path placements = work.path() / "placements";
  const fs::path scratch = work.path() / "scratch";
  run_steps(strategies, {{"structure", "--niveaux", "4"},
                         {"requetes", "--moyenne", "40"},
                         {"parametres", "--seuil", "8"},
                         {"sauver", "structure", "--dossier", "1"},
                         {"sauver", "placement1"},
                         {"sauver", "placement2"}});
  ASSERT_FALSE(HasFatalFailure());
  // Copied once the tree, requests and saves exist, so both homes share them and differ by the
  // parameter family set next.
  copy_home(strategies, placements);
  run_steps(placements, {{"parametres", "--famille", "placements"}});
  ASSERT_FALSE(HasFatalFailure());

  // One generator serves all the commands, so each continues the sequence instead of drawing the
  // same numbers again.
  std::mt19937 random(20261220);
  Figures figures;
  const int kills = kills_for_mode(10, 100);
  // Each command must change the store the steps above built, or kill_at_random stops: hence 50
  // and 12 here against 40 and 8 there.
  const std::vector<std::vector<std::string>> on_strategies = {
      {"requetes", "--moyenne", "50"},
      {"parametres", "--seuil", "12", "--latence"},
      {"parametres", "--famille", "changement", "--taux", "40"},
      {"simuler", "cascade"},
      {"simuler", "client"},
      {"simuler", "commun"},
      {"simuler", "ancetre"},
      {"simuler", "brute"}};
  for (const auto& words : on_strategies) {
    kill_at_random(strategies, scratch, words, kills, random, figures);
    ASSERT_FALSE(HasFatalFailure());
  }
  for (const char* which : {"placement1", "placement2"}) {
    kill_at_random(placements, scratch, {"simuler", which}, kills, random, figures);
    ASSERT_FALSE(HasFatalFailure());
  }
  // Ten commands are killed, eight above and two placements, so 10 kills each make 100; fewer than
  // 6 each would fail here.
  EXPECT_GE(figures.kills, 60);
  EXPECT_EQ(figures.lost_or_doubled, 0);
  RecordProperty("kills", figures.kills);
  RecordProperty("old_state", figures.old_state);
  RecordProperty("new_state", figures.new_state);
  std::cout << "kills " << figures.kills << ", store as before " << figures.old_state << ", as after "
            << figures.new_state << ", requests lost or doubled " << figures.lost_or_doubled << "\n";
}

}  // namespace
}  // namespace taviron::test
