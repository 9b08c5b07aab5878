/*
 * Saves the tree structure, and in results mode the request files, into a folder chosen under
 * sauv/. on_show picks and creates root_, the base that confine, nouveau_dossier and ok work from.
 * nouveau_dossier makes a numbered folder there, and ok fills an existing one as a single set. ok
 * and copie_structure share stage_structure, so both save the same structure files.
 */
#include "persistence/rep_sauv_p.h"

#include "persistence/bd_files.h"
#include "persistence/requetes_p.h"
#include "persistence/save_folders.h"
#include "persistence/table_files.h"
#include "store/bd_p.h"
#include "store/errors.h"

namespace fs = std::filesystem;

namespace taviron {

namespace {

void stage_structure(Tbd& bd, SaveSet& set, const fs::path& dir) {
  set.table("distrib", dir / "distrib.db", "db");
  set.table("niveau", dir / "niveau.db", "db");
  // These copies are optional: a placement file absent from data/ shows "db" but does not stop the
  // set.
  if (bd.settings.Simul == 1)
    for (const char* name : kPlacementFiles)
      set.copy("distrib", bd.data_folder() / name, dir / name, "db", true);
}

}  // namespace

void copie_structure(Tbd& bd) {
  SaveSet set(bd);
  stage_structure(bd, set, fs::path(bd.ctx.save_dir));
  set.commit("Structure non sauvegardée");
}

fs::path Trep_sauv_f::on_show() {
  fs::path sauv = bd_.sauv_folder();
  if (bd_.ctx.save_mode == SaveMode::structure)
    root_ = sauv / "struct";
  else
    root_ = sauv / "result" / (bd_.settings.Rowa == 1 ? "vote" : "rowa");
  std::error_code ec;
  fs::create_directories(root_, ec);
  if (ec) throw UserError("Impossible de créer " + root_.string());
  return root_;
}

fs::path Trep_sauv_f::confine(const fs::path& folder) const { return confine_to(root_, folder); }

void Trep_sauv_f::nouveau_dossier() {
  auto answer = bd_.ui().input("", "", "");
  if (answer) nouveau_dossier(*answer);
}

bool Trep_sauv_f::nouveau_dossier(const std::string& answer) {
  auto number = parse_folder_number(answer);
  if (!number) {
    bd_.ui().message("répertoire invalide");
    return false;
  }
  fs::path folder = root_ / std::to_string(*number);
  // save_dir is set and remembered before the folder is looked at: answering 3 when folder 3
  // exists returns false with save_dir already on it.
  bd_.ctx.save_dir = folder_text(folder);
  remember_save_dir(bd_);
  std::error_code ec;
  if (fs::exists(folder, ec)) {
    bd_.ui().message("Ce répertoire existe déja.\rChoisissez un autre S.V.P.");
    return false;
  }
  // create_directory returns false without an error when the folder has appeared meanwhile, hence
  // both tests.
  if (!fs::create_directory(folder, ec) || ec) throw UserError("Impossible de créer " + folder.string());
  return true;
}

bool Trep_sauv_f::ok(const fs::path& folder) {
  if (!strictly_below(root_, folder)) return false;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  // The structure, and in mode results the request files, are one set; save_dir
  // moves only once it is written.
  SaveSet set(bd_);
  stage_structure(bd_, set, folder);
  if (bd_.ctx.save_mode == SaveMode::results) stage_requetes(set, folder);
  // Passing folder records it in the same store commit as the files; a throw leaves ctx.save_dir
  // on the previous folder.
  set.commit(bd_.ctx.save_mode == SaveMode::results ? "Sauvegarde non faite" : "Structure non sauvegardée",
             folder);
  bd_.ctx.save_dir = folder_text(folder);
  return true;
}

}  // namespace taviron
