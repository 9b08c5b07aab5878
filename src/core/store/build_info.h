// What build a program is: its version and the commit of the sources it was
// built from. The runner's and the desktop's --version print version_line;
// every experience.json manifest records both (experiments/manifest).
#pragma once

#include <string>
#include <string_view>

namespace taviron {

// The project's version, "0.1".
std::string_view program_version();

// The abbreviated commit the build was made from, with "-modifie" when
// tracked files differed from it; "inconnu" when the sources were outside a
// git tree (or git was missing) and the builder named none.
std::string_view build_commit();

// "<program> <version> (commit <commit>)", the line --version prints.
std::string version_line(std::string_view program);

}  // namespace taviron
