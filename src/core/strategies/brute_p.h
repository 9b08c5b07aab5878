// Tbrute_f: the static run, pricing the placement in distrib unchanged; the
// callers copy Rep into Repale or Repale2.
#pragma once

#include "strategies/run_frame.h"

namespace taviron {

class Tbd;

class Tbrute_f {
 public:
  explicit Tbrute_f(Tbd& bd) : bd_(bd) {}
  // The runs over nb_donne; Rep priced, no result column written.
  RunOutcome proceder_rowa();
  RunOutcome proceder_quorum();
  // The same, then Rep copied into column of demande and of interrog, all in
  // one write.
  RunOutcome proceder(Protocol protocol, const std::string& column = "");

 private:
  Tbd& bd_;
};

}  // namespace taviron
