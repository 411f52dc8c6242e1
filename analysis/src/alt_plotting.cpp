// The life-stress plot's stress axis and the places of each level's units
// on its life axis.
#include "dravik3/alt_plotting.h"

#include <cmath>
#include <limits>

namespace dravik3 {

// Converts a stress to its axis position and back, with NaN for values outside a transform's
// domain, and separately reduces each observation to a single plottable time.
double stress_axis_position(StressTransform transform, double stress)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    switch (transform) {
    case StressTransform::linear: return stress;
    case StressTransform::log: return stress > 0 ? std::log(stress) : nan;
    // The minus sign keeps positions rising with stress: 2 gives -0.5, 4 gives -0.25.
    case StressTransform::reciprocal: return stress > 0 ? -1 / stress : nan;
    }
    return nan;
}

double stress_at_axis_position(StressTransform transform, double position)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    switch (transform) {
    case StressTransform::linear: return position;
    case StressTransform::log: return std::exp(position);
    // Positive stresses map only to negative positions, so zero and above have no inverse.
    case StressTransform::reciprocal: return position < 0 ? -1 / position : nan;
    }
    return nan;
}

std::vector<LifePoint> life_points(const LifeData& data)
{
    std::vector<LifePoint> out;
    out.reserve(data.observations().size());
    for (const Observation& o : data.observations()) {
        LifePoint p;
        p.time = o.lower;
        p.count = o.count;
        switch (o.censoring) {
        case Censoring::exact: break;
        case Censoring::right: p.failed = false; break;
        case Censoring::left: p.time = o.upper / 2; break;
        // The geometric mean, midway in log time: 100 to 400 gives 200. A zero lower end gives 0,
        // dropped below.
        case Censoring::interval: p.time = std::sqrt(o.lower * o.upper); break;
        }
        // Skipped observations can leave fewer points than observations.
        if (p.time > 0 && std::isfinite(p.time))
            out.push_back(p);
    }
    return out;
}

} // namespace dravik3
