// A program that ends without closing the live store (a kill, a crash)
// leaves its log beside it. Opening the store folds that log back into the
// file and empties it: every committed row kept, a half-written transaction
// dropped, whether or not the log's index (-shm) survived. A reader of
// another program keeps the frames it may still need, and a later open folds
// them. Once emptied, the log file is cut back to kLogSizeLimit.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "store/database.h"
#include "store/value.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace taviron {
namespace {

std::uintmax_t log_size(const fs::path& file) {
  std::error_code ec;
  std::uintmax_t n = fs::file_size(fs::path(file.string() + "-wal"), ec);
  return ec ? 0 : n;
}

// Rows 1..n of `ligne`, each with a 400-character text, as one statement.
std::string rows_sql(int from, int to) {
  return "WITH RECURSIVE s(n) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT n+1 FROM s WHERE n<" +
         std::to_string(to) + ") INSERT INTO ligne (n, texte) SELECT n, printf('%0400d', n) FROM s";
}

// A writer of another process that is killed at work: `committed` rows
// committed in the log (its checkpoints off), then `pending` more rows of a
// transaction that never commits, its pages spilled into the log by a tiny
// page cache. The process ends without closing the store, as a kill would.
void killed_writer(const fs::path& file, int committed, int pending) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0) << "fork";
  if (pid == 0) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
    auto run = [&](const std::string& sql) {
      ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    run("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=8");
    run("BEGIN; " + rows_sql(1, committed) + "; COMMIT");
    if (pending > 0) run("BEGIN; " + rows_sql(committed + 1, committed + pending));
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the killed writer failed before its kill";
}

struct Rows {
  std::int64_t count = -1, last = -1;
  bool operator==(const Rows&) const = default;
};
void PrintTo(const Rows& r, std::ostream* os) { *os << r.count << " rows, last " << r.last; }

Rows rows_of(Database& db) {
  return {value_int(db.scalar("select count(*) from ligne")),
          value_int(db.scalar("select max(n) from ligne"))};
}

// The rows the store's file holds by itself, read from a copy of the file
// alone (no log beside it).
Rows rows_of_file_alone(const fs::path& file) {
  fs::path alone = file.parent_path() / "seul" / "simul.db";
  fs::create_directories(alone.parent_path());
  fs::copy_file(file, alone, fs::copy_options::overwrite_existing);
  auto db = Database::open(alone, OpenMode::Plain);
  return rows_of(*db);
}

class StoreLog : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = Database::open(file_);
    db->exec("create table ligne (n INT PRIMARY KEY, texte TEXT)");
  }
  test::TempHome home_;
  fs::path file_ = home_.path() / "simul.db";
};

TEST_F(StoreLog, LeftoverLogIsFoldedBackAtOpenWithItsCommittedRowsOnly) {
  struct Case {
    const char* name;
    int committed, pending;
    bool index_lost;  // the -shm file gone too (a copied home, a restart)
  };
  for (const Case& c : {Case{"index kept, a transaction half-written", 2000, 3000, false},
                        Case{"index lost, a transaction half-written", 2000, 3000, true},
                        Case{"index lost, nothing pending", 2000, 0, true}}) {
    SCOPED_TRACE(c.name);
    {
      auto db = Database::open(file_);
      db->exec("delete from ligne");
    }
    killed_writer(file_, c.committed, c.pending);
    ASSERT_GT(log_size(file_), 0U) << "the killed writer left no log";
    if (c.index_lost) fs::remove(file_.string() + "-shm");

    auto db = Database::open(file_);
    EXPECT_EQ(0U, log_size(file_)) << "the leftover log was not emptied at open";
    EXPECT_EQ((Rows{c.committed, c.committed}), rows_of(*db)) << "committed rows lost, or pending ones kept";
    EXPECT_EQ((Rows{c.committed, c.committed}), rows_of_file_alone(file_))
        << "the committed rows are not in the store's file itself";
  }
}

TEST_F(StoreLog, ReaderOfAnotherProgramKeepsTheLogUntilItLetsGo) {
  killed_writer(file_, 1500, 0);
  sqlite3* reader = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(file_.c_str(), &reader));
  // The reader leaves the log as it found it when it closes.
  sqlite3_db_config(reader, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM ligne", nullptr, nullptr, nullptr));
  {
    auto db = Database::open(file_);
    EXPECT_EQ((Rows{1500, 1500}), rows_of(*db));
    db->exec(rows_sql(1501, 1600));
    EXPECT_EQ((Rows{1600, 1600}), rows_of(*db))
        << "the store does not take writes while another program reads";
    EXPECT_GT(log_size(file_), 0U) << "the log was emptied under a reader that may still need it";
  }
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr));
  sqlite3_close(reader);
  ASSERT_GT(log_size(file_), 0U) << "nothing left to fold";
  auto db = Database::open(file_);
  EXPECT_EQ(0U, log_size(file_)) << "the log was not folded once the reader let go";
  EXPECT_EQ((Rows{1600, 1600}), rows_of_file_alone(file_));
}

TEST_F(StoreLog, LogFileIsCutBackAfterALargeTransaction) {
  auto db = Database::open(file_);
  db->exec("create table gros (b BLOB)");
  const auto blobs = kLogSizeLimit / (1 << 20) + 8;
  db->exec("BEGIN; WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM s WHERE n<" +
           std::to_string(blobs) + ") INSERT INTO gros SELECT zeroblob(1048576) FROM s; COMMIT");
  ASSERT_GT(log_size(file_), static_cast<std::uintmax_t>(kLogSizeLimit))
      << "the transaction did not fill the log";
  // The next write starts the emptied log again and cuts its file.
  db->exec("insert into ligne (n, texte) values (1, 'x')");
  EXPECT_LE(log_size(file_), static_cast<std::uintmax_t>(kLogSizeLimit))
      << "the log file kept the size of the largest transaction";
  EXPECT_EQ((Rows{1, 1}), rows_of(*db));
}

}  // namespace
}  // namespace taviron
