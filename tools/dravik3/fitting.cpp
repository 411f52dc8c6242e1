// The tool's data as the analysis library's data set, and the fits made
// there.
#include "fitting.h"

#include "platform_services.h"
#include "side_by_side.h"

#include <dravik3/models.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace dravik3_tool {

namespace {

// The observations of many sorted keys, made in parts side by side: each
// part starts at a run of equal keys (one observation), counts its runs,
// then writes them at its place. The same observations as one pass.
dravik3::LifeData from_keys_side_by_side(const std::vector<LifeKey>& keys, std::size_t parts)
{
    // Every bound starts at n, so the last part takes the remainder of the division.
    const std::size_t n = keys.size();
    std::vector<std::size_t> bounds(parts + 1, n);
    bounds[0] = 0;
    for (std::size_t k = 1; k < parts; ++k) {
        // A bound that falls inside a run moves to the run's end, and never before the previous
        // bound. With keys a a a a a b b c in 4 parts the bounds are 0, 5, 5, 7, 8: the second
        // part is empty, which the loops below allow.
        std::size_t b = std::max(n / parts * k, bounds[k - 1]);
        while (b < n && b > 0 && keys[b] == keys[b - 1])
            ++b;
        bounds[k] = b;
    }
    std::vector<std::size_t> runs(parts + 1, 0);
    run_side_by_side(parts, [&](std::size_t k) {
        std::size_t count = 0;
        // A part's first key always opens a run. Testing that first also keeps keys[i - 1] from
        // being read at i = 0.
        for (std::size_t i = bounds[k]; i < bounds[k + 1]; ++i)
            count += i == bounds[k] || keys[i] != keys[i - 1] ? 1 : 0;
        runs[k + 1] = count;
    });
    // Counts were stored one place up, so the running sum makes runs[k] the first slot of part k.
    // Counts 1, 0, 1, 1 become 0, 1, 1, 2, 3.
    for (std::size_t k = 0; k < parts; ++k)
        runs[k + 1] += runs[k];
    std::vector<dravik3::Observation> obs;
    // Reserving first gives the page call the full storage to work on. The resize is needed
    // because the parts assign by index.
    obs.reserve(runs[parts]);
    dravik3::detail::make_pages_present(obs);
    obs.resize(runs[parts]);
    run_side_by_side(parts, [&](std::size_t k) {
        constexpr double inf = std::numeric_limits<double>::infinity();
        // Each part writes only from runs[k] up to runs[k + 1], so the parts share the vector
        // without a lock.
        std::size_t at = runs[k];
        for (std::size_t i = bounds[k]; i < bounds[k + 1];) {
            std::size_t j = i + 1;
            while (j < bounds[k + 1] && keys[j] == keys[i])
                ++j;
            const double t = time_of(keys[i]);
            const bool failed = failed_of(keys[i]);
            // Three equal failures at 5 become one observation from 5 to 5 with count 3. A
            // suspension runs from its time to infinity.
            obs[at++] = dravik3::Observation{t, failed ? t : inf, static_cast<std::int64_t>(j - i),
                                             failed ? dravik3::Censoring::exact : dravik3::Censoring::right};
            i = j;
        }
    });
    dravik3::LifeData out;
    out.add_observations(std::move(obs));
    return out;
}

} // namespace

dravik3::LifeData analysis_data(const LifeData& data)
{
    const std::size_t parts = std::min<std::size_t>(8, dravik3::detail::usable_processors());
    // The divided path reads only the keys, so any groups or intervals rule it out, as do fewer
    // than 65536 keys or a single processor.
    if (data.keys.size() >= (std::size_t{1} << 16) && parts > 1 && data.groups.empty() && data.intervals.empty())
        return from_keys_side_by_side(data.keys, parts);
    dravik3::LifeData out;
    out.reserve(data.keys.size() + data.groups.size() + data.intervals.size());
    dravik3::detail::advise_large_pages(out.observations());
    // Sorted keys: a run of equal keys is one group.
    for (std::size_t i = 0; i < data.keys.size();) {
        std::size_t j = i + 1;
        while (j < data.keys.size() && data.keys[j] == data.keys[i])
            ++j;
        auto count = static_cast<std::int64_t>(j - i);
        if (failed_of(data.keys[i]))
            out.add_failure(time_of(data.keys[i]), count);
        else
            out.add_suspension(time_of(data.keys[i]), count);
        i = j;
    }
    for (const LifeGroup& g : data.groups) {
        if (failed_of(g.key))
            out.add_failure(time_of(g.key), g.count);
        else
            out.add_suspension(time_of(g.key), g.count);
    }
    for (const IntervalGroup& g : data.intervals)
        out.add_interval(g.lower, g.upper, g.count);
    return out;
}

FitSet fit_models(dravik3::LifeData data, const FitChoice& choice)
{
    FitSet set;
    // The data moves into the set before fitting, because curve_bounds later needs the same data
    // beside the fits.
    set.data = std::move(data);
    set.ranked = dravik3::fit_and_rank(set.data, choice.models, choice.options, choice.criterion);
    return set;
}

std::vector<dravik3::CurvePoint> curve_bounds(const FitSet& set, std::size_t i, const dravik3::FitOptions& options,
                                              const std::vector<double>& times)
{
    // The index is not checked: i must be a place in set.ranked.
    return dravik3::unreliability_bounds(set.data, set.ranked[i].fit, options, times);
}

const char* title_of(dravik3::Model model)
{
    return dravik3::info_of(model).short_title;
}

} // namespace dravik3_tool
