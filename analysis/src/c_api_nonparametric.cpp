// The C interface to the nonparametric estimates: Turnbull's and the
// Nelson-Aalen cumulative hazard.
#include "c_api_data.h"
#include "c_api_status.h"

#include "dravik3/nonparametric.h"

using namespace dravik3::c_api;

extern "C" {

// Passes a caller's columns to the Turnbull and Nelson-Aalen estimators and spreads each list of
// results over parallel arrays, one per figure. Both functions check the required outputs first,
// estimate, refuse a list longer than n, and then write the entries followed by their count.
// Entries beyond that count keep what the caller had there. In the Turnbull call lower and upper
// are inputs, while in the Nelson-Aalen call the same names are outputs.
int dravik3_turnbull(const double* lower, const double* upper, const dravik3_int64* counts, size_t n,
                     double tolerance, dravik3_int64 max_iterations, double* interval_lower, double* interval_upper,
                     double* mass, double* survival, size_t* n_intervals, dravik3_int64* iterations,
                     double* log_likelihood, dravik3_status* status)
{
    return guarded(status, [&] {
        require_array(interval_lower, n, "interval_lower");
        require_array(interval_upper, n, "interval_upper");
        require_array(mass, n, "mass");
        require_array(survival, n, "survival");
        require_pointer(n_intervals, "n_intervals");
        dravik3::TurnbullOptions options;
        // Both settings replace the library's defaults unconditionally, so the caller must choose
        // them; no value is treated here as a request for the default.
        options.tolerance = tolerance;
        options.max_iterations = max_iterations;
        const dravik3::TurnbullEstimate e = dravik3::turnbull(interval_data(lower, upper, counts, n), options);
        // The four arrays are sized for n entries. The check stands before the loop so that a
        // longer list is refused with nothing written.
        if (e.intervals.size() > n)
            refuse(DRAVIK3_INTERNAL_ERROR, "more innermost intervals than observations", DRAVIK3_REASON_NONE);
        for (std::size_t k = 0; k < e.intervals.size(); ++k) {
            interval_lower[k] = e.intervals[k].lower;
            interval_upper[k] = e.intervals[k].upper;
            mass[k] = e.intervals[k].mass;
            survival[k] = e.intervals[k].survival;
        }
        *n_intervals = e.intervals.size();
        // How the iteration went is optional: either pointer may be null without affecting the
        // estimate.
        if (iterations)
            *iterations = e.iterations;
        if (log_likelihood)
            *log_likelihood = e.log_likelihood;
    });
}

int dravik3_nelson_aalen(const double* times, const unsigned char* failed, const dravik3_int64* counts, size_t n,
                         double level, double* step_times, dravik3_int64* at_risk, dravik3_int64* failures,
                         double* cumulative_hazard, double* se, double* lower, double* upper, double* reliability,
                         size_t* n_steps, dravik3_status* status)
{
    return guarded(status, [&] {
        // All eight arrays are required, even for a caller who wants a few of the figures, because
        // the loop below writes them without testing for null.
        require_array(step_times, n, "step_times");
        require_array(at_risk, n, "at_risk");
        require_array(failures, n, "failures");
        require_array(cumulative_hazard, n, "cumulative_hazard");
        require_array(se, n, "se");
        require_array(lower, n, "lower");
        require_array(upper, n, "upper");
        require_array(reliability, n, "reliability");
        require_pointer(n_steps, "n_steps");
        const auto steps = dravik3::nelson_aalen(times_data(times, failed, counts, n), level);
        // The same limit as for Turnbull: n observations allow at most n steps, which is what the
        // caller's arrays have room for.
        if (steps.size() > n)
            refuse(DRAVIK3_INTERNAL_ERROR, "more Nelson-Aalen steps than observations", DRAVIK3_REASON_NONE);
        for (std::size_t k = 0; k < steps.size(); ++k) {
            step_times[k] = steps[k].time;
            at_risk[k] = steps[k].at_risk;
            // This output counts the failures at a step; the failed parameter is the input column
            // of flags per observation.
            failures[k] = steps[k].failed;
            cumulative_hazard[k] = steps[k].cumulative_hazard;
            se[k] = steps[k].se;
            lower[k] = steps[k].bounds.lower;
            upper[k] = steps[k].bounds.upper;
            reliability[k] = steps[k].reliability;
        }
        *n_steps = steps.size();
    });
}

} // extern "C"
