// The SQLite connection that holds the tables, with prepared statements and
// nestable transactions. Owned by Tbd; every store operation goes through it.
// A failed statement throws StoreError: a French sentence, the file, then
// the engine's own text in parentheses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace taviron {

class Database;

// A prepared statement. Values reach SQL only through bind().
class Statement {
 public:
  Statement(Statement&&) noexcept;
  Statement& operator=(Statement&&) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binds a 1-based positional parameter.
  Statement& bind(int index, const Value& value);
  // Binds a named parameter such as ":d".
  Statement& bind(std::string_view name, const Value& value);
  // Advances; returns true while a row is available.
  bool step();
  // Runs a statement that returns no rows, then resets it for reuse.
  void run();
  // Makes the statement ready to run again with new bindings.
  void reset();

  int column_count() const;
  std::string column_name(int i) const;
  Value column(int i) const;
  std::int64_t column_int(int i) const;
  double column_float(int i) const;
  std::string column_text(int i) const;
  bool column_is_null(int i) const;

 private:
  friend class Database;
  Statement(Database& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}
  Database* db_;
  sqlite3_stmt* stmt_;
};

// How a database file is opened: the live store (write-ahead log), a plain
// single file such as a saved copy (rollback journal), read-only, or a
// saved copy read: read-only, and the "-wal" and "-shm" files the engine
// makes beside a file in write-ahead-log mode removed again at close (when
// they were not there before and the log stayed empty).
//
// The live store's log: a program that ends without closing the store (a
// kill, a crash, a fault point) leaves its "-wal" file, which holds committed
// transactions the file does not. Opening the store folds such a log back
// into the file and empties it, at once and without waiting: the commits it
// holds are kept, a transaction it holds half-written is dropped, and the
// command's own reads and writes start on an empty log. When another program
// is reading the store, the log cannot be emptied under it: the open copies
// what it can and leaves the rest for a later fold (the engine's own, after
// a commit or at the last close). Once emptied by a checkpoint, the log file
// is cut back to kLogSizeLimit, so that it never keeps the size of the
// largest transaction it has held.
enum class OpenMode { Store, Plain, ReadOnly, ReadCopy };

inline constexpr std::int64_t kLogSizeLimit = 64LL * 1024 * 1024;

class Database {
 public:
  // Opens (creating if needed, except read-only) the database file. Throws StoreError.
  static std::unique_ptr<Database> open(const std::filesystem::path& file, OpenMode mode = OpenMode::Store);
  // An in-memory database, for tests and scratch work.
  static std::unique_ptr<Database> open_memory();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs one or more statements that take no parameters.
  void exec(std::string_view sql);
  // Runs one statement with positional parameters; returns the changed row count.
  std::int64_t exec(std::string_view sql, const std::vector<Value>& params);
  Statement prepare(std::string_view sql);
  // The value of the first column of the first row, or null.
  Value scalar(std::string_view sql, const std::vector<Value>& params = {});
  bool table_exists(std::string_view name);
  std::int64_t last_insert_rowid() const;
  std::int64_t changes() const;
  // True while a transaction (or savepoint) is open on the connection.
  bool in_transaction() const;
  const std::filesystem::path& file() const { return file_; }

  sqlite3* handle() { return db_; }
  [[noreturn]] void fail(std::string_view what) const;
  // Runs `f` once, just before the next Transaction opens on the connection
  // (nullptr: none). The runner commits the start-up writes of a command
  // that commits on its own there, at the command's first commit.
  void before_next_transaction(std::function<void()> f) { before_transaction_ = std::move(f); }

 private:
  friend class Transaction;
  Database(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
  void fold_log();
  sqlite3* db_;
  std::filesystem::path file_;
  std::vector<std::filesystem::path> leftovers_;  // ReadCopy: what close removes
  std::function<void()> before_transaction_;
};

// A transaction that rolls back unless committed; nests through savepoints,
// so an operation can group its writes whether or not its caller does.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  std::string name_;
  bool done_ = false;
};

}  // namespace taviron
