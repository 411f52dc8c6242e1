// What a life-stress plot draws, as the fits see it: the stress axis of a
// relationship's transform and where each unit of a level is placed on the
// life axis. The drawing itself is the caller's.
#ifndef DRAVIK3_ALT_PLOTTING_H
#define DRAVIK3_ALT_PLOTTING_H

#include "dravik3/alt.h"
#include "dravik3/export.h"
#include "dravik3/life_data.h"

#include <cstdint>
#include <vector>

namespace dravik3 {

// The position of a stress on the linearising axis of its transform, on
// which ln L is a straight line: S, ln S, or -1/S (the reciprocal negated,
// so that the position increases with the stress and the higher stresses
// lie to the right). NaN outside the transform's domain (S <= 0 of the
// logarithm and the reciprocal) and for NaN.
DRAVIK3_ANALYSIS_API double stress_axis_position(StressTransform transform, double stress);
// Its inverse: the stress at a position (NaN at a position >= 0 of the
// reciprocal, which no positive stress has).
DRAVIK3_ANALYSIS_API double stress_at_axis_position(StressTransform transform, double position);

// A unit of a level at its place on the (logarithmic) life axis: an exact
// failure at its time, an interval-censored one at the geometric midpoint
// of its interval, a left-censored one at half its upper end (failed), a
// suspension at its time (not failed). Units whose place is not a positive
// finite time (a suspension at 0) are left out; the others keep the data's
// order, one point per observation with its count.
struct LifePoint {
    double time = 0;
    bool failed = true;
    std::int64_t count = 1;
};
DRAVIK3_ANALYSIS_API std::vector<LifePoint> life_points(const LifeData& data);

} // namespace dravik3

#endif
