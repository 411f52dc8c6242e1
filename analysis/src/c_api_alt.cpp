// The C interface to the accelerated-life fits: observations with their
// stresses in, grouped into levels by their stresses; the fit out with
// what the results at a stress need; those results from a result handed
// back.
#include "c_api_data.h"
#include "c_api_status.h"
#include "c_api_text.h"

#include "dravik3/alt.h"
#include "dravik3/alt_levels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace dravik3::c_api {
namespace {

// The C header keeps its own copies of these numbers, and the code below relies on both sets
// agreeing. The two size limits bound loops that copy between the library's arrays and the fixed
// arrays of the C result, so a limit raised on one side alone has to stop the build.
static_assert(DRAVIK3_ALT_MAX_STRESSES == max_alt_stresses, "");
static_assert(DRAVIK3_ALT_MAX_COORDINATES == AltCovariance::max_coordinates, "");
static_assert(DRAVIK3_REASON_TOO_FEW_STRESS_LEVELS == static_cast<int>(ErrorCode::too_few_stress_levels), "");
static_assert(DRAVIK3_REASON_STRESS_OUTSIDE_DOMAIN == static_cast<int>(ErrorCode::stress_outside_domain), "");
static_assert(DRAVIK3_REASON_NOT_FOR_VARYING_SHAPE == static_cast<int>(ErrorCode::not_for_varying_shape), "");
static_assert(DRAVIK3_REASON_FAILURES_AT_TOO_FEW_LEVELS == static_cast<int>(ErrorCode::failures_at_too_few_levels),
              "");
// Transforms cross the interface by a plain cast in both directions, with no switch between them,
// so each number must mean the same on both sides. Sides are translated by name instead and need
// no such check.
static_assert(DRAVIK3_TRANSFORM_LINEAR == static_cast<int>(StressTransform::linear), "");
static_assert(DRAVIK3_TRANSFORM_LOG == static_cast<int>(StressTransform::log), "");
static_assert(DRAVIK3_TRANSFORM_RECIPROCAL == static_cast<int>(StressTransform::reciprocal), "");

// Turns the caller's number into the library's enumerator. The default branch has no value to
// return and relies on refuse not coming back. fit_of uses this too, so a result with a bad sides
// field is refused as an argument would be.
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

// The number of stresses of a row, as every call taking rows of stresses
// checks it.
void require_stress_count(size_t n_stresses)
{
    // Zero is refused as well as too many: the upper limit is the length of the fixed per-stress
    // arrays in the result, and a row without stresses could not be grouped into levels.
    if (n_stresses < 1 || n_stresses > DRAVIK3_ALT_MAX_STRESSES)
        refuse(DRAVIK3_INVALID_ARGUMENT,
               "n_stresses is " + std::to_string(n_stresses) + "; 1 to " + std::to_string(DRAVIK3_ALT_MAX_STRESSES) +
                   " are taken",
               DRAVIK3_REASON_WRONG_COUNT);
}

// The inverse of sides_of. Whatever is neither lower nor upper comes out as two-sided, so a new
// enumerator would have to be added here by hand.
int c_sides_of(Sides s)
{
    return s == Sides::lower ? DRAVIK3_SIDES_LOWER : s == Sides::upper ? DRAVIK3_SIDES_UPPER : DRAVIK3_SIDES_TWO;
}

// The bounds are copied even when has_bounds is 0, so a reader must look at the flag before using
// lower and upper. The open ends of an estimate are not carried here; copy_open hands them out
// separately.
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
    // A test that was not available still has its other fields copied, so available decides
    // whether they mean anything.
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
    // Reverses the packing done in fit_alt_c. The struct comes from the caller's memory, so each
    // count in it is checked before it bounds a loop. Fields not set here, such as aicc, bic,
    // units and the fits of the levels, keep their defaults and must not be read from the returned
    // fit.
    AltFit f;
    f.relationship = relationship_from_name(r.relationship);
    f.distribution = alt_distribution_from_name(r.distribution);
    // These limits must come before the loops: n_stresses bounds the reads of transforms, centre
    // and spread, and n_coordinates those of coordinates and covariance. The callers also build
    // vectors of fit->n_stresses values from their own pointers, relying on this check having
    // passed.
    if (r.n_stresses < 1 || r.n_stresses > static_cast<std::size_t>(max_alt_stresses) || r.n_coordinates < 2 ||
        r.n_coordinates > AltCovariance::max_coordinates)
        refuse(DRAVIK3_INVALID_ARGUMENT, "the result is not one dravik3_fit_alt wrote", DRAVIK3_REASON_WRONG_COUNT);
    for (std::size_t j = 0; j < r.n_stresses; ++j) {
        // The cast below would accept any integer, so a value outside the range is stopped here
        // before it can become a transform the library does not know.
        if (r.transforms[j] < DRAVIK3_TRANSFORM_LINEAR || r.transforms[j] > DRAVIK3_TRANSFORM_RECIPROCAL)
            refuse(DRAVIK3_INVALID_ARGUMENT, "the result is not one dravik3_fit_alt wrote",
                   DRAVIK3_REASON_NOT_AN_ENUMERATOR);
        f.transforms.push_back(static_cast<StressTransform>(r.transforms[j]));
    }
    // A result has one parameter for each coordinate. The equality also bounds the loop over
    // parameters by the limit already checked, and the cast cannot wrap because n_coordinates is
    // known to be at least 2 by now.
    if (r.n_parameters != static_cast<std::size_t>(r.n_coordinates))
        refuse(DRAVIK3_INVALID_ARGUMENT, "the result is not one dravik3_fit_alt wrote", DRAVIK3_REASON_WRONG_COUNT);
    for (std::size_t k = 0; k < r.n_parameters; ++k) {
        Estimate e;
        // strnlen stops at the size of the field, so a name without a terminator is not read past
        // its end.
        e.name = std::string(r.parameters[k].name, strnlen(r.parameters[k].name, DRAVIK3_NAME_SIZE));
        e.value = r.parameters[k].value;
        e.has_bounds = r.parameters[k].has_bounds != 0;
        e.bounds = {r.parameters[k].lower, r.parameters[k].upper};
        f.parameters.push_back(e);
    }
    f.loglik = r.loglik;
    f.has_bounds = r.has_bounds != 0;
    f.level = r.level;
    f.sides = sides_of(r.sides);
    AltCovariance& c = f.covariance;
    c.n = r.n_coordinates;
    c.stresses = static_cast<int>(r.n_stresses);
    // One integer carries two flags: 0 gives neither, 1 gives has_spread alone, and 2 gives
    // has_spread and varying_spread together. The packing in fit_alt_c must keep the same code.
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

// The observations grouped into levels by their stresses, in the
// library's order of levels (group_by_stress).
std::vector<StressLevel> levels_from(const double* lower, const double* upper, const dravik3_int64* counts,
                                     const double* stress, std::size_t n, std::size_t n_stresses)
{
    // All three arrays are checked before group_by_stress reads any row. The stresses lie row by
    // row, n_stresses values for each observation, hence the product as the length.
    require_array(lower, n, "lower");
    require_array(upper, n, "upper");
    require_array(stress, n * n_stresses, "stress");
    StressGroups groups = group_by_stress(stress, n, n_stresses);
    std::vector<StressLevel> levels(groups.stresses.size());
    // Only the stress rows are moved out of groups. Its level_of stays whole and is still needed
    // by the loop below to find the level of each observation.
    for (std::size_t l = 0; l < levels.size(); ++l)
        levels[l].stress = std::move(groups.stresses[l]);
    for (std::size_t i = 0; i < n; ++i) {
        // Observations join their level in input order. With level_of of 0, 1, 0, the first and
        // third go into levels[0] and the second into levels[1].
        LifeData& d = levels[groups.level_of[i]].data;
        add_observation(i, [&] { d.add_interval(lower[i], upper[i], count_at(counts, i)); });
    }
    return levels;
}

void copy_open(int* open, const Estimate& e)
{
    // The caller may pass null when the open ends do not matter; otherwise open must have room for
    // two ints, the lower end first.
    if (open != nullptr) {
        open[0] = e.open_lower ? 1 : 0;
        open[1] = e.open_upper ? 1 : 0;
    }
}

// The fit of dravik3_fit_alt, with the spread varying with the stress
// and its test written to shape_test when `varying`.
int fit_alt_c(const double* lower, const double* upper, const dravik3_int64* counts, const double* stress, size_t n,
              size_t n_stresses, const char* relationship, const char* distribution, const int* transforms,
              double level, int sides, bool varying, dravik3_alt_result* result, dravik3_lr_test* shape_test,
              dravik3_status* status)
{
    // Checks the arguments, groups the observations, fits, and packs the fit into a local result
    // that is assigned to the caller's only at the end. A refusal or a failed fit on the way
    // therefore leaves *result as it was.
    return guarded(status, [&] {
        // Checked only for the varying fit, since dravik3_fit_alt passes null here. The same flag
        // guards the write at the end, and the two conditions must stay alike.
        if (varying)
            require_pointer(shape_test, "shape_test");
        require_pointer(relationship, "relationship");
        require_pointer(distribution, "distribution");
        require_pointer(result, "result");
        require_stress_count(n_stresses);
        dravik3::AltOptions o;
        o.relationship = dravik3::relationship_from_name(relationship);
        o.distribution = dravik3::alt_distribution_from_name(distribution);
        // With transforms null the list in the options stays empty. The result is filled from the
        // fit's own transforms and not from this list, so it records what the fit reports in
        // either case.
        if (transforms != nullptr)
            for (std::size_t j = 0; j < n_stresses; ++j)
                o.transforms.push_back(static_cast<dravik3::StressTransform>(transforms[j]));
        o.level = level;
        o.sides = sides_of(sides);
        o.varying_shape = varying;
        const std::vector<dravik3::StressLevel> levels = levels_from(lower, upper, counts, stress, n, n_stresses);
        const dravik3::AltFit f = dravik3::fit_alt(levels, o);
        // Starting from zeros leaves the unused tail of each fixed array defined: a fit with one
        // stress fills entry 0 of transforms, centre and spread, and the rest read as zero.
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
        // Kept so that dravik3_alt_levels can compare the number of levels, along with loglik,
        // with those of the observations handed to it later.
        r.n_levels = levels.size();
        r.common_shape_loglik = f.common_shape_loglik;
        r.common_shape_test = test_of(f.common_shape_test);
        r.relationship_test = test_of(f.relationship_test);
        const dravik3::AltCovariance& c = f.covariance;
        r.n_coordinates = c.n;
        // varying_spread counts only when has_spread is set, so a fit without a spread is written
        // as 0 whatever the other flag says.
        r.has_spread = !c.has_spread ? 0 : (c.varying_spread ? 2 : 1);
        for (int j = 0; j < c.stresses; ++j) {
            r.centre[j] = c.centre[j];
            r.spread[j] = c.spread[j];
        }
        // Only the leading n by n block is written, and fit_of reads back the same block, so
        // n_coordinates must travel with the arrays.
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

// Fits with varying set to false, so no shape test is asked for and null can be passed in its
// place.
int dravik3_fit_alt(const double* lower, const double* upper, const dravik3_int64* counts, const double* stress,
                    size_t n, size_t n_stresses, const char* relationship, const char* distribution,
                    const int* transforms, double level, int sides, dravik3_alt_result* result,
                    dravik3_status* status)
{
    return fit_alt_c(lower, upper, counts, stress, n, n_stresses, relationship, distribution, transforms, level, sides,
                     false, result, nullptr, status);
}

// Differs from dravik3_fit_alt in the varying flag and in shape_test, which must not be null here.
// Its result has the same layout and can be handed back to the same calls.
int dravik3_fit_alt_varying_shape(const double* lower, const double* upper, const dravik3_int64* counts,
                                  const double* stress, size_t n, size_t n_stresses, const char* relationship,
                                  const char* distribution, const int* transforms, double level, int sides,
                                  dravik3_alt_result* result, dravik3_lr_test* shape_test, dravik3_status* status)
{
    return fit_alt_c(lower, upper, counts, stress, n, n_stresses, relationship, distribution, transforms, level, sides,
                     true, result, shape_test, status);
}

// Works from the result alone, without the observations. The string quantity picks the
// calculation: x is used only by "b" and "reliability", and reference only by "acceleration", so
// reference may be null for the other quantities.
int dravik3_alt_at(const dravik3_alt_result* fit, const char* quantity, const double* stress,
                   const double* reference, double x, dravik3_estimate* out, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(fit, "fit");
        require_pointer(quantity, "quantity");
        require_pointer(stress, "stress");
        require_pointer(out, "out");
        // Has to precede the copy of the stresses: it refuses an n_stresses out of range, which
        // would otherwise set how far the caller's array is read.
        const dravik3::AltFit f = fit_of(*fit);
        const std::vector<double> s(stress, stress + fit->n_stresses);
        const std::string q = quantity;
        dravik3::Estimate e;
        if (q == "life") {
            e = dravik3::alt_life(f, s);
        } else if (q == "mean") {
            e = dravik3::alt_mean_life(f, s);
        } else if (q == "b") {
            // The library call takes a list of B lives; a list of one gives the single estimate
            // wanted, taken from the front.
            e = dravik3::alt_b_lives(f, s, {x}).front();
        } else if (q == "reliability") {
            e = dravik3::alt_reliability(f, s, x);
        } else if (q == "acceleration") {
            require_pointer(reference, "reference");
            // The reference stress goes first and the stress of interest second. Both rows must
            // have n_stresses values.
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

// Needs the observations as well as the result, since the library call takes both the levels and
// the fit. The rows of stress must be as wide as those of the fit, because n_stresses is taken
// from it and not from an argument of its own.
int dravik3_alt_lr_parameter(const double* lower, const double* upper, const dravik3_int64* counts,
                             const double* stress, size_t n, const dravik3_alt_result* fit, const char* name,
                             dravik3_estimate* out, int* open, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(fit, "fit");
        require_pointer(name, "name");
        require_pointer(out, "out");
        const dravik3::AltFit f = fit_of(*fit);
        const auto levels = levels_from(lower, upper, counts, stress, n, fit->n_stresses);
        const dravik3::Estimate e = dravik3::alt_lr_parameter(levels, f, name);
        dravik3_estimate r{};
        copy_estimate(r, e);
        *out = r;
        copy_open(open, e);
    });
}

// The likelihood-ratio counterpart of dravik3_alt_at, with the same quantities and the same use of
// x and reference. Here stress holds the rows of the observations, while at is the single row of
// stresses the answer is wanted for.
int dravik3_alt_lr_at(const double* lower, const double* upper, const dravik3_int64* counts, const double* stress,
                      size_t n, const dravik3_alt_result* fit, const char* quantity, const double* at,
                      const double* reference, double x, dravik3_estimate* out, int* open, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(fit, "fit");
        require_pointer(quantity, "quantity");
        require_pointer(at, "at");
        require_pointer(out, "out");
        // fit_of comes first because the two lines after it read n_stresses from the same struct,
        // as the width of the rows and as the length of at.
        const dravik3::AltFit f = fit_of(*fit);
        const auto levels = levels_from(lower, upper, counts, stress, n, fit->n_stresses);
        const std::vector<double> s(at, at + fit->n_stresses);
        const std::string q = quantity;
        dravik3::Estimate e;
        if (q == "life") {
            e = dravik3::alt_lr_life(levels, f, s);
        } else if (q == "mean") {
            e = dravik3::alt_lr_mean_life(levels, f, s);
        } else if (q == "b") {
            e = dravik3::alt_lr_b_life(levels, f, s, x);
        } else if (q == "reliability") {
            e = dravik3::alt_lr_reliability(levels, f, s, x);
        } else if (q == "acceleration") {
            require_pointer(reference, "reference");
            e = dravik3::alt_lr_acceleration(levels, f, std::vector<double>(reference, reference + fit->n_stresses),
                                              s);
        } else {
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "unknown quantity \"" + q + "\" (known: life, mean, b, reliability, acceleration)",
                   DRAVIK3_REASON_UNKNOWN_NAME);
        }
        dravik3_estimate r{};
        copy_estimate(r, e);
        *out = r;
        copy_open(open, e);
    });
}

// The C result does not carry the fits of the single levels, so the model is fitted again to the
// observations and the level fits are taken from that.
int dravik3_alt_levels(const double* lower, const double* upper, const dravik3_int64* counts, const double* stress,
                       size_t n, const dravik3_alt_result* fit, dravik3_alt_level* levels, size_t capacity,
                       dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(fit, "fit");
        require_pointer(levels, "levels");
        const dravik3::AltFit given = fit_of(*fit);
        const auto data = levels_from(lower, upper, counts, stress, n, fit->n_stresses);
        // Checked before the fit, so too small an array is refused without the work being done.
        // Data with 4 stress levels need a capacity of at least 4; with 3 nothing is written.
        if (capacity < data.size())
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "levels has room for " + std::to_string(capacity) + " entries; the data have " +
                       std::to_string(data.size()) + " stress levels",
                   DRAVIK3_REASON_WRONG_COUNT);
        dravik3::AltOptions o;
        o.relationship = given.relationship;
        o.distribution = given.distribution;
        // Transforms are handed on for the log-linear relationship alone. For the others the list
        // stays empty, just as it does in fit_alt_c when the caller passes null.
        if (given.relationship == dravik3::Relationship::loglinear)
            o.transforms = given.transforms;
        o.level = given.level;
        o.sides = given.sides;
        const dravik3::AltFit f = dravik3::fit_alt(data, o);
        // The log-likelihoods are compared exactly, relying on the same data and options giving
        // the same number again. A result whose loglik was rounded, for instance by being stored
        // as short text, is refused here even with the right observations.
        if (data.size() != fit->n_levels || f.loglik != fit->loglik)
            refuse(DRAVIK3_INVALID_ARGUMENT, "the levels of a fit need its own observations: these are others",
                   DRAVIK3_REASON_NOT_THE_FITS_DATA);
        std::vector<dravik3_alt_level> out(f.level_fits.size());
        for (std::size_t l = 0; l < f.level_fits.size(); ++l) {
            const dravik3::AltLevelFit& lf = f.level_fits[l];
            dravik3_alt_level& r = out[l];
            r = dravik3_alt_level{};
            // Both limits are needed: the first stops at the stresses the level has, the second at
            // the length of the C array.
            for (std::size_t j = 0; j < lf.stress.size() && j < DRAVIK3_ALT_MAX_STRESSES; ++j)
                r.stress[j] = lf.stress[j];
            r.units = lf.units;
            r.failures = lf.failures;
            r.usable = lf.usable ? 1 : 0;
            r.life = lf.life;
            r.spread = lf.spread;
            r.loglik = lf.loglik;
            copy_text(r.problem, lf.problem);
        }
        std::copy(out.begin(), out.end(), levels);
    });
}

