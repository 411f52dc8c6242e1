// The exponential distribution.
#include "Dravik3DLL.h"
#include "report.h"

#include <cmath>

namespace Quorvel {

double Dravik3StatFuncs::ExpP(double x, double bet)
{
    if (bet <= 0.0) detail::report_domain_error("bad bet in Expondist", __FILE__, __LINE__);
    if (x < 0.0) detail::report_domain_error("bad x in Expondist", __FILE__, __LINE__);
    // With bet as a rate, the density starts at bet for x = 0 and has mean 1 / bet.
    return bet * std::exp(-(x * bet));
}

double Dravik3StatFuncs::ExpCDF(double x, double bet)
{
    if (bet <= 0.0) detail::report_domain_error("bad bet in Expondist", __FILE__, __LINE__);
    if (x < 0.0) detail::report_domain_error("bad x in Expondist", __FILE__, __LINE__);
    return 1.0 - std::exp(-(x * bet));
}

double Dravik3StatFuncs::ExpInvCDF(double p, double bet)
{
    if (bet <= 0.0) detail::report_domain_error("bad bet in Expondist", __FILE__, __LINE__);
    // p = 0 is allowed and gives zero; p = 1 is refused because its quantile is infinite, the
    // logarithm below being taken of 0.
    if (p < 0.0 || p >= 1.0) detail::report_domain_error("bad p in Expondist", __FILE__, __LINE__);
    // Solves p = 1 - exp(-x * bet) for x: p = 0.5 with bet = 2 gives 0.6931 / 2 = 0.3466.
    return -(std::log(1.0 - p) / bet);
}

} // namespace Quorvel
