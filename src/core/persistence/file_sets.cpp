#include "persistence/file_sets.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "persistence/saved_tables.h"
#include "persistence/table_files.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/schema.h"

namespace fs = std::filesystem;

namespace taviron {

namespace {

constexpr std::string_view kJournalHead = "taviron-ecriture";
constexpr std::string_view kJournalPrefix = ".ecriture-";
constexpr std::string_view kJournalSuffix = ".liste";

std::string random_id() {
  std::random_device rd;
  // Two 32-bit draws fill the high and low halves, giving the 64 bits that 16 hex digits hold.
  std::uint64_t n = (std::uint64_t{rd()} << 32) ^ rd();
  static const char* digits = "0123456789abcdef";
  std::string id(16, '0');
  // Fills from the right, four bits at a time; the loop runs over all 16 places, so a small number
  // keeps its leading zeros, as is_hex_id requires.
  for (int i = 15; i >= 0; --i, n >>= 4) id[static_cast<std::size_t>(i)] = digits[n & 0xF];
  return id;
}

bool is_hex_id(std::string_view s) {
  if (s.size() != 16) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// ".<name>.<id>.tmp", with or without SQLite's "-journal".
bool is_staging_name(std::string_view name) {
  if (ends_with(name, "-journal")) name.remove_suffix(8);
  // The shortest match has 23 characters, as in ".a.0123456789abcdef.tmp": dot, one-letter name,
  // dot, id, ".tmp". The length test also keeps the subtractions below from wrapping.
  if (name.size() < 1 + 1 + 1 + 16 + 4 || name[0] != '.' || !ends_with(name, ".tmp")) return false;
  std::string_view id = name.substr(name.size() - 4 - 16, 16);
  return name[name.size() - 4 - 17] == '.' && is_hex_id(id);
}

// "<name>.tmp<digits>" (with or without "-journal"): the temporary names of
// earlier versions.
bool is_old_temporary_name(std::string_view name) {
  if (ends_with(name, "-journal")) name.remove_suffix(8);
  std::size_t digits = 0;
  while (digits < name.size() && name[name.size() - 1 - digits] >= '0' &&
         name[name.size() - 1 - digits] <= '9')
    ++digits;
  // Digits are required: "x.db.tmp12" loses its two digits and matches, while a plain "x.db.tmp"
  // is left alone.
  if (digits == 0) return false;
  name.remove_suffix(digits);
  return name.size() > 4 && ends_with(name, ".tmp");
}

bool is_journal_name(std::string_view name) {
  if (name.substr(0, kJournalPrefix.size()) != kJournalPrefix || !ends_with(name, kJournalSuffix))
    return false;
  // The prefix ends in "-" and the suffix starts with ".", so they cannot overlap and this length
  // cannot go below zero.
  std::string_view id =
      name.substr(kJournalPrefix.size(), name.size() - kJournalPrefix.size() - kJournalSuffix.size());
  return is_hex_id(id);
}

std::string relative_text(const fs::path& home, const fs::path& p) {
  // Paths under home are stored relative to it, so a journal still works when home is reached by
  // another path. One that would climb out through ".." is stored as given, and from_text takes it
  // back unchanged if absolute.
  fs::path rel = p.lexically_relative(home);
  if (rel.empty() || *rel.begin() == "..") return p.generic_string();
  return rel.generic_string();
}

fs::path from_text(const fs::path& home, const std::string& text) {
  fs::path p(text);
  return p.is_absolute() ? p : home / p;
}

// Every row of the store's table, unchecked: what a save copies as it stands.
SavedTable store_rows(Database& db, const TableDef& def) {
  SavedTable rows{def.name, def.name, {}};
  Statement sel = db.prepare("select " + column_list(def) + " from \"" + def.name + "\" order by rowid");
  while (sel.step()) {
    std::vector<Value> r;
    for (int i = 0; i < sel.column_count(); ++i) r.push_back(sel.column(i));
    rows.rows.push_back(std::move(r));
  }
  return rows;
}

// The table's rows copied into a new single-table file by the engine itself,
// the file attached to the store's connection: no row passes through memory.
// Only outside a transaction (a file attached inside one could not be
// detached before its commit). The rows keep their order, the copy gets the
// shape write_table_copy gives it.
void copy_in_engine(Database& db, const TableDef& def, const fs::path& staged) {
  {
    auto copy = Database::open(staged, OpenMode::Plain);
    copy->exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
    copy->exec(create_table_sql(def, def.name));
  }
  const std::string name = "\"" + def.name + "\"";
  db.exec("ATTACH DATABASE ? AS copie_table", {Value{staged.string()}});
  try {
    // The file is staged under a temporary name and flushed by the caller.
    db.exec("PRAGMA copie_table.journal_mode=OFF; PRAGMA copie_table.synchronous=OFF");
    db.exec("INSERT INTO copie_table." + name + " (" + column_list(def) + ") SELECT " + column_list(def) +
            " FROM main." + name + " ORDER BY rowid");
  } catch (...) {
    try {
      db.exec("DETACH DATABASE copie_table");
    } catch (const StoreError&) {
      // The copy's own failure is the one to report.
    }
    throw;
  }
  db.exec("DETACH DATABASE copie_table");
}

// The rows of the staged copy of an earlier file written again from the
// store, by the engine, through one prepared statement. The copy's shape is
// checked first: previous must be a copy of this table.
void update_in_engine(Database& db, const TableDef& def, const fs::path& staged,
                      const std::vector<FileSet::RowPlace>& rows) {
  {
    auto copy = Database::open(staged, OpenMode::Plain);
    const std::int64_t count = value_int(copy->scalar("select count(*) from \"" + def.name + "\""));
    for (const FileSet::RowPlace& r : rows)
      if (r.copy_rowid < 1 || r.copy_rowid > count)
        throw StoreError("la copie précédente n'a pas la ligne " + std::to_string(r.copy_rowid));
  }
  const std::string name = "\"" + def.name + "\"";
  db.exec("ATTACH DATABASE ? AS copie_table", {Value{staged.string()}});
  try {
    db.exec("PRAGMA copie_table.journal_mode=OFF; PRAGMA copie_table.synchronous=OFF");
    // One transaction per group of rows: locks taken and pages written once
    // a group, the pages a group changes held no longer than the group.
    constexpr std::size_t kGroup = 2048;
    Statement st = db.prepare("UPDATE copie_table." + name + " SET (" + column_list(def) + ") = (SELECT " +
                              column_list(def) + " FROM main." + name + " WHERE rowid=?1) WHERE rowid=?2");
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (k % kGroup == 0) db.exec("SAVEPOINT copie_lignes");
      st.bind(1, rows[k].store_rowid).bind(2, rows[k].copy_rowid);
      st.run();
      if (k % kGroup == kGroup - 1 || k + 1 == rows.size()) db.exec("RELEASE copie_lignes");
    }
  } catch (...) {
    try {
      if (db.in_transaction()) db.exec("ROLLBACK TO copie_lignes; RELEASE copie_lignes");
      db.exec("DETACH DATABASE copie_table");
    } catch (const StoreError&) {
      // The update's own failure is the one to report.
    }
    throw;
  }
  db.exec("DETACH DATABASE copie_table");
}

// A target the rename can replace: in an existing folder, and not itself a folder.
void check_target(const fs::path& target) {
  std::error_code ec;
  if (!fs::is_directory(target.parent_path(), ec))
    throw StoreError("Le dossier " + target.parent_path().filename().string() + " n'existe pas");
  if (fs::is_directory(fs::symlink_status(target, ec)))
    throw StoreError(target.filename().string() + " est un dossier");
}

// Settles one journal: forward renames the staged files over their targets, otherwise they are
// deleted. It can be run again after stopping halfway.
void process_journal(const fs::path& home, const fs::path& journal) {
  std::ifstream in(journal, std::ios::binary);
  std::string head, token_line, line;
  std::getline(in, head);
  std::getline(in, token_line);
  std::vector<std::pair<fs::path, fs::path>> pairs;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    pairs.emplace_back(from_text(home, line.substr(0, tab)), from_text(home, line.substr(tab + 1)));
  }
  in.close();
  bool forward = head == kJournalHead;
  // "jeton -" marks a set with no store transaction, for which the journal's existence is decision
  // enough. Otherwise the number follows the six characters of "jeton ".
  if (forward && token_line.rfind("jeton ", 0) == 0 && token_line != "jeton -") {
    try {
      auto store = Database::open(home / "data" / "simul.db", OpenMode::Store);
      // The token reached user_version inside the caller's transaction, so finding it there proves
      // the commit: with "jeton 57", a store holding 57 means rename, and another value means
      // delete.
      forward = value_int(store->scalar("PRAGMA user_version")) == std::stoll(token_line.substr(6));
    } catch (const std::exception&) {
      return;  // undecided: the journal stays for the next start
    }
  }
  std::error_code ec;
  for (const auto& [staged, target] : pairs) {
    // A staged file that is gone was dealt with by an earlier pass, so it is skipped and not taken
    // as an error.
    if (!fs::exists(fs::symlink_status(staged, ec))) continue;
    if (forward) {
      fs::rename(staged, target, ec);
      if (ec) return;  // the journal stays: the next start tries again
      flush_to_disk(target.parent_path());
    } else {
      fs::remove(staged, ec);
    }
  }
  // The journal goes last: removed earlier, a crash would leave the remaining staged files with
  // nothing to say where they belong.
  fs::remove(journal, ec);
  flush_to_disk(journal.parent_path());
}

void remove_debris_in(const fs::path& folder, bool recursive) {
  std::error_code ec;
  // Matches are collected first and removed after the walk, so the folder is not changed under its
  // iterator.
  std::vector<fs::path> debris;
  auto consider = [&](const fs::directory_entry& e) {
    std::string name = e.path().filename().string();
    if (is_staging_name(name) || is_old_temporary_name(name)) debris.push_back(e.path());
  };
  if (recursive) {
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) consider(*it);
  } else {
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) consider(*it);
  }
  for (const auto& p : debris) fs::remove(p, ec);
}

}  // namespace

