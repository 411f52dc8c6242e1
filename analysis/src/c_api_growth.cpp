// The C interface to the Crow-AMSAA growth fits.
#include "c_api_growth.h"
#include "c_api_status.h"
#include "c_api_text.h"

#include "dravik3/growth.h"

#include <string>
#include <vector>

namespace dravik3::c_api {
namespace {

// Converts C growth options and arrays into the library's types, runs the Crow-AMSAA fits on
// failure times or grouped counts, and flattens the results into C structs. A null options pointer
// leaves the library defaults in place, while a given struct overrides them. Both fit entry points
// work inside guarded: they check pointers, fit, fill a local struct and assign it to the caller's
// result as the last step, so a fit that throws leaves the result untouched. The option and trend
// conversions are also exported to the other C wrappers.
GrowthOptions options_of(const dravik3_growth_options* c)
{
    GrowthOptions options;
    if (!c)
        return options;
    // The end counts only when its flag is set; with time_terminated 0, c->end is ignored whatever
    // it holds.
    if (c->time_terminated)
        options.end = c->end;
    // Level and significance have no flag of their own, so a struct that is passed must carry real
    // values. One zeroed by hand sends 0 for both instead of the defaults;
    // dravik3_growth_options_default fills them in.
    options.level = c->level;
    options.significance = c->significance;
    if (c->has_at)
        options.at = c->at;
    return options;
}

dravik3_growth_at c_at(const GrowthAt& at)
{
    // Filled by position, so this order must follow the member order of the C struct. Swapping two
    // members of the same type there would still compile and mix up the figures.
    return {at.time, at.cumulative_mtbf, at.instantaneous_mtbf, at.intensity, at.expected_failures};
}

// The power law and its figures at the end (and at the asked time), which
// the fit of times and the grouped fit both report.
template <class CFit, class Fit>
void copy_power_law(CFit& c, const Fit& f)
{
    // Members are matched by name, so the two C structs and the two library fits must keep these
    // names in common.
    c.failures = f.failures;
    c.end = f.end;
    c.beta = f.beta;
    c.lambda = f.lambda;
    c.log_likelihood = f.log_likelihood;
    c.at_end = c_at(f.at_end);
    // With has_at 0, c.at is not written here. Both callers pass a struct that was just zeroed, so
    // it then reads as zeros.
    c.has_at = f.at ? 1 : 0;
    if (f.at)
        c.at = c_at(*f.at);
}

dravik3_bound c_bound(const GrowthBound& bound)
{
    dravik3_bound c{};
    c.lower = bound.interval.lower;
    c.upper = bound.interval.upper;
    copy_text(c.method, bound.method);
    return c;
}

int c_verdict(TrendVerdict verdict)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when TrendVerdict gains one.
    switch (verdict) {
    case TrendVerdict::growth: return DRAVIK3_TREND_GROWTH;
    case TrendVerdict::deterioration: return DRAVIK3_TREND_DETERIORATION;
    case TrendVerdict::no_trend: return DRAVIK3_TREND_NONE;
    }
    // Reached only by a value that is none of the three enumerators; it is reported as no trend.
    return DRAVIK3_TREND_NONE;
}


} // namespace

dravik3_trend_test c_trend(const TrendTest& test)
{
    dravik3_trend_test c{};
    copy_text(c.name, test.name);
    c.statistic = test.statistic;
    copy_text(c.distribution, test.distribution);
    c.degrees_of_freedom = test.degrees_of_freedom;
    c.p_value = test.p_value;
    c.significance = test.significance;
    c.acceptance_lower = test.acceptance.lower;
    c.acceptance_upper = test.acceptance.upper;
    c.verdict = c_verdict(test.verdict);
    return c;
}

