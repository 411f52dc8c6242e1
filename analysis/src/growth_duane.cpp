// The Duane line through Dravik3DLL's least-squares growth fit.
#include "dravik3/error.h"
#include "entry_guard.h"
#include "dravik3/growth.h"
#include "fixed_library.h"
#include "growth_common.h"
#include "number_text.h"

#include <Dravik3DLL.h>

#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <utility>

namespace dravik3 {

namespace {

// The Duane line of the times between failures (indexed from 1, as Dravik3DLL
// reads them) and their cumulative times.
DuaneFit duane_core(std::vector<double>& between, const std::vector<double>& cumulative_times)
{
    // The cast counts the failures, while `between` holds n + 1 values because its slot 0 goes
    // unused.
    const auto n = static_cast<int>(cumulative_times.size()); // checked by the callers
    DuaneFit d;
    d.failures = n;
    try {
        Quorvel::Dravik3MathFuncs::RGrowthFit(between.data(), n, &d.mtbf_at_unit_time,
                                              &d.slope, &d.lambda, &d.beta);
    } catch (const std::bad_alloc&) {
        // Only an allocation failure inside the library call is translated here; other exceptions
        // pass on to the guard around the public entry points.
        throw NotEstimable("not enough memory for the Duane fit", Reason{ErrorCode::not_enough_memory, {}});
    }
    // The slope is tested before anything is derived from it, so times without spread get their
    // own reason, no_spread, instead of the general not_finite below. Failures all at time 5, for
    // example, share one ln t, and a line has no slope over a single point.
    if (!std::isfinite(d.slope))
        throw NotEstimable("the Duane fit is degenerate: the cumulative failure times do not spread out",
                           Reason{ErrorCode::no_spread, {}});
    // The fitted line is ln(cumulative MTBF) = intercept + slope * ln t, so the intercept is its
    // height at t = 1, where ln t is 0.
    d.intercept = std::log(d.mtbf_at_unit_time);
    // back() needs at least one time; both callers ask for two.
    d.last_time = cumulative_times.back();
    d.cumulative_mtbf = d.mtbf_at_unit_time * std::pow(d.last_time, d.slope);
    // The expected failures by t are t / MTBF(t), proportional to t^(1 - slope), and the inverse
    // of their derivative is the cumulative MTBF over 1 - slope. With an MTBF of 2 at unit time,
    // slope 0.5 and last time 100, the cumulative value is 2 * 10 = 20 and the instantaneous one
    // 20 / 0.5 = 40. A slope of exactly 1 divides by zero, and the infinity is refused below.
    d.instantaneous_mtbf = d.cumulative_mtbf / (1 - d.slope);
    // Times that spread out very little against their size give a line
    // whose values overflow or underflow; none of them is a result.
    const std::pair<const char*, double> results[] = {
        {"cumulative MTBF at unit time", d.mtbf_at_unit_time}, {"intercept", d.intercept}, {"lambda", d.lambda},
        {"beta", d.beta}, {"cumulative MTBF", d.cumulative_mtbf}, {"instantaneous MTBF", d.instantaneous_mtbf}};
    // The error names the first entry that fails, so the order of the list matters: an MTBF at
    // unit time that underflowed to 0 is refused under its own name before its logarithm,
    // -infinity, is reached as the intercept.
    for (const auto& [name, value] : results)
        if (!std::isfinite(value) || (value == d.mtbf_at_unit_time && !(value > 0)))
            throw NotEstimable(std::string("the Duane fit gives no finite ") + name +
                                   " for these times (they span too narrow a range against their size for a power "
                                   "law)",
                               Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), name}}});
    d.cumulative_times = cumulative_times;
    d.cumulative_mtbf_points = cumulative_mtbf_points(cumulative_times);
    return d;
}