fs::path staging_path(const fs::path& target) {
  // Staying in the target's folder keeps the later rename within one file system, where it
  // replaces the target in one step.
  return target.parent_path() / ("." + target.filename().string() + "." + random_id() + ".tmp");
}

void flush_to_disk(const fs::path& path) {
  // Read-only opening works for folders too, which is how callers make a rename itself durable.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

FileSet::FileSet(fs::path home) : home_(std::move(home)), id_(random_id()) {
  journal_ = home_ / "data" / (std::string(kJournalPrefix) + id_ + std::string(kJournalSuffix));
}

// A set dropped before commit or finish is cleaned up here. The caller's transaction must have
// ended by then, since a prepared set is judged by what the store holds.
FileSet::~FileSet() {
  if (done_) return;
  // A prepared set whose transaction may have committed is decided as the
  // next start would decide it: by the token the store now holds.
  if (prepared_)
    process_journal(home_, journal_);
  else
    discard();
}

void FileSet::discard() {
  std::error_code ec;
  for (const auto& [staged, target] : staged_) fs::remove(staged, ec);
  staged_.clear();
}

void FileSet::stage(const fs::path& target, const std::string& what,
                    const std::function<void(const fs::path&)>& write) {
  check_target(target);
  fs::path staged = staging_path(target);
  try {
    write(staged);
    // Content must be on disk before the rename, or a crash could leave the target's name on an
    // incomplete file.
    flush_to_disk(staged);
  } catch (const std::exception& e) {
    std::error_code ec;
    fs::remove(staged, ec);
    throw StoreError("Copie de " + what + " impossible (" + e.what() + ")");
  }
  // Reached only after a full write and flush, so staged_ lists only complete files.
  staged_.emplace_back(staged, target);
}

void FileSet::stage_table(Database& db, std::string_view table, const fs::path& target) {
  const TableDef& def = table_def(table);
  stage(target, def.name, [&](const fs::path& staged) {
    if (db.in_transaction())
      write_table_copy(store_rows(db, def), staged);
    else
      copy_in_engine(db, def, staged);
  });
}

void FileSet::stage_table_changes(Database& db, std::string_view table, const fs::path& previous,
                                  const std::vector<RowPlace>& rows, const fs::path& target) {
  const TableDef& def = table_def(table);
  if (db.in_transaction()) throw StoreError("Copie de " + def.name + " modifiée dans une transaction");
  check_table_file(def.name, previous);
  stage(target, def.name, [&](const fs::path& staged) {
    fs::copy_file(previous, staged);
    update_in_engine(db, def, staged, rows);
  });
}

void FileSet::stage_rows(const SavedTable& rows, const fs::path& target) {
  stage(target, rows.table, [&](const fs::path& staged) { write_table_copy(rows, staged); });
}

void FileSet::stage_copy(const fs::path& source, const fs::path& target) {
  stage(target, source.filename().string(), [&](const fs::path& staged) {
    std::error_code ec;
    fs::copy_file(source, staged, ec);
    if (ec) throw StoreError(ec.message());
  });
}

void FileSet::write_journal(std::int64_t token) {
  // The journal is itself written under a staging name and then renamed, so a file with a journal
  // name holds the whole list. An unfinished one is swept as debris.
  fs::path tmp = staging_path(journal_);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << kJournalHead << "\n"
        << "jeton " << (token < 0 ? std::string("-") : std::to_string(token)) << "\n";
    for (const auto& [staged, target] : staged_)
      out << relative_text(home_, staged) << "\t" << relative_text(home_, target) << "\n";
    out.flush();
    if (!out) {
      std::error_code ec;
      fs::remove(tmp, ec);
      throw StoreError("Le journal d'écriture " + journal_.filename().string() + " n'a pu être écrit");
    }
  }
  flush_to_disk(tmp);
  std::error_code ec;
  fs::rename(tmp, journal_, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw StoreError("Le journal d'écriture " + journal_.filename().string() + " n'a pu être écrit (" +
                     ec.message() + ")");
  }
  flush_to_disk(journal_.parent_path());
}

