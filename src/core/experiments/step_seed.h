// The seed of each step of a sweep run. The run's one seed (its `graine`)
// drives SplitMix64, and step k (1 for the first command of the run) takes
// its k-th output, so that the tree, the workload, the parameters' change
// step and the campaign draw from unrelated streams, while the whole run
// still follows from its seed. `balayage --executer` gives each step its
// seed with it; the manifest records each command's seed, so `rejouer`
// needs no derivation.
#pragma once

#include <cstdint>

namespace taviron::experiments {

// The k-th output of SplitMix64 started from run_seed (k >= 1):
// z = run_seed + k * 0x9E3779B97F4A7C15, then the SplitMix64 finaliser.
std::uint64_t step_seed(std::uint64_t run_seed, std::uint64_t k);

}  // namespace taviron::experiments
