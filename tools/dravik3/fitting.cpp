// The tool's data as the analysis library's data set, and the fits made
// there.
#include "fitting.h"

#include "platform_services.h"

#include <dravik3/models.h>

#include <utility>

namespace dravik3_tool {

dravik3::LifeData analysis_data(const LifeData& data)
{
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
    set.data = std::move(data);
    set.ranked = dravik3::fit_and_rank(set.data, choice.models, choice.options, choice.criterion);
    return set;
}

std::vector<dravik3::CurvePoint> curve_bounds(const FitSet& set, std::size_t i, const dravik3::FitOptions& options,
                                              const std::vector<double>& times)
{
    return dravik3::unreliability_bounds(set.data, set.ranked[i].fit, options, times);
}

const char* title_of(dravik3::Model model)
{
    return dravik3::info_of(model).short_title;
}

} // namespace dravik3_tool
