// The seeds of a sweep run's steps: SplitMix64's outputs from the run's seed,
// as the README states them (the reference outputs of the generator), and
// never one raw stream for two steps.
#include "experiments/step_seed.h"

#include <gtest/gtest.h>

#include <set>

namespace taviron::experiments {
namespace {

struct SeedCase {
  const char* name;
  std::uint64_t run_seed;
  std::uint64_t k;
  std::uint64_t expected;
};

TEST(StepSeed, IsTheKthOutputOfSplitMix64FromTheRunSeed) {
  const SeedCase cases[] = {
      {"seed 0, first step", 0, 1, 0xE220A8397B1DCDAFULL},
      {"seed 0, second step", 0, 2, 0x6E789E6AA1B965F4ULL},
      {"seed 1234567, first step", 1234567, 1, 6457827717110365317ULL},
      {"seed 1234567, second step", 1234567, 2, 3203168211198807973ULL},
  };
  for (const auto& c : cases) EXPECT_EQ(step_seed(c.run_seed, c.k), c.expected) << c.name;
}

TEST(StepSeed, StepsOfNeighbouringRunsNeverShareASeed) {
  // Runs 1..50 of a plan, 6 steps each: 300 different seeds, where the run's
  // own seed given to every step made 50.
  std::set<std::uint64_t> seen;
  for (std::uint64_t run = 1; run <= 50; ++run)
    for (std::uint64_t k = 1; k <= 6; ++k) {
      const std::uint64_t s = step_seed(run, k);
      EXPECT_TRUE(seen.insert(s).second) << "run " << run << ", step " << k;
    }
}

}  // namespace
}  // namespace taviron::experiments
