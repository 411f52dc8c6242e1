// The location of a three-parameter model by rank regression: the shift of
// the failure times that makes the model's probability plot of ln(t - g)
// straightest (the Weibull and log-normal papers).
#ifndef DRAVIK3_RR_LOCATION_H
#define DRAVIK3_RR_LOCATION_H

#include <cstddef>

namespace dravik3::detail {

// The rank axis of a paper: y = ln(-ln(1 - F)) (Weibull) or the standard
// normal quantile of F (log-normal).
using RankAxis = double (*)(double F);
double weibull_rank_axis(double F);
double normal_rank_axis(double F);

// The location g in [0, hi] at which the correlation r(g) of ln(t_i - g) with
// y_i = rank_axis(F_i) is largest, found to about 40 bits. The failures t_i
// are the positive entries of `sample` (n entries, ascending, hi below the
// first failure) and F_i their median ranks, `ranks` (m of them). `work`
// holds m doubles for the search.
//
// The correlation is maximised where its derivative in g changes sign: a
// grid over [0, hi] on a subsample of the failures (the earliest, which
// steer the plot near the first failure, and an even spread of the rest)
// finds the maximum's neighbourhood, and the root of the derivative on all
// the failures is then bracketed and found by TOMS 748. The grid's last
// step is searched again on a grid closing in on hi geometrically, since
// the correlation changes there on the scale of t1 - g, and the higher peak
// is taken. Each evaluation on all the failures is one logarithm and one
// division per failure. Gives 0 when the correlation falls from g = 0 and
// hi when it rises all the way.
double rr_location(const double* sample, std::size_t n, const double* ranks, std::size_t m, double hi,
                   RankAxis rank_axis, double* work);

} // namespace dravik3::detail

#endif
