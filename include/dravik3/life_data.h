// A life-data set: exact failures, right-, left- and interval-censored
// observations, each with a count of units.
#ifndef DRAVIK3_LIFE_DATA_H
#define DRAVIK3_LIFE_DATA_H

#include "dravik3/export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dravik3 {

namespace detail {
struct LifeDataAccess;
}

enum class Censoring {
    exact,    // failed at lower == upper
    right,    // survived to lower (a suspension); upper is +infinity
    left,     // failed before upper; lower is 0
    interval  // failed between lower and upper, 0 < lower < upper < infinity
};

// A group of `count` units whose lives all lie in [lower, upper].
struct Observation {
    double lower = 0;
    double upper = 0;
    std::int64_t count = 1;
    Censoring censoring = Censoring::exact;
};

// Observations in the order they were added. Every add_ function checks its
// arguments (finite, non-negative times, lower < upper for an interval,
// count >= 0, and a total of units of at most max_units) and throws
// InvalidData with the reason, leaving the data as they were; a count of 0
// adds nothing.
class DRAVIK3_ANALYSIS_API LifeData {
public:
    // The most units a data set holds: 2^53, so that every total is exact
    // as a double in the estimates.
    static constexpr std::int64_t max_units = std::int64_t{1} << 53;

    void add_failure(double time, std::int64_t count = 1);
    void add_suspension(double time, std::int64_t count = 1);
    void add_left_censored(double upper, std::int64_t count = 1);
    // lower == 0 is a left-censored observation; upper == +infinity a
    // suspension at lower; lower == upper an exact failure.
    void add_interval(double lower, double upper, std::int64_t count = 1);

    // Room for this many observations in all, so that adding them up to
    // there moves nothing (a large data set is then held once).
    void reserve(std::size_t observations);

    // Observations made elsewhere, added after these as add_interval(lower,
    // upper, count) would add each in turn, and with the same checks: an
    // observation it would refuse, or one with a count of 0, makes them all
    // go through add_interval one by one (the first refused throws, leaving
    // the data as they were). Observations just as add_interval would store
    // them (the usual case) are checked side by side and taken without a
    // copy into an empty data set.
    void add_observations(std::vector<Observation> observations);

    const std::vector<Observation>& observations() const { return observations_; }

    // Units, summed over the observations' counts (at most max_units).
    std::int64_t units() const;
    std::int64_t exact_failures() const;
    std::int64_t suspensions() const;
    std::int64_t left_censored() const;
    std::int64_t interval_censored() const;
    // Units known to have failed: exact, left- and interval-censored.
    std::int64_t failures() const;
    // True when every observation is an exact failure or a suspension, the
    // data that rank regression and the Kaplan-Meier estimate take.
    bool right_censored_only() const;

private:
    friend struct detail::LifeDataAccess;
    void append(const Observation& o);

    std::vector<Observation> observations_;
    std::int64_t units_ = 0;
};

} // namespace dravik3

#endif
