// Tancetre_quorum_f, "Meilleur ancêtre" under majority vote: the same search
// as Tancetre_rowa_f with the vote costs; an item without heavy client keeps
// its placement. Reports no progress.
#pragma once

#include "strategies/run_frame.h"

namespace taviron {

class Tbd;

class Tancetre_quorum_f {
 public:
  explicit Tancetre_quorum_f(Tbd& bd) : bd_(bd) {}
  // The run over nb_donne, results in Repanc of demande and interrog.
  RunOutcome proceder_quorum();
  // The pass of the frame's current item (after begin_item): its placement,
  // lookup and pricing.
  void trait_req(RunFrame& frame);

 private:
  Tbd& bd_;
};

}  // namespace taviron
