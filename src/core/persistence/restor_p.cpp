#include "persistence/restor_p.h"

#include <vector>

#include "persistence/bd_files.h"
#include "persistence/save_folders.h"
#include "persistence/table_files.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/schema.h"

namespace fs = std::filesystem;

namespace taviron {

void charger_dossier(Tbd& bd) {
  fs::path dir(bd.ctx.save_dir);
  copy_table_in(bd, "distrib", dir / "distrib.db", "db");
  copy_table_in(bd, "niveau", dir / "niveau.db", "db");
  for (const char* table : {"demande", "interrog", "entete"})
    copy_table_in(bd, table, dir / (std::string(table) + ".db"), "fichier requete innexistant");
  ensure_entete_row(bd.db());
  Value simul = bd.db().scalar("select Simul from entete limit 1");
  if (!is_null(simul) && value_int(simul) == 1) {
    for (const char* name : {"distrib_4.db", "distrib_5.db"}) {
      try {
        copy_table_file("distrib", dir / name, bd.data_folder() / name);
      } catch (const TavironError&) {
        bd.ui().message("db");
      }
    }
  }
}

fs::path Trestor_f::on_show() {
  root_ = bd_.sauv_folder();
  return root_;
}

fs::path Trestor_f::confine(const fs::path& folder) const {
  return relative_inside(root_, folder) ? folder : root_;
}

bool Trestor_f::refused(const fs::path& folder) const {
  auto rel = relative_inside(root_, folder);
  if (!rel || *rel == ".") return true;
  std::vector<fs::path> parts(rel->begin(), rel->end());
  if (parts.size() == 1) return true;
  return parts.size() == 2 && (parts[1] == "rowa" || parts[1] == "vote");
}

bool Trestor_f::ok(const fs::path& folder) {
  if (refused(folder)) return false;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  bd_.ctx.save_dir = folder_text(folder);
  remember_save_dir(bd_);
  charger_dossier(bd_);
  bd_.load_settings();
  bd_.ctx.data_size_mb = bd_.stored_data_size();
  bd_.rebuild_nb_donne();
  return true;
}

}  // namespace taviron
