// Median ranks of the failures through Dravik3DLL, whose sample convention
// is: units in ascending time, a failure as its (positive) time, a
// suspension as a non-positive entry that counts by its position, and a
// failure before a suspension at the same time.
#include "dravik3/error.h"
#include "entry_guard.h"
#include "dravik3/fit.h"

#include "Dravik3DLL.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace dravik3 {

static std::vector<RankedFailure> median_ranks_unguarded(const LifeData& data) {
    struct Unit {
        double time;
        bool failed;
    };
    std::vector<Unit> groups;
    groups.reserve(data.observations().size());
    std::int64_t units = 0;
    std::int64_t failures = 0;
    for (const Observation& o : data.observations()) {
        switch (o.censoring) {
        case Censoring::exact:
            if (!(o.lower > 0.0)) {
                throw InvalidData("median ranks need positive failure times, got a failure at 0");
            }
            groups.push_back(Unit{o.lower, true});
            failures += o.count;
            break;
        case Censoring::right:
            groups.push_back(Unit{o.lower, false});
            break;
        case Censoring::left:
        case Censoring::interval:
            throw InvalidData("median ranks take exact failures and suspensions only, not left- or "
                              "interval-censored units");
        }
        units += o.count;
        if (units > INT_MAX) {
            throw InvalidData("median ranks take at most " + std::to_string(INT_MAX) + " units");
        }
    }
    if (failures == 0) {
        throw InvalidData("median ranks need at least one failure; every unit is suspended");
    }

    // Counts travel with the groups: sort the groups' indices, then expand.
    std::vector<std::size_t> order(groups.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (groups[a].time != groups[b].time) return groups[a].time < groups[b].time;
        return groups[a].failed && !groups[b].failed;
    });
    std::vector<double> sample;
    sample.reserve(static_cast<std::size_t>(units));
    for (std::size_t k : order) {
        const Observation& o = data.observations()[k];
        const double entry = groups[k].failed ? groups[k].time : 0.0;
        sample.insert(sample.end(), static_cast<std::size_t>(o.count), entry);
    }
    std::vector<double> ranks(static_cast<std::size_t>(failures));
    Quorvel::Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), static_cast<int>(units), ranks.data());

    // One entry per failure time: the rank of the last failure at it (the
    // fraction failed by that time) and the number failed there.
    std::vector<RankedFailure> out;
    std::size_t f = 0;
    for (double entry : sample) {
        if (!(entry > 0.0)) continue;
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

// The public entry points: every failure reaches the host as a dravik3::Error.

std::vector<RankedFailure> median_ranks(const LifeData& data)
{
    return detail::guarded("the median ranks", [&] { return median_ranks_unguarded(data); });
}

} // namespace dravik3
