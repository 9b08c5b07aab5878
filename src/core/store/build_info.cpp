/*
 * Exposes the version and commit taken from build macros, and joins them into the one line that
 * --version prints.
 */
#include "store/build_info.h"

#include "build_commit.h"

namespace taviron {

std::string_view program_version() { return TAVIRON_BUILD_VERSION; }

std::string_view build_commit() { return TAVIRON_BUILD_COMMIT; }

std::string version_line(std::string_view program) {
  return std::string(program) + " " + std::string(program_version()) + " (commit " +
         std::string(build_commit()) + ")";
}

}  // namespace taviron