void fill_crow_amsaa(dravik3_crow_amsaa_fit& c, const CrowAmsaaFit& f)
{
    // Clears whatever the caller's struct held. Without this, an old c.at could survive a fit that
    // has no asked time.
    c = dravik3_crow_amsaa_fit{};
    c.time_terminated = f.termination == dravik3::Termination::time ? 1 : 0;
    copy_power_law(c, f);
    c.beta_unbiased = f.beta_unbiased;
    c.level = f.bounds.level;
    c.beta_bounds = c_bound(f.bounds.beta);
    c.lambda_bounds = c_bound(f.bounds.lambda);
    c.instantaneous_mtbf_bounds = c_bound(f.bounds.instantaneous_mtbf);
    c.cvm_m = f.cramer_von_mises.m;
    c.cvm_statistic = f.cramer_von_mises.statistic;
    c.cvm_significance = f.cramer_von_mises.significance;
    c.cvm_critical_value = f.cramer_von_mises.critical_value;
    c.cvm_passed = f.cramer_von_mises.passed ? 1 : 0;
    c.laplace = c_trend(f.laplace);
    c.mil_hdbk_189 = c_trend(f.mil_hdbk_189);
}

// Gives the other wrappers access to options_of, which is local to this source, so the flags are
// read the same way everywhere.
GrowthOptions growth_options_of(const dravik3_growth_options* options)
{
    return options_of(options);
}

} // namespace dravik3::c_api

using namespace dravik3::c_api;

extern "C" {

void dravik3_growth_options_default(dravik3_growth_options* options)
{
    if (!options)
        return;
    // The defaults are read from a fresh GrowthOptions, so they are stated in one place. An absent
    // end becomes time_terminated 0 with end 0.0, which options_of later skips, so the round trip
    // keeps it absent.
    dravik3::GrowthOptions defaults;
    dravik3_growth_options c{};
    c.time_terminated = defaults.end ? 1 : 0;
    c.end = defaults.end.value_or(0.0);
    c.level = defaults.level;
    c.significance = defaults.significance;
    c.has_at = defaults.at ? 1 : 0;
    c.at = defaults.at.value_or(0.0);
    *options = c;
}

int dravik3_crow_amsaa(const double* cumulative_times, size_t n, const dravik3_growth_options* options,
                       dravik3_crow_amsaa_fit* result, dravik3_status* status)
{
    return guarded(status, [&] {
        require_array(cumulative_times, n, "cumulative_times");
        require_pointer(result, "result");
        auto f = dravik3::crow_amsaa_fit(std::vector<double>(cumulative_times, cumulative_times + n),
                                         options_of(options));
        dravik3_crow_amsaa_fit c{};
        fill_crow_amsaa(c, f);
        *result = c;
    });
}

int dravik3_crow_amsaa_grouped(const double* interval_ends, const dravik3_int64* counts, size_t n,
                               const dravik3_growth_options* options, dravik3_grouped_growth_fit* result,
                               double* expected, dravik3_status* status)
{
    return guarded(status, [&] {
        require_array(interval_ends, n, "interval_ends");
        require_array(counts, n, "counts");
        require_pointer(result, "result");
        dravik3::GroupedFailures data;
        data.interval_ends.assign(interval_ends, interval_ends + n);
        data.counts.assign(counts, counts + n);
        auto f = dravik3::crow_amsaa_grouped_fit(data, options_of(options));
        // The loop below reads n intervals and the caller's expected array is filled for n, so a
        // shorter list would be read past its end.
        if (f.intervals.size() != n)
            refuse(DRAVIK3_INTERNAL_ERROR, "the grouped fit has a different number of intervals", DRAVIK3_REASON_NONE);
        dravik3_grouped_growth_fit c{};
        copy_power_law(c, f);
        c.chi_square = f.chi_square.statistic;
        c.degrees_of_freedom = f.chi_square.degrees_of_freedom;
        c.p_value = f.chi_square.p_value;
        c.significance = f.chi_square.significance;
        c.critical_value = f.chi_square.critical_value;
        c.passed = f.chi_square.passed ? 1 : 0;
        // The expected counts are optional. They are written after the last step that can refuse,
        // so a failed call does not leave them half filled.
        if (expected)
            for (std::size_t i = 0; i < n; ++i)
                expected[i] = f.intervals[i].expected;
        *result = c;
    });
}

} // extern "C"
