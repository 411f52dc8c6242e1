// The C interface to the recurrence models of a fleet and its trend tests.
#include "c_api_growth.h"
#include "c_api_recurrence.h"
#include "c_api_status.h"
#include "c_api_text.h"

#include "dravik3/error.h"
#include "dravik3/recurrence.h"
#include "dravik3/recurrence_models.h"
#include "dravik3/recurrence_terminations.h"

#include <optional>

#include <string>
#include <vector>

using dravik3::ErrorCode;

// Fits a recurrence model to a fleet and runs its trend tests, each in two forms: one truncation
// flag for the whole call, or a truncation value per row. The paired entry points differ in the
// callable they hand to fit_into or tests_into. Those templates check the output pointers, let the
// callable set the terminations, build the systems from the rows, compute, and write the caller's
// outputs last.
static_assert(DRAVIK3_REASON_UNDEFINED_STATISTIC == static_cast<int>(ErrorCode::undefined_statistic), "");
// fit_into casts the caller's model number straight to RecurrenceModel, which gives the right
// model only while these values agree.
static_assert(DRAVIK3_NHPP_POWER_LAW == static_cast<int>(dravik3::RecurrenceModel::power_law), "");
static_assert(DRAVIK3_NHPP_LOG_LINEAR == static_cast<int>(dravik3::RecurrenceModel::log_linear), "");
// set_truncation_rows casts in the same way to Termination, so these two must agree as well.
static_assert(DRAVIK3_TRUNCATION_TIME == static_cast<int>(dravik3::Termination::time), "");
static_assert(DRAVIK3_TRUNCATION_FAILURE == static_cast<int>(dravik3::Termination::failure), "");

using namespace dravik3::c_api;

namespace {

std::vector<dravik3::RecurrenceSystem> fleet_of(const char* const* system, const double* age, const double* end,
                                                const double* start, size_t n_rows)
{
    // The null argument is the cost column, which neither the models nor the trend tests are
    // given. A null start is passed on and leaves the start column empty.
    return dravik3::recurrence_systems(recurrence_rows(system, age, end, start, nullptr, n_rows));
}

void set_truncation(dravik3::NhppOptions& options, int failure_truncated)
{
    // A value such as 2 or -1 is refused instead of being taken as true, so a wrongly passed
    // argument does not quietly select failure truncation.
    if (failure_truncated != 0 && failure_truncated != 1)
        refuse(DRAVIK3_INVALID_ARGUMENT,
               "failure_truncated is " + std::to_string(failure_truncated) + ": 0 (time-truncated) or 1",
               DRAVIK3_REASON_NOT_AN_ENUMERATOR);
    // For 1 the list gets a single entry for the whole fleet; for 0 it keeps its default.
    if (failure_truncated == 1)
        options.terminations = {dravik3::Termination::failure};
}

// Each system's termination from the per-row column (checked).
void set_truncation_rows(dravik3::NhppOptions& options, const char* const* system, const int* truncation,
                         std::size_t n_rows)
{
    // Both columns are checked here although recurrence_rows checks system again, because the
    // callable runs before fleet_of and the loop below reads system first.
    require_array(truncation, n_rows, "truncation");
    require_array(system, n_rows, "system");
    std::vector<std::string> names;
    std::vector<std::optional<dravik3::Termination>> rows;
    names.reserve(n_rows);
    rows.reserve(n_rows);
    for (std::size_t k = 0; k < n_rows; ++k) {
        // The name becomes a std::string further down, and building one from a null pointer is
        // undefined.
        if (!system[k])
            refuse(DRAVIK3_INVALID_ARGUMENT, "system[" + std::to_string(k) + "] is a null pointer",
                   DRAVIK3_REASON_NULL_POINTER);
        // Tested against the three known constants before the cast below, so no other number
        // becomes a Termination.
        const int t = truncation[k];
        if (t != DRAVIK3_TRUNCATION_UNSTATED && t != DRAVIK3_TRUNCATION_TIME && t != DRAVIK3_TRUNCATION_FAILURE)
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "truncation[" + std::to_string(k) + "] is " + std::to_string(t) +
                       ": DRAVIK3_TRUNCATION_TIME, DRAVIK3_TRUNCATION_FAILURE or DRAVIK3_TRUNCATION_UNSTATED",
                   DRAVIK3_REASON_NOT_AN_ENUMERATOR);
        // Names and rows grow together, one entry per input row, so index k means the same row in
        // both. Two rows of system A, the first marked as time and the second unstated, give the
        // names A, A and the values time, empty.
        names.emplace_back(system[k]);
        if (t == DRAVIK3_TRUNCATION_UNSTATED)
            rows.emplace_back();
        else
            rows.emplace_back(static_cast<dravik3::Termination>(t));
    }
    // This turns the per-row values into the terminations the options hold; unstated rows arrive
    // as empty optionals, distinct from a stated time truncation.
    options.terminations = dravik3::recurrence_terminations(names, rows);
}

