#include "store/database.h"

#include <sqlite3.h>

#include <atomic>

#include "store/errors.h"

namespace taviron {

Statement::Statement(Statement&& o) noexcept : db_(o.db_), stmt_(o.stmt_) { o.stmt_ = nullptr; }

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = o.db_;
    stmt_ = o.stmt_;
    o.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, const Value& v) {
  int rc;
  if (std::holds_alternative<std::int64_t>(v)) {
    rc = sqlite3_bind_int64(stmt_, index, std::get<std::int64_t>(v));
  } else if (std::holds_alternative<double>(v)) {
    rc = sqlite3_bind_double(stmt_, index, std::get<double>(v));
  } else if (std::holds_alternative<std::string>(v)) {
    const auto& s = std::get<std::string>(v);
    rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  } else {
    rc = sqlite3_bind_null(stmt_, index);
  }
  if (rc != SQLITE_OK) db_->fail("bind");
  return *this;
}

Statement& Statement::bind(std::string_view name, const Value& v) {
  std::string n(name);
  int index = sqlite3_bind_parameter_index(stmt_, n.c_str());
  if (index == 0) throw StoreError("Paramètre inconnu : " + n);
  return bind(index, v);
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  std::string msg = sqlite3_errmsg(db_->handle());
  sqlite3_reset(stmt_);
  throw StoreError(msg);
}

void Statement::run() {
  while (step()) {
  }
  reset();
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int i) const {
  const char* n = sqlite3_column_name(stmt_, i);
  return n ? n : "";
}

Value Statement::column(int i) const {
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt_, i);
    case SQLITE_NULL:
      return std::monostate{};
    default: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
      return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
    }
  }
}

std::int64_t Statement::column_int(int i) const { return sqlite3_column_int64(stmt_, i); }
double Statement::column_float(int i) const { return sqlite3_column_double(stmt_, i); }
std::string Statement::column_text(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
  return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
}
bool Statement::column_is_null(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

std::unique_ptr<Database> Database::open(const std::filesystem::path& file, OpenMode mode) {
  sqlite3* db = nullptr;
  // One connection is used by one thread at a time: no per-call mutex.
  int flags =
      (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
      SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(file.string().c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "sqlite3_open";
    sqlite3_close(db);
    throw StoreError(msg + " : " + file.string());
  }
  std::unique_ptr<Database> d(new Database(db, file));
  sqlite3_busy_timeout(db, 2000);
  // A 32 MB page cache. Temporary b-trees, sorts and statement journals go to
  // temporary files past a small size: kept in memory, a whole-table update
  // inside a transaction would hold a copy of the pages it changes.
  if (mode == OpenMode::Store)
    d->exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-32768; PRAGMA "
        "temp_store=FILE;");
  return d;
}

std::unique_ptr<Database> Database::open_memory() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw StoreError("sqlite3_open :memory:");
  }
  return std::unique_ptr<Database>(new Database(db, {}));
}

Database::~Database() { sqlite3_close_v2(db_); }

void Database::fail(std::string_view what) const {
  throw StoreError(std::string(sqlite3_errmsg(db_)) + (what.empty() ? "" : " (" + std::string(what) + ")"));
}

void Database::exec(std::string_view sql) {
  char* err = nullptr;
  std::string s(sql);
  if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "sqlite3_exec";
    sqlite3_free(err);
    throw StoreError(msg);
  }
}

std::int64_t Database::exec(std::string_view sql, const std::vector<Value>& params) {
  Statement st = prepare(sql);
  for (std::size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i + 1), params[i]);
  while (st.step()) {
  }
  return changes();
}

Statement Database::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    throw StoreError(msg);
  }
  if (!stmt) throw StoreError("Requête vide");
  return Statement(*this, stmt);
}

Value Database::scalar(std::string_view sql, const std::vector<Value>& params) {
  Statement st = prepare(sql);
  for (std::size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i + 1), params[i]);
  if (st.step()) return st.column(0);
  return std::monostate{};
}

bool Database::table_exists(std::string_view name) {
  Value v = scalar("select count(*) from sqlite_master where type='table' and lower(name)=lower(?)",
                   {std::string(name)});
  return value_int(v) > 0;
}

std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
std::int64_t Database::changes() const { return sqlite3_changes(db_); }

namespace {
std::atomic<unsigned> savepoint_counter{0};
}

Transaction::Transaction(Database& db) : db_(db), name_("sp" + std::to_string(++savepoint_counter)) {
  db_.exec("SAVEPOINT " + name_);
}

Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK TO " + name_ + "; RELEASE " + name_);
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  db_.exec("RELEASE " + name_);
  done_ = true;
}

}  // namespace taviron
