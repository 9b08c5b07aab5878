// The runner killed with SIGKILL at random moments of `sauver` and `charger`:
// after each kill and the next start's sweep, the store passes its integrity
// check and holds the old or the new tables, every set of saved files (a save
// folder's, and the copies in data/) is wholly old or wholly new and goes with
// the tables, no temporary file is left, and the next program runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "persistence/file_sets.h"
#include "store/database.h"
#include "store/value.h"
#include "support/fixtures.h"
#include "support/runner_process.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

// Starts the runner on `home` with its output thrown away.
pid_t spawn(const fs::path& home, const std::vector<std::string>& words) {
  std::vector<std::string> args = {"--home", home.string()};
  args.insert(args.end(), words.begin(), words.end());
  return spawn_runner(args);
}

// The rows of one saved copy, or "<absent>".
std::string file_rows(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return "<absent>";
  auto db = Database::open(file, OpenMode::ReadOnly);
  std::string out;
  Statement tables = db->prepare("select name from sqlite_master where type='table'");
  while (tables.step()) {
    Statement st = db->prepare("select * from \"" + tables.column_text(0) + "\" order by rowid");
    while (st.step()) {
      for (int i = 0; i < st.column_count(); ++i) out += value_text(st.column(i)) + "|";
      out += "\n";
    }
  }
  return out;
}

// What one command may change: the store's rows and a set of files.
struct State {
  std::vector<std::string> store;
  std::vector<std::string> files;
  bool operator==(const State&) const = default;
};

State state_of(const fs::path& home, const std::vector<std::string>& files) {
  State s{dump_store(home), {}};
  for (const auto& f : files) s.files.push_back(file_rows(home / f));
  return s;
}

std::vector<std::string> temporary_files(const fs::path& home) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    std::string name = e.path().filename().string();
    if (name.find(".tmp") != std::string::npos || name.rfind(".ecriture", 0) == 0)
      found.push_back(e.path().lexically_relative(home).string());
  }
  return found;
}

void run_steps(const fs::path& home, const std::vector<std::vector<std::string>>& steps) {
  for (const auto& step : steps) {
    CliResult r = run_cli([&] {
      std::vector<std::string> a = {"--home", home.string()};
      a.insert(a.end(), step.begin(), step.end());
      return a;
    }());
    ASSERT_EQ(r.exit_code, 0) << step[0] << " " << step[1] << ": " << r.err;
  }
}

struct Figures {
  int kills = 0;
  int old_state = 0;
  int new_state = 0;
  int with_debris = 0;  // kills that left staged files for the sweep
};

// Kills `words` at `kills` random moments, each from a fresh copy of `base`;
// `files` (relative to the home) are the files the command writes.
void kill_at_random(const fs::path& base, const fs::path& scratch, const std::vector<std::string>& words,
                    const std::vector<std::string>& files, int kills, std::mt19937& random,
                    Figures& figures) {
  std::string what;
  for (const auto& w : words) what += w + " ";
  const State before = state_of(base, files);
  copy_home(base, scratch);
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(0, wait_exit_code(spawn(scratch, words))) << what;
  const auto span =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  const State after = state_of(scratch, files);
  for (std::size_t i = 0; i < files.size(); ++i)
    ASSERT_NE(before.files[i], after.files[i]) << what << files[i] << " does not change: nothing to prove";

  std::uniform_int_distribution<long long> moment(0, span);
  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE(what + "kill " + std::to_string(k));
    copy_home(base, scratch);
    pid_t pid = spawn(scratch, words);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGKILL);
    wait_exit_code(pid);
    ++figures.kills;
    if (!temporary_files(scratch).empty()) ++figures.with_debris;
    // What the next program's start does first.
    sweep_interrupted_saves(scratch);
    EXPECT_EQ(std::vector<std::string>{}, temporary_files(scratch));
    {
      auto db = Database::open(scratch / "data" / "simul.db", OpenMode::ReadOnly);
      ASSERT_EQ("ok", value_text(db->scalar("pragma integrity_check")));
    }
    const State now = state_of(scratch, files);
    if (now == before) {
      ++figures.old_state;
    } else if (now == after) {
      ++figures.new_state;
    } else {
      EXPECT_TRUE(now.store == before.store || now.store == after.store) << "tables from both states";
      for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(now.files[i] == before.files[i] || now.files[i] == after.files[i]) << files[i];
      ADD_FAILURE() << "files and tables from both states";
    }
    CliResult next = run_cli({"--home", scratch.string(), "comptes"});
    ASSERT_EQ(0, next.exit_code) << next.err;
  }
}

