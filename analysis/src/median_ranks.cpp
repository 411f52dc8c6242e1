// Median ranks of the failures for plots and reports, through the fixed
// library's adapter: the same sample, the same ranks as rank regression.
#include "dravik3/error.h"
#include "dravik3/fit.h"

#include "entry_guard.h"
#include "fixed_library.h"

#include <cmath>
#include <string>
#include <vector>

namespace dravik3 {

namespace {

detail::Sample ranked_sample(const LifeData& data, std::vector<double>& ranks)
{
    detail::Sample sample = detail::fixed::sample_of(data, "median ranking");
    if (sample.failures == 0)
        throw InvalidData("median ranks need at least one failure; every unit is suspended",
                          Reason{ErrorCode::all_suspended, {{"units", static_cast<double>(sample.n), ""}}});
    ranks = detail::fixed::median_ranks(sample);
    return sample;
}

std::vector<RankedFailure> median_ranks_unguarded(const LifeData& data)
{
    std::vector<double> ranks;
    const detail::Sample sample = ranked_sample(data, ranks);
    // One entry per failure time: the rank of the last failure at it (the
    // fraction failed by that time) and the number failed there.
    std::vector<RankedFailure> out;
    std::size_t f = 0;
    for (double entry : sample.values) {
        if (!(entry > 0.0))
            continue;
        if (!out.empty() && out.back().time == entry) {
            out.back().median_rank = ranks[f];
            ++out.back().count;
        } else {
            out.push_back(RankedFailure{entry, ranks[f], 1});
        }
        ++f;
    }
    return out;
}

std::vector<RankedUnit> ranked_units_unguarded(const LifeData& data)
{
    std::vector<double> ranks;
    const detail::Sample sample = ranked_sample(data, ranks);
    std::vector<RankedUnit> out;
    out.reserve(sample.values.size());
    std::size_t f = 0;
    for (double entry : sample.values) {
        const bool failed = entry > 0.0;
        out.push_back(RankedUnit{std::fabs(entry), failed, failed ? ranks[f++] : std::nan("")});
    }
    return out;
}

} // namespace

// The public entry points: every failure reaches the host as a dravik3::Error.

std::vector<RankedFailure> median_ranks(const LifeData& data)
{
    return detail::guarded("the median ranks", [&] { return median_ranks_unguarded(data); });
}

std::vector<RankedUnit> ranked_units(const LifeData& data)
{
    return detail::guarded("the median ranks", [&] { return ranked_units_unguarded(data); });
}

} // namespace dravik3
