// The one adapter between the analysis library and the fixed library
// Dravik3DLL: its sample form, its count limit, its median ranks, and the
// translation of its failure reports. Every call of Dravik3DLL's life-data
// operations goes through here or through a Sample made here.
#ifndef DRAVIK3_FIXED_LIBRARY_H
#define DRAVIK3_FIXED_LIBRARY_H

#include "dravik3/life_data.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace dravik3::detail {

// A data set in the fixed library's sample form: ascending times, a failure
// as its (positive) time, a suspension as its time negated (or 0: a
// non-positive entry counts by its position only), a failure before a
// suspension at the same time, equal observations in their order.
struct Sample {
    std::vector<double> values;
    int n = 0;
    int failures = 0;
};

namespace fixed {

// The most units one call of the fixed library takes (its counts are int).
constexpr std::int64_t max_units = INT_MAX;

// units as the fixed library's count; InvalidData (too_many_units) naming
// `what` ("rank regression") when there are more than it takes.
int count_of(std::int64_t units, const char* what);

// The sample of exact failures and suspensions, for `what` (the messages'
// subject: "rank regression", "median ranks"). InvalidData when the data
// hold left- or interval-censored units (censoring_not_supported), a failure
// at time 0 or below (failure_at_zero) or more units than the fixed library
// counts (too_many_units).
Sample sample_of(const LifeData& data, const char* what = "rank regression");

// The median ranks of the sample's failures, in their order (Johnson's
// adjusted ranks, Benard's approximation).
std::vector<double> median_ranks(Sample& sample);

// The Weibull and exponential quantiles: Dravik3DLL's, but for p below
// 2^-13, where its 1 - p keeps fewer than 40 of the 53 bits of p (and below
// 2^-53 none: the quantile would be 0), the same formula with ln(1 - p) taken
// as log1p(-p).
constexpr double accurate_quantile_below = 1.0 / 8192;
double weibull_quantile(double p, double shape, double scale);
double exponential_quantile(double p, double rate);

} // namespace fixed
} // namespace dravik3::detail

#endif
