/*
 * Computes the k-th output directly from the seed, keeping no generator state; the unsigned
 * arithmetic wraps modulo 2^64.
 */
#include "experiments/step_seed.h"

namespace taviron::experiments {

std::uint64_t step_seed(std::uint64_t run_seed, std::uint64_t k) {
  std::uint64_t z = run_seed + k * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

}  // namespace taviron::experiments
