// The C interface to optimal replacement.
#include "c_api_status.h"
#include "c_api_text.h"

#include "dravik3/replacement.h"

#include <string>
#include <vector>

// Each exported function does its work inside guarded(), so a failed pointer check, an unknown
// model or a calculation that throws ends as a status code. Inputs are checked and copied from C
// arrays into vectors, the library computes, and the results are copied back through the caller's
// pointers. The curve arrays come without a length, so the C constant for their size and the
// library's own have to agree, and the build stops here if they do not.
static_assert(DRAVIK3_COST_CURVE_POINTS == dravik3::cost_curve_points, "");

namespace dravik3::c_api {
namespace {

// Throws when an argument is refused, so it may only be called from a body run by guarded(). Null
// parameters pass only when n is 0, where the copied range is empty.
Fit life_of(const char* model, const double* parameters, std::size_t n)
{
    require_pointer(model, "model");
    require_array(parameters, n, "parameters");
    return life_model(model_from_name(model), std::vector<double>(parameters, parameters + n));
}

// Writes curve.size() entries without knowing the arrays' room, which the caller must provide.
// Either array may be null, and that half is then left out.
void copy_curve(const std::vector<CostPoint>& curve, double* age, double* cost)
{
    for (std::size_t i = 0; i < curve.size(); ++i) {
        if (age)
            age[i] = curve[i].age;
        if (cost)
            cost[i] = curve[i].cost;
    }
}

} // namespace
} // namespace dravik3::c_api

extern "C" {

int dravik3_life_parameters(const char* model, char (*names)[DRAVIK3_NAME_SIZE], size_t room, size_t* n_names,
                            dravik3_status* status)
{
    using namespace dravik3::c_api;
    return guarded(status, [&] {
        require_pointer(model, "model");
        require_pointer(n_names, "n_names");
        const std::vector<std::string> list = dravik3::life_parameters(dravik3::model_from_name(model));
        *n_names = list.size();
        // The count is already stored at this point, so a call with room 0 and null names is
        // refused with WRONG_COUNT but still tells the caller how many names to make room for.
        if (room < list.size())
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "room for " + std::to_string(room) + " names, the model has " + std::to_string(list.size()),
                   DRAVIK3_REASON_WRONG_COUNT);
        // Checked after the room, so null names get this refusal only when the stated room was
        // large enough.
        require_array(names, list.size(), "names");
        for (std::size_t i = 0; i < list.size(); ++i)
            copy_text(names[i], list[i]);
    });
}

int dravik3_optimal_replacement(const char* model, const double* parameters, size_t n_parameters, double cost_planned,
                                double cost_unplanned, dravik3_age_replacement* result, double* curve_age,
                                double* curve_cost, dravik3_status* status)
{
    using namespace dravik3::c_api;
    return guarded(status, [&] {
        require_pointer(result, "result");
        const dravik3::Fit life = life_of(model, parameters, n_parameters);
        const dravik3::AgeReplacement r = dravik3::optimal_replacement(life, {cost_planned, cost_unplanned});
        *result = {r.interval, r.cost_rate, r.run_to_failure, r.mean_life, r.reliability, r.mean_cycle, r.saving};
        copy_curve(r.curve, curve_age, curve_cost);
    });
}

int dravik3_replacement_cost(const char* model, const double* parameters, size_t n_parameters, double cost_planned,
                             double cost_unplanned, const double* ages, size_t n, double* cost, dravik3_status* status)
{
    using namespace dravik3::c_api;
    return guarded(status, [&] {
        require_array(ages, n, "ages");
        require_array(cost, n, "cost");
        const dravik3::Fit life = life_of(model, parameters, n_parameters);
        const std::vector<dravik3::CostPoint> c =
            dravik3::replacement_cost(life, {cost_planned, cost_unplanned}, std::vector<double>(ages, ages + n));
        // Only the costs are copied, since the caller already holds the ages.
        copy_curve(c, nullptr, cost);
    });
}

// The model is given by two plain numbers, so result is the only pointer that must not be null.
int dravik3_optimal_overhaul(double shape, double lambda, double cost_overhaul, double cost_repair,
                             dravik3_overhaul_interval* result, double* curve_age, double* curve_cost,
                             dravik3_status* status)
{
    using namespace dravik3::c_api;
    return guarded(status, [&] {
        require_pointer(result, "result");
        const dravik3::OverhaulInterval r = dravik3::optimal_overhaul(shape, lambda, cost_overhaul, cost_repair);
        *result = {r.interval, r.cost_rate, r.expected_repairs};
        copy_curve(r.curve, curve_age, curve_cost);
    });
}

} // extern "C"
