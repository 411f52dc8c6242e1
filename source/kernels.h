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

// The variants behind standard_normal_quantiles, each with its contract and
// its bits: eight interleaved lanes for any x86-64 (or other) processor, and
// sixteen lanes on the AVX2 vector units. The AVX2 variant, and the erfc and
// erfcinv block evaluations beside it (per element the bits of erfc and
// erfcinv), exist only where avx2_lanes_built() is true and may be called
// only where avx2_lanes_usable() is.
void standard_normal_quantiles_baseline(const double* p, double* out, int count);
void standard_normal_quantiles_avx2(const double* p, double* out, int count);
void erfc_block_avx2(const double* x, double* out, int count);
void erfcinv_block_avx2(const double* p, double* out, int count);
bool avx2_lanes_built() noexcept;
bool avx2_lanes_usable() noexcept;

// Which variant standard_normal_quantiles runs: chosen by processor feature,
// or fixed (for tests and benchmarks; a fixed avx2 falls back to the baseline
// where it is not usable). Returns the previous setting.
enum class QuantileLanes { automatic, baseline, avx2 };
QuantileLanes select_quantile_lanes(QuantileLanes lanes) noexcept;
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
