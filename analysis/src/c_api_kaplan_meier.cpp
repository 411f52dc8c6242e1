// The C interface to the Kaplan-Meier estimate.
#include "c_api_data.h"
#include "c_api_status.h"

#include "dravik3/fit.h"

using namespace dravik3::c_api;

extern "C" {

// Runs the Kaplan-Meier estimate and spreads its steps over five parallel arrays, one per figure.
// The caller sizes them for n observations; the first *n_steps entries are written and the rest
// keep their contents.
int dravik3_kaplan_meier(const double* times, const unsigned char* failed, const dravik3_int64* counts, size_t n,
                         double level, double* step_times, double* reliability, double* greenwood_se, double* lower,
                         double* upper, size_t* n_steps, dravik3_status* status)
{
    return guarded(status, [&] {
        require_array(step_times, n, "step_times");
        require_array(reliability, n, "reliability");
        require_array(greenwood_se, n, "greenwood_se");
        require_array(lower, n, "lower");
        require_array(upper, n, "upper");
        require_pointer(n_steps, "n_steps");
        auto steps = dravik3::kaplan_meier(times_data(times, failed, counts, n), level);
        // Checked before the first write, since the arrays are sized for n entries: with 5
        // observations, 5 steps pass and 6 are refused.
        if (steps.size() > n)
            refuse(DRAVIK3_INTERNAL_ERROR, "more Kaplan-Meier steps than observations", DRAVIK3_REASON_NONE);
        for (std::size_t k = 0; k < steps.size(); ++k) {
            step_times[k] = steps[k].time;
            reliability[k] = steps[k].reliability;
            greenwood_se[k] = steps[k].greenwood_se;
            lower[k] = steps[k].bounds.lower;
            upper[k] = steps[k].bounds.upper;
        }
        *n_steps = steps.size();
    });
}

} // extern "C"
