// The uniform integer source of every random draw. Reseeded from the clock at
// each generation and change step; with a fixed seed the whole run draws one
// repeatable stream instead.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace taviron {

// A seed written as decimal digits, within 64 bits; nothing for any other text.
std::optional<std::uint64_t> seed_from_text(const std::string& text);

class RandomSource {
 public:
  // Without a seed, draws are seeded from the clock; with one, they repeat.
  explicit RandomSource(std::optional<std::uint64_t> fixed_seed = std::nullopt);
  // The reseeding point of a generation or change step.
  void reseed_from_clock();
  // A uniform integer in 0 .. n-1 (n >= 1).
  int uniform(int n);
  // A uniform real in [0, 1): the top 53 bits of one draw of the engine.
  double unit();
  bool fixed() const { return fixed_.has_value(); }
  // The seed in force; nothing while the draws follow the clock.
  std::optional<std::uint64_t> seed() const { return fixed_; }
  // Whether anything was drawn since the source was made: a command that drew
  // nothing gives the same result under any seed.
  bool drawn() const { return draws_ > 0; }
  // Restarts the stream from the seed, or goes back to the clock (reseeded
  // now and at every reseeding point) with nothing.
  void set_seed(std::optional<std::uint64_t> seed);

 private:
  std::optional<std::uint64_t> fixed_;
  std::mt19937_64 engine_;
  std::uint64_t draws_ = 0;
};

}  // namespace taviron
