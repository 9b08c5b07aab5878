// The uniform integer source of every random draw. Reseeded from the clock at
// each generation and change step; with a fixed seed the whole run draws one
// repeatable stream instead.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

namespace taviron {

class RandomSource {
 public:
  // Without a seed, draws are seeded from the clock; with one, they repeat.
  explicit RandomSource(std::optional<std::uint64_t> fixed_seed = std::nullopt);
  // The reseeding point of a generation or change step.
  void reseed_from_clock();
  // A uniform integer in 0 .. n-1 (n >= 1).
  int uniform(int n);
  bool fixed() const { return fixed_.has_value(); }

 private:
  std::optional<std::uint64_t> fixed_;
  std::mt19937_64 engine_;
};

}  // namespace taviron
