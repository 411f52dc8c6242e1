// The Nelson-Aalen estimate of the cumulative hazard of exact failures and
// suspensions: at each failure time d failed of the n at risk add d / n to
// the hazard and d / n^2 to its variance; the bounds are on the log scale,
// H exp(-+ z se / H), and the reliability is exp(-H).
#include "number_text.h"

#include "dravik3/error.h"
#include "dravik3/nonparametric.h"
#include "entry_guard.h"

#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace dravik3 {

namespace {

struct AtTime {
    double time;
    std::int64_t failed;
    std::int64_t suspended;
};

using detail::text;

} // namespace

static std::vector<NelsonAalenStep> nelson_aalen_unguarded(const LifeData& data, double level)
{
    if (!(level > 0.0 && level < 1.0))
        throw InvalidArgument("the confidence level must lie in (0, 1), got " + text(level),
                              Reason{ErrorCode::level_out_of_range, {{"level", level, ""}}});
    const std::int64_t left = data.left_censored();
    const std::int64_t interval = data.interval_censored();
    if (left > 0 || interval > 0)
        throw InvalidData("the Nelson-Aalen estimate takes exact failures and suspensions only, not left- or "
                          "interval-censored units (Turnbull's estimate takes them)",
                          Reason{ErrorCode::censoring_not_supported,
                                 {{"left", static_cast<double>(left), ""},
                                  {"interval", static_cast<double>(interval), ""}}});
    if (data.units() == 0)
        throw InvalidData("the Nelson-Aalen estimate needs at least one unit; the data are empty",
                          Reason{ErrorCode::empty_data, {}});

    std::vector<AtTime> times;
    times.reserve(data.observations().size());
    for (const Observation& o : data.observations()) {
        if (o.count == 0)
            continue;
        if (o.censoring == Censoring::exact)
            times.push_back(AtTime{o.lower, o.count, 0});
        else
            times.push_back(AtTime{o.lower, 0, o.count});
    }
    std::sort(times.begin(), times.end(), [](const AtTime& a, const AtTime& b) { return a.time < b.time; });

    const boost::math::normal_distribution<double> standard;
    const double z = boost::math::quantile(boost::math::complement(standard, (1.0 - level) / 2.0));

    std::vector<NelsonAalenStep> steps;
    std::int64_t at_risk = data.units();
    double hazard = 0.0;
    double variance = 0.0;
    std::size_t i = 0;
    while (i < times.size()) {
        // Every observation at this time: the units suspended at a failure
        // time are still at risk at it.
        const double t = times[i].time;
        std::int64_t failed = 0;
        std::int64_t suspended = 0;
        for (; i < times.size() && times[i].time == t; ++i) {
            failed += times[i].failed;
            suspended += times[i].suspended;
        }
        if (failed > 0) {
            const double n = static_cast<double>(at_risk);
            const double d = static_cast<double>(failed);
            hazard += d / n;
            variance += d / (n * n);
            NelsonAalenStep step;
            step.time = t;
            step.at_risk = at_risk;
            step.failed = failed;
            step.cumulative_hazard = hazard;
            step.se = std::sqrt(variance);
            const double w = z * step.se / hazard;
            step.bounds.lower = hazard * std::exp(-w);
            step.bounds.upper = hazard * std::exp(w);
            step.reliability = std::exp(-hazard);
            steps.push_back(step);
        }
        at_risk -= failed + suspended;
    }
    return steps;
}

// The public entry point: every failure reaches the host as a dravik3::Error.

std::vector<NelsonAalenStep> nelson_aalen(const LifeData& data, double level)
{
    return detail::guarded("the Nelson-Aalen estimate", [&] { return nelson_aalen_unguarded(data, level); });
}

} // namespace dravik3
