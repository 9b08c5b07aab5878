// The uniform generator's output for fixed seeds, recorded from the program
// as it drew before the other generator choices existed: the default must
// keep drawing exactly these workloads, row for row.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "store/random_source.h"
#include "support/fixtures.h"
#include "workload/distrib_req_p.h"
#include "workload_fixture.h"

namespace taviron::test {
namespace {

// demande in key order, one "Debut,RW,Client,Dt" line per row.
std::string demande_lines(Database& db) {
  std::ostringstream out;
  for (const Req& r : requests(db, "demande"))
    out << r.debut << ',' << r.rw << ',' << r.client << ',' << r.dt << '\n';
  return out.str();
}

// FNV-1a over the text: a short fingerprint of a large workload.
std::uint64_t fingerprint(const std::string& text) {
  std::uint64_t h = 1469598103934665603ULL;
  for (char ch : text) {
    h ^= static_cast<unsigned char>(ch);
    h *= 1099511628211ULL;
  }
  return h;
}

struct PinnedCase {
  const char* name;
  std::uint64_t seed;
  int levels;  // generated default tree
  const char* mean;
  bool read_only;
  bool single_item;
  std::size_t rows;
  std::uint64_t fingerprint;
  friend void PrintTo(const PinnedCase& c, std::ostream* os) { *os << c.name; }
};

class UniformPinnedTest : public StoreTest, public ::testing::WithParamInterface<PinnedCase> {};

TEST_P(UniformPinnedTest, DrawsTheRecordedWorkload) {
  const PinnedCase& c = GetParam();
  bd().random.set_seed(c.seed);
  generate_tree(bd(), c.levels);
  Tdistrib_req_f form(bd());
  form.mean_text = c.mean;
  form.read_only = c.read_only;
  form.single_item = c.single_item;
  form.distribuer();
  const std::string lines = demande_lines(db());
  EXPECT_EQ(requests(db(), "demande").size(), c.rows) << c.name;
  EXPECT_EQ(fingerprint(lines), c.fingerprint)
      << c.name << ": the workload drawn differs from the recorded one";
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, UniformPinnedTest,
    ::testing::Values(
        PinnedCase{"NineLevelsMeanFifty", 7, 9, "50", false, false, 4950, 9072068908601370501ULL},
        PinnedCase{"FiveLevelsReadOnly", 11, 5, "20", true, false, 640, 13101920815574228476ULL},
        PinnedCase{"FourLevelsOneItem", 12, 4, "30", false, true, 480, 3495168112476782488ULL},
        PinnedCase{"ThreeLevelsBothBoxes", 13, 3, "9", true, true, 72, 2823565934487803106ULL}),
    [](const ::testing::TestParamInfo<PinnedCase>& param_info) {
      return std::string(param_info.param.name);
    });

// The smallest case written out whole, so a change shows the first row that differs.
TEST_F(StoreTest, FourLevelMeanFiveDrawsTheRecordedRows) {
  bd().random.set_seed(2024);
  generate_tree(bd(), 4);
  Tdistrib_req_f form(bd());
  form.mean_text = "5";
  form.distribuer();
  // The file is a request trace: its header, then the rows.
  EXPECT_EQ("debut,rw,client,donnee\n" + demande_lines(db()),
            read_text(std::string(TAVIRON_TEST_DATA) + "/demande_uniforme_graine2024.csv"));
}

}  // namespace
}  // namespace taviron::test
