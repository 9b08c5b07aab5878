/*
 * Compares a test's output with an expected text kept in the test data folder. expect_golden reads
 * that text in binary, so line endings count, and on a mismatch saves the output beside it and
 * reports the first differing lines.
 */
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/fixtures.h"

namespace taviron::test {

std::filesystem::path golden_path(const std::string& name) {
  return std::filesystem::path(TAVIRON_TEST_DATA) / name;
}

std::string first_differences(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  const std::vector<std::string> e = lines_of(expected), a = lines_of(actual);
  std::size_t first = 0;
  while (first < e.size() && first < a.size() && e[first] == a[first]) ++first;
  std::ostringstream out;
  // Shows up to two equal lines before the difference; the test keeps the unsigned subtraction
  // from wrapping when first is 0 or 1.
  const std::size_t from = first >= 2 ? first - 2 : 0;
  out << "first difference at line " << first + 1 << " (expected " << e.size() << " lines, actual "
      << a.size() << ")\n";
  for (std::size_t i = from; i < first + 4 && (i < e.size() || i < a.size()); ++i) {
    const std::string el = i < e.size() ? e[i] : "<end>", al = i < a.size() ? a[i] : "<end>";
    if (el == al) {
      out << "  " << i + 1 << "   " << el << "\n";
    } else {
      out << "- " << i + 1 << "   " << el << "\n";
      out << "+ " << i + 1 << "   " << al << "\n";
    }
  }
  // lines_of drops the final line end, so "a" and "a\n" split into equal lines and the loop above
  // shows no difference.
  if (expected.size() != actual.size() && e == a) out << "  (the texts differ in their line endings)\n";
  return out.str();
}

void expect_golden(const std::string& actual, const std::string& name) {
  const std::filesystem::path expected_file = golden_path(name);
  std::filesystem::path actual_file = expected_file;
  actual_file += ".actual";
  // Only the variable's presence counts, so a value of 0 also rewrites the file.
  if (std::getenv("TAVIRON_UPDATE_EXPECTED")) {
    std::ofstream(expected_file, std::ios::binary) << actual;
    std::filesystem::remove(actual_file);
    return;
  }
  const std::string expected = read_text(expected_file);
  if (expected == actual) {
    // Clears the output left by an earlier failing run.
    std::filesystem::remove(actual_file);
    return;
  }
  std::ofstream(actual_file, std::ios::binary) << actual;
  ADD_FAILURE() << name << " differs from the output; the output is in " << actual_file.filename().string()
                << " beside it (TAVIRON_UPDATE_EXPECTED=1 rewrites the expected file)\n"
                << first_differences(expected, actual);
}

}  // namespace taviron::test