void FileSet::rename_all() {
  bool all = true;
  std::error_code ec;
  for (const auto& [staged, target] : staged_) {
    fs::rename(staged, target, ec);
    if (ec) all = false;
    flush_to_disk(target.parent_path());
  }
  // A rename that failed is retried by the next start, the journal kept.
  if (all) fs::remove(journal_, ec);
  staged_.clear();
  done_ = true;
}

void FileSet::commit() {
  if (staged_.empty()) {
    done_ = true;
    return;
  }
  // One rename is atomic by itself; several need the journal.
  if (staged_.size() > 1) write_journal(-1);
  rename_all();
}

void FileSet::prepare(Database& store) {
  // An empty set leaves the store's user_version alone, and finish likewise has nothing to rename.
  if (staged_.empty()) return;
  std::random_device rd;
  // The range is 1 to 2000000000: it fits the signed 32-bit user_version, and differs from both
  // the 0 of a new database and the -1 that write_journal prints as "-".
  const std::int64_t token = 1 + static_cast<std::int64_t>(rd() % 2000000000U);
  write_journal(token);
  // Set between the journal and the store write: if the exec fails, the destructor goes through
  // the journal and removes it along with the staged files.
  prepared_ = true;
  store.exec("PRAGMA user_version = " + std::to_string(token));
}

void FileSet::finish() {
  if (staged_.empty()) {
    done_ = true;
    return;
  }
  // The token is not looked at here, so the caller must have committed its transaction before this
  // call.
  rename_all();
}

void sweep_interrupted_saves(const fs::path& home) {
  try {
    const fs::path data = home / "data";
    std::error_code ec;
    if (!fs::is_directory(data, ec)) return;
    std::vector<fs::path> journals;
    for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec))
      if (is_journal_name(it->path().filename().string())) journals.push_back(it->path());
    // Journals come before the debris pass, which deletes by name and would take the staged files
    // a written set still has to rename.
    for (const auto& j : journals) process_journal(home, j);
    remove_debris_in(data, false);
    if (fs::is_directory(home / "sauv", ec)) remove_debris_in(home / "sauv", true);
  } catch (const std::exception&) {
    // What is left is swept by the next start.
  }
}

}  // namespace taviron
