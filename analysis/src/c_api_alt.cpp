// The C interface to the accelerated-life fits: observations with their
// stresses in, grouped into levels by their stresses; the fit out with
// what the results at a stress need; those results from a result handed
// back.
#include "c_api_data.h"
#include "c_api_status.h"
#include "c_api_text.h"

#include "dravik3/alt.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace dravik3::c_api {
namespace {

static_assert(DRAVIK3_ALT_MAX_STRESSES == max_alt_stresses, "");
static_assert(DRAVIK3_ALT_MAX_COORDINATES == AltCovariance::max_coordinates, "");
static_assert(DRAVIK3_REASON_TOO_FEW_STRESS_LEVELS == static_cast<int>(ErrorCode::too_few_stress_levels), "");
static_assert(DRAVIK3_REASON_STRESS_OUTSIDE_DOMAIN == static_cast<int>(ErrorCode::stress_outside_domain), "");
static_assert(DRAVIK3_REASON_NOT_FOR_VARYING_SHAPE == static_cast<int>(ErrorCode::not_for_varying_shape), "");
static_assert(DRAVIK3_REASON_FAILURES_AT_TOO_FEW_LEVELS == static_cast<int>(ErrorCode::failures_at_too_few_levels),
              "");
static_assert(DRAVIK3_TRANSFORM_LINEAR == static_cast<int>(StressTransform::linear), "");
static_assert(DRAVIK3_TRANSFORM_LOG == static_cast<int>(StressTransform::log), "");
static_assert(DRAVIK3_TRANSFORM_RECIPROCAL == static_cast<int>(StressTransform::reciprocal), "");

Sides sides_of(int sides)
{
    switch (sides) {
    case DRAVIK3_SIDES_TWO: return Sides::two_sided;
    case DRAVIK3_SIDES_LOWER: return Sides::lower;
    case DRAVIK3_SIDES_UPPER: return Sides::upper;
    default:
        refuse(DRAVIK3_INVALID_ARGUMENT, "sides " + std::to_string(sides) + " is none of DRAVIK3_SIDES_...",
               DRAVIK3_REASON_NOT_AN_ENUMERATOR);
    }
}

int c_sides_of(Sides s)
{
    return s == Sides::lower ? DRAVIK3_SIDES_LOWER : s == Sides::upper ? DRAVIK3_SIDES_UPPER : DRAVIK3_SIDES_TWO;
}

void copy_estimate(dravik3_estimate& to, const Estimate& e)
{
    copy_text(to.name, e.name);
    to.value = e.value;
    to.has_bounds = e.has_bounds ? 1 : 0;
    to.lower = e.bounds.lower;
    to.upper = e.bounds.upper;
}

dravik3_lr_test test_of(const LikelihoodRatioTest& t)
{
    dravik3_lr_test r{};
    r.available = t.available ? 1 : 0;
    r.statistic = t.statistic;
    r.df = t.df;
    r.p_value = t.p_value;
    return r;
}

// The fit a result stands for, as far as the results at a stress need it.
AltFit fit_of(const dravik3_alt_result& r)
{
    AltFit f;
    f.relationship = relationship_from_name(r.relationship);
    f.distribution = alt_distribution_from_name(r.distribution);
    if (r.n_stresses < 1 || r.n_stresses > static_cast<std::size_t>(max_alt_stresses) || r.n_coordinates < 2 ||
        r.n_coordinates > AltCovariance::max_coordinates)
        refuse(DRAVIK3_INVALID_ARGUMENT, "the result is not one dravik3_fit_alt wrote", DRAVIK3_REASON_WRONG_COUNT);
    for (std::size_t j = 0; j < r.n_stresses; ++j) {
        if (r.transforms[j] < DRAVIK3_TRANSFORM_LINEAR || r.transforms[j] > DRAVIK3_TRANSFORM_RECIPROCAL)
            refuse(DRAVIK3_INVALID_ARGUMENT, "the result is not one dravik3_fit_alt wrote",
                   DRAVIK3_REASON_NOT_AN_ENUMERATOR);
        f.transforms.push_back(static_cast<StressTransform>(r.transforms[j]));
    }
    f.has_bounds = r.has_bounds != 0;
    f.level = r.level;
    f.sides = sides_of(r.sides);
    AltCovariance& c = f.covariance;
    c.n = r.n_coordinates;
    c.stresses = static_cast<int>(r.n_stresses);
    c.has_spread = r.has_spread != 0;
    c.varying_spread = r.has_spread == 2;
    for (int j = 0; j < c.stresses; ++j) {
        c.centre[j] = r.centre[j];
        c.spread[j] = r.spread[j];
    }
    for (int i = 0; i < c.n; ++i) {
        c.u[i] = r.coordinates[i];
        for (int j = 0; j < c.n; ++j)
            c.v[i][j] = r.covariance[i][j];
    }
    return f;
}

// The fit of dravik3_fit_alt, with the spread varying with the stress
// and its test written to shape_test when `varying`.
int fit_alt_c(const double* lower, const double* upper, const dravik3_int64* counts, const double* stress, size_t n,
              size_t n_stresses, const char* relationship, const char* distribution, const int* transforms,
              double level, int sides, bool varying, dravik3_alt_result* result, dravik3_lr_test* shape_test,
              dravik3_status* status)
{
    return guarded(status, [&] {
        if (varying)
            require_pointer(shape_test, "shape_test");
        require_pointer(relationship, "relationship");
        require_pointer(distribution, "distribution");
        require_pointer(result, "result");
        require_array(lower, n, "lower");
        require_array(upper, n, "upper");
        require_array(stress, n * n_stresses, "stress");
        if (n_stresses < 1 || n_stresses > DRAVIK3_ALT_MAX_STRESSES)
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "n_stresses is " + std::to_string(n_stresses) + "; 1 to " +
                       std::to_string(DRAVIK3_ALT_MAX_STRESSES) + " are taken",
                   DRAVIK3_REASON_WRONG_COUNT);
        dravik3::AltOptions o;
        o.relationship = dravik3::relationship_from_name(relationship);
        o.distribution = dravik3::alt_distribution_from_name(distribution);
        if (transforms != nullptr)
            for (std::size_t j = 0; j < n_stresses; ++j)
                o.transforms.push_back(static_cast<dravik3::StressTransform>(transforms[j]));
        o.level = level;
        o.sides = sides_of(sides);
        o.varying_shape = varying;
        // The levels in ascending order of their stresses.
        std::map<std::vector<double>, dravik3::LifeData> by_stress;
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<double> s(stress + i * n_stresses, stress + (i + 1) * n_stresses);
            dravik3::LifeData& d = by_stress[s];
            add_observation(i, [&] { d.add_interval(lower[i], upper[i], count_at(counts, i)); });
        }
        std::vector<dravik3::StressLevel> levels;
        levels.reserve(by_stress.size());
        for (auto& [s, d] : by_stress)
            levels.push_back({s, std::move(d)});
        const dravik3::AltFit f = dravik3::fit_alt(levels, o);
        dravik3_alt_result r{};
        copy_text(r.relationship, dravik3::name_of(f.relationship));
        copy_text(r.distribution, dravik3::name_of(f.distribution));
        r.n_stresses = f.transforms.size();
        for (std::size_t j = 0; j < f.transforms.size(); ++j)
            r.transforms[j] = static_cast<int>(f.transforms[j]);
        r.n_parameters = f.parameters.size();
        for (std::size_t k = 0; k < f.parameters.size(); ++k)
            copy_estimate(r.parameters[k], f.parameters[k]);
        r.has_bounds = f.has_bounds ? 1 : 0;
        r.level = f.level;
        r.sides = c_sides_of(f.sides);
        r.loglik = f.loglik;
        r.aicc = f.aicc;
        r.bic = f.bic;
        r.estimated = f.estimated;
        r.units = f.units;
        r.failures = f.failures;
        r.n_levels = levels.size();
        r.common_shape_loglik = f.common_shape_loglik;
        r.common_shape_test = test_of(f.common_shape_test);
        r.relationship_test = test_of(f.relationship_test);
        const dravik3::AltCovariance& c = f.covariance;
        r.n_coordinates = c.n;
        r.has_spread = !c.has_spread ? 0 : (c.varying_spread ? 2 : 1);
        for (int j = 0; j < c.stresses; ++j) {
            r.centre[j] = c.centre[j];
            r.spread[j] = c.spread[j];
        }
        for (int i = 0; i < c.n; ++i) {
            r.coordinates[i] = c.u[i];
            for (int j = 0; j < c.n; ++j)
                r.covariance[i][j] = c.v[i][j];
        }
        *result = r;
        if (varying)
            *shape_test = test_of(f.shape_test);
    });
}

} // namespace
} // namespace dravik3::c_api

