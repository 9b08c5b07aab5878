#include "support/structures.h"

#include <algorithm>

#include "store/bd_p.h"
#include "structure/distrib_p.h"

namespace taviron::test {

void generate_structure(Tbd& bd, const StructureSpec& spec) {
  Tdistrib_f form(bd);
  form.on_show();
  bd.ctx.view_width = spec.view_width;
  form.leave_level_count(std::to_string(spec.levels));
  form.build_levels();
  for (int level = 0; level < spec.levels; ++level) {
    bool want = std::find(spec.replicated_levels.begin(), spec.replicated_levels.end(), level) !=
                spec.replicated_levels.end();
    bool have =
        value_text(bd.db().scalar("select Repliq from niveau where Niveau=?", {std::int64_t{level}})) == "O";
    while (have != want) {
      form.toggle_repliq(level);
      have = value_text(bd.db().scalar("select Repliq from niveau where Niveau=?", {std::int64_t{level}})) ==
             "O";
    }
  }
  form.distribute_nodes();
  form.distribute_replicas();
  if (spec.replicas_for_all_items)
    bd.db().exec("update niveau set Nb_repliq2=Nb_repliq1, Nb_repliq3=Nb_repliq1, Nb_repliq4=Nb_repliq1");
  form.finish();
}

}  // namespace taviron::test
