/*
 * Decides which paths belong to a save folder and keeps the record of the current one.
 * lexical_relative compares paths by their words alone; relative_inside adds the search for links,
 * and the confinement and record functions build on it. The current folder is stored relative to
 * sauv/ in the one row of dossier_sauv, written with the tables of a save or load through
 * write_bookkeeping. At start-up restore_save_dir reads that row, or the older text file when
 * there is none, and migrate_save_dir_file turns the file into the row.
 */
#include "persistence/save_folders.h"

#include <fstream>

#include "persistence/file_sets.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/value.h"

namespace fs = std::filesystem;

namespace taviron {

namespace {

// Compares whole components, so "sauv2" is not inside "sauv". With root /p/sauv, the folder
// /p/sauv/struct/../3 normalises to /p/sauv/3 and gives "3". A relative path never matches an
// absolute root, as nothing is resolved against the working directory.
std::optional<fs::path> lexical_relative(const fs::path& root, const fs::path& folder) {
  fs::path r = root.lexically_normal();
  fs::path f = folder.lexically_normal();
  // A trailing separator leaves an empty last component, which would make "sauv/" differ from
  // "sauv/struct" at that place; it is dropped on both sides.
  if (!r.has_filename() && r.has_parent_path()) r = r.parent_path();
  if (!f.has_filename() && f.has_parent_path()) f = f.parent_path();
  auto ri = r.begin();
  auto fi = f.begin();
  for (; ri != r.end(); ++ri, ++fi)
    if (fi == f.end() || *ri != *fi) return std::nullopt;
  fs::path rest;
  for (; fi != f.end(); ++fi) {
    // Normalising keeps leading ".." parts: with root ".." and folder "../../x" the first part
    // matches and the second would climb out.
    if (*fi == "..") return std::nullopt;
    if (!fi->empty()) rest /= *fi;
  }
  return rest.empty() ? fs::path(".") : rest;
}

}  // namespace

std::optional<fs::path> lexically_inside(const fs::path& root, const fs::path& folder) {
  return lexical_relative(root, folder);
}

std::optional<fs::path> link_below(const fs::path& root, const fs::path& path) {
  auto rel = lexical_relative(root, path);
  if (!rel || *rel == ".") return std::nullopt;
  // The walk starts from the root but tests only what is appended to it, so a root that is itself
  // a link is accepted.
  fs::path at = root.lexically_normal();
  for (const auto& part : *rel) {
    at /= part;
    std::error_code ec;
    // symlink_status does not follow the entry, so a link is seen as one even when its target is
    // gone.
    fs::file_status st = fs::symlink_status(at, ec);
    if (ec || !fs::exists(st)) return std::nullopt;  // the rest does not exist yet
    if (fs::is_symlink(st)) return at;
  }
  return std::nullopt;
}

std::optional<fs::path> relative_inside(const fs::path& root, const fs::path& folder) {
  auto rel = lexical_relative(root, folder);
  if (!rel) return std::nullopt;
  // No ".." is left and no part below the root is a link: the path cannot
  // lead out of the root, wherever the root itself lies.
  if (link_below(root, folder)) return std::nullopt;
  return rel;
}

std::string link_refusal(const Tbd& bd, const fs::path& link) {
  return shown_path(bd, link) +
         " est un lien symbolique : sous sauv, seuls des dossiers et fichiers ordinaires "
         "sont lus et écrits";
}

std::string save_file_fault(const Tbd& bd, const fs::path& file) {
  // This test has to come first: link_below also returns nullopt for a path outside its root,
  // which would read here as no fault.
  if (!lexical_relative(bd.sauv_folder(), file))
    return shown_path(bd, file) + " : hors du dossier de sauvegarde sauv, refusé";
  if (auto link = link_below(bd.sauv_folder(), file)) return link_refusal(bd, *link);
  return {};
}

fs::path confine_to(const fs::path& root, const fs::path& folder) {
  return relative_inside(root, folder) ? folder : root;
}

bool strictly_below(const fs::path& root, const fs::path& folder) {
  auto rel = relative_inside(root, folder);
  return rel && *rel != ".";
}

fs::path folder_from_input(const fs::path& root, const std::string& text) {
  // Always throws; the path return type only lets each check be written as a return.
  auto refuse = [&](const std::string& why) -> fs::path {
    throw UserError("Dossier refusé : « " + text + " » (" + why + ")");
  };
  if (text.empty()) return refuse("nom vide");
  if (text.find_first_of("\"'\\`") != std::string::npos) return refuse("caractère interdit");
  fs::path p(text);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return refuse("chemin absolu");
  // Rebuilt from the non-empty parts, so "struct//3/" gives root/struct/3. Only the text is judged
  // here: links and existence are left to the caller.
  fs::path rel;
  for (const auto& part : p) {
    if (part == ".." || part == ".") return refuse("« . » et « .. » sont interdits");
    if (!part.empty()) rel /= part;
  }
  if (rel.empty()) return refuse("nom vide");
  return (root / rel).lexically_normal();
}

std::string folder_text(const fs::path& folder) {
  fs::path f = folder.lexically_normal();
  // A bare root directory has no relative part and is kept as it is.
  if (!f.has_filename() && f.has_relative_path()) f = f.parent_path();
  return f.string();
}

std::optional<int> parse_folder_number(std::string_view text) {
  // Nine digits at most keep n within a 32-bit int (999999999 fits, ten digits might not). Signs
  // and spaces are refused by the loop.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool is_scenario_name(std::string_view name) {
  constexpr std::string_view head = "interrog_";
  constexpr std::string_view tail = ".db";
  // Asks for at least one character between head and tail: "interrog_.db" has 12 characters, 9 +
  // 3, and fails. It also keeps the subtractions below from wrapping around.
  if (name.size() <= head.size() + tail.size()) return false;
  if (name.substr(0, head.size()) != head || name.substr(name.size() - tail.size()) != tail) return false;
  std::string_view digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  return parse_folder_number(digits).has_value();
}

std::string shown_path(const Tbd& bd, const fs::path& path) {
  // Lexical: a link is named where it lies, not where it leads.
  auto rel = lexical_relative(bd.program_folder(), path);
  // The program folder itself would show as ".", so it falls through to its own name.
  if (rel && *rel != ".") return rel->generic_string();
  return path.filename().string();
}

fs::path save_dir_file(const Tbd& bd) { return bd.data_folder() / "save_dir.txt"; }

namespace {

// save_dir as the row holds it, relative to sauv/ ("struct/12", "." for sauv/
// itself); nullopt for a folder elsewhere, which is not recorded.
std::optional<std::string> recorded_form(const Tbd& bd, const fs::path& folder) {
  auto rel = relative_inside(bd.sauv_folder(), folder);
  if (!rel) return std::nullopt;
  return rel->generic_string();
}

// The folder a recorded text names, checked like user input; nullopt when
// it names none under sauv/.
std::optional<fs::path> recorded_folder(const Tbd& bd, std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  try {
    // "." is how recorded_form writes sauv/ itself, and folder_from_input would refuse it, hence
    // the separate case.
    fs::path folder = text == "." ? bd.sauv_folder() : folder_from_input(bd.sauv_folder(), text);
    // folder_from_input looks at the text only; this adds the check for links on the disk.
    if (relative_inside(bd.sauv_folder(), folder)) return folder;
  } catch (const UserError&) {
    // A damaged record leaves the start-up value.
  }
  return std::nullopt;
}

void refuse_folder_file(const Tbd& bd) {
  // Tested apart from the reading, because opening a directory as a stream may succeed on some
  // platforms and then yield no text.
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(save_dir_file(bd), ec)))
    throw UserError(
        "data/save_dir.txt est un dossier et non le fichier du dossier de sauvegarde : "
        "retirez-le pour que le programme démarre");
}

