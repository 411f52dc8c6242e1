/*
 * Guards the growth fits against input their formulas cannot take, by throwing before any estimate
 * is made; a check that returns has passed. Bad failure times raise InvalidData, while bad
 * settings raise InvalidArgument, and the reason attached carries the offending value or position
 * for the host. The Crow-AMSAA fit calls the check of the times first and then those of the level,
 * the significance and the optional time. Long series are screened in parallel, with a serial pass
 * to word the refusal.
 */
#include "growth_common.h"

#include "dravik3/error.h"
#include "number_text.h"
#include "ordered_terms.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace dravik3::growth_detail {

std::string show(double value)
{
    return detail::text(value);
}

void check_cumulative_times(const std::vector<double>& times, std::size_t needed, const char* why)
{
    if (times.size() < needed)
        throw InvalidData(std::string(why) + " needs at least " + std::to_string(needed) +
                              " failures; the data have " + std::to_string(times.size()),
                          Reason{ErrorCode::too_few_failures,
                                 {{"needed", static_cast<double>(needed), ""},
                                  {"had", static_cast<double>(times.size()), ""}}});
    // Reads only the time and its predecessor, so indices can be tested in any order and side by
    // side. The first time has no predecessor, and i == 0 keeps times[i - 1] from being read
    // there.
    auto good = [&times](std::size_t i) {
        const double t = times[i];
        return std::isfinite(t) && t > 0 && (i == 0 || t >= times[i - 1]);
    };
    // The parallel pass settles only whether some time is bad. The serial loop then finds the
    // first one, so the message does not depend on thread timing.
    if (times.size() >= detail::ordered_terms_from) {
        // Checked side by side; the message, when one is refused, below.
        std::atomic<bool> refused{false};
        detail::for_each_index(times.size(), [&](std::size_t i) {
            if (!good(i))
                refused.store(true, std::memory_order_relaxed);
        });
        if (!refused.load())
            return;
    }
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double t = times[i];
        if (good(i))
            continue;
        // The reason, made only for the time refused.
        const std::string where = "cumulative failure time " + std::to_string(i + 1);
        const Reason at{ErrorCode::invalid_observation, {{"index", static_cast<double>(i), ""}, {"value", t, ""}}};
        if (!std::isfinite(t))
            throw InvalidData(where + " is not a finite number", at);
        if (t <= 0)
            throw InvalidData(where + " is " + show(t) +
                                  ": a failure time must be positive (the power law has no failure at time 0)",
                              at);
        // Only a decrease is left at this point, and it implies i > 0. Times {5, 3} stop at i = 1:
        // the message says time 2, the index field 1.
        throw InvalidData(where + " (" + show(t) + ") is smaller than the one before it (" + show(times[i - 1]) +
                              "): cumulative times must not decrease (equal times are simultaneous failures)",
                          Reason{ErrorCode::unordered_times, {{"index", static_cast<double>(i), ""}}});
    }
}

void check_level(double level)
{
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(level > 0 && level < 1))
        throw InvalidArgument("the confidence level must lie strictly between 0 and 1, not " + show(level),
                              Reason{ErrorCode::level_out_of_range, {{"level", level, ""}}});
}

void check_significance(double significance)
{
    if (!(significance > 0 && significance < 1))
        throw InvalidArgument("the significance must lie strictly between 0 and 1, not " + show(significance),
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "significance"}, {"value", significance, ""}}});
}

void check_time(double time, const char* what)
{
    // A NaN passes the test time <= 0 unnoticed, so isfinite is what refuses it, along with
    // infinity.
    if (!std::isfinite(time) || time <= 0)
        throw InvalidArgument(std::string(what) + " must be a positive finite time, not " + show(time),
                              Reason{ErrorCode::option_out_of_range, {{"option", std::nan(""), what}, {"value", time, ""}}});
}

} // namespace dravik3::growth_detail
