// Kaplan-Meier product-limit estimate of the reliability with Greenwood's
// variance. The bounds are taken on the log of the reliability,
// exp(ln R -+ z se(ln R)) with se(ln R) = sqrt(sum d / (n (n - d))), the
// upper end clipped at 1; where R reaches 0 the estimate, its standard
// error and both bounds are 0.
#include "number_text.h"

#include "dravik3/error.h"
#include "entry_guard.h"
#include "dravik3/fit.h"

#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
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

static std::vector<KaplanMeierStep> kaplan_meier_unguarded(const LifeData& data, double level) {
    if (!(level > 0.0 && level < 1.0)) {
        throw InvalidArgument("the confidence level must lie in (0, 1), got " + text(level));
    }
    std::vector<AtTime> times;
    times.reserve(data.observations().size());
    std::int64_t units = 0;
    std::int64_t failures = 0;
    for (const Observation& o : data.observations()) {
        switch (o.censoring) {
        case Censoring::exact:
            times.push_back(AtTime{o.lower, o.count, 0});
            failures += o.count;
            break;
        case Censoring::right:
            times.push_back(AtTime{o.lower, 0, o.count});
            break;
        case Censoring::left:
        case Censoring::interval:
            throw InvalidData("the Kaplan-Meier estimate takes exact failures and suspensions only, not left- or "
                              "interval-censored units");
        }
        units += o.count;
    }
    if (failures == 0) {
        throw InvalidData("the Kaplan-Meier estimate needs at least one failure; every unit is suspended");
    }
    std::sort(times.begin(), times.end(), [](const AtTime& a, const AtTime& b) { return a.time < b.time; });

    const boost::math::normal_distribution<double> standard;
    const double z = boost::math::quantile(boost::math::complement(standard, (1.0 - level) / 2.0));

    std::vector<KaplanMeierStep> steps;
    std::int64_t at_risk = units;
    double reliability = 1.0;
    double greenwood = 0.0; // sum of d / (n (n - d)) over the failure times so far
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
            KaplanMeierStep step;
            step.time = t;
            step.at_risk = at_risk;
            step.failed = failed;
            if (failed == at_risk) {
                reliability = 0.0;
            } else {
                reliability *= (n - d) / n;
                greenwood += d / (n * (n - d));
            }
            step.reliability = reliability;
            if (reliability > 0.0) {
                const double se_log = std::sqrt(greenwood);
                step.greenwood_se = reliability * se_log;
                step.bounds.lower = reliability * std::exp(-z * se_log);
                step.bounds.upper = std::min(1.0, reliability * std::exp(z * se_log));
            }
            steps.push_back(step);
        }
        at_risk -= failed + suspended;
    }
    return steps;
}

// The public entry points: every failure reaches the host as a dravik3::Error.

std::vector<KaplanMeierStep> kaplan_meier(const LifeData& data, double level)
{
    return detail::guarded("the Kaplan-Meier estimate", [&] { return kaplan_meier_unguarded(data, level); });
}

} // namespace dravik3