// Lists the distinct rows of stresses without fitting anything, in the order of levels that
// group_by_stress gives and that the fits use too. The count is written before the capacity is
// checked, so a caller can pass a capacity of 0, read n_levels from the refused call, and call
// again with enough room.
int dravik3_alt_stress_levels(const double* stress, size_t n, size_t n_stresses, double* levels, size_t capacity,
                              size_t* n_levels, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(n_levels, "n_levels");
        require_stress_count(n_stresses);
        require_array(stress, n * n_stresses, "stress");
        const dravik3::StressGroups groups = dravik3::group_by_stress(stress, n, n_stresses);
        *n_levels = groups.stresses.size();
        if (capacity < groups.stresses.size())
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "levels has room for " + std::to_string(capacity) + " levels; the observations have " +
                       std::to_string(groups.stresses.size()),
                   DRAVIK3_REASON_WRONG_COUNT);
        // Checked this late so that a null levels does not stop the caller from learning the
        // count.
        require_pointer(levels, "levels");
        // levels needs room for capacity times n_stresses doubles. With 2 stresses, the level with
        // index 2 starts at element 4.
        for (std::size_t l = 0; l < groups.stresses.size(); ++l)
            std::copy(groups.stresses[l].begin(), groups.stresses[l].end(), levels + l * n_stresses);
    });
}