dravik3_nhpp_parameter c_parameter(const dravik3::NhppParameter& p)
{
    dravik3_nhpp_parameter c{};
    copy_text(c.name, p.name);
    c.estimate = p.estimate;
    c.se = p.se;
    c.lower = p.bounds.lower;
    c.upper = p.bounds.upper;
    return c;
}

// The fit and its MCF at the ages into the C structs, the options'
// truncation set by `truncate` once the pointers are checked.
template <class Truncate>
void fit_into(const char* const* system, const double* age, const double* end, const double* start, size_t n_rows,
              int model, double level, Truncate truncate, const double* ages, size_t n_ages,
              dravik3_nhpp_mcf_point* mcf, dravik3_nhpp_fit* fit)
{
    // The outputs are checked before any fitting, so a bad pointer is reported without the cost of
    // a fit.
    require_pointer(fit, "fit");
    require_array(ages, n_ages, "ages");
    require_array(mcf, n_ages, "mcf");
    // This must come before the cast to RecurrenceModel, which would accept any number.
    if (model != DRAVIK3_NHPP_POWER_LAW && model != DRAVIK3_NHPP_LOG_LINEAR)
        refuse(DRAVIK3_INVALID_ARGUMENT,
               "the model " + std::to_string(model) + " is not DRAVIK3_NHPP_POWER_LAW or DRAVIK3_NHPP_LOG_LINEAR",
               DRAVIK3_REASON_NOT_AN_ENUMERATOR);
    dravik3::NhppOptions options;
    options.model = static_cast<dravik3::RecurrenceModel>(model);
    options.level = level;
    // Runs after the pointer and model checks and before the fleet is built, so a bad truncation
    // value is reported ahead of a fault in the age, end or start columns.
    truncate(options);
    const auto systems = fleet_of(system, age, end, start, n_rows);
    const dravik3::NhppFit f = dravik3::nhpp_fit(systems, options);
    // Every point before anything is written: a refused age leaves the
    // outputs as they were.
    std::vector<dravik3::NhppMcfPoint> points;
    points.reserve(n_ages);
    for (std::size_t k = 0; k < n_ages; ++k)
        points.push_back(f.mcf_at(ages[k]));
    // This loop only assigns points that are already computed, so it cannot stop halfway with part
    // of mcf replaced.
    for (std::size_t k = 0; k < n_ages; ++k) {
        const auto& p = points[k];
        // Filled by position: the order must follow the members of dravik3_nhpp_mcf_point, with
        // the bounds flattened to lower, then upper.
        mcf[k] = dravik3_nhpp_mcf_point{p.age, p.mcf, p.se, p.bounds.lower, p.bounds.upper, p.intensity};
    }
    dravik3_nhpp_fit c{};
    // The caller's own number is returned; it passed the check above and equals the enumerator's
    // value.
    c.model = model;
    c.closed_form = f.closed_form ? 1 : 0;
    c.systems = f.systems;
    c.systems_with_events = f.systems_with_events;
    c.events = f.events;
    c.level = f.level;
    c.first = c_parameter(f.first);
    c.second = c_parameter(f.second);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            c.covariance[i][j] = f.covariance[i][j];
    c.log_likelihood = f.log_likelihood;
    c.earliest_start = f.earliest_start;
    c.latest_end = f.latest_end;
    *fit = c;
}

