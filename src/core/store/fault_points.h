// Named points of the programs where a test may stop the process at once, as
// a crash or a kill would: right after a command's store commit, before what
// follows it. Owned by store; called by the runner and the save and load
// commits; switched on only by the tests, through the environment variable
// TAVIRON_PANNE naming the point.
#pragma once

#include <string_view>

namespace taviron {

// The exit code of a process stopped at a fault point.
inline constexpr int kFaultExitCode = 86;

// Ends the process at once (no destructor, no flush, no rollback) when
// TAVIRON_PANNE names this point; otherwise does nothing.
void fault_point(std::string_view name);

}  // namespace taviron
