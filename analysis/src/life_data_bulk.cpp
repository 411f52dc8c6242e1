// Observations added to a data set as a whole, checked side by side.
#include "dravik3/life_data.h"

#include "ordered_terms.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace dravik3 {

namespace {

bool same_bits(double a, double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

// True when add_interval(o.lower, o.upper, o.count) would store o as it is.
bool as_added(const Observation& o)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (!(o.count > 0) || !std::isfinite(o.lower) || o.lower < 0)
        return false;
    if (o.upper == inf)
        return o.censoring == Censoring::right;
    if (!std::isfinite(o.upper) || o.upper < o.lower)
        return false;
    if (o.upper == o.lower)
        return o.censoring == Censoring::exact && same_bits(o.lower, o.upper);
    if (o.lower == 0)
        return o.censoring == Censoring::left && !std::signbit(o.lower);
    return o.censoring == Censoring::interval;
}

} // namespace

void LifeData::add_observations(std::vector<Observation> observations)
{
    const std::size_t n = observations.size();
    // Each chunk's units, or -1 when it holds an observation to add one by
    // one (each count is at most max_units, so a chunk's sum of 2^15 of them
    // stays far inside 64 bits).
    constexpr std::size_t chunk = std::size_t{1} << 15;
    const std::size_t chunks = (n + chunk - 1) / chunk;
    std::vector<std::int64_t> units(chunks, 0);
    auto check = [&](std::size_t c) {
        const std::size_t end = c + 1 < chunks ? (c + 1) * chunk : n;
        std::int64_t sum = 0;
        for (std::size_t i = c * chunk; i < end; ++i) {
            const Observation& o = observations[i];
            if (!as_added(o) || o.count > max_units) {
                units[c] = -1;
                return;
            }
            sum += o.count;
        }
        units[c] = sum;
    };
    if (n >= detail::ordered_terms_from)
        detail::for_each_chunk(chunks, check);
    else
        for (std::size_t c = 0; c < chunks; ++c)
            check(c);
    std::int64_t total = 0;
    bool whole = true;
    for (std::int64_t u : units) {
        if (u < 0 || u > max_units - units_ - total) {
            whole = false;
            break;
        }
        total += u;
    }
    if (!whole) {
        // One by one, on a copy, so that a refusal leaves these as they were.
        LifeData copy = *this;
        copy.reserve(observations_.size() + n);
        for (const Observation& o : observations)
            copy.add_interval(o.lower, o.upper, o.count);
        *this = std::move(copy);
        return;
    }
    if (observations_.empty())
        observations_ = std::move(observations);
    else
        observations_.insert(observations_.end(), observations.begin(), observations.end());
    units_ += total;
}

} // namespace dravik3