TEST(CrashSaveLoad, KilledSavesAndLoadsLeaveTheOldOrTheNewSet) {
  TempHome work;
  const fs::path saves = work.path() / "saves";
  const fs::path scratch = work.path() / "scratch";
  // sauv/struct/1 holds a whole save of a first tree (structure, requests and,
  // the family being placements, its placements); the store then holds a
  // second tree, its requests and placements (saved in sauv/struct/2).
  run_steps(saves, {{"--seed", "11", "structure", "--niveaux", "4"},
                    {"--seed", "11", "requetes", "--moyenne", "10"},
                    {"parametres", "--famille", "placements", "--seuil", "3"},
                    {"sauver", "structure", "--dossier", "2"},
                    {"sauver", "placement1"},
                    {"sauver", "placement2"},
                    {"sauver", "structure", "--dossier", "1"},
                    {"sauver", "requetes"},
                    {"sauver", "structure", "--dossier", "2"},
                    {"--seed", "12", "structure", "--niveaux", "4"},
                    {"--seed", "12", "requetes", "--moyenne", "12"},
                    {"parametres", "--famille", "placements", "--seuil", "4"},
                    {"sauver", "placement1"},
                    {"sauver", "placement2"},
                    {"sauver", "structure", "--dossier", "1"}});
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  // Folder 1 must hold the first tree's whole save again for the loads: it
  // was overwritten by the last step, so a second folder keeps the first.
  const fs::path loads = work.path() / "loads";
  run_steps(saves, {{"sauver", "structure", "--dossier", "2"}});
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  copy_home(saves, loads);

  std::mt19937 random(20261220);
  Figures figures;
  const int kills = 12;
  kill_at_random(saves, scratch, {"sauver", "requetes"},
                 {"sauv/struct/2/demande.db", "sauv/struct/2/interrog.db", "sauv/struct/2/entete.db",
                  "sauv/struct/2/client_pot.db"},
                 kills, random, figures);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  run_steps(saves, {{"--seed", "13", "structure", "--niveaux", "3"}});
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  kill_at_random(saves, scratch, {"sauver", "placement1"},
                 {"sauv/struct/2/distrib_4.db", "data/distrib_4.db"}, kills, random, figures);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  kill_at_random(saves, scratch, {"sauver", "structure", "--dossier", "2"},
                 {"sauv/struct/2/distrib.db", "sauv/struct/2/niveau.db"}, kills, random, figures);
  ASSERT_FALSE(testing::Test::HasFatalFailure());

  // Loads: folder 2 holds the second tree and its placements; the store and
  // data/ hold a third tree and its placements (saved in folder 3).
  run_steps(loads, {{"sauver", "structure", "--dossier", "3"},
                    {"--seed", "14", "structure", "--niveaux", "3"},
                    {"--seed", "14", "requetes", "--moyenne", "5"},
                    {"sauver", "placement1"},
                    {"sauver", "placement2"}});
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  kill_at_random(loads, scratch, {"charger", "structure", "--dossier", "struct/2"},
                 {"data/distrib_4.db", "data/distrib_5.db"}, kills, random, figures);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  // A scenario of the second tree in folder 2, and other requests in the store.
  run_steps(loads, {{"charger", "structure", "--dossier", "struct/2"},
                    {"--seed", "15", "requetes", "--moyenne", "8"},
                    {"sauver", "requetes"},
                    {"--seed", "16", "requetes", "--moyenne", "6"}});
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  fs::copy_file(loads / "sauv" / "struct" / "2" / "interrog.db",
                loads / "sauv" / "struct" / "2" / "interrog_0.db");
  kill_at_random(loads, scratch, {"charger", "requete", "interrog_0.db"}, {"data/interrog_0.db"}, kills,
                 random, figures);
  ASSERT_FALSE(testing::Test::HasFatalFailure());

  EXPECT_GE(figures.kills, 50);
  RecordProperty("kills", figures.kills);
  std::cout << "kills " << figures.kills << ", as before " << figures.old_state << ", as after "
            << figures.new_state << ", temporary files swept after " << figures.with_debris << "\n";
}

}  // namespace
}  // namespace taviron::test