// Turns cumulative times into the differences the library reads; the caller's own times still go
// to duane_core, so no value is summed again and rounded.
DuaneFit duane_fit_unguarded(const std::vector<double>& cumulative_times)
{
    growth_detail::check_cumulative_times(cumulative_times, 2, "a Duane fit");
    // The count includes the unused slot 0 and is checked before the vector of that size is
    // allocated.
    detail::fixed::count_of(static_cast<std::int64_t>(cumulative_times.size()) + 1, "one Duane fit");
    // Dravik3DLL takes the times between failures, indexed from 1.
    std::vector<double> between(cumulative_times.size() + 1, 0.0);
    double previous = 0;
    // Starting from 0 makes the first difference the first time itself: 10, 25, 45 become 10, 15,
    // 20 in slots 1 to 3. Equal neighbours give 0.
    for (std::size_t i = 0; i < cumulative_times.size(); ++i) {
        between[i + 1] = cumulative_times[i] - previous;
        previous = cumulative_times[i];
    }
    return duane_core(between, cumulative_times);
}

// Takes the differences directly and builds the cumulative times alongside, checking each value in
// the same pass.
DuaneFit duane_fit_between_unguarded(const std::vector<double>& times_between)
{
    if (times_between.size() < 2)
        throw InvalidData("a Duane fit needs at least 2 times between failures; the data have " +
                              std::to_string(times_between.size()),
                          Reason{ErrorCode::too_few_failures,
                                 {{"needed", 2, ""}, {"had", static_cast<double>(times_between.size()), ""}}});
    detail::fixed::count_of(static_cast<std::int64_t>(times_between.size()) + 1, "one Duane fit");
    // A time of 0 after the first is a failure at the same time as the one
    // before, as equal cumulative times are.
    std::vector<double> between(times_between.size() + 1, 0.0);
    std::vector<double> cumulative;
    cumulative.reserve(times_between.size());
    double total = 0;
    for (std::size_t i = 0; i < times_between.size(); ++i) {
        const double x = times_between[i];
        // The first time must be above 0 because it is also the first cumulative time, whose
        // logarithm the line needs; later zeros leave the total positive. The message counts from
        // 1, the index in the reason from 0.
        if (!std::isfinite(x) || !(i == 0 ? x > 0.0 : x >= 0.0))
            throw InvalidData("time between failures " + std::to_string(i + 1) + " is " + detail::text(x) +
                                  (i == 0 ? ": the first must be a finite time > 0"
                                          : ": it must be a finite time >= 0 (0 for a failure at the same time as "
                                            "the one before)"),
                              Reason{ErrorCode::invalid_observation,
                                     {{"index", static_cast<double>(i), ""}, {"value", x, ""}}});
        total += x;
        // Finite times can still have an infinite sum, as 1e308 + 1e308 does, so the total is
        // tested after each addition.
        if (!std::isfinite(total))
            throw InvalidData("the cumulative time up to time between failures " + std::to_string(i + 1) +
                                  " overflows (it is beyond the largest double)",
                              Reason{ErrorCode::invalid_observation, {{"index", static_cast<double>(i), ""}}});
        between[i + 1] = x;
        // Times 10, 0, 20 give cumulative times 10, 10, 30, with no unused slot at the front.
        cumulative.push_back(total);
    }
    return duane_core(between, cumulative);
}

} // namespace

// Each point is a failure time over the number of failures up to and including it: 10, 25, 45 give
// 10, 12.5, 15. An empty list gives an empty result.
std::vector<double> cumulative_mtbf_points(const std::vector<double>& cumulative_times)
{
    std::vector<double> points;
    points.reserve(cumulative_times.size());
    for (std::size_t i = 0; i < cumulative_times.size(); ++i)
        points.push_back(cumulative_times[i] / static_cast<double>(i + 1));
    return points;
}

double DuaneFit::cumulative_mtbf_at(double t) const
{
    // At t = 1 this is mtbf_at_unit_time, and at last_time it repeats the stored cumulative_mtbf.
    // t is not checked here.
    return mtbf_at_unit_time * std::pow(t, slope);
}

double DuaneFit::instantaneous_mtbf_at(double t) const
{
    return cumulative_mtbf_at(t) / (1 - slope);
}

// The public entry points: every failure reaches the host as a dravik3::Error.

DuaneFit duane_fit(const std::vector<double>& cumulative_times)
{
    return detail::guarded("the Duane fit", [&] { return duane_fit_unguarded(cumulative_times); });
}

DuaneFit duane_fit_between(const std::vector<double>& times_between)
{
    return detail::guarded("the Duane fit", [&] { return duane_fit_between_unguarded(times_between); });
}

} // namespace dravik3
