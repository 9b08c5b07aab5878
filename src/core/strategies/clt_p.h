// Tclt_f, "Meilleur client": every potential client's father gets a replica
// of the item. Placement step on a RunFrame and the run (proceder).
#pragma once

#include "strategies/run_frame.h"

namespace taviron {

class Tbd;

class Tclt_f {
 public:
  // Every (client, item) of client_pot: the client's father set to 0 for the
  // item. False when client_pot is empty.
  static bool placer_client(RunFrame& frame);
  // The run over nb_donne under the frame's protocol (run_items with
  // placer_client), results in Repcli.
  static RunOutcome proceder(RunFrame& frame);
};

}  // namespace taviron
