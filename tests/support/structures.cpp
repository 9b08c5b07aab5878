/*
 * Drives the structure window's form object without a user, from the level count to the finish, as
 * a plan dictates.
 */
#include "support/structures.h"

#include <algorithm>

#include "store/bd_p.h"
#include "structure/distrib_p.h"

namespace taviron::test {

void generate_structure(Tbd& bd, const StructurePlan& plan) {
  Tdistrib_f form(bd);
  form.on_show();
  bd.ctx.view_width = plan.view_width;
  form.leave_level_count(std::to_string(plan.levels));
  form.build_levels();
  // Levels count from 0 here: with 4 levels and {0}, level 0 is flagged and levels 1 to 3 are
  // explicitly cleared.
  for (int level = 0; level < plan.levels; ++level)
    form.set_repliq(level, std::find(plan.replicated_levels.begin(), plan.replicated_levels.end(), level) !=
                               plan.replicated_levels.end());
  form.distribute_nodes();
  form.distribute_replicas();
  if (plan.replicas_for_all_items)
    bd.db().exec("update niveau set Nb_repliq2=Nb_repliq1, Nb_repliq3=Nb_repliq1, Nb_repliq4=Nb_repliq1");
  form.variable_bandwidth = plan.variable_bandwidth;
  form.finish();
}

void PrintTo(const StructurePlan& plan, std::ostream* os) {
  *os << plan.levels << " niveaux, répliques ";
  // The comma goes before each entry but the first, so {0, 1} prints as 0,1.
  for (std::size_t i = 0; i < plan.replicated_levels.size(); ++i)
    *os << (i ? "," : "") << plan.replicated_levels[i];
  *os << (plan.replicas_for_all_items ? ", toutes les données" : ", donnée 1") << ", largeur "
      << plan.view_width;
}

}  // namespace taviron::test
