/*
 * Wraps a SQLite connection, its prepared statements and its savepoints in objects that release
 * them on destruction. Database::open() chooses flags and settings by mode, prepare() hands out a
 * Statement, and callers bind values, then call step() and read columns while it returns true.
 * Engine failures become a StoreError with a French sentence, the file and the engine's own text.
 * Transaction opens a savepoint and undoes it unless commit() was reached, so transactions can be
 * nested. A Statement reports errors through its Database, so it must not be used after that is
 * gone.
 */
#include "store/database.h"

#include <sqlite3.h>

#include <atomic>

#include "store/errors.h"

namespace taviron {

namespace {

// How long a statement waits for another program's lock before it fails.
constexpr int kBusyWaitMs = 2000;

// The French sentence of an engine result code.
std::string french_sqlite(int extended) {
  // The low byte of an extended code is the primary code: 2067, a unique constraint, gives 19,
  // SQLITE_CONSTRAINT. The inner switch then needs the full code to tell the constraints apart.
  switch (extended & 0xff) {
    case SQLITE_NOTADB:
      return "Le fichier n'est pas une base de données";
    case SQLITE_CORRUPT:
      return "La base de données est endommagée";
    case SQLITE_CANTOPEN:
      return "Impossible d'ouvrir le fichier de la base de données";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "La base de données est verrouillée par un autre programme";
    case SQLITE_CONSTRAINT:
      switch (extended) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
          return "Deux lignes auraient la même clé";
        case SQLITE_CONSTRAINT_NOTNULL:
          return "Une valeur obligatoire manque";
        default:
          return "Une règle de la table refuse la ligne";
      }
    case SQLITE_FULL:
      return "Plus de place sur le disque pour la base de données";
    case SQLITE_IOERR:
      return "Erreur d'entrée-sortie sur la base de données";
    case SQLITE_READONLY:
      return "La base de données est en lecture seule";
    case SQLITE_NOMEM:
      return "Mémoire insuffisante pour la base de données";
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "Accès à la base de données refusé";
    case SQLITE_TOOBIG:
      return "Valeur trop grande pour la base de données";
    case SQLITE_MISMATCH:
      return "Type de valeur incorrect pour la base de données";
    case SQLITE_RANGE:
      return "Paramètre de requête hors limites";
    case SQLITE_SCHEMA:
      return "La structure de la base de données a changé";
    case SQLITE_INTERRUPT:
      return "Opération interrompue sur la base de données";
    default:
      return "Erreur de la base de données";
  }
}

// "<French sentence> : <file> (<engine text>)"; the file is left out for an
// in-memory database.
[[noreturn]] void throw_store(int extended, const std::string& engine_text,
                              const std::filesystem::path& file) {
  std::string msg = french_sqlite(extended);
  if (!file.empty()) msg += " : " + file.string();
  if (!engine_text.empty()) msg += " (" + engine_text + ")";
  throw StoreError(msg);
}

}  // namespace

// The source gives up its pointer, so the engine statement is finalized only once.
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

// Indices start at 1. SQLITE_TRANSIENT makes the engine copy the text at once, so a temporary
// string may be passed.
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
  // The name must carry its prefix, as in ":id"; index 0 means that the statement has no such
  // parameter.
  int index = sqlite3_bind_parameter_index(stmt_, n.c_str());
  if (index == 0) throw StoreError("Paramètre inconnu : " + n);
  return bind(index, v);
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Message and code are copied before the reset, which could replace them. The reset ends the
  // failed run, so the statement keeps no lock.
  std::string msg = sqlite3_errmsg(db_->handle());
  int extended = sqlite3_extended_errcode(db_->handle());
  sqlite3_reset(stmt_);
  throw_store(extended, msg, db_->file());
}

void Statement::run() {
  while (step()) {
  }
  reset();
}

// A plain reset would keep the old parameters; clearing sets them to null, so they must be bound
// again before the next run.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int i) const {
  const char* n = sqlite3_column_name(stmt_, i);
  return n ? n : "";
}

// The stored type of the value decides the alternative, not the declared column type. Text and
// blobs both come back as strings.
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
      // The length is asked after the text, since reading the text may convert the value and
      // change its size. Using the byte count keeps embedded zero bytes.
      return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
    }
  }
}

