#include "store/random_source.h"

#include <chrono>

#include "store/errors.h"

namespace taviron {

RandomSource::RandomSource(std::optional<std::uint64_t> fixed_seed) : fixed_(fixed_seed) {
  if (fixed_) {
    engine_.seed(*fixed_);
  } else {
    reseed_from_clock();
  }
}

void RandomSource::set_seed(std::optional<std::uint64_t> seed) {
  fixed_ = seed;
  if (fixed_) {
    engine_.seed(*fixed_);
  } else {
    reseed_from_clock();
  }
}

void RandomSource::reseed_from_clock() {
  if (fixed_) return;  // one repeatable stream for the whole run
  auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  engine_.seed(static_cast<std::uint64_t>(now));
}

int RandomSource::uniform(int n) {
  if (n < 1) throw TavironError("Tirage aléatoire sur un ensemble vide");
  std::uniform_int_distribution<int> dist(0, n - 1);
  return dist(engine_);
}

}  // namespace taviron
