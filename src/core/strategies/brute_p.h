// Tbrute_f: the static run, pricing the placement in distrib unchanged; the
// callers copy Rep into Repale or Repale2.
#pragma once

#include "strategies/run_frame.h"

namespace taviron {

class Tbd;

class Tbrute_f {
 public:
  // The run over nb_donne under the frame's protocol, pricing the frame's
  // placement unchanged; Rep then copied into column (Repale, Repale2) of
  // demande and of interrog, all in one write.
  static RunOutcome proceder(RunFrame& frame, const std::string& column);
};

}  // namespace taviron
