// Risk sets of exact failures and suspensions (see risk_sets.h).
#include "risk_sets.h"

#include <boost/math/distributions/normal.hpp>

#include <algorithm>

namespace dravik3::detail {

namespace {

// Sorts exact failures and suspensions by time and sweeps them once, counting the units still on
// test, to give one entry for each distinct failure time. A separate helper turns a confidence
// level into a normal quantile.
struct AtTime {
    double time;
    std::int64_t failed;
    std::int64_t suspended;
};

} // namespace

std::vector<RiskSet> failure_risk_sets(const LifeData& data)
{
    std::vector<AtTime> times;
    times.reserve(data.observations().size());
    std::int64_t units = 0;
    for (const Observation& o : data.observations()) {
        if (o.censoring == Censoring::exact)
            times.push_back(AtTime{o.lower, o.count, 0});
        else
            times.push_back(AtTime{o.lower, 0, o.count});
        units += o.count;
    }
    std::sort(times.begin(), times.end(), [](const AtTime& a, const AtTime& b) { return a.time < b.time; });

    std::vector<RiskSet> sets;
    std::int64_t at_risk = units;
    std::size_t i = 0;
    while (i < times.size()) {
        const double t = times[i].time;
        std::int64_t failed = 0;
        std::int64_t suspended = 0;
        for (; i < times.size() && times[i].time == t; ++i) {
            failed += times[i].failed;
            suspended += times[i].suspended;
        }
        if (failed > 0)
            sets.push_back(RiskSet{t, at_risk, failed});
        // Units leave only after the entry is made, so a tied suspension still counts: 5 units
        // with 1 failed and 2 suspended here give at_risk 5, then 2.
        at_risk -= failed + suspended;
    }
    return sets;
}

double two_sided_z(double level)
{
    const boost::math::normal_distribution<double> standard;
    // Level 0.95 leaves 0.025 in the upper tail, so z is about 1.96.
    return boost::math::quantile(boost::math::complement(standard, (1.0 - level) / 2.0));
}

} // namespace dravik3::detail
