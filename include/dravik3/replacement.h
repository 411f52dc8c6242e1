// Preventive replacement: the age at which to replace a unit before it
// fails, for any life model of the library's table, and the overhaul
// interval of a repairable system whose failures follow a power law.
//
// Age replacement: a unit is replaced at failure (cost Cu) or at age T,
// whichever comes first (cost Cp < Cu). The cost per unit time over a
// renewal cycle is
//   C(T) = (Cp R(T) + Cu F(T)) / integral_0^T R(t) dt,
// where F is the model's unreliability (its own cdf) and R = 1 - F. Its
// minimum T* solves h(T) integral_0^T R - F(T) = Cp / (Cu - Cp), with h the
// hazard; running to failure costs Cu F(inf) / integral_0^inf R. A hazard
// that does not rise (a Weibull shape at or below 1) has no finite T*.
//
// Overhaul under minimal repair: failures at the rate lambda beta
// t^(beta - 1) are repaired (cost Cr each) and the system is overhauled to
// as good as new at T (cost Co): C(T) = (Co + Cr lambda T^beta) / T, least at
// T* = (Co / (lambda (beta - 1) Cr))^(1/beta) for beta > 1.
#ifndef DRAVIK3_REPLACEMENT_H
#define DRAVIK3_REPLACEMENT_H

#include "dravik3/export.h"
#include "dravik3/fit.h"
#include "dravik3/models.h"

#include <string>
#include <vector>

namespace dravik3 {

// The parameters that define a model, in the order life_model takes them:
// the table's parameters that have a symbol (the others, such as the
// log-normal's mean and standard deviation of t, follow from them), e.g.
// "scale", "shape" for the Weibull, "rate" for the exponential.
DRAVIK3_ANALYSIS_API std::vector<std::string> life_parameters(Model model);

// The model with those parameters, as a Fit whose cdf and pdf are the
// model's. Throws InvalidArgument: the wrong number of values
// (option_out_of_range, "option" "parameters"), a value that is not finite
// or, for a positive parameter, not above 0, or values the model cannot
// take (parameter_out_of_range, "parameter").
DRAVIK3_ANALYSIS_API Fit life_model(Model model, const std::vector<double>& values);

// The cost of a planned replacement and of a failure, in any one unit; only
// their ratio moves T*.
struct ReplacementCosts {
    double planned = 1;
    double unplanned = 1;
};

// The points of the cost curves of AgeReplacement and OverhaulInterval.
constexpr int cost_curve_points = 121;

struct CostPoint {
    double age = 0;
    double cost = 0; // per unit time
};

struct AgeReplacement {
    double interval = 0;         // T*
    double cost_rate = 0;        // C(T*)
    double run_to_failure = 0;   // C(inf): Cu F(inf) / the mean life (0 when that is infinite)
    double mean_life = 0;        // integral_0^inf R (inf when it diverges)
    double reliability = 0;      // R(T*)
    double mean_cycle = 0;       // integral_0^T* R: the mean time between replacements
    double saving = 0;           // 1 - C(T*) / C(inf)
    std::vector<CostPoint> curve; // C on a grid from T* / 20 to 3 T* (or the life's 99.9 % quantile)
};

// C(T) at each age (each finite and > 0). Throws InvalidArgument for costs
// that are not finite and > 0 (option_out_of_range) or an age that is not
// (outside_domain, "index").
DRAVIK3_ANALYSIS_API std::vector<CostPoint> replacement_cost(const Fit& life, const ReplacementCosts& costs,
                                                            const std::vector<double>& ages);

// T* and what it saves. Throws InvalidArgument for costs as above;
// NotEstimable (no_finite_optimum, with a "reason" text) when no finite age
// costs less than running to failure: a failure costing no more than a
// planned replacement, or a cost per unit time that falls all the way over
// the model's range (to its 1 - 1e-12 quantile; a hazard that does not
// rise); NotEstimable (not_finite) when the cost per unit time is beyond
// the range of a double (a life of a scale near the smallest doubles). A
// life of any scale is worked on times divided by a power of two near its
// median, so that its optimum is the same in any units; a point of the
// curve whose cost overflows is +inf.
DRAVIK3_ANALYSIS_API AgeReplacement optimal_replacement(const Fit& life, const ReplacementCosts& costs);

struct OverhaulInterval {
    double interval = 0;          // T*
    double cost_rate = 0;         // C(T*) = Co beta / ((beta - 1) T*)
    double expected_repairs = 0;  // lambda T*^beta, per interval
    std::vector<CostPoint> curve; // C on a grid from T* / 20 to 3 T*
};

// The optimal overhaul interval. Throws InvalidArgument for a shape, scale
// (lambda) or cost that is not finite and > 0 (option_out_of_range);
// NotEstimable (no_finite_optimum) for beta <= 1, whose repairs do not come
// faster with age; NotEstimable (not_finite) when T* overflows.
DRAVIK3_ANALYSIS_API OverhaulInterval optimal_overhaul(double shape, double lambda, double cost_overhaul,
                                                       double cost_repair);

} // namespace dravik3

#endif
