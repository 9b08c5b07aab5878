// Tclt_f, "Meilleur client": every potential client's father gets a replica
// of the item. Placement step on a RunFrame and the two run operations.
#pragma once

#include "strategies/run_frame.h"

namespace taviron {

class Tbd;

class Tclt_f {
 public:
  explicit Tclt_f(Tbd& bd) : bd_(bd) {}
  // Every (client, item) of client_pot: the client's father set to 0 for the
  // item. False when client_pot is empty.
  static bool placer_client(RunFrame& frame);
  // The runs over nb_donne, results in Repcli.
  RunOutcome proceder_rowa();
  RunOutcome proceder_quorum();

 private:
  RunOutcome proceder(Protocol protocol);
  Tbd& bd_;
};

}  // namespace taviron
