#include "campaigns/preparer_dossier.h"

#include <filesystem>
#include <vector>

#include "persistence/bd_files.h"
#include "store/bd_p.h"
#include "store/errors.h"

namespace fs = std::filesystem;

namespace taviron {

bool matches_scenario_wildcard(std::string_view name) {
  constexpr std::string_view head = "interrog_", tail = ".db";
  return name.size() >= head.size() + tail.size() && name.substr(0, head.size()) == head &&
         name.substr(name.size() - tail.size()) == tail;
}

int preparer_dossier(Tbd& bd) {
  fs::path dir(bd.ctx.save_dir);
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Only files of the folder itself: a link or a folder of that name is left alone.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    if (matches_scenario_wildcard(it->path().filename().string())) files.push_back(it->path());
  }
  for (const fs::path& f : files) {
    std::error_code rm;
    // Whatever its attributes: the write permission is given back first.
    fs::permissions(f, fs::perms::owner_write, fs::perm_options::add, rm);
    if (!fs::remove(f, rm) || rm)
      throw UserError("Impossible de supprimer " + f.filename().string() + " du dossier de résultats");
  }
  copy_table_out(bd, "entete", dir / "entete.db", "db");
  return static_cast<int>(files.size());
}

}  // namespace taviron