using namespace dravik3::c_api;

extern "C" {

int dravik3_fit_alt(const double* lower, const double* upper, const dravik3_int64* counts, const double* stress,
                    size_t n, size_t n_stresses, const char* relationship, const char* distribution,
                    const int* transforms, double level, int sides, dravik3_alt_result* result,
                    dravik3_status* status)
{
    return fit_alt_c(lower, upper, counts, stress, n, n_stresses, relationship, distribution, transforms, level, sides,
                     false, result, nullptr, status);
}

int dravik3_fit_alt_varying_shape(const double* lower, const double* upper, const dravik3_int64* counts,
                                  const double* stress, size_t n, size_t n_stresses, const char* relationship,
                                  const char* distribution, const int* transforms, double level, int sides,
                                  dravik3_alt_result* result, dravik3_lr_test* shape_test, dravik3_status* status)
{
    return fit_alt_c(lower, upper, counts, stress, n, n_stresses, relationship, distribution, transforms, level, sides,
                     true, result, shape_test, status);
}

int dravik3_alt_at(const dravik3_alt_result* fit, const char* quantity, const double* stress,
                   const double* reference, double x, dravik3_estimate* out, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(fit, "fit");
        require_pointer(quantity, "quantity");
        require_pointer(stress, "stress");
        require_pointer(out, "out");
        const dravik3::AltFit f = fit_of(*fit);
        const std::vector<double> s(stress, stress + fit->n_stresses);
        const std::string q = quantity;
        dravik3::Estimate e;
        if (q == "life") {
            e = dravik3::alt_life(f, s);
        } else if (q == "mean") {
            e = dravik3::alt_mean_life(f, s);
        } else if (q == "b") {
            e = dravik3::alt_b_lives(f, s, {x}).front();
        } else if (q == "reliability") {
            e = dravik3::alt_reliability(f, s, x);
        } else if (q == "acceleration") {
            require_pointer(reference, "reference");
            e = dravik3::alt_acceleration(f, std::vector<double>(reference, reference + fit->n_stresses), s);
        } else {
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "unknown quantity \"" + q + "\" (known: life, mean, b, reliability, acceleration)",
                   DRAVIK3_REASON_UNKNOWN_NAME);
        }
        dravik3_estimate r{};
        copy_estimate(r, e);
        *out = r;
    });
}

} // extern "C"
