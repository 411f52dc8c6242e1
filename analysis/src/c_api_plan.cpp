// The C interface to the demonstration test plans.
#include "c_api_status.h"
#include "c_api_text.h"

#include "dravik3/test_plan.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

// Solves a demonstration test plan from the quantities a caller supplies, and computes a Weibayes
// lower bound on eta. A quantity that is left out crosses the C interface as NaN:
// dravik3_plan_input_default sets all eight that way, the caller overwrites the known ones, and
// given turns the remaining NaNs into empty optionals for the solver. The asserts keep the C
// reason codes equal to the library's error codes.
static_assert(DRAVIK3_REASON_FAILURES_EXCEED_UNITS == static_cast<int>(dravik3::ErrorCode::failures_exceed_units), "");
static_assert(DRAVIK3_REASON_NO_FINITE_OPTIMUM == static_cast<int>(dravik3::ErrorCode::no_finite_optimum), "");
static_assert(DRAVIK3_REASON_RELIABILITY_OUT_OF_RANGE ==
                  static_cast<int>(dravik3::ErrorCode::reliability_out_of_range), "");
static_assert(DRAVIK3_REASON_PLAN_UNKNOWNS == static_cast<int>(dravik3::ErrorCode::plan_unknowns), "");
static_assert(DRAVIK3_REASON_PLAN_UNREACHABLE == static_cast<int>(dravik3::ErrorCode::plan_unreachable), "");

namespace dravik3::c_api {
namespace {

// NaN is the quantity left out.
std::optional<double> given(double v)
{
    // An equality test would not work, as NaN differs from itself. Zero counts as given: 0.0
    // becomes an optional holding 0.0, so a plan with no failures can be stated.
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}

} // namespace
} // namespace dravik3::c_api

extern "C" {

void dravik3_plan_input_default(dravik3_plan_input* input)
{
    if (!input)
        return;
    // Zeroing the struct would not do, because zeros would reach the solver as eight stated
    // quantities.
    const double none = std::numeric_limits<double>::quiet_NaN();
    *input = dravik3_plan_input{none, none, none, none, none, none, none, none, 0};
}

int dravik3_solve_plan(const char* kind, const dravik3_plan_input* input, dravik3_test_plan* result,
                       dravik3_status* status)
{
    using namespace dravik3::c_api;
    return guarded(status, [&] {
        require_pointer(kind, "kind");
        require_pointer(input, "input");
        require_pointer(result, "result");
        dravik3::PlanInput in;
        in.reliability = given(input->reliability);
        in.confidence = given(input->confidence);
        in.units = given(input->units);
        in.failures = given(input->failures);
        in.time = given(input->time);
        in.required_time = given(input->required_time);
        in.shape = given(input->shape);
        in.mtbf = given(input->mtbf);
        // Any nonzero value means failure-truncated here.
        in.failure_truncated = input->failure_truncated != 0;
        const dravik3::TestPlan p = dravik3::solve_plan(dravik3::plan_kind_from_name(kind), in);
        // Built locally and assigned at the end, so a plan that cannot be solved leaves the
        // caller's result as it was.
        dravik3_test_plan c{};
        copy_text(c.solved, dravik3::name_of(p.solved));
        c.reliability = p.reliability;
        c.confidence = p.confidence;
        c.units = p.units;
        c.failures = p.failures;
        c.time = p.time;
        c.required_time = p.required_time;
        c.shape = p.shape;
        c.mtbf = p.mtbf;
        c.failure_truncated = p.failure_truncated ? 1 : 0;
        c.exact = p.exact;
        c.achieved_confidence = p.achieved_confidence;
        *result = c;
    });
}

int dravik3_weibayes_bound(const double* times, size_t n, double failures, double shape, double confidence,
                           double required_time, double* eta_lower, double* reliability, dravik3_status* status)
{
    using namespace dravik3::c_api;
    return guarded(status, [&] {
        require_array(times, n, "times");
        require_pointer(eta_lower, "eta_lower");
        const std::vector<double> t(times, times + n);
        // The required time follows the same NaN convention, so a caller without one passes NaN
        // and not 0.
        const dravik3::WeibayesBound b =
            dravik3::weibayes_bound(t, failures, shape, confidence, given(required_time));
        *eta_lower = b.eta_lower;
        // The bound on eta is a required output, while the reliability is skipped for a null
        // pointer.
        if (reliability)
            *reliability = b.reliability;
    });
}

} // extern "C"
