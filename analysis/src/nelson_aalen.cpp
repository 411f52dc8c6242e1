// The Nelson-Aalen estimate of the cumulative hazard of exact failures and
// suspensions: at each failure time d failed of the n at risk add d / n to
// the hazard and d / n^2 to its variance; the bounds are on the log scale,
// H exp(-+ z se / H), and the reliability is exp(-H).
#include "number_text.h"

#include "dravik3/error.h"
#include "dravik3/nonparametric.h"
#include "entry_guard.h"
#include "risk_sets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace dravik3 {

using detail::text;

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

    const double z = detail::two_sided_z(level);
    std::vector<NelsonAalenStep> steps;
    double hazard = 0.0;
    double variance = 0.0;
    for (const detail::RiskSet& r : detail::failure_risk_sets(data)) {
        const double n = static_cast<double>(r.at_risk);
        const double d = static_cast<double>(r.failed);
        hazard += d / n;
        variance += d / (n * n);
        NelsonAalenStep step;
        step.time = r.time;
        step.at_risk = r.at_risk;
        step.failed = r.failed;
        step.cumulative_hazard = hazard;
        step.se = std::sqrt(variance);
        const double w = z * step.se / hazard;
        step.bounds.lower = hazard * std::exp(-w);
        step.bounds.upper = hazard * std::exp(w);
        step.reliability = std::exp(-hazard);
        steps.push_back(step);
    }
    return steps;
}

// The public entry point: every failure reaches the host as a dravik3::Error.

std::vector<NelsonAalenStep> nelson_aalen(const LifeData& data, double level)
{
    return detail::guarded("the Nelson-Aalen estimate", [&] { return nelson_aalen_unguarded(data, level); });
}

} // namespace dravik3
