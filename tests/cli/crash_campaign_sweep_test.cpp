// Campaigns and sweeps killed with SIGKILL at seeded random moments (the
// whole process group: a sweep's children too). A campaign commits one
// scenario at a time: after each kill the store passes its integrity check
// and holds the requests of the start or of one scenario the uninterrupted
// campaign wrote, every scenario file present is that scenario's, no request
// is lost or doubled, and the same campaign started again completes. A sweep
// keeps its complete runs: --fusion gives rows of the uninterrupted sweep
// only, and the same command started again gives its very files. In the
// suite's long mode (TAVIRON_ESSAIS_LONGS=1) each is killed 100 times.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "mainwindow/menu_p.h"
#include "persistence/file_sets.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "store/value.h"
#include "support/fixtures.h"
#include "support/runner_process.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

std::vector<std::string> with_home(const fs::path& home, const std::vector<std::string>& words) {
  std::vector<std::string> args = {"--home", home.string(), "--seed", "11"};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

// The rows of interrog in key order, from the store or a scenario file.
std::vector<std::string> interrog_rows(const fs::path& file, OpenMode mode) {
  auto db = Database::open(file, mode);
  Statement st = db->prepare("select * from interrog order by Debut, RW, Client");
  return rows_as_text(st);
}

std::int64_t count(Database& db, const std::string& sql) { return value_int(db.scalar(sql)); }

std::int64_t doubled(Database& db, const char* table) {
  return count(
      db, std::string("select count(*) - (select count(*) from (select distinct Debut, RW, Client from ") +
              table + ")) from " + table);
}

std::vector<std::string> temporary_files(const fs::path& home) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    std::string name = e.path().filename().string();
    if (name.find(".tmp") != std::string::npos) found.push_back(e.path().lexically_relative(home).string());
  }
  return found;
}

struct Figures {
  int kills = 0;
  int at_start = 0;  // the store as before the command
  int mid_way = 0;   // some scenarios or runs done
  int complete = 0;  // the whole command done
};

void report(const char* what, const Figures& f) {
  std::cout << what << " : kills " << f.kills << ", as before " << f.at_start << ", part done " << f.mid_way
            << ", complete " << f.complete << "\n";
  ::testing::Test::RecordProperty(std::string(what) + "_kills", f.kills);
}

std::chrono::microseconds timed(const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, wait_exit_code(spawn_runner(args)));
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

TEST(CrashCampaign, KilledCampaignsLeaveWholeScenariosAndStartAgain) {
  TempHome work;
  const fs::path base = work.path() / "base";
  const fs::path whole = work.path() / "whole";
  const fs::path scratch = work.path() / "scratch";
  for (const std::vector<std::string>& step : {std::vector<std::string>{"structure", "--niveaux", "4"},
                                               {"requetes", "--moyenne", "30"},
                                               {"parametres", "--seuil", "6"}}) {
    CliResult r = run_cli(with_home(base, step));
    ASSERT_EQ(r.exit_code, 0) << step[0] << ": " << r.err;
  }
  const std::vector<std::string> campaign = {"campagne", "strategies", "--dossier", "1", "--max", "24"};
  const fs::path folder = fs::path("sauv") / "result" / "rowa" / "1";

  // The uninterrupted campaign: its scenario files are the states a kill may leave.
  copy_home(base, whole);
  const auto span = timed(with_home(whole, campaign)).count();
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the campaign does not run";
  std::map<std::string, std::vector<std::string>> scenarios;
  for (const auto& e : fs::directory_iterator(whole / folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("interrog_", 0) == 0) scenarios[name] = interrog_rows(e.path(), OpenMode::ReadOnly);
  }
  ASSERT_GE(scenarios.size(), 3u) << "too few scenarios to be killed between";
  std::set<std::vector<std::string>> states;
  for (const auto& [name, rows] : scenarios) states.insert(rows);
  const std::vector<std::string> start_rows = interrog_rows(base / "data" / "simul.db", OpenMode::ReadOnly);
  const std::vector<std::string> end_rows = interrog_rows(whole / "data" / "simul.db", OpenMode::ReadOnly);
  std::int64_t requests = 0, workload = 0;
  {
    auto db = Database::open(base / "data" / "simul.db", OpenMode::ReadOnly);
    requests = count(*db, "select count(*) from interrog");
    workload = count(*db, "select count(*) from demande");
  }

  std::mt19937 random(20270102);
  std::uniform_int_distribution<long long> moment(0, span + span / 5);
  Figures figures;
  const int kills = kills_for_mode(8, 100);
  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    copy_home(base, scratch);
    pid_t pid = spawn_runner(with_home(scratch, campaign));
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill_group(pid);
    ++figures.kills;
    sweep_interrupted_saves(scratch);
    EXPECT_EQ(std::vector<std::string>{}, temporary_files(scratch));
    {
      auto db = Database::open(scratch / "data" / "simul.db", OpenMode::ReadOnly);
      ASSERT_EQ("ok", value_text(db->scalar("pragma integrity_check")));
      EXPECT_EQ(requests, count(*db, "select count(*) from interrog"));
      EXPECT_EQ(workload, count(*db, "select count(*) from demande"));
      EXPECT_EQ(0, doubled(*db, "interrog") + doubled(*db, "demande"));
    }
    const std::vector<std::string> now = interrog_rows(scratch / "data" / "simul.db", OpenMode::ReadOnly);
    if (now == start_rows) {
      ++figures.at_start;
    } else if (now == end_rows) {
      ++figures.complete;
    } else {
      EXPECT_TRUE(states.contains(now)) << "the requests are those of no scenario";
      ++figures.mid_way;
    }
    // Every scenario file written is whole and the uninterrupted campaign's.
    std::error_code ec;
    if (fs::is_directory(scratch / folder, ec))
      for (const auto& e : fs::directory_iterator(scratch / folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("interrog_", 0) != 0) continue;
        ASSERT_TRUE(scenarios.contains(name)) << name << " is no scenario of the campaign";
        EXPECT_EQ(scenarios[name], interrog_rows(e.path(), OpenMode::ReadOnly)) << name;
      }
    // The next program opens the home; the same campaign runs to its end.
    try {
      Tbd next(scratch);
      startup_store_steps(next, 1280);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the home does not open: " << e.what();
    }
    CliResult again = run_cli(with_home(scratch, campaign));
    EXPECT_EQ(again.exit_code, 0) << again.err;
  }
  EXPECT_EQ(figures.kills, kills);
  report("campagne", figures);
}

