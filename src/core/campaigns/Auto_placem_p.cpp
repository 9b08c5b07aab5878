/*
 * Prices two placements read back from files and one found by the ancestor search, for the
 * read-to-write campaign that SavedPlacementsCampaign drives. suite1 also leaves both file
 * placements in the frame's memory under "_4" and "_5", the suffixes suite2 names again.
 */
#include "campaigns/Auto_placem_p.h"

#include "store/bd_p.h"
#include "strategies/ancetre_search.h"
#include "strategies/brute_p.h"

namespace taviron {

void TAuto_placem_f::suite1(CampaignFrame& frame) {
  RunFrame& run = frame.run();
  frame.step();
  frame.remplir_from_file("_4");
  Tbrute_f::proceder(run, "Repale");
  frame.step();
  frame.remplir_from_file("_5");
  Tbrute_f::proceder(run, "Repale2");
  frame.step();
  // No placement is loaded before this run, so it starts from the one "_5" left in the frame.
  ancetre_run(run, frame.ancestor_progress());
}

void TAuto_placem_f::suite2(CampaignFrame& frame) {
  reprice_saved(frame, {{"_4", ResultColumn::Repale}, {"_5", ResultColumn::Repale2}});
}

int TAuto_placem_f::progress_maximum(int campaign_max, int items, int nb_ecr) const {
  return scenarios_for(campaign_max, items, nb_ecr) * 3 + 6;
}

std::vector<ResultColumn> TAuto_placem_f::columns() const {
  return {ResultColumn::Repale, ResultColumn::Repale2, ResultColumn::Repanc};
}

}  // namespace taviron
