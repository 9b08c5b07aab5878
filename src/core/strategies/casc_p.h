// Tcasc_f, "Tombée en cascade": each potential client pulls its item down
// from the root one level per Seuil requests. The placement step works on a
// RunFrame; the run (proceder) is what the menu command and the campaigns call.
#pragma once

#include "strategies/run_frame.h"

namespace taviron {

class Tbd;

class Tcasc_f {
 public:
  // Places every item of client_pot: the ancestors at levels 1 to
  // (count - 1) div seuil of each potential client get a replica. False when
  // client_pot is empty; UserError when seuil is 0.
  static bool placer_cascade(RunFrame& frame, int seuil);
  // The run over nb_donne under the frame's protocol from the frame's
  // placement (run_items with placer_cascade), results in Repcas.
  static RunOutcome proceder(RunFrame& frame, int seuil);
};

}  // namespace taviron
