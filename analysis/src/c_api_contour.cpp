// The C interface to the likelihood contours.
#include "c_api_data.h"
#include "c_api_fit.h"
#include "c_api_status.h"

#include "dravik3/contour.h"

#include <string>
#include <vector>

using namespace dravik3::c_api;

extern "C" {

// Refuses bad sizes and enumerators first, rebuilds the fit with fit_of and the data with
// interval_data, has the library compute one contour per level, and flattens the set into the
// caller's arrays. first_values, second_values and edges need n_levels * points entries each,
// closed needs n_levels. They are written only after the whole set exists and its shape has been
// checked, so a refusal leaves them as they were.
int dravik3_likelihood_contours(const double* lower, const double* upper, const dravik3_int64* counts, size_t n,
                                const dravik3_fit_result* fit, const char* first, const char* second,
                                const double* levels, size_t n_levels, int points, int spacing, double* first_values,
                                double* second_values, int* edges, int* closed, double* estimate,
                                dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(fit, "fit");
        require_array(levels, n_levels, "levels");
        // A negative count has to be refused before the cast to size_t below, where -1 would
        // become a huge room.
        if (points < 0 || points > DRAVIK3_CONTOUR_MAX_POINTS)
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "points = " + std::to_string(points) + " is not between 8 and " +
                       std::to_string(DRAVIK3_CONTOUR_MAX_POINTS),
                   DRAVIK3_REASON_OPTION_OUT_OF_RANGE);
        const std::size_t room = n_levels * static_cast<std::size_t>(points);
        require_array(first_values, room, "first_values");
        require_array(second_values, room, "second_values");
        require_array(edges, room, "edges");
        require_array(closed, n_levels, "closed");
        // Both names null is accepted and leaves the two option names empty; exactly one null is
        // refused.
        if ((first == nullptr) != (second == nullptr))
            refuse(DRAVIK3_INVALID_ARGUMENT, "first and second are both parameter names or both null",
                   DRAVIK3_REASON_NULL_POINTER);
        dravik3::ContourOptions options;
        options.first = first != nullptr ? first : "";
        options.second = second != nullptr ? second : "";
        options.levels.assign(levels, levels + n_levels);
        options.points = points;
        // The spacing arrives as a plain int, so a value that is neither enumerator can occur and
        // is refused.
        switch (spacing) {
        case DRAVIK3_CONTOUR_EVEN_ANGLES: options.spacing = dravik3::ContourSpacing::even_angles; break;
        case DRAVIK3_CONTOUR_EVEN_ARC: options.spacing = dravik3::ContourSpacing::even_arc; break;
        default:
            refuse(DRAVIK3_INVALID_ARGUMENT, "spacing = " + std::to_string(spacing) + " is not a spacing",
                   DRAVIK3_REASON_NOT_AN_ENUMERATOR);
        }
        const dravik3::ContourSet set =
            dravik3::likelihood_contours(interval_data(lower, upper, counts, n), fit_of(*fit), options);
        // The copy loops index by the caller's n_levels and points, so a set of any other shape
        // must stop here, before it is read or written out of range.
        if (set.contours.size() != n_levels)
            refuse(DRAVIK3_INTERNAL_ERROR, "a different number of contours than levels", DRAVIK3_REASON_NONE);
        for (std::size_t j = 0; j < n_levels; ++j)
            if (set.contours[j].points.size() != static_cast<std::size_t>(points))
                refuse(DRAVIK3_INTERNAL_ERROR, "a contour with a different number of points", DRAVIK3_REASON_NONE);
        for (std::size_t j = 0; j < n_levels; ++j) {
            const dravik3::Contour& c = set.contours[j];
            for (std::size_t k = 0; k < c.points.size(); ++k) {
                // One contour after another: with points = 100, point 3 of contour 2 lands at 2 *
                // 100 + 3 = 203.
                const std::size_t at = j * static_cast<std::size_t>(points) + k;
                first_values[at] = c.points[k].first;
                second_values[at] = c.points[k].second;
                edges[at] = static_cast<int>(c.points[k].edge);
            }
            closed[j] = c.closed ? 1 : 0;
        }
        // The estimate is optional; when given, it needs room for two doubles, the first parameter
        // and then the second.
        if (estimate != nullptr) {
            estimate[0] = set.first_estimate;
            estimate[1] = set.second_estimate;
        }
    });
}

} // extern "C"
