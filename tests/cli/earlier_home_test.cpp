// A home and a save folder written by the build before the store recorded
// its schema version (tests/data/home_v1): the runner opens it, keeps every
// row, records the version, and its strategies, loads and statistics give
// what that build gave (tests/data/home_v1.expected, its own output).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "store/database.h"
#include "store/migrations.h"
#include "support/fixtures.h"
#include "support/golden.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(TAVIRON_TEST_DATA) / "home_v1";

// The end message of the best ancestor ("hh:mm:ss - hh:mm:ss  hh:mm:ss") says when it ran.
std::string without_clock_lines(const std::string& transcript) {
  static const std::regex clock("^! \\d\\d:\\d\\d:\\d\\d - .*$");
  std::istringstream in(transcript);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (!std::regex_match(line, clock)) out += line + "\n";
  return out;
}

std::int64_t rows(const fs::path& db_file, const std::string& table) {
  auto db = Database::open(db_file, OpenMode::ReadOnly);
  return value_int(db->scalar("select count(*) from " + table));
}

TEST(EarlierHome, OpensWithEveryRowAndRunsAsTheEarlierBuildDid) {
  test::TempHome home;
  fs::copy(kFixture, home.path(), fs::copy_options::recursive);
  const fs::path store = home.path() / "data" / "simul.db";
  {
    auto db = Database::open(store, OpenMode::ReadOnly);
    ASSERT_FALSE(db->table_exists(kVersionTable)) << "the fixture must be a store from before the versions";
  }
  const std::int64_t interrog_rows = rows(store, "interrog");
  const std::int64_t distrib_rows = rows(store, "distrib");

  std::string transcript;
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"simuler", "client"},
                                             {"simuler", "placement1"},
                                             {"charger", "structure", "--dossier", "struct/1"},
                                             {"simuler", "cascade"},
                                             {"parametres", "--coherence", "vote"},
                                             {"simuler", "ancetre"},
                                             {"stats", "requetes"}}) {
    transcript += test::transcript_step(home.path(), words);
    if (words[0] == "simuler" && words[1] == "client") {
      EXPECT_EQ(rows(store, "interrog"), interrog_rows) << "opening the earlier store lost requests";
      EXPECT_EQ(rows(store, "distrib"), distrib_rows) << "opening the earlier store lost nodes";
      auto db = Database::open(store, OpenMode::ReadOnly);
      EXPECT_EQ(stored_schema_version(*db), current_schema_version());
    }
  }
  transcript = without_clock_lines(transcript);
  test::expect_golden(transcript, "home_v1.expected");
}

}  // namespace
}  // namespace taviron
