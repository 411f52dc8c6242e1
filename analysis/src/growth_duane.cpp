// The Duane line through Dravik3DLL's least-squares growth fit.
#include "dravik3/error.h"
#include "entry_guard.h"
#include "dravik3/growth.h"
#include "growth_common.h"

#include <Dravik3DLL.h>

#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <utility>

namespace dravik3 {

static DuaneFit duane_fit_unguarded(const std::vector<double>& cumulative_times)
{
    growth_detail::check_cumulative_times(cumulative_times, 2, "a Duane fit");
    if (cumulative_times.size() > static_cast<std::size_t>(INT_MAX) - 1)
        throw InvalidData("too many failures for one Duane fit");
    const int n = static_cast<int>(cumulative_times.size());

    // Dravik3DLL takes the times between failures, indexed from 1.
    std::vector<double> between(cumulative_times.size() + 1, 0.0);
    double previous = 0;
    for (std::size_t i = 0; i < cumulative_times.size(); ++i) {
        between[i + 1] = cumulative_times[i] - previous;
        previous = cumulative_times[i];
    }
    DuaneFit d;
    d.failures = n;
    try {
        Quorvel::Dravik3MathFuncs::RGrowthFit(between.data(), n, &d.mtbf_at_unit_time, &d.slope, &d.lambda,
                                              &d.beta);
    } catch (const std::bad_alloc&) {
        throw NotEstimable("not enough memory for the Duane fit");
    }
    if (!std::isfinite(d.slope))
        throw NotEstimable("the Duane fit is degenerate: the cumulative failure times do not spread out");
    d.intercept = std::log(d.mtbf_at_unit_time);
    d.last_time = cumulative_times.back();
    d.cumulative_mtbf = d.mtbf_at_unit_time * std::pow(d.last_time, d.slope);
    d.instantaneous_mtbf = d.cumulative_mtbf / (1 - d.slope);
    // Times that spread out very little against their size give a line
    // whose values overflow or underflow; none of them is a result.
    const std::pair<const char*, double> results[] = {
        {"cumulative MTBF at unit time", d.mtbf_at_unit_time}, {"intercept", d.intercept}, {"lambda", d.lambda},
        {"beta", d.beta}, {"cumulative MTBF", d.cumulative_mtbf}, {"instantaneous MTBF", d.instantaneous_mtbf}};
    for (const auto& [name, value] : results)
        if (!std::isfinite(value) || (value == d.mtbf_at_unit_time && !(value > 0)))
            throw NotEstimable(std::string("the Duane fit gives no finite ") + name +
                               " for these times (they span too narrow a range against their size for a power law)");
    d.cumulative_times = cumulative_times;
    d.cumulative_mtbf_points.reserve(cumulative_times.size());
    for (std::size_t i = 0; i < cumulative_times.size(); ++i)
        d.cumulative_mtbf_points.push_back(cumulative_times[i] / static_cast<double>(i + 1));
    return d;
}

// The public entry points: every failure reaches the host as a dravik3::Error.

DuaneFit duane_fit(const std::vector<double>& cumulative_times)
{
    return detail::guarded("the Duane fit", [&] { return duane_fit_unguarded(cumulative_times); });
}

} // namespace dravik3
