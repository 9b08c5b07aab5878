#include "persistence/requetes_p.h"

#include "persistence/bd_files.h"
#include "persistence/save_folders.h"
#include "persistence/table_files.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/schema.h"

namespace fs = std::filesystem;

namespace taviron {

void copie_requetes(Tbd& bd) {
  fs::path dir(bd.ctx.save_dir);
  for (const char* table : {"demande", "interrog", "entete", "client_pot"})
    copy_table_out(bd, table, dir / (std::string(table) + ".db"), "db");
}

namespace {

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
  auto rel = relative_inside(save_dir, chosen);
  if (!rel || *rel == "." || rel->has_parent_path()) return RequeteLoad::outside_save_dir;

  const std::string name = rel->string();
  if (!is_scenario_name(name)) {
    bd.ui().message("Nom de fichier de scénario invalide : " + name + " (attendu : interrog_<n>.db)");
    return RequeteLoad::bad_name;
  }
  const fs::path source = save_dir / name;
  try {
    check_table_file("interrog", source);
  } catch (const TavironError& e) {
    bd.ui().message("Chargement de " + name + " impossible : " + e.what());
    return RequeteLoad::invalid_file;
  }

  // The scenario file is kept in the data folder, as the sequence now comes from it.
  fs::path scenario = bd.data_folder() / name;
  try {
    copy_table_file("interrog", source, scenario);
  } catch (const TavironError&) {
    bd.ui().message(name);
    scenario = source;
  }

  Database& db = bd.db();
  Transaction tx(db);
  copy_table_in(bd, "demande", save_dir / "demande.db", name + "db");
  load_table_file(db, "interrog", scenario);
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
  tx.commit();
  return RequeteLoad::loaded;
}

}  // namespace taviron
