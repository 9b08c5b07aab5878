/*
 * Copies whole tables between the store and single-table files. The one-file functions go through
 * copy_table_out or copy_table_in, which turn a TavironError into a message and a false result, so
 * the command goes on; sauv_changes first tries the cheaper rewrite of an earlier file. SaveSet
 * serves saves that must land together: table and copy stage files and note failures without
 * throwing, then commit either publishes the whole set along with the bookkeeping or throws one
 * UserError. Staging therefore comes first and commit last.
 */
#include "persistence/bd_files.h"

#include "persistence/save_folders.h"
#include "persistence/saved_tables.h"
#include "persistence/table_files.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/fault_points.h"

namespace fs = std::filesystem;

namespace taviron {

// One to five digits may follow the underscore: "_0" and "_12345" pass, while "_", "_123456" and
// "_1a" throw. Callers run this outside their try blocks, so a bad suffix propagates instead of
// becoming a message.
void check_suffix(const std::string& suffix) {
  bool ok = suffix.size() >= 2 && suffix.size() <= 6 && suffix[0] == '_';
  for (std::size_t i = 1; ok && i < suffix.size(); ++i) ok = suffix[i] >= '0' && suffix[i] <= '9';
  if (!ok) throw StoreError("Suffixe de fichier invalide : " + suffix);
}

bool copy_table_out(Tbd& bd, const std::string& table, const fs::path& file, const std::string& message) {
  try {
    save_table_file(bd.db(), table, file);
    return true;
  } catch (const TavironError&) {
    bd.ui().message(message);
    return false;
  }
}

bool copy_table_in(Tbd& bd, const std::string& table, const fs::path& file, const std::string& message) {
  try {
    SavedTable rows = read_saved_table(table, file, shown_path(bd, file));
    // Must come before replace_table: a throw here leaves the store's rows untouched.
    if (rows.table == "distrib") check_tree(rows, nullptr);
    replace_table(bd.db(), rows);
    return true;
  } catch (const TavironError&) {
    bd.ui().message(message);
    return false;
  }
}

SaveSet::SaveSet(Tbd& bd) : bd_(bd), set_(bd.program_folder()) {}

void SaveSet::table(const std::string& table, const fs::path& file, const std::string& message) {
  try {
    set_.stage_table(bd_.db(), table, file);
  } catch (const TavironError& e) {
    bd_.ui().message(message);
    failed_.push_back(file.filename().string());
    // Only the first failure gives the reason and folder that commit reports; later ones just add
    // their file name.
    if (reason_.empty()) reason_ = e.what();
    if (folder_.empty()) folder_ = file.parent_path();
  }
}

void SaveSet::copy(const std::string& table, const fs::path& source, const fs::path& target,
                   const std::string& message, bool optional) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling link counts as present and is left to
  // read_saved_table rather than skipped.
  if (optional && !fs::exists(fs::symlink_status(source, ec))) {
    bd_.ui().message(message);
    return;
  }
  try {
    SavedTable rows = read_saved_table(table, source, shown_path(bd_, source));
    set_.stage_rows(rows, target);
  } catch (const TavironError& e) {
    bd_.ui().message(message);
    failed_.push_back(target.filename().string());
    if (reason_.empty()) reason_ = e.what();
    if (folder_.empty()) folder_ = target.parent_path();
  }
}

void SaveSet::commit(const std::string& what) { commit(what, fs::path(bd_.ctx.save_dir)); }

void SaveSet::commit(const std::string& what, const fs::path& save_dir) {
  if (failed_.empty()) {
    // The files, save_dir and the runner's record of the command: one commit.
    Database& db = bd_.db();
    // The order matters. prepare writes the journal and puts its token in the store inside this
    // transaction; tx.commit then decides the outcome, and finish renames the files. If the
    // program stops before the commit, the stored token does not match and the next start discards
    // the staged files; after it, the next start completes the renames.
    Transaction tx(db);
    set_.prepare(db);
    write_bookkeeping(bd_, save_dir);
    tx.commit();
    fault_point("apres-commit");
    set_.finish();
    return;
  }
  std::string files;
  // Failures of distrib.db and niveau.db give "distrib.db, niveau.db", and the plural
  // "impossibles" below.
  for (const auto& f : failed_) files += (files.empty() ? "" : ", ") + f;
  throw UserError(what + " : " + files + " impossible" + (failed_.size() > 1 ? "s" : "") + " à écrire dans " +
                  shown_path(bd_, folder_) + " (" + reason_ + ") ; rien n'a été changé");
}

void sauv(Tbd& bd, const std::string& suffix) { sauv_written(bd, suffix); }

bool sauv_written(Tbd& bd, const std::string& suffix) {
  check_suffix(suffix);
  return copy_table_out(bd, "interrog", fs::path(bd.ctx.save_dir) / ("interrog" + suffix + ".db"),
                        suffix + "db");
}

bool sauv_changes(Tbd& bd, const std::string& suffix, const std::string& previous_suffix,
                  const std::vector<FileSet::RowPlace>& rows) {
  check_suffix(suffix);
  check_suffix(previous_suffix);
  const fs::path dir(bd.ctx.save_dir);
  try {
    save_table_file_changes(bd.db(), "interrog", dir / ("interrog" + previous_suffix + ".db"), rows,
                            dir / ("interrog" + suffix + ".db"));
    return true;
  } catch (const TavironError&) {
    // The whole copy, with its own message when it fails too.
    return sauv_written(bd, suffix);
  }
}

void sauvgarder(Tbd& bd, const std::string& suffix) {
  check_suffix(suffix);
  copy_table_out(bd, "distrib", fs::path(bd.ctx.save_dir) / ("distrib" + suffix + ".db"), "db");
}

void remplir(Tbd& bd, const std::string& suffix) {
  check_suffix(suffix);
  copy_table_in(bd, "distrib", fs::path(bd.ctx.save_dir) / ("distrib" + suffix + ".db"), "db");
}

void enreg(Tbd& bd, const std::string& suffix) {
  check_suffix(suffix);
  copy_table_out(bd, "distrib", bd.data_folder() / ("distrib" + suffix + ".db"), "db");
}

bool sauver_placement(Tbd& bd, const std::string& suffix) {
  check_suffix(suffix);
  std::error_code ec;
  // An error while looking counts as no folder. Staging into a missing folder would fail and,
  // through commit, block the copy in data/ too.
  const bool in_save_dir = fs::is_directory(fs::path(bd.ctx.save_dir), ec);
  SaveSet set(bd);
  if (in_save_dir) set.table("distrib", fs::path(bd.ctx.save_dir) / ("distrib" + suffix + ".db"), "db");
  set.table("distrib", bd.data_folder() / ("distrib" + suffix + ".db"), "db");
  set.commit("Placement non sauvegardé");
  return in_save_dir;
}

}  // namespace taviron
