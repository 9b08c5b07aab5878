#include "persistence/requetes_p.h"

#include <optional>

#include "persistence/bd_files.h"
#include "persistence/save_folders.h"
#include "persistence/saved_tables.h"
#include "persistence/table_files.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/fault_points.h"
#include "store/schema.h"

namespace fs = std::filesystem;

namespace taviron {

void stage_requetes(SaveSet& set, const fs::path& dir) {
  for (const char* table : {"demande", "interrog", "entete", "client_pot"})
    set.table(table, dir / (std::string(table) + ".db"), "db");
}

void copie_requetes(Tbd& bd) {
  SaveSet set(bd);
  stage_requetes(set, fs::path(bd.ctx.save_dir));
  set.commit("Requêtes non sauvegardées");
}

namespace {

// The file itself when it lies below sauv/ through no link; UserError
// otherwise (a link is not followed, wherever it leads).
const fs::path& confined_file(const Tbd& bd, const fs::path& file) {
  if (std::string fault = save_file_fault(bd, file); !fault.empty()) throw UserError(fault);
  return file;
}

std::int64_t int_or_zero(const Value& v) { return is_null(v) ? 0 : value_int(v); }

// The columns of demande filled from interrog's columns of the same name, in
// demande's order, and the matching select list with Debut shifted by a
// bound parameter (shifting in the insert keeps the key unique at every row).
struct DemandeColumns {
  std::string insert_list;
  std::string select_list;
};

DemandeColumns demande_columns() {
  const TableDef& demande = table_def("demande");
  const TableDef& interrog = table_def("interrog");
  DemandeColumns d;
  for (const auto& c : demande.columns) {
    if (!is_column(interrog, c.name)) continue;
    if (!d.insert_list.empty()) {
      d.insert_list += ", ";
      d.select_list += ", ";
    }
    std::string quoted = "\"" + c.name + "\"";
    d.insert_list += quoted;
    d.select_list += c.name == "Debut" ? quoted + " - ?" : quoted;
  }
  return d;
}

}  // namespace

RequeteLoad charger_requete(Tbd& bd, const fs::path& chosen) {
  // A path that climbs out and back in ("../2/interrog_1.db") is not taken
  // as a file of save_dir: only plain names below it are.
  for (const auto& part : chosen.relative_path())
    if (part == ".." || part == ".") return RequeteLoad::outside_save_dir;
  fs::path save_dir(bd.ctx.save_dir);
  // Compared by name: a link below save_dir is refused by name further on.
  auto rel = lexically_inside(save_dir, chosen);
  if (!rel || *rel == "." || rel->has_parent_path()) return RequeteLoad::outside_save_dir;

  // "interrog_1.db/" names a folder, not the file.
  const std::string name = rel->string() + (chosen.has_filename() ? "" : "/");
  if (!chosen.has_filename() || !is_scenario_name(name)) {
    bd.ui().message("Nom de fichier de scénario invalide : " + name + " (attendu : interrog_<n>.db)");
    return RequeteLoad::bad_name;
  }
  const fs::path source = save_dir / name;
  auto refuse = [&](const std::string& why) {
    bd.ui().message("Chargement de " + name + " impossible : " + why);
    return RequeteLoad::invalid_file;
  };
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(source, ec))) return refuse("Fichier introuvable : " + name);

  // Every file is read and checked before anything changes.
  Database& db = bd.db();
  SavedTable scenario;
  std::optional<SavedTable> demande;
  const fs::path demande_file = save_dir / "demande.db";
  try {
    scenario = read_saved_table("interrog", confined_file(bd, source), shown_path(bd, source));
    // A campaign's scenario always holds the requests it replayed.
    if (scenario.rows.empty())
      throw UserError(shown_path(bd, source) + " : le scénario ne contient aucune requête");
    if (fs::exists(fs::symlink_status(demande_file, ec)))
      demande = read_saved_table("demande", confined_file(bd, demande_file), shown_path(bd, demande_file));
    const TreeNodes tree = tree_of_store(db);
    check_clients(scenario, tree);
    if (demande) check_clients(*demande, tree);
  } catch (const UserError& e) {
    return refuse(e.what());
  }
  if (!demande) bd.ui().message(name + "db");

  // The scenario file is kept in the data folder, as the sequence now comes
  // from it; it is put in place with the tables, or not at all.
  FileSet files(bd.program_folder());
  try {
    files.stage_rows(scenario, bd.data_folder() / name);
  } catch (const TavironError&) {
    bd.ui().message(name);
  }

  Transaction tx(db);
  if (demande) replace_table(db, *demande);
  replace_table(db, scenario);
  const std::int64_t first =
      int_or_zero(db.scalar("select Debut from interrog order by Debut, RW, Client limit 1"));
  const std::int64_t last =
      int_or_zero(db.scalar("select Debut from demande order by Debut desc, RW desc, Client desc limit 1"));
  const DemandeColumns cols = demande_columns();
  db.exec("delete from demande");
  db.exec("insert into demande (" + cols.insert_list + ") select " + cols.select_list +
              " from interrog where Debut <= ?",
          {first, first + last});
  bd.rebuild_nb_donne();
  write_bookkeeping(bd, save_dir);
  files.prepare(db);
  tx.commit();
  fault_point("apres-commit");
  files.finish();
  return RequeteLoad::loaded;
}

}  // namespace taviron
