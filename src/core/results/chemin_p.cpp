/*
 * Puts a saved tree back as distrib and lists the paths of its client nodes. structure_sauvee
 * overwrites distrib from the chosen copy, and chemins_clients reads whatever distrib then holds,
 * so chemins_sauves must call them in that order.
 */
#include "results/chemin_p.h"

#include "persistence/bd_files.h"
#include "results/averages.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "store/errors.h"

namespace taviron {

void structure_sauvee(Tbd& bd, SavedStructure which) {
  switch (which) {
    case SavedStructure::Cascade:
      return remplir(bd, "_1");
    case SavedStructure::MeilleurClient:
      return remplir(bd, "_2");
    case SavedStructure::PereCommun:
      return remplir(bd, "_3");
    case SavedStructure::Placement1:
      copy_table_in(bd, "distrib", bd.data_folder() / "distrib_4.db", "db");
      return;
    case SavedStructure::Placement2:
      copy_table_in(bd, "distrib", bd.data_folder() / "distrib_5.db", "db");
      return;
  }
}

Grid chemins_clients(Tbd& bd) {
  Database& db = bd.db();
  // Levels count from 0, so the deepest is the row count less one: 4 rows of niveau give level 3
  // and the pattern "3%", which matches "31" or "312".
  const std::int64_t level = value_int(db.scalar("select count(*) from niveau")) - 1;
  Grid g;
  g.titles = {"Client", "Destination", "Chemin"};
  g.data = query_rows(db, "select Noeud, Dest, Chemin from distrib where Noeud like :p order by Ordre",
                      {{":p", Value{std::to_string(level) + "%"}}});
  return g;
}

Grid chemins_sauves(Tbd& bd, SavedStructure which) {
  // Tested before structure_sauvee runs, so a refused placement does not replace distrib.
  if (which == SavedStructure::Placement1 || which == SavedStructure::Placement2)
    throw UserError("Les chemins ne s'affichent que pour la cascade, le meilleur client et le père commun");
  structure_sauvee(bd, which);
  return chemins_clients(bd);
}

}  // namespace taviron