// The engine converts here, so null reads as 0 and, in column_text, as an empty string;
// column_is_null tells them apart.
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
  const bool read_only = mode == OpenMode::ReadOnly || mode == OpenMode::ReadCopy;
  int flags =
      (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
  // The engine's side files a read of a write-ahead-log copy may leave.
  std::vector<std::filesystem::path> leftovers;
  if (mode == OpenMode::ReadCopy)
    for (const char* side : {"-wal", "-shm"}) {
      std::filesystem::path p = file;
      p += side;
      std::error_code ec;
      // Only side files absent before the opening are listed, so the destructor leaves those that
      // were already there. symlink_status counts a link with a missing target as present.
      if (!std::filesystem::exists(std::filesystem::symlink_status(p, ec))) leftovers.push_back(p);
    }
  // A non-empty log beside the live store before it is opened: a program
  // ended without closing it, or another one has it open.
  bool had_log = false;
  if (mode == OpenMode::Store) {
    std::filesystem::path log = file;
    log += "-wal";
    std::error_code ec;
    // For a missing log file_size returns the largest value and sets ec, so it is the !ec test
    // that makes had_log false.
    had_log = std::filesystem::file_size(log, ec) > 0 && !ec;
  }
  int rc = sqlite3_open_v2(file.string().c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "sqlite3_open";
    int extended = db ? sqlite3_extended_errcode(db) : rc;
    // A failed opening usually still yields a handle, which must be closed after its message has
    // been copied.
    sqlite3_close(db);
    throw_store(extended, msg, file);
  }
  // From here the Database owns the connection, and an exception in the settings below closes it.
  std::unique_ptr<Database> d(new Database(db, file));
  d->leftovers_ = std::move(leftovers);
  sqlite3_busy_timeout(db, kBusyWaitMs);
  // A 32 MB page cache. Temporary b-trees, sorts and statement journals go to
  // temporary files past a small size: kept in memory, a whole-table update
  // inside a transaction would hold a copy of the pages it changes.
  if (mode == OpenMode::Store) {
    // A negative cache_size counts in KiB: 32768 KiB is 32 MB. The other modes skip these settings
    // and leave the journal mode of the file alone.
    d->exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-32768; PRAGMA "
        "temp_store=FILE; PRAGMA journal_size_limit=" +
        std::to_string(kLogSizeLimit) + ";");
    if (had_log) d->fold_log();
  }
  return d;
}

// A log left by a program that did not close the store, copied into the file
// and cut to nothing. Without its busy handler the checkpoint never waits: a
// reader of another program keeps the frames it may still need, and the
// engine folds them later.
void Database::fold_log() {
  // The engine can fall back to read-only access on a write-protected file even when writing was
  // asked for; nothing can be folded then.
  if (sqlite3_db_readonly(db_, "main") != 0) return;
  sqlite3_busy_timeout(db_, 0);
  int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db_, kBusyWaitMs);
  // Busy and locked are normal outcomes while another program uses the store, so the opening goes
  // on.
  if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) fail("repli du journal");
}

std::unique_ptr<Database> Database::open_memory() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw StoreError("Mémoire insuffisante pour une base de données de travail");
  }
  // The empty path keeps a file name out of the error messages.
  return std::unique_ptr<Database>(new Database(db, {}));
}

Database::~Database() {
  // close_v2 accepts statements that are still alive and frees the connection when the last one is
  // finalized. It comes before the removal so that the engine can finish with its side files.
  sqlite3_close_v2(db_);
  for (const auto& p : leftovers_) {
    std::error_code ec;
    // A log that holds pages is not ours to drop; an empty one and the index are.
    if (p.string().ends_with("-wal") && std::filesystem::file_size(p, ec) != 0 && !ec) continue;
    std::filesystem::remove(p, ec);
  }
}

// Reads the connection's last error, so it must be called before another engine call replaces it.
void Database::fail(std::string_view what) const {
  std::string engine = sqlite3_errmsg(db_);
  if (!what.empty()) engine += ", " + std::string(what);
  throw_store(sqlite3_extended_errcode(db_), engine, file_);
}

// Runs several statements separated by semicolons, without parameters. When one fails, the
// following ones do not run, but earlier ones are not undone here.
void Database::exec(std::string_view sql) {
  char* err = nullptr;
  std::string s(sql);
  if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw_store(sqlite3_extended_errcode(db_), msg, file_);
  }
}

// Compiles only the first statement of the text and binds the values to positions 1, 2 and so on.
// The returned count means something only after an insert, update or delete, since other
// statements leave the previous count standing.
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
    int extended = sqlite3_extended_errcode(db_);
    sqlite3_finalize(stmt);
    throw_store(extended, msg, file_);
  }
  // A text of only blanks or comments compiles without error but gives no statement.
  if (!stmt) throw StoreError("Requête vide");
  return Statement(*this, stmt);
}

// No row and a null in the first column both give the null value, so callers cannot tell them
// apart.
Value Database::scalar(std::string_view sql, const std::vector<Value>& params) {
  Statement st = prepare(sql);
  for (std::size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i + 1), params[i]);
  if (st.step()) return st.column(0);
  return std::monostate{};
}

bool Database::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

bool Database::table_exists(std::string_view name) {
  Value v = scalar("select count(*) from sqlite_master where type='table' and lower(name)=lower(?)",
                   {std::string(name)});
  return value_int(v) > 0;
}

std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
std::int64_t Database::changes() const { return sqlite3_changes(db_); }

namespace {
// Names are unique across all connections and threads, so a rollback cannot hit another savepoint
// of the same name.
std::atomic<unsigned> savepoint_counter{0};
}

Transaction::Transaction(Database& db) : db_(db), name_("sp" + std::to_string(++savepoint_counter)) {
  if (db_.before_transaction_) {
    // The hook runs once. It is taken out and cleared before the call, so a Transaction opened
    // inside it does not call it again. It runs before the savepoint, so a rollback of this one
    // does not undo its work.
    auto first = std::move(db_.before_transaction_);
    db_.before_transaction_ = nullptr;
    first();
  }
  db_.exec("SAVEPOINT " + name_);
}

Transaction::~Transaction() {
  if (!done_) {
    try {
      // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow.
      // Errors are swallowed because an exception leaving a destructor would end the program.
      db_.exec("ROLLBACK TO " + name_ + "; RELEASE " + name_);
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  db_.exec("RELEASE " + name_);
  // Set only after RELEASE succeeded; if it throws, the destructor still rolls back. Releasing an
  // inner savepoint only merges it into the outer one, whose rollback undoes both.
  done_ = true;
}

}  // namespace taviron
