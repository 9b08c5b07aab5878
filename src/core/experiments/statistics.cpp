/*
 * Computes a mean with its Student confidence interval using only the standard maths functions.
 * The summary asks for a quantile, which is found by bisection on the distribution function; that
 * function in turn rests on the incomplete beta function, evaluated by a continued fraction.
 */
#include "experiments/statistics.h"

#include <cmath>
#include <stdexcept>

namespace taviron::experiments {
namespace {

// Continued fraction of the regularized incomplete beta function (modified
// Lentz), valid for x < (a + 1) / (a + b + 2).
double beta_fraction(double a, double b, double x) {
  // Stands in for a denominator that comes too close to zero, so the inversions that follow stay
  // finite.
  constexpr double tiny = 1e-300;
  // Smaller than the gap between 1 and its neighbouring doubles, so the loop ends early only once
  // a step is exactly 1.
  constexpr double eps = 1e-16;
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  if (std::fabs(d) < tiny) d = tiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 1000; ++m) {
    const double dm = m;
    double num = dm * (b - dm) * x / ((a + 2 * dm - 1) * (a + 2 * dm));
    d = 1.0 + num * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + num / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    h *= d * c;
    num = -(a + dm) * (a + b + dm) * x / ((a + 2 * dm) * (a + 2 * dm + 1));
    d = 1.0 + num * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + num / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1.0) < eps) break;
  }
  return h;
}

// I_x(a, b).
double incomplete_beta(double a, double b, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  // Worked out in logarithms because the gamma values themselves would overflow for large a or b.
  const double front =
      std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
  if (x < (a + 1) / (a + b + 2)) return front * beta_fraction(a, b, x) / a;
  // Uses I_x(a, b) = 1 - I_(1-x)(b, a) to bring the fraction back into its valid range: with a = b
  // = 0.5 the limit is 0.5, so x = 0.9 is evaluated at 0.1.
  return 1.0 - front * beta_fraction(b, a, 1.0 - x) / b;
}

}  // namespace

double student_t_cdf(double t, int df) {
  if (df < 1) throw std::invalid_argument("degrés de liberté < 1");
  const double v = df;
  // Area beyond |t| on one side. For df = 1 and t = 1, x is 0.5 and the tail 0.25, giving 0.75.
  const double tail = 0.5 * incomplete_beta(v / 2, 0.5, v / (v + t * t));
  return t >= 0 ? 1.0 - tail : tail;
}

double student_t_quantile(double p, int df) {
  if (df < 1 || !(p > 0 && p < 1)) throw std::invalid_argument("quantile de Student hors domaine");
  if (p == 0.5) return 0;
  if (p < 0.5) return -student_t_quantile(1 - p, df);
  double lo = 0, hi = 1;
  // Doubles hi until the quantile lies between lo and hi; for p = 0.975 and df = 1 (about 12.706)
  // this stops at 8 and 16.
  while (student_t_cdf(hi, df) < p) {
    lo = hi;
    hi *= 2;
  }
  for (int i = 0; i < 200 && hi - lo > 1e-13 * hi; ++i) {
    const double mid = 0.5 * (lo + hi);
    (student_t_cdf(mid, df) < p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

Summary summarize(const std::vector<double>& values) {
  if (values.empty()) throw std::invalid_argument("résumé d'une liste vide");
  Summary s;
  s.n = values.size();
  double sum = 0;
  for (double v : values) sum += v;
  s.moyenne = sum / static_cast<double>(s.n);
  // A single value leaves zero degrees of freedom, so the spread and the bounds stay empty.
  if (s.n < 2) return s;
  double squares = 0;
  for (double v : values) squares += (v - s.moyenne) * (v - s.moyenne);
  const double sd = std::sqrt(squares / static_cast<double>(s.n - 1));
  const double half =
      student_t_quantile(0.975, static_cast<int>(s.n - 1)) * sd / std::sqrt(static_cast<double>(s.n));
  s.ecart_type = sd;
  s.ic95_bas = s.moyenne - half;
  s.ic95_haut = s.moyenne + half;
  return s;
}

}  // namespace taviron::experiments
