// Kaplan-Meier product-limit estimate of the reliability with Greenwood's
// variance. The bounds are taken on the log of the reliability,
// exp(ln R -+ z se(ln R)) with se(ln R) = sqrt(sum d / (n (n - d))), the
// upper end clipped at 1; where R reaches 0 the estimate, its standard
// error and both bounds are 0.
#include "number_text.h"

#include "dravik3/error.h"
#include "entry_guard.h"
#include "risk_sets.h"
#include "dravik3/fit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace dravik3 {

using detail::text;

static std::vector<KaplanMeierStep> kaplan_meier_unguarded(const LifeData& data, double level) {
    if (!(level > 0.0 && level < 1.0)) {
        throw InvalidArgument("the confidence level must lie in (0, 1), got " + text(level),
                              Reason{ErrorCode::level_out_of_range, {{"level", level, ""}}});
    }
    std::int64_t failures = 0;
    for (const Observation& o : data.observations()) {
        if (o.censoring == Censoring::left || o.censoring == Censoring::interval)
            throw InvalidData("the Kaplan-Meier estimate takes exact failures and suspensions only, not left- or "
                              "interval-censored units",
                              Reason{ErrorCode::censoring_not_supported,
                                     {{"left", static_cast<double>(data.left_censored()), ""},
                                      {"interval", static_cast<double>(data.interval_censored()), ""}}});
        if (o.censoring == Censoring::exact)
            failures += o.count;
    }
    if (failures == 0)
        throw InvalidData("the Kaplan-Meier estimate needs at least one failure; every unit is suspended",
                          Reason{ErrorCode::all_suspended, {{"units", static_cast<double>(data.units()), ""}}});

    const double z = detail::two_sided_z(level);
    std::vector<KaplanMeierStep> steps;
    double reliability = 1.0;
    double greenwood = 0.0; // sum of d / (n (n - d)) over the failure times so far
    for (const detail::RiskSet& r : detail::failure_risk_sets(data)) {
        const double n = static_cast<double>(r.at_risk);
        const double d = static_cast<double>(r.failed);
        KaplanMeierStep step;
        step.time = r.time;
        step.at_risk = r.at_risk;
        step.failed = r.failed;
        if (r.failed == r.at_risk) {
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
    return steps;
}

// The public entry points: every failure reaches the host as a dravik3::Error.

std::vector<KaplanMeierStep> kaplan_meier(const LifeData& data, double level)
{
    return detail::guarded("the Kaplan-Meier estimate", [&] { return kaplan_meier_unguarded(data, level); });
}

} // namespace dravik3
