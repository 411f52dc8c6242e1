// The C interface to the recurrence models of a fleet and its trend tests.
#include "c_api_growth.h"
#include "c_api_recurrence.h"
#include "c_api_status.h"
#include "c_api_text.h"

#include "dravik3/error.h"
#include "dravik3/recurrence.h"
#include "dravik3/recurrence_models.h"

#include <string>
#include <vector>

using dravik3::ErrorCode;

static_assert(DRAVIK3_REASON_UNDEFINED_STATISTIC == static_cast<int>(ErrorCode::undefined_statistic), "");
static_assert(DRAVIK3_NHPP_POWER_LAW == static_cast<int>(dravik3::RecurrenceModel::power_law), "");
static_assert(DRAVIK3_NHPP_LOG_LINEAR == static_cast<int>(dravik3::RecurrenceModel::log_linear), "");

using namespace dravik3::c_api;

namespace {

std::vector<dravik3::RecurrenceSystem> fleet_of(const char* const* system, const double* age, const double* end,
                                                const double* start, size_t n_rows)
{
    return dravik3::recurrence_systems(recurrence_rows(system, age, end, start, nullptr, n_rows));
}

void set_truncation(dravik3::NhppOptions& options, int failure_truncated)
{
    if (failure_truncated != 0 && failure_truncated != 1)
        refuse(DRAVIK3_INVALID_ARGUMENT,
               "failure_truncated is " + std::to_string(failure_truncated) + ": 0 (time-truncated) or 1",
               DRAVIK3_REASON_NOT_AN_ENUMERATOR);
    if (failure_truncated == 1)
        options.terminations = {dravik3::Termination::failure};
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

} // namespace

extern "C" {

int dravik3_nhpp(const char* const* system, const double* age, const double* end, const double* start,
                 size_t n_rows, int model, double level, int failure_truncated, const double* ages, size_t n_ages,
                 dravik3_nhpp_mcf_point* mcf, dravik3_nhpp_fit* fit, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(fit, "fit");
        require_array(ages, n_ages, "ages");
        require_array(mcf, n_ages, "mcf");
        if (model != DRAVIK3_NHPP_POWER_LAW && model != DRAVIK3_NHPP_LOG_LINEAR)
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "the model " + std::to_string(model) + " is not DRAVIK3_NHPP_POWER_LAW or DRAVIK3_NHPP_LOG_LINEAR",
                   DRAVIK3_REASON_NOT_AN_ENUMERATOR);
        dravik3::NhppOptions options;
        options.model = static_cast<dravik3::RecurrenceModel>(model);
        options.level = level;
        set_truncation(options, failure_truncated);
        const auto systems = fleet_of(system, age, end, start, n_rows);
        const dravik3::NhppFit f = dravik3::nhpp_fit(systems, options);
        // Every point before anything is written: a refused age leaves the
        // outputs as they were.
        std::vector<dravik3::NhppMcfPoint> points;
        points.reserve(n_ages);
        for (std::size_t k = 0; k < n_ages; ++k)
            points.push_back(f.mcf_at(ages[k]));
        for (std::size_t k = 0; k < n_ages; ++k) {
            const auto& p = points[k];
            mcf[k] = dravik3_nhpp_mcf_point{p.age, p.mcf, p.se, p.bounds.lower, p.bounds.upper, p.intensity};
        }
        dravik3_nhpp_fit c{};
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
    });
}

int dravik3_fleet_trend_tests(const char* const* system, const double* age, const double* end, const double* start,
                              size_t n_rows, double significance, int failure_truncated, dravik3_trend_test* tests,
                              double* gap_cv, dravik3_status* status)
{
    return guarded(status, [&] {
        require_array(tests, 3, "tests");
        dravik3::NhppOptions options;
        options.significance = significance;
        set_truncation(options, failure_truncated);
        const auto systems = fleet_of(system, age, end, start, n_rows);
        const dravik3::FleetTrendTests t = dravik3::fleet_trend_tests(systems, options);
        tests[0] = c_trend(t.mil_hdbk_189.test);
        tests[1] = c_trend(t.laplace.test);
        tests[2] = c_trend(t.lewis_robinson.test);
        if (gap_cv)
            *gap_cv = t.gap_cv;
    });
}

} // extern "C"