template <class Truncate>
void tests_into(const char* const* system, const double* age, const double* end, const double* start, size_t n_rows,
                double significance, Truncate truncate, dravik3_trend_test* tests, double* gap_cv)
{
    // The caller provides room for three results, since the count is fixed here and not passed in.
    require_array(tests, 3, "tests");
    dravik3::NhppOptions options;
    options.significance = significance;
    truncate(options);
    const auto systems = fleet_of(system, age, end, start, n_rows);
    const dravik3::FleetTrendTests t = dravik3::fleet_trend_tests(systems, options);
    // The positions are part of the interface: 0 is MIL-HDBK-189, 1 is Laplace and 2 is
    // Lewis-Robinson. Reordering them would mislabel results for callers that go by index.
    tests[0] = c_trend(t.mil_hdbk_189.test);
    tests[1] = c_trend(t.laplace.test);
    tests[2] = c_trend(t.lewis_robinson.test);
    // The gap figure is optional, and a null pointer skips it.
    if (gap_cv)
        *gap_cv = t.gap_cv;
}

} // namespace

extern "C" {

int dravik3_nhpp(const char* const* system, const double* age, const double* end, const double* start,
                 size_t n_rows, int model, double level, int failure_truncated, const double* ages, size_t n_ages,
                 dravik3_nhpp_mcf_point* mcf, dravik3_nhpp_fit* fit, dravik3_status* status)
{
    return guarded(status, [&] {
        // The lambda captures by reference, which holds because fit_into calls it before returning
        // and does not keep it.
        fit_into(system, age, end, start, n_rows, model, level,
                 [&](dravik3::NhppOptions& o) { set_truncation(o, failure_truncated); }, ages, n_ages, mcf, fit);
    });
}

int dravik3_nhpp_truncated(const char* const* system, const double* age, const double* end, const double* start,
                           const int* truncation, size_t n_rows, int model, double level, const double* ages,
                           size_t n_ages, dravik3_nhpp_mcf_point* mcf, dravik3_nhpp_fit* fit, dravik3_status* status)
{
    return guarded(status, [&] {
        // The same system column names the truncation rows and builds the fleet, so both see
        // identical names in identical row order.
        fit_into(system, age, end, start, n_rows, model, level,
                 [&](dravik3::NhppOptions& o) { set_truncation_rows(o, system, truncation, n_rows); }, ages, n_ages,
                 mcf, fit);
    });
}

int dravik3_fleet_trend_tests(const char* const* system, const double* age, const double* end, const double* start,
                              size_t n_rows, double significance, int failure_truncated, dravik3_trend_test* tests,
                              double* gap_cv, dravik3_status* status)
{
    return guarded(status, [&] {
        // Takes no model or level: the tests read the significance, and the flag goes through the
        // same 0 or 1 check as in dravik3_nhpp.
        tests_into(system, age, end, start, n_rows, significance,
                   [&](dravik3::NhppOptions& o) { set_truncation(o, failure_truncated); }, tests, gap_cv);
    });
}

int dravik3_fleet_trend_tests_truncated(const char* const* system, const double* age, const double* end,
                                        const double* start, const int* truncation, size_t n_rows,
                                        double significance, dravik3_trend_test* tests, double* gap_cv,
                                        dravik3_status* status)
{
    return guarded(status, [&] {
        // Truncation is given per row here, so it must have n_rows entries, as the system column
        // does.
        tests_into(system, age, end, start, n_rows, significance,
                   [&](dravik3::NhppOptions& o) { set_truncation_rows(o, system, truncation, n_rows); }, tests,
                   gap_cv);
    });
}

} // extern "C"
