// The C interface to the mean cumulative function of a fleet.
#include "c_api_recurrence.h"
#include "c_api_status.h"

#include "dravik3/error.h"
#include "dravik3/recurrence.h"

#include <string>
#include <vector>

using dravik3::ErrorCode;

// Gathers a fleet's row columns into RecurrenceRows, groups them into systems and returns the
// steps of their mean cumulative function as C structs. recurrence_rows does the checking and
// copying, and the recurrence model wrappers use it too, so both read a fleet alike. The asserts
// keep the C reason codes equal to the library's error codes.
static_assert(DRAVIK3_REASON_EVENT_OUTSIDE_WINDOW == static_cast<int>(ErrorCode::event_outside_window), "");
static_assert(DRAVIK3_REASON_MISSING_END == static_cast<int>(ErrorCode::missing_end), "");
static_assert(DRAVIK3_REASON_LENGTHS_DIFFER == static_cast<int>(ErrorCode::lengths_differ), "");

namespace dravik3::c_api {

// Copies the columns, so the result does not depend on the caller's arrays afterwards. System, age
// and end are required; start and cost may be null.
RecurrenceRows recurrence_rows(const char* const* system, const double* age, const double* end, const double* start,
                               const double* cost, std::size_t n_rows)
{
    require_array(system, n_rows, "system");
    require_array(age, n_rows, "age");
    require_array(end, n_rows, "end");
    RecurrenceRows rows;
    rows.system.reserve(n_rows);
    for (std::size_t k = 0; k < n_rows; ++k) {
        // Checked one by one because the array itself can be valid while an entry is null, and a
        // std::string cannot be built from a null pointer. The index in the message leads the
        // caller to the row.
        if (!system[k])
            refuse(DRAVIK3_INVALID_ARGUMENT, "system[" + std::to_string(k) + "] is a null pointer",
                   DRAVIK3_REASON_NULL_POINTER);
        rows.system.emplace_back(system[k]);
    }
    rows.age.assign(age, age + n_rows);
    rows.end.assign(end, end + n_rows);
    // A null column stays empty instead of being filled with zeros, so the library can tell an
    // absent column from stated values.
    if (start)
        rows.start.assign(start, start + n_rows);
    if (cost)
        rows.cost.assign(cost, cost + n_rows);
    return rows;
}

dravik3_mcf_step c_mcf_step(const McfStep& s)
{
    // Filled by position, so the order must match dravik3_mcf_step: the event figures first, then
    // the same kind of figures for cost. A member added to the C struct in the middle would shift
    // all that follow.
    return dravik3_mcf_step{s.age,
                            s.events,
                            s.at_risk,
                            s.mcf,
                            s.naive_variance,
                            s.robust_variance,
                            s.se,
                            s.bounds.lower,
                            s.bounds.upper,
                            s.rate,
                            s.cost,
                            s.cost_mcf,
                            s.cost_naive_variance,
                            s.cost_robust_variance,
                            s.cost_se,
                            s.cost_bounds.lower,
                            s.cost_bounds.upper};
}

} // namespace dravik3::c_api

using namespace dravik3::c_api;

extern "C" {

int dravik3_mcf(const char* const* system, const double* age, const double* end, const double* start,
                const double* cost, size_t n_rows, double level, int variance, dravik3_mcf_step* steps,
                size_t* n_steps, size_t* n_systems, dravik3_status* status)
{
    return guarded(status, [&] {
        // The caller sizes steps by rows, as the number of steps is not known before the estimate.
        require_array(steps, n_rows, "steps");
        require_pointer(n_steps, "n_steps");
        const dravik3::RecurrenceRows rows = recurrence_rows(system, age, end, start, cost, n_rows);
        dravik3::McfOptions options;
        options.level = level;
        options.variance = static_cast<dravik3::McfVariance>(variance);
        // The cast above accepts any number, so an unknown variance is refused here before the
        // options reach mcf.
        if (variance != DRAVIK3_MCF_NAIVE && variance != DRAVIK3_MCF_ROBUST)
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "the variance " + std::to_string(variance) + " is not DRAVIK3_MCF_NAIVE or DRAVIK3_MCF_ROBUST",
                   DRAVIK3_REASON_NOT_AN_ENUMERATOR);
        const auto systems = dravik3::recurrence_systems(rows);
        const dravik3::McfEstimate e = dravik3::mcf(systems, options);
        // Keeps the loop within the n_rows entries of steps: 10 rows allow up to 10 steps.
        if (e.steps.size() > n_rows)
            refuse(DRAVIK3_INTERNAL_ERROR, "more steps than rows", DRAVIK3_REASON_NONE);
        for (std::size_t k = 0; k < e.steps.size(); ++k) {
            const dravik3::McfStep& s = e.steps[k];
            steps[k] = c_mcf_step(s);
        }
        *n_steps = e.steps.size();
        // The number of systems is optional and counts the distinct groups formed from the rows,
        // not the rows themselves.
        if (n_systems)
            *n_systems = systems.size();
    });
}

} // extern "C"
