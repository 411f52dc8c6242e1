// Checks and counts of a life-data set.
#include "dravik3/life_data.h"

#include "dravik3/error.h"

#include "number_text.h"

#include <cmath>
#include <limits>
#include <string>

namespace dravik3 {

namespace {

// A time in a message: NaN and the infinities in words.
std::string text(double v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "infinity" : "-infinity";
    return detail::text(v);
}

Reason observation(double value)
{
    return Reason{ErrorCode::invalid_observation, {{"value", value, ""}}};
}

// Zero passes: the add methods treat it as nothing to add.
void check_count(std::int64_t count)
{
    if (count < 0)
        throw InvalidData("a count of units must not be negative (got " + std::to_string(count) + ")",
                          observation(static_cast<double>(count)));
}

void check_time(double t, const char* what)
{
    // This test comes first because NaN < 0 is false, so the sign test alone would let NaN
    // through.
    if (!std::isfinite(t))
        throw InvalidData(std::string("a ") + what + " must be a finite number (got " + text(t) + ")", observation(t));
    if (t < 0)
        throw InvalidData(std::string("a ") + what + " must not be negative (got " + text(t) + ")", observation(t));
}

} // namespace

// The add methods store through here, which keeps units_ equal to the sum of the stored counts.
// The limit is tested before anything changes, so a refused observation leaves the data set as it
// was.
void LifeData::append(const Observation& o)
{
    // Both are in [0, max_units], so the comparison cannot overflow.
    if (o.count > max_units - units_)
        throw InvalidData("the data set's units add up to more than " + std::to_string(max_units) +
                              " (2^53), the most one analysis counts exactly",
                          Reason{ErrorCode::too_many_units, {{"limit", static_cast<double>(max_units), ""}}});
    observations_.push_back(o);
    units_ += o.count;
}

void LifeData::reserve(std::size_t observations)
{
    observations_.reserve(observations);
}

void LifeData::add_failure(double time, std::int64_t count)
{
    check_time(time, "failure time");
    check_count(count);
    // A zero count stores nothing, but only after the time has been checked, so a bad time is
    // reported even then.
    if (count == 0)
        return;
    append(Observation{time, time, count, Censoring::exact});
}

void LifeData::add_suspension(double time, std::int64_t count)
{
    check_time(time, "suspension time");
    check_count(count);
    if (count == 0)
        return;
    // A suspended unit fails at some unknown later time, hence the open upper end at infinity.
    append(Observation{time, std::numeric_limits<double>::infinity(), count, Censoring::right});
}

void LifeData::add_left_censored(double upper, std::int64_t count)
{
    check_time(upper, "left-censored time");
    // check_time lets 0 through, since a failure or suspension at 0 is allowed, so this case needs
    // its own test.
    if (upper == 0)
        throw InvalidData("a left-censored unit needs a positive upper time (a failure before time 0 is not "
                          "possible)",
                          observation(upper));
    check_count(count);
    if (count == 0)
        return;
    append(Observation{0, upper, count, Censoring::left});
}

// Stores each interval as the simplest kind that says the same: (5, infinity) is a suspension at
// 5, (5, 5) a failure, (0, 5) left-censored, and only one like (2, 5) stays an interval.
void LifeData::add_interval(double lower, double upper, std::int64_t count)
{
    check_time(lower, "lower time of an interval");
    // check_time would refuse +infinity, which is valid here. A negative upper time needs no test
    // of its own, as it falls below the lower time, already known to be at least 0.
    if (std::isnan(upper) || upper == -std::numeric_limits<double>::infinity())
        throw InvalidData("the upper time of an interval must be a number or +infinity (got " + text(upper) + ")",
                          observation(upper));
    if (upper < lower)
        throw InvalidData("an interval's upper time " + text(upper) + " is below its lower time " + text(lower),
                          observation(upper));
    check_count(count);
    if (std::isinf(upper)) {
        add_suspension(lower, count);
    } else if (lower == upper) {
        // Equality is tested before a lower time of 0, so (0, 0) becomes a failure at time 0;
        // add_left_censored would refuse it.
        add_failure(lower, count);
    } else if (lower == 0) {
        add_left_censored(upper, count);
    } else if (count != 0) {
        // The other branches leave a zero count to the method they call; this one must skip it
        // itself.
        append(Observation{lower, upper, count, Censoring::interval});
    }
}

namespace {

// Each sum is at most units(), so none overflows.
std::int64_t sum_of(const std::vector<Observation>& obs, bool (*pick)(Censoring))
{
    // Adds up units, not observations: one observation with count 5 adds 5.
    std::int64_t n = 0;
    for (const Observation& o : obs)
        if (pick(o.censoring))
            n += o.count;
    return n;
}

} // namespace

std::int64_t LifeData::units() const
{
    return units_;
}
std::int64_t LifeData::exact_failures() const
{
    return sum_of(observations_, [](Censoring c) { return c == Censoring::exact; });
}
std::int64_t LifeData::suspensions() const
{
    return sum_of(observations_, [](Censoring c) { return c == Censoring::right; });
}
std::int64_t LifeData::left_censored() const
{
    return sum_of(observations_, [](Censoring c) { return c == Censoring::left; });
}
std::int64_t LifeData::interval_censored() const
{
    return sum_of(observations_, [](Censoring c) { return c == Censoring::interval; });
}
std::int64_t LifeData::failures() const
{
    // Left- and interval-censored units did fail, only at a time not known exactly, so they count
    // here; with suspensions() this adds up to units().
    return sum_of(observations_, [](Censoring c) { return c != Censoring::right; });
}

bool LifeData::right_censored_only() const
{
    for (const Observation& o : observations_)
        if (o.censoring == Censoring::left || o.censoring == Censoring::interval)
            return false;
    // An empty data set also gets here and gives true.
    return true;
}

} // namespace dravik3
