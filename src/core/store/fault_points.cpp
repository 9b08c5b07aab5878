/*
 * Ends the process on the spot at the point the environment names; the variable is read once.
 */
#include "store/fault_points.h"

#include <cstdlib>
#include <string>

namespace taviron {

void fault_point(std::string_view name) {
  static const std::string chosen = [] {
    const char* v = std::getenv("TAVIRON_PANNE");
    return std::string(v ? v : "");
  }();
  if (!chosen.empty() && chosen == name) std::_Exit(kFaultExitCode);
}

}  // namespace taviron