std::optional<std::string> read_file_record(const Tbd& bd) {
  refuse_folder_file(bd);
  std::ifstream in(save_dir_file(bd), std::ios::binary);
  // No file gives nullopt, while an empty file gives an empty text, which recorded_folder then
  // turns down.
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

void record_save_dir(Tbd& bd, const fs::path& folder) {
  auto text = recorded_form(bd, folder);
  // A folder outside sauv/, or reached through a link below it, leaves the previous row in place.
  if (!text) return;
  Database& db = bd.db();
  // Delete and insert go together: the table keeps a single row, and a failure between the two
  // does not lose the old one.
  Transaction tx(db);
  db.exec("delete from dossier_sauv");
  db.exec("insert into dossier_sauv (Dossier) values (?)", {Value{*text}});
  tx.commit();
}

void remember_save_dir(Tbd& bd) { record_save_dir(bd, fs::path(bd.ctx.save_dir)); }

void write_bookkeeping(Tbd& bd, const fs::path& folder) {
  record_save_dir(bd, folder);
  if (bd.ctx.pending_record) {
    // Taken out and cleared before the call, so the record runs at most once, even if it throws or
    // the context is used again meanwhile.
    auto record = std::move(bd.ctx.pending_record);
    bd.ctx.pending_record = nullptr;
    record(bd.db(), folder_text(folder));
  }
}

void restore_save_dir(Tbd& bd) {
  refuse_folder_file(bd);
  Value row = bd.db().scalar("select Dossier from dossier_sauv limit 1");
  // Until a writer migrated it, the file of earlier versions still speaks.
  std::optional<std::string> text = is_null(row) ? read_file_record(bd) : std::optional(value_text(row));
  if (!text) return;
  // The folder need not exist: the checks accept missing parts, so a save folder deleted since is
  // still restored as save_dir.
  if (auto folder = recorded_folder(bd, *text)) bd.ctx.save_dir = folder->string();
}

void migrate_save_dir_file(Tbd& bd) {
  const fs::path file = save_dir_file(bd);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec))) return;
  refuse_folder_file(bd);
  Database& db = bd.db();
  // Read once: when the store holds the row, the file is what a run killed
  // before removing it left.
  if (value_int(db.scalar("select count(*) from dossier_sauv")) == 0) {
    if (auto text = read_file_record(bd))
      if (auto folder = recorded_folder(bd, *text)) record_save_dir(bd, *folder);
  }
  // Removed only after the row is written; the other order could lose the folder if the run
  // stopped in between. A text that names no acceptable folder goes away with the file.
  fs::remove(file, ec);
  if (ec) throw UserError("data/save_dir.txt ne peut pas être retiré (" + french_errno(ec.value()) + ")");
}

}  // namespace taviron
