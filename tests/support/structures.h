// Trees generated the way the structure window generates them, for tests
// and benchmarks that need a realistic grid.
#pragma once

#include <ostream>
#include <vector>

namespace taviron {
class Tbd;
}

namespace taviron::test {

struct StructurePlan {
  int levels = 4;
  std::vector<int> replicated_levels = {0};  // levels flagged "O"
  bool replicas_for_all_items = false;       // items 2..4 get as many replicas per level as item 1
  int view_width = 1280;
  bool variable_bandwidth = false;  // "bande variable"
};

// "4 niveaux, répliques 0,1, toutes les données, largeur 1280".
void PrintTo(const StructurePlan& plan, std::ostream* os);

// Runs the four steps of the structure window on the store.
void generate_structure(Tbd& bd, const StructurePlan& plan);

}  // namespace taviron::test
