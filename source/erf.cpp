// Error-function kernels and the normal and log-normal distributions.
#include "Dravik3DLL.h"
#include "erf_series.h"
#include "kernels.h"
#include "report.h"

#include <cmath>

namespace Quorvel {
namespace {
// 1/sqrt(2*pi), 1/sqrt(2) and sqrt(2), each the nearest double.
constexpr double inv_sqrt_2pi = 0.3989422804014327;
constexpr double inv_sqrt_2 = 0.7071067811865476;
constexpr double sqrt_2 = 1.4142135623730951;
} // namespace

namespace detail {

double erfccheb(double z)
{
    if (z < 0.0) report_domain_error("erfccheb requires nonnegative argument", __FILE__, __LINE__);
    return erfccheb_series(z);
}

double erfc(double x)
{
    // Reflection, erfc(x) = 2 - erfc(-x), hands erfccheb a nonnegative argument for either sign of
    // x.
    return x >= 0.0 ? erfccheb(x) : 2.0 - erfccheb(-x);
}

double erfcinv(double p)
{
    // The inverse is infinite at 0 and 2. Finite end values of 100 and -100 are returned there,
    // before the logarithm below could be taken of zero.
    if (p >= 2.0)
        return -100.0;
    if (p <= 0.0)
        return 100.0;
    // Folds the upper half onto (0, 1] by the symmetry erfcinv(2 - p) = -erfcinv(p): p = 1.5 is
    // solved as 0.5 and the sign is turned at the return.
    double pp = p < 1.0 ? p : 2.0 - p;
    double x = erfcinv_guess(std::sqrt(-2.0 * std::log(pp / 2.0)));
    // Exactly two refinement steps, with no convergence test.
    for (int step = 0; step < 2; ++step)
        x = erfcinv_step(x, erfc(x), pp);
    return p < 1.0 ? x : -x;
}

double normal_inv_cdf(double p, double mu, double sig)
{
    if (sig <= 0.0) report_domain_error("bad sig in Normaldist", __FILE__, __LINE__);
    if (p <= 0.0 || p >= 1.0) report_domain_error("bad p in Normaldist", __FILE__, __LINE__);
    // The range check keeps 2p strictly between 0 and 2, so erfcinv's end values are not reached
    // from here. For p = 0.975, erfcinv(1.95) is about -1.386, and the result is mu + 1.96 sig.
    return mu - erfcinv(2.0 * p) * (sig * sqrt_2);
}

void standard_normal_quantiles_baseline(const double* p, double* out, int count)
{
    // Eight lanes at a time: the two erfc evaluations of each inverse are a
    // long serial chain, and interleaving independent chains lets them
    // overlap. The arithmetic of each lane is that of normal_inv_cdf.
    constexpr int lanes = 8;
    int i = 0;
    for (; count - i >= lanes; i += lanes) { // i + lanes could pass the largest int
        // All eight inputs of a round are read before its outputs are written, so out may be the
        // same array as p. A bad value stops the call with the earlier rounds already written.
        double q[lanes], x[lanes];
        for (int l = 0; l < lanes; ++l) {
            double pl = p[i + l];
            if (pl <= 0.0 || pl >= 1.0)
                normal_inv_cdf(pl, 0.0, 1.0); // reports and throws
            q[l] = 2.0 * pl;
        }
        erfcinv_lanes<lanes>(q, x);
        for (int l = 0; l < lanes; ++l)
            out[i + l] = 0.0 - x[l] * (1.0 * sqrt_2);
    }
    // The up to seven values left over: a count of 20 takes two rounds above and four single steps
    // here.
    for (; i < count; ++i)
        out[i] = normal_inv_cdf(p[i], 0.0, 1.0);
}

} // namespace detail

double Dravik3StatFuncs::NormalP(double x, double mu, double sig)
{
    if (sig <= 0.0) detail::report_domain_error("bad sig in Normaldist", __FILE__, __LINE__);
    double z = (x - mu) / sig;
    return (inv_sqrt_2pi / sig) * std::exp(-0.5 * (z * z));
}

double Dravik3StatFuncs::NormalCDF(double x, double mu, double sig)
{
    if (sig <= 0.0) detail::report_domain_error("bad sig in Normaldist", __FILE__, __LINE__);
    // Uses CDF = erfc(-(x - mu) / (sig * sqrt(2))) / 2. Far below mu the argument is large and
    // positive, so a tiny probability comes straight from the series, not from a difference of
    // near-equal numbers.
    double a = (-inv_sqrt_2 * (x - mu)) / sig;
    return 0.5 * detail::erfc(a);
}

double Dravik3StatFuncs::NormalInvCDF(double p, double mu, double sig)
{
    return detail::normal_inv_cdf(p, mu, sig);
}

double Dravik3StatFuncs::LogNormalP(double x, double mu, double sig)
{
    if (sig <= 0.0) detail::report_domain_error("bad sig in Lognormaldist", __FILE__, __LINE__);
    if (x < 0.0) detail::report_domain_error("bad x in Lognormaldist", __FILE__, __LINE__);
    // The limit at zero, returned early: the formula below would multiply an infinite factor by
    // exp(-infinity) = 0 and yield NaN.
    if (x == 0.0)
        return 0.0;
    double z = (std::log(x) - mu) / sig;
    // The extra 1 / x against NormalP is the derivative of log(x), from the change of variable.
    return (inv_sqrt_2pi / (x * sig)) * std::exp(-0.5 * (z * z));
}

double Dravik3StatFuncs::LogNormalCDF(double x, double mu, double sig)
{
    if (sig <= 0.0) detail::report_domain_error("bad sig in Lognormaldist", __FILE__, __LINE__);
    if (x < 0.0) detail::report_domain_error("bad x in Lognormaldist", __FILE__, __LINE__);
    if (x == 0.0)
        return 0.0;
    double a = (-inv_sqrt_2 * (std::log(x) - mu)) / sig;
    return 0.5 * detail::erfc(a);
}

double Dravik3StatFuncs::LogNormalInvCDF(double p, double mu, double sig)
{
    if (sig <= 0.0) detail::report_domain_error("bad sig in Lognormaldist", __FILE__, __LINE__);
    if (p <= 0.0 || p >= 1.0) detail::report_domain_error("bad p in Lognormaldist", __FILE__, __LINE__);
    // The exponential of the normal quantile; p = 0.5 gives the median, about exp(mu). The checks
    // are made here and not left to normal_inv_cdf, whose messages name Normaldist.
    return std::exp(mu - detail::erfcinv(2.0 * p) * (sig * sqrt_2));
}

} // namespace Quorvel
