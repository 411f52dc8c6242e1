// Internal special-function kernels and helpers shared by the library's
// source files. None of these is exported.
#ifndef DRAVIK3_KERNELS_H
#define DRAVIK3_KERNELS_H

#include <cstdint>

namespace Quorvel {
namespace detail {

// Complementary error function for z >= 0 (domain error for z < 0).
double erfccheb(double z);
// Complementary error function for any x.
double erfc(double x);
// Inverse of erfc on (0, 2); -100 for p >= 2 and 100 for p <= 0.
double erfcinv(double p);
// ln Gamma(x) for x > 0 (domain error for x <= 0).
double gammln(double x);

// Standard normal quantile with the argument checks of NormalInvCDF.
double normal_inv_cdf(double p, double mu, double sig);
// Standard normal quantiles of count probabilities, each the same bits as
// normal_inv_cdf(p[i], 0, 1); a probability outside (0, 1) raises that
// function's domain error, for the first such p in index order.
void standard_normal_quantiles(const double* p, double* out, int count);
// The Weibull mean shared by both exported names.
double weibull_mean(double scale, double shape);

// The running totals of the reliability-growth fit: the cumulative time and
// the four sums of X = ln T, X*X, Y = ln M and Y*X.
struct GrowthSums {
    double cumulative = 0.0, x = 0.0, xx = 0.0, y = 0.0, xy = 0.0;
};
// Adds the terms of failures first..last (the times indexed from 1, as the
// growth fit reads them) to the totals, in increasing index order.
void add_growth_terms(const double* x, std::int64_t first, std::int64_t last, GrowthSums& sums);

// First value of the 64-bit generator built from seed.
std::uint64_t ran64_first(std::uint64_t seed) noexcept;
// That value scaled to [0, 1].
double ran64_uniform(std::uint64_t seed) noexcept;

} // namespace detail
} // namespace Quorvel

#endif
