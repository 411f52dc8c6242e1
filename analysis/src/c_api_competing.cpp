// The C interface to the competing failure modes: the observations with
// their mode names in, the modes' fits and the system's B lives out, and the
// system's curve from a result handed back.
#include "c_api_data.h"
#include "c_api_fit.h"
#include "c_api_status.h"
#include "c_api_text.h"

#include "dravik3/competing.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace dravik3::c_api {
namespace {

// A null list and a null entry both give an empty name, which competing_data reads as no mode
// given.
std::string mode_name(const char* const* modes, std::size_t i)
{
    if (modes == nullptr || modes[i] == nullptr)
        return {};
    const std::size_t length = std::strlen(modes[i]);
    // The field in the result also holds the terminator, so the longest name accepted is one byte
    // shorter than DRAVIK3_MODE_NAME_SIZE. A longer one is refused and not cut, since two cut
    // names could become the same.
    if (length >= DRAVIK3_MODE_NAME_SIZE)
        refuse(DRAVIK3_INVALID_ARGUMENT,
               "observation " + std::to_string(i) + ": the mode name has " + std::to_string(length) +
                   " bytes, more than the " + std::to_string(DRAVIK3_MODE_NAME_SIZE - 1) + " a result holds",
               DRAVIK3_REASON_WRONG_COUNT);
    return std::string(modes[i], length);
}

// Builds the library's data one observation at a time, in input order. Both fitting and the count
// of modes start from what this returns.
CompetingData competing_data(const double* lower, const double* upper, const dravik3_int64* counts,
                             const char* const* modes, std::size_t n)
{
    require_array(lower, n, "lower");
    require_array(upper, n, "upper");
    CompetingData data;
    data.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string mode = mode_name(modes, i);
        add_observation(i, [&] {
            // A suspension needs both an empty name and an infinite upper end: lower 500, upper
            // HUGE_VAL and no mode is a unit still running at 500. A named mode with an infinite
            // end, or a finite end without a name, goes to add_interval.
            if (mode.empty() && upper[i] == HUGE_VAL)
                data.add_suspension(lower[i], count_at(counts, i));
            else
                data.add_interval(mode, lower[i], upper[i], count_at(counts, i));
        });
    }
    return data;
}

int c_sides_of(Sides s)
{
    return s == Sides::lower ? DRAVIK3_SIDES_LOWER : s == Sides::upper ? DRAVIK3_SIDES_UPPER : DRAVIK3_SIDES_TWO;
}

} // namespace
} // namespace dravik3::c_api

using namespace dravik3::c_api;

extern "C" {

// Reads the models and the data, makes sure the modes fit into the caller's array, and only then
// fits. Models named in mode_names and mode_models are paired by index; model is the one given for
// the modes as a whole.
int dravik3_fit_competing(const double* lower, const double* upper, const dravik3_int64* counts,
                          const char* const* modes, size_t n, const char* model, const char* const* mode_names,
                          const char* const* mode_models, size_t n_mode_models, const dravik3_fit_options* options,
                          dravik3_competing_result* result, dravik3_mode_fit* mode_fits, size_t room,
                          dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(model, "model");
        require_pointer(result, "result");
        require_array(mode_names, n_mode_models, "mode_names");
        require_array(mode_models, n_mode_models, "mode_models");
        const dravik3::FitOptions o = fit_options_of(options);
        dravik3::ModeModels models;
        models.model = dravik3::model_from_name(model);
        for (std::size_t k = 0; k < n_mode_models; ++k) {
            require_pointer(mode_names[k], "mode_names[k]");
            require_pointer(mode_models[k], "mode_models[k]");
            models.per_mode.emplace_back(mode_names[k], dravik3::model_from_name(mode_models[k]));
        }
        const dravik3::CompetingData data = competing_data(lower, upper, counts, modes, n);
        const std::size_t needed = data.modes().size();
        if (needed > room) {
            // The one thing written on a refusal: the caller learns how many entries mode_fits
            // needs and can call again. With 3 modes and room for 2, n_modes becomes 3 and no fit
            // is made.
            result->n_modes = needed;
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "the data have " + std::to_string(needed) + " failure modes, more than the room for " +
                       std::to_string(room),
                   DRAVIK3_REASON_WRONG_COUNT);
        }
        // Checked after the room, so a caller who only wants the count may pass a null mode_fits
        // with a room of 0.
        require_array(mode_fits, needed, "mode_fits");
        const dravik3::CompetingFit f = dravik3::fit_competing(data, models, o);
        // Guards the loop below, which writes into the fixed b_lives array of the result.
        if (f.b_lives.size() > DRAVIK3_MAX_B_LIVES)
            refuse(DRAVIK3_INTERNAL_ERROR, "the fit has more B lives than the C result holds", DRAVIK3_REASON_NONE);
        // The modes' fits are gathered here first, because filling one of them could fail after
        // earlier ones had already reached the caller's array.
        std::vector<dravik3_mode_fit> fits(f.modes.size());
        for (std::size_t k = 0; k < f.modes.size(); ++k) {
            copy_text(fits[k].mode, f.modes[k].mode);
            fits[k].failures = f.modes[k].failures;
            fill_fit_result(fits[k].fit, f.modes[k].fit);
        }
        dravik3_competing_result r{};
        r.method = f.method == dravik3::Method::likelihood ? DRAVIK3_METHOD_LIKELIHOOD : DRAVIK3_METHOD_RANK_REGRESSION;
        r.n_modes = f.modes.size();
        r.n_b_lives = f.b_lives.size();
        for (std::size_t k = 0; k < f.b_lives.size(); ++k) {
            copy_text(r.b_lives[k].name, f.b_lives[k].name);
            r.b_lives[k].value = f.b_lives[k].value;
            r.b_lives[k].has_bounds = f.b_lives[k].has_bounds ? 1 : 0;
            r.b_lives[k].lower = f.b_lives[k].bounds.lower;
            r.b_lives[k].upper = f.b_lives[k].bounds.upper;
        }
        r.has_bounds = f.has_bounds ? 1 : 0;
        r.level = f.level;
        r.sides = c_sides_of(f.sides);
        r.loglik = f.loglik;
        r.estimated = f.estimated;
        r.units = f.units;
        // Nothing is written until everything has been had.
        for (std::size_t k = 0; k < fits.size(); ++k)
            mode_fits[k] = fits[k];
        *result = r;
    });
}

