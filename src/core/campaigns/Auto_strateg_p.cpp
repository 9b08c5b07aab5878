/*
 * Runs four placement strategies one after another on a shared RunFrame and supplies the hooks the
 * read-to-write campaign calls. Three of the runs save their result under a suffix that suite2
 * later pairs with a result column, so suffixes and columns have to stay matched.
 */
#include "campaigns/Auto_strateg_p.h"

#include "store/bd_p.h"
#include "strategies/ancetre_search.h"
#include "strategies/casc_p.h"
#include "strategies/clt_p.h"
#include "strategies/commun_p.h"

namespace taviron {

void run_dynamic_strategies(Tbd& bd, CampaignFrame& frame) {
  RunFrame& run = frame.run();
  const int seuil = bd.settings.Seuil;
  const int h = bd.ctx.seuil_cousins;
  frame.step();
  run.initialiser();
  Tcasc_f::proceder(run, seuil);
  frame.sauvgarder("_1");
  frame.step();
  run.initialiser();
  Tclt_f::proceder(run);
  frame.sauvgarder("_2");
  frame.step();
  run.initialiser();
  Tcommun_f::proceder(run, h);
  frame.sauvgarder("_3");
  frame.step();
  // initialiser is not called before this run: the search has to start from the common-parent
  // placement, which is why this step comes last.
  ancetre_run(run, frame.ancestor_progress());
}

void TAuto_strateg_f::suite1(CampaignFrame& frame) { run_dynamic_strategies(bd(), frame); }

void TAuto_strateg_f::suite2(CampaignFrame& frame) {
  reprice_saved(frame,
                {{"_1", ResultColumn::Repcas}, {"_2", ResultColumn::Repcli}, {"_3", ResultColumn::Repper}});
}

int TAuto_strateg_f::progress_maximum(int campaign_max, int items, int nb_ecr) const {
  // For 5 scenarios this gives (5 + 2) x 4 = 28.
  return (scenarios_for(campaign_max, items, nb_ecr) + 2) * 4;
}

std::vector<ResultColumn> TAuto_strateg_f::columns() const {
  return {ResultColumn::Repcas, ResultColumn::Repcli, ResultColumn::Repper, ResultColumn::Repanc};
}

}  // namespace taviron
