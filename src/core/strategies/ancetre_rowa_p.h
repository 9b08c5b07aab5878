// Tancetre_rowa_f, "Meilleur ancêtre" under ROWA: per item the placement
// minimising its heavy clients' total response time, by a level sweep and a
// local search. Reports its steps on bd.ui().progress_step().
#pragma once

#include "strategies/run_frame.h"

namespace taviron {

class Tbd;

class Tancetre_rowa_f {
 public:
  explicit Tancetre_rowa_f(Tbd& bd) : bd_(bd) {}
  // The run over nb_donne from the placement in distrib, results in Repanc
  // of demande and interrog. One progress step per item, per swept level and
  // per visit of a heavy client in the local search.
  RunOutcome proceder_rowa();
  // The pass of the frame's current item (after begin_item): its placement,
  // lookup and pricing.
  void trait_req(RunFrame& frame);

 private:
  Tbd& bd_;
};

}  // namespace taviron
