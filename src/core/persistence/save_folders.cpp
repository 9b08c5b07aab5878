/*
 * Decides whether a path belongs under a root, turns typed text into folders and numbers, and
 * carries save_dir between runs through a small text file. The confinement functions rest on
 * lexical_relative, which compares components without touching the disk; relative_inside applies
 * it twice, to the paths as written and with links resolved. restore_save_dir passes the line
 * written by remember_save_dir through the same checks as typed input.
 */
#include "persistence/save_folders.h"

#include <fstream>

#include "persistence/file_sets.h"
#include "store/bd_p.h"
#include "store/errors.h"

namespace fs = std::filesystem;

namespace taviron {

namespace {

// Walks both paths component by component, so "sauv2" is not taken as lying inside "sauv". For
// root "/p/sauv/" and folder "/p/sauv/struct/12" the result is "struct/12".
std::optional<fs::path> lexical_relative(const fs::path& root, const fs::path& folder) {
  fs::path r = root.lexically_normal();
  fs::path f = folder.lexically_normal();
  // A normalised "sauv/" ends in an empty component that would match nothing; parent_path drops
  // it.
  if (!r.has_filename() && r.has_parent_path()) r = r.parent_path();
  if (!f.has_filename() && f.has_parent_path()) f = f.parent_path();
  auto ri = r.begin();
  auto fi = f.begin();
  for (; ri != r.end(); ++ri, ++fi)
    if (fi == f.end() || *ri != *fi) return std::nullopt;
  fs::path rest;
  for (; fi != f.end(); ++fi) {
    // Normalising keeps leading ".." in relative paths: root ".." and folder "../.." agree on the
    // first component, and the one left over climbs out.
    if (*fi == "..") return std::nullopt;
    if (!fi->empty()) rest /= *fi;
  }
  return rest.empty() ? fs::path(".") : rest;
}

}  // namespace

std::optional<fs::path> relative_inside(const fs::path& root, const fs::path& folder) {
  auto rel = lexical_relative(root, folder);
  if (!rel) return std::nullopt;
  // The links of the part of each path that exists are resolved; the rest
  // was checked lexically above.
  std::error_code ec;
  fs::path real_root = fs::weakly_canonical(root, ec);
  if (ec) return std::nullopt;
  fs::path real_folder = fs::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  if (!lexical_relative(real_root, real_folder)) return std::nullopt;
  // The path as written is returned, not the resolved one, so callers see the names they passed
  // in.
  return rel;
}

fs::path confine_to(const fs::path& root, const fs::path& folder) {
  return relative_inside(root, folder) ? folder : root;
}

bool strictly_below(const fs::path& root, const fs::path& folder) {
  auto rel = relative_inside(root, folder);
  return rel && *rel != ".";
}

fs::path folder_from_input(const fs::path& root, const std::string& text) {
  auto refuse = [&](const std::string& why) -> fs::path {
    throw UserError("Dossier refusé : « " + text + " » (" + why + ")");
  };
  if (text.empty()) return refuse("nom vide");
  if (text.find_first_of("\"'\\`") != std::string::npos) return refuse("caractère interdit");
  fs::path p(text);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return refuse("chemin absolu");
  fs::path rel;
  for (const auto& part : p) {
    // Tested before normalising, which would fold "a/../b" into "b" and hide the "..".
    if (part == ".." || part == ".") return refuse("« . » et « .. » sont interdits");
    if (!part.empty()) rel /= part;
  }
  if (rel.empty()) return refuse("nom vide");
  return (root / rel).lexically_normal();
}

std::string folder_text(const fs::path& folder) {
  fs::path f = folder.lexically_normal();
  if (!f.has_filename() && f.has_relative_path()) f = f.parent_path();
  return f.string();
}

std::optional<int> parse_folder_number(std::string_view text) {
  // Nine digits give at most 999999999, which fits a 32-bit int, so the sum below cannot overflow.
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
  // Head and tail take 12 characters, so "interrog_.db" stops here; "interrog_7.db" has 13 and
  // leaves "7" as digits. The test also keeps the length subtraction below from wrapping.
  if (name.size() <= head.size() + tail.size()) return false;
  if (name.substr(0, head.size()) != head || name.substr(name.size() - tail.size()) != tail) return false;
  std::string_view digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  return parse_folder_number(digits).has_value();
}

std::string shown_path(const Tbd& bd, const fs::path& path) {
  // Lexical: a link is named where it lies, not where it leads.
  auto rel = lexical_relative(bd.program_folder(), path);
  if (rel && *rel != ".") return rel->generic_string();
  return path.filename().string();
}

fs::path save_dir_file(const Tbd& bd) { return bd.data_folder() / "save_dir.txt"; }

void remember_save_dir(const Tbd& bd) {
  auto rel = relative_inside(bd.sauv_folder(), bd.ctx.save_dir);
  if (!rel) return;
  fs::path file = save_dir_file(bd);
  // Written beside the target and renamed over it, so a failed write leaves the previous
  // save_dir.txt in place. The inner block closes the stream before the rename.
  fs::path tmp = staging_path(file);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << rel->generic_string() << "\n";
    if (!out) {
      std::error_code ec;
      fs::remove(tmp, ec);
      return;
    }
  }
  std::error_code ec;
  fs::rename(tmp, file, ec);
  if (ec) fs::remove(tmp, ec);
}

void restore_save_dir(Tbd& bd) {
  std::ifstream in(save_dir_file(bd), std::ios::binary);
  if (!in) return;
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  try {
    // remember_save_dir writes "." for sauv/ itself, which folder_from_input would refuse. An
    // empty line is refused there too, and save_dir stays as it was.
    fs::path folder = line == "." ? bd.sauv_folder() : folder_from_input(bd.sauv_folder(), line);
    if (relative_inside(bd.sauv_folder(), folder)) bd.ctx.save_dir = folder.string();
  } catch (const UserError&) {
    // A damaged file leaves the start-up value.
  }
}

}  // namespace taviron
