/*
 * Wraps one 64-bit Mersenne Twister that either repeats from a fixed seed or restarts from the
 * clock. While fixed_ holds a value, reseed_from_clock returns at once, so callers may call it at
 * each step in either mode.
 */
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

std::optional<std::uint64_t> seed_from_text(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned arithmetic wraps silently: after
    // 1844674407370955161, a last digit 5 gives exactly UINT64_MAX and passes, while 6 is refused.
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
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
  ++draws_;
  return dist(engine_);
}

double RandomSource::unit() {
  ++draws_;
  // The largest result is (2^53 - 1) / 2^53, so 1.0 is not reached.
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

}  // namespace taviron
