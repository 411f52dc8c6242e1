#include "beta_binomial.h"
#include "number_text.h"

#include "dravik3/error.h"

#include <boost/math/distributions/beta.hpp>

#include <cmath>
#include <string>

namespace dravik3::detail {

namespace {

// Computed in double throughout; the arguments are checked here, so Boost's
// own domain errors cannot arise.
using Policy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;
using Beta = boost::math::beta_distribution<double, Policy>;

} // namespace

// With suspensions the rank is Johnson's adjusted rank and n counts every
// unit: the order-statistic distribution beta(rank, n - rank + 1) is used
// with the non-integer rank as it stands.
Interval beta_binomial_bounds(double rank, double n, double level, Sides sides) {
    if (!(level > 0.0 && level < 1.0)) {
        throw InvalidArgument("the confidence level must lie in (0, 1), got " + text(level));
    }
    if (!(n >= 1.0 && std::isfinite(n))) {
        throw InvalidArgument("beta-binomial bounds need at least one unit, got " + text(n));
    }
    if (!(rank >= 1.0 && rank <= n)) {
        throw InvalidArgument("beta-binomial bounds: the rank " + text(rank) + " lies outside [1, " + text(n) + "]");
    }
    const Beta dist(rank, n - rank + 1.0);
    Interval out;
    switch (sides) {
    case Sides::two_sided:
        out.lower = boost::math::quantile(dist, (1.0 - level) / 2.0);
        out.upper = boost::math::quantile(boost::math::complement(dist, (1.0 - level) / 2.0));
        break;
    case Sides::lower:
        out.lower = boost::math::quantile(dist, 1.0 - level);
        out.upper = 1.0;
        break;
    case Sides::upper:
        out.lower = 0.0;
        out.upper = boost::math::quantile(dist, level);
        break;
    }
    return out;
}

} // namespace dravik3::detail
