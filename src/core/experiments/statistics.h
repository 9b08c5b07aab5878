// Summaries over the seeds of one combination: mean, sample standard
// deviation and the 95 % confidence interval of the mean from Student's t.
// The sweep's resume.csv is built from them.
#pragma once

#include <optional>
#include <vector>

namespace taviron::experiments {

// The p-quantile of Student's t distribution with df degrees of freedom
// (0 < p < 1, df >= 1), to about 1e-12. Throws std::invalid_argument outside
// that domain.
double student_t_quantile(double p, int df);

// The distribution function of Student's t with df degrees of freedom at t.
double student_t_cdf(double t, int df);

struct Summary {
  std::size_t n = 0;
  double moyenne = 0;
  // Sample standard deviation and interval bounds: none below two values.
  std::optional<double> ecart_type;
  std::optional<double> ic95_bas;
  std::optional<double> ic95_haut;
};

// Mean, sample standard deviation (n - 1) and mean ± t(0.975, n - 1) · s / √n.
// Throws std::invalid_argument on an empty list.
Summary summarize(const std::vector<double>& values);

}  // namespace taviron::experiments
