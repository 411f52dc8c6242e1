// Nonparametric estimates of a life distribution: Turnbull's maximum
// likelihood estimate of the unreliability for data with any censoring, and
// the Nelson-Aalen cumulative hazard for exact failures and suspensions.
// (The Kaplan-Meier estimate is in fit.h.)
#ifndef DRAVIK3_NONPARAMETRIC_H
#define DRAVIK3_NONPARAMETRIC_H

#include "dravik3/error.h"
#include "dravik3/export.h"
#include "dravik3/fit.h"
#include "dravik3/life_data.h"

#include <cstdint>
#include <vector>

namespace dravik3 {

// ---- Turnbull's estimate ---------------------------------------------------
//
// Turnbull (1976), "The empirical distribution function with arbitrarily
// grouped, censored and truncated data", J. R. Statist. Soc. B 38, 290-295.
// Every observation is a set of times its units failed in: an exact failure
// at t the point [t, t], a suspension at t the times after it (t, inf), a
// left-censored unit [0, upper], an interval-censored one (lower, upper].
// The likelihood depends on the distribution only through the masses it
// puts on the innermost intervals: the intervals whose left end is a lower
// end of some observation and whose right end is the next upper end of one,
// with no other end in between (an exact failure time is the degenerate
// interval [t, t]). The masses that maximise the likelihood are found by
// the self-consistency (EM) iteration from equal masses: each mass is
// multiplied by the expected number of units in its interval over the units,
// until the largest change of a mass in one iteration is at most
// `tolerance`; an iteration that has not got there after `max_iterations` is
// refused (NotEstimable, no_maximum, with the fields "iterations" and
// "change"), never given as a result.
//
// Where the estimate is not unique: within an innermost interval the
// likelihood does not say how the mass is spread, so the unreliability is
// known only at the ends of the innermost intervals (and is flat between
// one interval and the next); in between, any non-decreasing curve from the
// value at its left end to the value at its right end has the same
// likelihood. The result therefore gives each innermost interval with its
// mass and the survival just after it (at its upper end), and no curve
// inside it. The last interval may reach +infinity (units suspended after
// every failure): its mass is known, where in it the units fail is not.
// Rarely the masses themselves are not unique (several sets of masses give
// the same, maximal, likelihood); the iteration then gives the one it
// reaches from equal masses. A mass the maximum puts at 0 is approached
// geometrically and given as the small value reached.
struct TurnbullOptions {
    double tolerance = 1e-12;           // the largest change of a mass in the last iteration, in (0, 1)
    std::int64_t max_iterations = 100000; // at least 1
};

struct TurnbullInterval {
    double lower = 0;    // the interval (lower, upper]; [t, t] for an exact failure time; the
    double upper = 0;    // first, from a left-censored unit, may be [0, upper]; upper may be +infinity
    double mass = 0;     // the probability of failing in it
    double survival = 0; // just after it: the masses of the intervals after it, summed
};

struct TurnbullEstimate {
    std::vector<TurnbullInterval> intervals; // ascending, disjoint
    std::int64_t units = 0;
    std::int64_t iterations = 0;
    double largest_change = 0; // of a mass in the last iteration
    double log_likelihood = 0; // the sum of count * ln P(observation)
};

// Throws InvalidData (empty_data) for data without units, InvalidArgument
// (option_out_of_range, with the "option") for options outside their range
// and NotEstimable (no_maximum) when the iteration does not converge. Data
// of suspensions only give one interval, from the last suspension to
// +infinity, with mass 1. The same units give the same bits whatever the
// order and grouping of the observations that hold them.
DRAVIK3_ANALYSIS_API TurnbullEstimate turnbull(const LifeData& data, const TurnbullOptions& options = {});

// ---- The Nelson-Aalen cumulative hazard ---------------------------------------
//
// Nelson (1972), "Theory and applications of hazard plotting for censored
// failure data", Technometrics 14, 945-966; Aalen (1978), Ann. Statist. 6,
// 701-726. For exact failures and suspensions: at each failure time the d
// units failed there over the n at risk (the units with a time at or after
// it: suspensions at a failure time are still at risk), H = sum d / n; its
// variance sum d / n^2; two-sided bounds at `level` on the log scale,
// H exp(-+ z se / H) with z the normal quantile at (1 + level) / 2; and the
// reliability exp(-H). One step per distinct failure time, ascending.
struct NelsonAalenStep {
    double time = 0;         // a failure time
    std::int64_t at_risk = 0;
    std::int64_t failed = 0;
    double cumulative_hazard = 0; // just after time
    double se = 0;                // standard error of the cumulative hazard
    Interval bounds;              // of the cumulative hazard
    double reliability = 0;       // exp(-cumulative_hazard)
};

// Throws InvalidData for data without units (empty_data) and for left- or
// interval-censored units (censoring_not_supported, with the fields "left"
// and "interval": their counts), InvalidArgument for a level outside (0, 1)
// (level_out_of_range). Data of suspensions only give no step: the
// cumulative hazard is 0 up to the last suspension.
DRAVIK3_ANALYSIS_API std::vector<NelsonAalenStep> nelson_aalen(const LifeData& data, double level = 0.90);

} // namespace dravik3

#endif
