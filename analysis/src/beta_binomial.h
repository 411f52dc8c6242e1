// Beta-binomial bounds on the unreliability at an ordered failure: the
// unreliability at the i-th of n ordered failures follows a beta(i, n - i + 1)
// distribution, whose quantiles at (1 - level)/2 and (1 + level)/2 (the 5 %
// and 95 % ranks at a level of 0.90) bound it.
#ifndef DRAVIK3_BETA_BINOMIAL_H
#define DRAVIK3_BETA_BINOMIAL_H

#include "dravik3/fit.h"

namespace dravik3::detail {

// rank: the (possibly adjusted, non-integer) rank of the failure, 1 <= rank
// <= n; n: the number of units, suspensions included; level in (0, 1).
// A one-sided bound leaves the other end at 0 (lower) or 1 (upper).
Interval beta_binomial_bounds(double rank, double n, double level, Sides sides);

} // namespace dravik3::detail

#endif
