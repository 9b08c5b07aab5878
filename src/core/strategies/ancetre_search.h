// The best-ancestor search of one item on a RunFrame, written once for both
// protocols: heavy clients, level sweep, local search, final placement and
// pricing. Tancetre_rowa_f and Tancetre_quorum_f drive it.
#pragma once

#include "strategies/run_frame.h"

namespace taviron {

class UserPort;

// Runs the whole best-ancestor pass of the current item (after begin_item):
// no heavy client -> root alone under ROWA, placement unchanged under vote;
// otherwise trait_req. Then the lookup and the pricing. Progress steps go to
// progress when it is not null (the ROWA module).
void ancetre_item(RunFrame& frame, UserPort* progress);

// The treatment of the current item as a campaign re-runs it: the search
// over the requesters above Seuil (every requester when Seuil_anc is set),
// without first testing that one is above Seuil; with no requester to serve,
// the rule of an item without heavy client (root alone under ROWA, placement
// unchanged under vote). Then the lookup and the pricing.
void ancetre_trait_req(RunFrame& frame, UserPort* progress);

// The run over nb_donne, results in Repanc of demande and interrog.
RunOutcome ancetre_run(RunFrame& frame, UserPort* progress);

}  // namespace taviron