// A null unit means kelvin. The unit is matched exactly, so a lower-case "c" is refused and not
// taken as Celsius. The relationship's info goes into the conversion of each row.
int dravik3_alt_stresses_in_kelvin(const char* relationship, const char* unit, const double* stress, size_t n,
                                   size_t n_stresses, double* out, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(relationship, "relationship");
        const dravik3::RelationshipInfo& r = dravik3::info_of(dravik3::relationship_from_name(relationship));
        const std::string u = unit == nullptr ? "K" : unit;
        if (u != "K" && u != "C")
            refuse(DRAVIK3_INVALID_ARGUMENT, "unit \"" + u + "\" is none of \"C\" (degrees Celsius), \"K\" (kelvin)",
                   DRAVIK3_REASON_UNKNOWN_NAME);
        require_stress_count(n_stresses);
        require_array(stress, n * n_stresses, "stress");
        require_array(out, n * n_stresses, "out");
        const dravik3::TemperatureUnit from =
            u == "C" ? dravik3::TemperatureUnit::celsius : dravik3::TemperatureUnit::kelvin;
        // Every row converted before any is written: a refused one leaves out as it was.
        std::vector<double> converted(n * n_stresses);
        std::vector<double> row(n_stresses);
        for (std::size_t i = 0; i < n; ++i) {
            std::copy(stress + i * n_stresses, stress + (i + 1) * n_stresses, row.begin());
            // The conversion sees one row and cannot tell which observation it belongs to, so the
            // error is thrown again with that added. The text counts from 1 and the reason's field
            // from 0: a refused first row reads "observation 1" and carries 0.
            try {
                row = dravik3::convert_stresses(r, row, from, dravik3::TemperatureUnit::kelvin);
            } catch (const dravik3::InvalidData& e) {
                dravik3::Reason reason = e.reason();
                reason.fields.push_back({"observation", static_cast<double>(i), ""});
                throw dravik3::InvalidData("observation " + std::to_string(i + 1) + ": " + e.what(), reason);
            }
            std::copy(row.begin(), row.end(), converted.begin() + static_cast<std::ptrdiff_t>(i * n_stresses));
        }
        // All of stress has been read by this point, so out may be the same array as stress.
        std::copy(converted.begin(), converted.end(), out);
    });
}

} // extern "C"
