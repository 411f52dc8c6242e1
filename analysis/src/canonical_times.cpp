// Failure and suspension times from arrays in the canonical order: one pass
// checks every entry, keys it and sees whether the entries are already in
// order; out of order, the keys are radix-sorted and equal neighbours merged
// as they are written.
#include "canonical_times.h"

#include "fit_internal.h"
#include "platform_services.h"
#include "radix_sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace dravik3::detail {

namespace {

// The key orders as the canonical order of exact failures and suspensions:
// the bits of the time (>= 0, +0 for -0) and a last bit, 0 for a failure.
std::uint64_t key_of(double t, bool right)
{
    const double positive = t + 0.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &positive, sizeof bits);
    return (bits << 1) | (right ? 1U : 0U);
}

Observation observation_of(std::uint64_t key, std::int64_t count)
{
    const std::uint64_t bits = key >> 1;
    double t = 0;
    std::memcpy(&t, &bits, sizeof t);
    const bool right = (key & 1U) != 0;
    return Observation{t, right ? inf : t, count, right ? Censoring::right : Censoring::exact};
}

// Records (keys alone, or keys with counts) sorted, then written with equal
// neighbours merged.
template <class Record, class Key, class Count>
std::vector<Observation> sorted_and_merged(std::vector<Record>& records, Key key, Count count)
{
    radix_sort(records, key);
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < records.size(); ++i)
        distinct += i == 0 || key(records[i]) != key(records[i - 1]) ? 1 : 0;
    std::vector<Observation> obs;
    obs.reserve(distinct);
    advise_large_pages(obs);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0 && key(records[i]) == key(records[i - 1]))
            obs.back().count += count(records[i]); // at most the data's units: no overflow
        else
            obs.push_back(observation_of(key(records[i]), count(records[i])));
    }
    records = std::vector<Record>();
    return obs;
}

} // namespace

bool canonical_times(const double* times, const unsigned char* failed, const std::int64_t* counts, std::size_t n,
                     LifeData& out)
{
    struct Keyed {
        std::uint64_t key;
        std::int64_t count;
    };
    // Without counts (one unit each) the keys alone are sorted: half the
    // memory to move.
    std::vector<Keyed> keyed;
    std::vector<std::uint64_t> keys;
    if (counts != nullptr) {
        keyed.reserve(n);
        advise_large_pages(keyed);
    } else {
        keys.reserve(n);
        advise_large_pages(keys);
    }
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
        // In order: each key above the last (a failure before a suspension
        // at one time; equal keys are merged, so they are out of order).
        const std::uint64_t key = key_of(t, failed != nullptr && failed[i] == 0);
        in_order = in_order && (units == 0 || key > last);
        units += count;
        last = key;
        if (counts != nullptr)
            keyed.push_back(Keyed{key, count});
        else
            keys.push_back(key);
    }
    std::vector<Observation> obs;
    if (in_order) {
        // Data already canonical are kept as they were given (a time of -0
        // stays -0).
        keyed = std::vector<Keyed>();
        keys = std::vector<std::uint64_t>();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i)
            kept += counts == nullptr || counts[i] != 0 ? 1 : 0;
        obs.reserve(kept);
        advise_large_pages(obs);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t count = counts != nullptr ? counts[i] : 1;
            if (count == 0)
                continue;
            const double t = times[i];
            const bool right = failed != nullptr && failed[i] == 0;
            obs.push_back(Observation{t, right ? inf : t, count, right ? Censoring::right : Censoring::exact});
        }
    } else if (counts != nullptr) {
        obs = sorted_and_merged(
            keyed, [](const Keyed& k) { return k.key; }, [](const Keyed& k) { return k.count; });
    } else {
        obs = sorted_and_merged(
            keys, [](std::uint64_t k) { return k; }, [](std::uint64_t) { return std::int64_t{1}; });
    }
    LifeDataAccess::assign(out, std::move(obs), units);
    return true;
}

} // namespace dravik3::detail
