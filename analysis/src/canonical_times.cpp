// Failure and suspension times from arrays in the canonical order: one pass
// checks every entry, keys it and sees whether the entries are already in
// order; out of order, the keys are radix-sorted and equal neighbours merged
// as they are written.
#include "canonical_times.h"

#include "fit_internal.h"
#include "platform_services.h"
#include "radix_sort.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace dravik3::detail {

bool canonical_times(const double* times, const unsigned char* failed, const std::int64_t* counts, std::size_t n,
                     LifeData& out)
{
    // The key orders as the canonical order of exact failures and
    // suspensions: the bits of the time (>= 0, +0 for -0) and a last bit, 0
    // for a failure.
    struct Keyed {
        std::uint64_t key;
        std::int64_t count;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(n);
    advise_large_pages(keyed);
    std::int64_t units = 0;
    bool in_order = true;
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = times[i];
        const std::int64_t count = counts != nullptr ? counts[i] : 1;
        // Both in [0, max_units], so the comparison cannot overflow.
        if (!(std::isfinite(t) && t >= 0) || count < 0 || count > LifeData::max_units - units)
            return false;
        if (count == 0)
            continue; // adds nothing
        units += count;
        const double positive = t + 0.0;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &positive, sizeof bits);
        const bool right = failed != nullptr && failed[i] == 0;
        const std::uint64_t key = (bits << 1) | (right ? 1U : 0U);
        // In order: each key above the last (a failure before a suspension
        // at one time; equal keys are merged, so they are out of order).
        in_order = in_order && (keyed.empty() || key > last);
        last = key;
        keyed.push_back(Keyed{key, count});
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<Observation> obs;
    if (in_order) {
        // Data already canonical are kept as they were given (a time of -0
        // stays -0).
        obs.reserve(keyed.size());
        advise_large_pages(obs);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t count = counts != nullptr ? counts[i] : 1;
            if (count == 0)
                continue;
            const double t = times[i];
            const bool right = failed != nullptr && failed[i] == 0;
            obs.push_back(Observation{t, right ? inf : t, count, right ? Censoring::right : Censoring::exact});
        }
    } else {
        radix_sort(keyed, [](const Keyed& k) { return k.key; });
        std::size_t distinct = 0;
        for (std::size_t i = 0; i < keyed.size(); ++i)
            distinct += i == 0 || keyed[i].key != keyed[i - 1].key ? 1 : 0;
        obs.reserve(distinct);
        advise_large_pages(obs);
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            const Keyed& k = keyed[i];
            if (i > 0 && k.key == keyed[i - 1].key) {
                obs.back().count += k.count; // at most the data's units: no overflow
                continue;
            }
            const std::uint64_t bits = k.key >> 1;
            double t = 0;
            std::memcpy(&t, &bits, sizeof t);
            const bool right = (k.key & 1U) != 0;
            obs.push_back(Observation{t, right ? inf : t, k.count, right ? Censoring::right : Censoring::exact});
        }
    }
    keyed = std::vector<Keyed>();
    LifeDataAccess::assign(out, std::move(obs), units);
    return true;
}

} // namespace dravik3::detail
