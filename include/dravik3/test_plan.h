// Reliability demonstration tests: how many units, for how long, with how
// many failures allowed, to show a reliability (or a mean time between
// failures) at a confidence; and, in reverse, what a finished test showed.
//
// Four forms, each a relation among its quantities; every quantity of a form
// but one is given and the one left out is solved for:
//   zero_failure  n units each survive the required time, none fails:
//                 1 - C = R^n (the success run);
//   weibayes      n units each tested for t (not the required time t_req),
//                 r failures allowed, the Weibull shape beta known:
//                 n (t / t_req)^beta (-ln R) = chi2(C; 2r + 2) / 2
//                 (with r = 0: n = ln(1 - C) / (ln R (t / t_req)^beta));
//   binomial      n units, at most r failures by the required time:
//                 sum_{k <= r} C(n, k) (1 - R)^k R^(n - k) = 1 - C;
//   exponential   a total test time T with r failures shows the mean time
//                 between failures m: T = m chi2(C; 2r + 2) / 2 when the test
//                 stops at T (time-truncated), m chi2(C; 2r) / 2 when it stops
//                 at the r-th failure (failure-truncated, r >= 1).
// Whole numbers (the units n, the failures r) solved for are rounded to the
// nearest that meets the requirement (n up, r down) and the confidence that
// whole number achieves is reported beside them.
#ifndef DRAVIK3_TEST_PLAN_H
#define DRAVIK3_TEST_PLAN_H

#include "dravik3/export.h"

#include <optional>
#include <string>
#include <vector>

namespace dravik3 {

enum class PlanKind { zero_failure, weibayes, binomial, exponential };

// "zero-failure", "weibayes", "binomial", "exponential", and the inverse
// (InvalidArgument, unknown_name).
DRAVIK3_ANALYSIS_API const char* name_of(PlanKind kind);
DRAVIK3_ANALYSIS_API PlanKind plan_kind_from_name(const std::string& name);

enum class PlanQuantity {
    reliability,   // R at the required time
    confidence,    // C
    units,         // n
    failures,      // r
    time,          // the test time of each unit (weibayes), the total test time (exponential)
    required_time, // the time at which R is required (weibayes)
    shape,         // the Weibull shape (weibayes)
    mtbf           // the mean time between failures (exponential)
};

// "reliability", "confidence", "units", "failures", "time", "required_time",
// "shape", "mtbf".
DRAVIK3_ANALYSIS_API const char* name_of(PlanQuantity quantity);

// The quantities of a plan: those of its form, all but one given. The
// failures default to 0 where the form allows failures and they are not
// the unknown (a binomial plan solves for them only when they are left out
// and every other quantity is given).
struct PlanInput {
    std::optional<double> reliability;
    std::optional<double> confidence;
    std::optional<double> units;
    std::optional<double> failures;
    std::optional<double> time;
    std::optional<double> required_time;
    std::optional<double> shape;
    std::optional<double> mtbf;
    bool failure_truncated = false; // exponential only
};

// The plan with every quantity of its form (NaN for those outside it).
struct TestPlan {
    PlanKind kind = PlanKind::zero_failure;
    PlanQuantity solved = PlanQuantity::units;
    double reliability = 0;
    double confidence = 0;
    double units = 0;
    double failures = 0;
    double time = 0;
    double required_time = 0;
    double shape = 0;
    double mtbf = 0;
    bool failure_truncated = false;
    // The unknown as the relation gives it, before a whole number is
    // rounded (the same as the solved quantity otherwise).
    double exact = 0;
    // The confidence the plan as reported achieves: above the asked one
    // when n was rounded up or r down, the asked one (or the solved one)
    // otherwise.
    double achieved_confidence = 0;
};

// Solves the plan for the quantity of its form left out. Throws
// InvalidArgument: not exactly one of the form's quantities left out, or one
// given that the form has not (plan_unknowns, fields "unknowns", the count,
// and "quantity", the name); a confidence outside (0, 1)
// (level_out_of_range, "level"); a reliability outside (0, 1)
// (reliability_out_of_range, "value"); units below 1, failures below 0,
// either not a whole number, a time, required time, shape or MTBF not a
// finite number > 0 (option_out_of_range, "option" and "value"); a plan no
// whole number meets (plan_unreachable: a binomial test whose n units
// cannot show R at C even with no failure, "quantity"). InvalidData
// (failures_exceed_units) when r >= n where the form needs a unit that
// survives. NotEstimable (not_finite) when the answer is beyond the range
// of a double (or n beyond 2^53).
DRAVIK3_ANALYSIS_API TestPlan solve_plan(PlanKind kind, const PlanInput& input);

// What a finished Weibull test with a known shape demonstrated: the lower
// bound at confidence C of the characteristic life,
//   eta_L = (2 sum t_i^beta / chi2(C; 2r + 2))^(1/beta),
// over every unit's time on test t_i (failed or not) and r failures, and
// when a required time is given, the reliability there that eta_L shows,
// exp(-(t_req / eta_L)^beta).
struct WeibayesBound {
    double eta_lower = 0;
    double reliability = 0; // NaN without a required time
    double sum_power = 0;   // sum t_i^beta
    double failures = 0;
    double shape = 0;
    double confidence = 0;
};

// Throws InvalidArgument as solve_plan does (confidence, shape, failures,
// required time), InvalidData for no times (empty_data), a time not a
// finite number > 0 (invalid_observation, "index") or more failures than
// units (failures_exceed_units); NotEstimable (not_finite) when a result
// overflows.
DRAVIK3_ANALYSIS_API WeibayesBound weibayes_bound(const std::vector<double>& times, double failures, double shape,
                                                  double confidence,
                                                  std::optional<double> required_time = std::nullopt);

} // namespace dravik3

#endif
