// Error-function kernels and the normal and log-normal distributions.
#include "Dravik3DLL.h"
#include "erf_series.h"
#include "kernels.h"
#include "report.h"

#include <cmath>

namespace Quorvel {
namespace detail {

double erfccheb(double z)
{
    if (z < 0.0) report_domain_error("erfccheb requires nonnegative argument", __FILE__, __LINE__);
    return erfccheb_series(z);
}

double erfc(double x)
{
    return x >= 0.0 ? erfccheb(x) : 2.0 - erfccheb(-x);
}

double erfcinv(double p)
{
    if (p >= 2.0)
        return -100.0;
    if (p <= 0.0)
        return 100.0;
    double pp = p < 1.0 ? p : 2.0 - p;
    double t = std::sqrt(-2.0 * std::log(pp / 2.0));
    // Initial guess and two Newton-like steps; constants from Numerical
    // Recipes, 3rd edition, section 6.2.2 (inverffc).
    double x = -0.70711 * ((2.30753 + 0.27061 * t) / (1.0 + t * (0.99229 + 0.04481 * t)) - t);
    for (int step = 0; step < 2; ++step) {
        double err = erfc(x) - pp;
        x = x + err / (1.1283791670955126 * std::exp(-(x * x)) - x * err);
    }
    return p < 1.0 ? x : -x;
}

double normal_inv_cdf(double p, double mu, double sig)
{
    if (sig <= 0.0) report_domain_error("bad sig in Normaldist", __FILE__, __LINE__);
    if (p <= 0.0 || p >= 1.0) report_domain_error("bad p in Normaldist", __FILE__, __LINE__);
    return mu - erfcinv(2.0 * p) * (sig * 1.4142135623730951);
}

} // namespace detail

// 1/sqrt(2*pi), 1/sqrt(2) and sqrt(2), each the nearest double.
namespace {
constexpr double inv_sqrt_2pi = 0.3989422804014327;
constexpr double inv_sqrt_2 = 0.7071067811865476;
constexpr double sqrt_2 = 1.4142135623730951;
} // namespace

double Dravik3StatFuncs::NormalP(double x, double mu, double sig)
{
    if (sig <= 0.0) detail::report_domain_error("bad sig in Normaldist", __FILE__, __LINE__);
    double z = (x - mu) / sig;
    return (inv_sqrt_2pi / sig) * std::exp(-0.5 * (z * z));
}

double Dravik3StatFuncs::NormalCDF(double x, double mu, double sig)
{
    if (sig <= 0.0) detail::report_domain_error("bad sig in Normaldist", __FILE__, __LINE__);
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
    if (x == 0.0)
        return 0.0;
    double z = (std::log(x) - mu) / sig;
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
    return std::exp(mu - detail::erfcinv(2.0 * p) * (sig * sqrt_2));
}

} // namespace Quorvel