// 6 runs of 3-level trees, two at once.
constexpr const char* kPlan = R"({
  "structure": {"niveaux": [3]},
  "requetes": {"moyenne": [5]},
  "parametres": {"seuil": [2, 4]},
  "simuler": ["cascade", "brute"],
  "graines": [1, 2, 3]
})";

std::vector<std::string> csv_lines(const fs::path& file) { return lines_of(read_text(file)); }

TEST(CrashSweep, KilledSweepsKeepTheirCompleteRunsAndStartAgain) {
  TempHome work;
  const fs::path plan = work.path() / "plan.json";
  std::ofstream(plan) << kPlan;
  const fs::path whole = work.path() / "whole";
  const fs::path dir = work.path() / "killed";
  auto sweep = [&](const fs::path& out) {
    return std::vector<std::string>{"balayage", plan.string(), "--sortie", out.string(), "--jobs", "2"};
  };
  const auto span = timed(sweep(whole)).count();
  ASSERT_FALSE(::testing::Test::HasFailure()) << "the sweep does not run";
  const std::vector<std::string> rows = csv_lines(whole / "resultats.csv");
  const std::set<std::string> known(rows.begin(), rows.end());
  ASSERT_GT(rows.size(), 6u);

  std::mt19937 random(20270103);
  std::uniform_int_distribution<long long> moment(0, span + span / 5);
  Figures figures;
  const int kills = kills_for_mode(6, 100);
  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    fs::remove_all(dir);
    pid_t pid = spawn_runner(sweep(dir));
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill_group(pid);
    ++figures.kills;
    // What the complete runs give: rows of the uninterrupted sweep, no other.
    std::size_t kept = 0;
    if (fs::exists(dir / "plan.json")) {
      CliResult fusion = run_cli({"balayage", "--fusion", dir.string()});
      ASSERT_EQ(fusion.exit_code, 0) << fusion.err;
      const std::vector<std::string> partial = csv_lines(dir / "resultats.csv");
      ASSERT_FALSE(partial.empty());
      EXPECT_EQ(rows.front(), partial.front()) << "header";
      for (const auto& line : partial) EXPECT_TRUE(known.contains(line)) << line;
      kept = partial.size() - 1;
    }
    if (kept == 0)
      ++figures.at_start;
    else if (kept + 1 == rows.size())
      ++figures.complete;
    else
      ++figures.mid_way;
    // Started again, it skips what is complete and gives the whole files.
    CliResult again = run_cli(sweep(dir));
    ASSERT_EQ(again.exit_code, 0) << again.err;
    for (const char* file : {"resultats.csv", "resume.csv"})
      EXPECT_EQ(read_text(whole / file), read_text(dir / file)) << file;
  }
  EXPECT_EQ(figures.kills, kills);
  report("balayage", figures);
}

}  // namespace
}  // namespace taviron::test
