// The log-gamma kernel.
#include "kernels.h"
#include "report.h"

#include <cmath>

namespace Quorvel {
namespace detail {
namespace {

// Series coefficients g0..g13 of the Lanczos-type approximation with shift
// 671/128. Source: Numerical Recipes, 3rd edition (Press et al., 2007),
// section 6.1, function gammln, table cof[14].
constexpr double gammln_series[14] = {
    57.15623566586292,       -59.59796035547549,     14.136097974741746,     -0.4919138160976202,
    3.399464998481189e-05,   4.652362892704858e-05,  -9.837447530487956e-05, 0.0001580887032249125,
    -0.00021026444172410488, 0.00021743961811521265, -0.0001643181065367639, 8.441822398385275e-05,
    -2.6190838401581408e-05, 3.6899182659531625e-06};

// sqrt(2*pi) as the published routine holds it: one unit in the last place
// above the nearest double. Written out so that no run-time rounding enters.
constexpr double gammln_sqrt_2pi = 2.5066282746310007;

} // namespace

double gammln(double x)
{
    if (x <= 0.0) report_domain_error("bad arg in gammln", __FILE__, __LINE__);
    double tmp = x + 5.2421875;
    tmp = (x + 0.5) * std::log(tmp) - tmp;
    double ser = 0.9999999999999971;
    double y = x;
    for (double g : gammln_series) {
        y = y + 1.0;
        ser = ser + g / y;
    }
    return tmp + std::log(gammln_sqrt_2pi * ser / x);
}

} // namespace detail
} // namespace Quorvel