// Rebuilds the fit from the result and its mode fits, then computes the system's curve at the m
// times in at. Here lower and upper are outputs, unlike in dravik3_fit_competing, where they hold
// the observations.
int dravik3_competing_unreliability(const dravik3_competing_result* result, const dravik3_mode_fit* mode_fits,
                                    const dravik3_fit_options* options, const double* at, size_t m,
                                    double* unreliability, double* lower, double* upper, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(result, "result");
        // n_modes sets how many mode fits are read, so result and mode_fits must come from the
        // same fit.
        require_array(mode_fits, result->n_modes, "mode_fits");
        require_array(at, m, "at");
        require_array(unreliability, m, "unreliability");
        require_array(lower, m, "lower");
        require_array(upper, m, "upper");
        const dravik3::FitOptions o = fit_options_of(options);
        dravik3::CompetingFit f;
        f.method = result->method == DRAVIK3_METHOD_LIKELIHOOD ? dravik3::Method::likelihood
                                                                : dravik3::Method::rank_regression;
        for (std::size_t k = 0; k < result->n_modes; ++k) {
            dravik3::ModeFit mf;
            const char* name = mode_fits[k].mode;
            std::size_t length = 0;
            // The scan ends at the field's size, so a name without a terminator is not read past
            // its end.
            while (length < DRAVIK3_MODE_NAME_SIZE && name[length] != '\0')
                ++length;
            mf.mode.assign(name, length);
            mf.failures = mode_fits[k].failures;
            mf.fit = fit_of(mode_fits[k].fit);
            f.modes.push_back(std::move(mf));
        }
        f.has_bounds = result->has_bounds != 0;
        f.level = result->level;
        // A number that is neither lower nor upper is taken as two-sided and not refused.
        f.sides = result->sides == DRAVIK3_SIDES_LOWER   ? dravik3::Sides::lower
                  : result->sides == DRAVIK3_SIDES_UPPER ? dravik3::Sides::upper
                                                         : dravik3::Sides::two_sided;
        // A mode fit handed back without its covariance has no bounds.
        for (const dravik3::ModeFit& mf : f.modes)
            f.has_bounds = f.has_bounds && mf.fit.covariance.available;
        const std::vector<double> times(at, at + m);
        const dravik3::SystemCurve curve = dravik3::system_unreliability(f, o, times);
        // The curve is complete before the first write, and the loop relies on it having one point
        // for each time, in the order of at. Bounds are written whether or not the fit has them.
        for (std::size_t i = 0; i < m; ++i) {
            unreliability[i] = curve.points[i].unreliability;
            lower[i] = curve.points[i].bounds.lower;
            upper[i] = curve.points[i].bounds.upper;
        }
    });
}

} // extern "C"
