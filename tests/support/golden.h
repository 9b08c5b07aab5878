// Golden files: outputs checked against the expected text kept in
// tests/data. On a difference the actual text is written beside the
// expected one (<name>.actual, ignored by git) and the failure shows the
// first lines that differ. With TAVIRON_UPDATE_EXPECTED set in the
// environment the expected file is rewritten instead (review the diff).
#pragma once

#include <filesystem>
#include <string>

namespace taviron::test {

// The file `name` of tests/data.
std::filesystem::path golden_path(const std::string& name);

// Compares `actual` with the golden file `name` of tests/data, as above.
void expect_golden(const std::string& actual, const std::string& name);

// The first differing lines of two texts, a few on each side, with their
// line numbers; empty when the texts are equal.
std::string first_differences(const std::string& expected, const std::string& actual);

}  // namespace taviron::test
