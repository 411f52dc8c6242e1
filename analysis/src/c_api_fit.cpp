// The C interface to the analysis library's life-data fits: plain arrays in,
// fixed-size structs out.
#include "c_api_data.h"
#include "canonical_times.h"
#include "c_api_fit.h"
#include "c_api_status.h"
#include "c_api_text.h"

#include "dravik3/fit.h"
#include "dravik3/life_data.h"

#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace dravik3::c_api {
namespace {

// The length of a name in a fixed-size field, which need not end in NUL.
std::size_t bounded_length(const char* text, std::size_t room)
{
    // The room is tested before the character is read, so a name that fills its field is taken
    // whole and nothing behind it is touched: "abcd" in a field of 4 gives 4, "ab" followed by NUL
    // gives 2.
    std::size_t length = 0;
    while (length < room && text[length] != '\0')
        ++length;
    return length;
}

// Null options give the library's own defaults. Otherwise each enumerator arrives as a plain int
// and is matched by a switch, so an unlisted number is refused with its value in the message
// instead of being cast to an enum. The level is handed on as it is.
FitOptions options_of(const dravik3_fit_options* c)
{
    FitOptions options;
    if (!c)
        return options;
    switch (c->method) {
    case DRAVIK3_METHOD_RANK_REGRESSION: options.method = Method::rank_regression; break;
    case DRAVIK3_METHOD_LIKELIHOOD: options.method = Method::likelihood; break;
    default:
        refuse(DRAVIK3_INVALID_ARGUMENT, "method = " + std::to_string(c->method) + " is not a method",
               DRAVIK3_REASON_NOT_AN_ENUMERATOR);
    }
    switch (c->regression) {
    case DRAVIK3_REGRESSION_ON_X: options.regression = Regression::on_x; break;
    case DRAVIK3_REGRESSION_ON_Y: options.regression = Regression::on_y; break;
    default:
        refuse(DRAVIK3_INVALID_ARGUMENT, "regression = " + std::to_string(c->regression) + " is not a regression",
               DRAVIK3_REASON_NOT_AN_ENUMERATOR);
    }
    options.with_bounds = c->with_bounds != 0;
    switch (c->bound_type) {
    case DRAVIK3_BOUNDS_FISHER: options.bounds = BoundType::fisher; break;
    case DRAVIK3_BOUNDS_LIKELIHOOD_RATIO: options.bounds = BoundType::likelihood_ratio; break;
    default:
        refuse(DRAVIK3_INVALID_ARGUMENT, "bound_type = " + std::to_string(c->bound_type) + " is not a bound type",
               DRAVIK3_REASON_NOT_AN_ENUMERATOR);
    }
    switch (c->sides) {
    case DRAVIK3_SIDES_TWO: options.sides = Sides::two_sided; break;
    case DRAVIK3_SIDES_LOWER: options.sides = Sides::lower; break;
    case DRAVIK3_SIDES_UPPER: options.sides = Sides::upper; break;
    default:
        refuse(DRAVIK3_INVALID_ARGUMENT, "sides = " + std::to_string(c->sides) + " is not a choice of sides",
               DRAVIK3_REASON_NOT_AN_ENUMERATOR);
    }
    options.level = c->level;
    // Checked before the copy, since b_percent holds at most DRAVIK3_MAX_B_LIVES entries and a
    // larger count would read past its end.
    if (c->n_b_lives > DRAVIK3_MAX_B_LIVES)
        refuse(DRAVIK3_INVALID_ARGUMENT,
               "n_b_lives = " + std::to_string(c->n_b_lives) + " is more than " + std::to_string(DRAVIK3_MAX_B_LIVES),
               DRAVIK3_REASON_WRONG_COUNT);
    // The caller's list replaces the default one, so n_b_lives = 0 asks for no B-lives at all.
    options.b_percent.assign(c->b_percent, c->b_percent + c->n_b_lives);
    return options;
}

// The reverse of the method switch in options_of. The return after the switch is reached only by a
// value that is none of the listed enumerators.
int c_method(Method method)
{
    switch (method) {
    case Method::rank_regression: return DRAVIK3_METHOD_RANK_REGRESSION;
    case Method::likelihood: return DRAVIK3_METHOD_LIKELIHOOD;
    }
    return DRAVIK3_METHOD_RANK_REGRESSION;
}

// The counterpart of the bound_type switch in options_of, with Fisher bounds as the answer for an
// unlisted value.
int c_bound_type(BoundType type)
{
    switch (type) {
    case BoundType::fisher: return DRAVIK3_BOUNDS_FISHER;
    case BoundType::likelihood_ratio: return DRAVIK3_BOUNDS_LIKELIHOOD_RATIO;
    }
    return DRAVIK3_BOUNDS_FISHER;
}

// The counterpart of the sides switch in options_of, with two sides as the answer for an unlisted
// value.
int c_sides(Sides sides)
{
    switch (sides) {
    case Sides::two_sided: return DRAVIK3_SIDES_TWO;
    case Sides::lower: return DRAVIK3_SIDES_LOWER;
    case Sides::upper: return DRAVIK3_SIDES_UPPER;
    }
    return DRAVIK3_SIDES_TWO;
}

// The bounds are copied even when there are none, so a reader has to look at has_bounds before
// using lower and upper.
void copy_estimate(dravik3_estimate& to, const Estimate& from)
{
    copy_text(to.name, from.name);
    to.value = from.value;
    to.has_bounds = from.has_bounds ? 1 : 0;
    to.lower = from.bounds.lower;
    to.upper = from.bounds.upper;
}

// Fills a fixed array of the C struct and its count together. The size is checked before anything
// is written, so more estimates than the array has room for end in an internal error and not in an
// overrun. An empty list just sets n to 0.
void copy_estimates(dravik3_estimate* to, std::size_t room, std::size_t& n, const std::vector<Estimate>& from)
{
    if (from.size() > room)
        refuse(DRAVIK3_INTERNAL_ERROR, "the fit has more estimates than the C result holds", DRAVIK3_REASON_NONE);
    n = from.size();
    for (std::size_t k = 0; k < from.size(); ++k)
        copy_estimate(to[k], from[k]);
}

// Builds the whole result in a zeroed local and assigns it in one step at the end. If
// copy_estimates refuses half way, the caller's struct keeps its old content, and slots beyond
// n_parameters or n_b_lives are zero instead of leftovers.
void fill_result(dravik3_fit_result& to, const Fit& from)
{
    dravik3_fit_result result{};
    copy_text(result.model, name_of(from.model));
    result.method = c_method(from.method);
    copy_estimates(result.parameters, DRAVIK3_MAX_PARAMETERS, result.n_parameters, from.parameters);
    copy_estimates(result.b_lives, DRAVIK3_MAX_B_LIVES, result.n_b_lives, from.b_lives);
    result.level = from.level;
    result.bound_type = c_bound_type(from.bound_type);
    result.sides = c_sides(from.sides);
    result.r = from.r;
    result.loglik = from.loglik;
    result.aicc = from.aicc;
    result.bic = from.bic;
    result.anderson_darling = from.anderson_darling;
    result.has_anderson_darling = from.has_anderson_darling ? 1 : 0;
    copy_text(result.note, from.note);
    result.units = from.units;
    result.data_fingerprint = from.data_fingerprint;
    result.has_covariance = from.covariance.available ? 1 : 0;
    result.n_free = from.covariance.free;
    result.time_exponent = from.covariance.time_exponent;
    // The loops below copy every coordinate with the C limit as their bound, so the library's
    // arrays must have the same dimension; a change on one side alone fails to compile.
    static_assert(dravik3::FitCovariance::max_coordinates == DRAVIK3_MAX_COORDINATES,
                  "the C result holds the fit's estimate");
    // The full arrays are copied whatever n_free is; has_covariance and n_free tell the reader
    // whether the numbers mean anything and how many coordinates are in use.
    for (int i = 0; i < DRAVIK3_MAX_COORDINATES; ++i) {
        result.theta[i] = from.covariance.theta[i];
        for (int j = 0; j < DRAVIK3_MAX_COORDINATES; ++j)
            result.covariance[i][j] = from.covariance.v[i][j];
    }
    to = result;
}

} // namespace

// The fit a result describes, as a host may hand it back: its model, method
// and parameters are checked as a fit's are (every parameter of the model
// present, finite, and positive where the model table says so), so that an
// evaluation never runs on a distribution that is not one.
Fit fit_of(const dravik3_fit_result& c)
{
    Fit fit;
    // The name goes through bounded_length because the struct comes from the host, and its field
    // may be filled to the end without a NUL.
    fit.model = model_from_name(std::string(c.model, bounded_length(c.model, DRAVIK3_NAME_SIZE)));
    if (c.method != DRAVIK3_METHOD_LIKELIHOOD && c.method != DRAVIK3_METHOD_RANK_REGRESSION)
        refuse(DRAVIK3_INVALID_ARGUMENT, "the result's method = " + std::to_string(c.method) + " is not a method",
               DRAVIK3_REASON_NOT_AN_ENUMERATOR);
    fit.method = c.method == DRAVIK3_METHOD_LIKELIHOOD ? Method::likelihood : Method::rank_regression;
    // Must come before the loop, which reads the fixed parameters array up to this count.
    if (c.n_parameters > DRAVIK3_MAX_PARAMETERS)
        refuse(DRAVIK3_INVALID_ARGUMENT,
               "the result's n_parameters is more than " + std::to_string(DRAVIK3_MAX_PARAMETERS),
               DRAVIK3_REASON_WRONG_COUNT);
    // Only name and value are carried over. The bounds of each parameter stay at their defaults,
    // and the B-lives and the note of the C result are not read back either.
    for (std::size_t k = 0; k < c.n_parameters; ++k) {
        Estimate e;
        e.name.assign(c.parameters[k].name, bounded_length(c.parameters[k].name, DRAVIK3_NAME_SIZE));
        e.value = c.parameters[k].value;
        fit.parameters.push_back(e);
    }
    const ModelInfo& info = info_of(fit.model);
    // Goes through the model's table and looks each parameter up by name, so the order in which
    // the host lists them does not matter, while a missing one is refused.
    for (const ParameterInfo& p : info.parameters) {
        auto found = std::find_if(fit.parameters.begin(), fit.parameters.end(),
                                  [&](const Estimate& e) { return e.name == p.name; });
        if (found == fit.parameters.end())
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   std::string("the result has no ") + p.name + " of its " + info.name + " model",
                   DRAVIK3_REASON_PARAMETER_OUT_OF_RANGE);
        const double v = found->value;
        // The location is a special case of the parameters not marked positive: it may be zero but
        // not negative. So a location of 0 passes and -1 is refused, a positive parameter of 0 is
        // refused, and any other parameter may be -1. NaN and infinity fail for all of them.
        const bool location = std::strcmp(p.name, "location") == 0;
        const bool ok = std::isfinite(v) && (p.positive ? v > 0 : !location || v >= 0);
        if (!ok)
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   std::string("the result's ") + p.name + " = " + detail::text(v) +
                       (p.positive ? " must be a finite number > 0"
                                   : location ? " must be a finite number >= 0" : " must be a finite number"),
                   DRAVIK3_REASON_PARAMETER_OUT_OF_RANGE);
    }
    fit.level = c.level;
    // The result's bounds, as its options gave them (checked against the
    // options of the curve bounds).
    fit.bound_type = c.bound_type == DRAVIK3_BOUNDS_LIKELIHOOD_RATIO ? BoundType::likelihood_ratio : BoundType::fisher;
    // Unlike the method, an unlisted number is not refused here but read as two-sided.
    fit.sides = c.sides == DRAVIK3_SIDES_LOWER ? Sides::lower
                : c.sides == DRAVIK3_SIDES_UPPER ? Sides::upper
                                                 : Sides::two_sided;
    fit.r = c.r;
    fit.loglik = c.loglik;
    fit.aicc = c.aicc;
    fit.bic = c.bic;
    fit.anderson_darling = c.anderson_darling;
    fit.has_anderson_darling = c.has_anderson_darling != 0;
    fit.units = c.units;
    fit.data_fingerprint = c.data_fingerprint;
    fit.covariance.available = c.has_covariance != 0;
    fit.covariance.free = c.n_free;
    fit.covariance.time_exponent = c.time_exponent;
    // The count matters only when there is a covariance, so a result without one may carry n_free
    // = 0. With one, it has to lie within the fixed dimension of theta and v.
    if (fit.covariance.available && !(c.n_free >= 1 && c.n_free <= DRAVIK3_MAX_COORDINATES))
        refuse(DRAVIK3_INVALID_ARGUMENT,
               "the result's n_free = " + std::to_string(c.n_free) + " is not between 1 and " +
                   std::to_string(DRAVIK3_MAX_COORDINATES),
               DRAVIK3_REASON_WRONG_COUNT);
    for (int i = 0; i < DRAVIK3_MAX_COORDINATES; ++i) {
        fit.covariance.theta[i] = c.theta[i];
        for (int j = 0; j < DRAVIK3_MAX_COORDINATES; ++j)
            fit.covariance.v[i][j] = c.covariance[i][j];
    }
    return fit;
}

namespace {

// The common tail of dravik3_fit and dravik3_fit_times, which differ only in how they build the
// data. The model name is resolved before the options are converted, so with both wrong the model
// is the one reported. The result is written last, after the fit has succeeded.
int fit_into(const char* model, const LifeData& data, const dravik3_fit_options* options,
             dravik3_fit_result* result)
{
    require_pointer(model, "model");
    require_pointer(result, "result");
    Model m = model_from_name(model);
    Fit fit = dravik3::fit(data, m, options_of(options));
    fill_result(*result, fit);
    return DRAVIK3_OK;
}

// The default criterion depends on the method, so the options have to be converted before this is
// called. Each other number maps to one criterion, and an unlisted one is refused.
Criterion criterion_of(int c, Method method)
{
    switch (c) {
    case DRAVIK3_CRITERION_DEFAULT: return default_criterion(method);
    case DRAVIK3_CRITERION_R: return Criterion::r;
    case DRAVIK3_CRITERION_LOGLIK: return Criterion::loglik;
    case DRAVIK3_CRITERION_AICC: return Criterion::aicc;
    case DRAVIK3_CRITERION_BIC: return Criterion::bic;
    case DRAVIK3_CRITERION_ANDERSON_DARLING: return Criterion::anderson_darling;
    default:
        refuse(DRAVIK3_INVALID_ARGUMENT, "criterion = " + std::to_string(c) + " is not a criterion",
               DRAVIK3_REASON_NOT_AN_ENUMERATOR);
    }
}

} // namespace
} // namespace dravik3::c_api

using namespace dravik3::c_api;

extern "C" {

// Takes the values from a default-constructed FitOptions instead of repeating them here, so the C
// defaults follow the library's. They are therefore the same settings that options_of gives for
// null options. A null pointer is ignored, as there is no status to report it in.
void dravik3_fit_options_default(dravik3_fit_options* options)
{
    if (!options)
        return;
    dravik3::FitOptions defaults;
    // Zeroed first, so the b_percent entries beyond n_b_lives have a defined value.
    dravik3_fit_options c{};
    c.method = c_method(defaults.method);
    c.regression = defaults.regression == dravik3::Regression::on_x ? DRAVIK3_REGRESSION_ON_X : DRAVIK3_REGRESSION_ON_Y;
    c.with_bounds = defaults.with_bounds ? 1 : 0;
    c.bound_type = c_bound_type(defaults.bounds);
    c.level = defaults.level;
    c.sides = c_sides(defaults.sides);
    // Cut to the room of the C array: if the library had more default percentages than that, only
    // the first ones would be passed on.
    c.n_b_lives = std::min<std::size_t>(defaults.b_percent.size(), DRAVIK3_MAX_B_LIVES);
    std::copy(defaults.b_percent.begin(), defaults.b_percent.begin() + static_cast<std::ptrdiff_t>(c.n_b_lives),
              c.b_percent);
    *options = c;
}

// The data set is an argument of fit_into and so is built before its body runs: a refused
// observation is reported ahead of a null model or result.
int dravik3_fit(const char* model, const double* lower, const double* upper, const dravik3_int64* counts, size_t n,
                const dravik3_fit_options* options, dravik3_fit_result* result, dravik3_status* status)
{
    return guarded(status, [&] { fit_into(model, interval_data(lower, upper, counts, n), options, result); });
}

// The times array is checked before canonical_times, because that reads the raw arrays itself.
// When it returns false, times_data goes through the same arrays in order and throws for the first
// entry it cannot accept, naming its index.
int dravik3_fit_times(const char* model, const double* times, const unsigned char* failed,
                      const dravik3_int64* counts, size_t n, const dravik3_fit_options* options,
                      dravik3_fit_result* result, dravik3_status* status)
{
    return guarded(status, [&] {
        // The fit puts the data in its canonical order: made so at once
        // from the arrays when every entry is accepted, else entry by entry
        // for the message of the one refused.
        require_array(times, n, "times");
        dravik3::LifeData data;
        if (!dravik3::detail::canonical_times(times, failed, counts, n, data))
            data = times_data(times, failed, counts, n);
        fit_into(model, data, options, result);
    });
}

// Evaluates the unreliability curve and its bounds at m times for a fit the host hands back. The
// three output arrays are parallel to at and are filled only after all points are computed and
// counted.
int dravik3_unreliability_bounds(const double* times, const unsigned char* failed, const dravik3_int64* counts,
                                 size_t n, const dravik3_fit_options* options, const dravik3_fit_result* fit,
                                 const double* at, size_t m, double* unreliability, double* lower, double* upper,
                                 dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(fit, "fit");
        require_array(at, m, "at");
        require_array(unreliability, m, "unreliability");
        require_array(lower, m, "lower");
        require_array(upper, m, "upper");
        // Every time is checked before any work starts, and infinity is refused as well as NaN,
        // which is stricter than the cdf and pdf in dravik3_fit_evaluate.
        for (std::size_t i = 0; i < m; ++i)
            if (!std::isfinite(at[i]))
                refuse(DRAVIK3_INVALID_ARGUMENT, "at[" + std::to_string(i) + "] is not a finite time",
                       DRAVIK3_REASON_NOT_A_TIME);
        // Without data: the bounds that need none.
        const dravik3::Fit f = fit_of(*fit);
        const std::vector<double> when(at, at + m);
        // Only null times together with n = 0 picks the overload without data. Null times with n =
        // 5, for example, goes to times_data and its array check, so a forgotten pointer is not
        // taken for a wish to do without data.
        auto points = times == nullptr && n == 0
                          ? dravik3::unreliability_bounds(f, options_of(options), when)
                          : dravik3::unreliability_bounds(times_data(times, failed, counts, n), f,
                                                          options_of(options), when);
        // The loop below runs to m, so a curve of another length must not reach it.
        if (points.size() != m)
            refuse(DRAVIK3_INTERNAL_ERROR, "the curve has a different number of points", DRAVIK3_REASON_NONE);
        for (std::size_t i = 0; i < m; ++i) {
            unreliability[i] = points[i].unreliability;
            lower[i] = points[i].bounds.lower;
            upper[i] = points[i].bounds.upper;
        }
    });
}

// Fits several models to one data set and returns them in ranked order. A model whose fit fails
// does not fail the call: its row has usable = 0 with a problem and a reason. A wrong model name,
// option or criterion refuses the whole call.
int dravik3_fit_and_rank(const char* const* models, size_t n_models, const double* times, const unsigned char* failed,
                         const dravik3_int64* counts, size_t n, const dravik3_fit_options* options, int criterion,
                         dravik3_ranked* ranked, dravik3_status* status)
{
    return guarded(status, [&] {
        require_array(models, n_models, "models");
        require_array(ranked, n_models, "ranked");
        std::vector<dravik3::Model> list;
        // All names are resolved before the first fit, so a wrong one costs no fitting time.
        for (std::size_t k = 0; k < n_models; ++k) {
            require_pointer(models[k], "models[k]");
            list.push_back(dravik3::model_from_name(models[k]));
        }
        // Kept in a variable because the method is needed again, to choose the default criterion.
        dravik3::FitOptions o = options_of(options);
        auto order = dravik3::fit_and_rank(times_data(times, failed, counts, n), list, o,
                                           criterion_of(criterion, o.method));
        if (order.size() != n_models)
            refuse(DRAVIK3_INTERNAL_ERROR, "the ranking has a different number of models", DRAVIK3_REASON_NONE);
        // The rows are gathered here and copied out at the end, since fill_result can refuse; the
        // caller's array is then either complete or untouched. The vector zeroes its elements, so
        // an unusable row has an all-zero fit.
        std::vector<dravik3_ranked> out(n_models);
        for (std::size_t k = 0; k < n_models; ++k) {
            // Position k is a rank and not the caller's index k, so the name in each row is what
            // ties it to the model asked for.
            copy_text(out[k].model, dravik3::name_of(order[k].model));
            out[k].usable = order[k].usable ? 1 : 0;
            if (order[k].usable)
                fill_result(out[k].fit, order[k].fit);
            copy_text(out[k].problem, order[k].problem);
            out[k].reason = order[k].usable ? DRAVIK3_REASON_NONE : static_cast<int>(order[k].reason.code);
        }
        std::copy(out.begin(), out.end(), ranked);
    });
}

// Evaluates one function of a returned fit at n points. The fit is checked again by fit_of on
// every call, because the host may have changed or assembled the struct itself.
int dravik3_fit_evaluate(const dravik3_fit_result* fit, const char* function, const double* x, size_t n, double* out,
                         dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(fit, "fit");
        require_pointer(function, "function");
        require_array(x, n, "x");
        require_array(out, n, "out");
        dravik3::Fit f = fit_of(*fit);
        // The three functions share one signature, so a member pointer chosen once by name lets a
        // single loop serve them all.
        double (dravik3::Fit::*member)(double) const = nullptr;
        // Tells the two kinds of input apart: the quantile takes a probability, the other two take
        // a time, and both the check and its message depend on it.
        bool probability = false;
        if (std::strcmp(function, "cdf") == 0)
            member = &dravik3::Fit::cdf;
        else if (std::strcmp(function, "pdf") == 0)
            member = &dravik3::Fit::pdf;
        else if (std::strcmp(function, "quantile") == 0) {
            member = &dravik3::Fit::quantile;
            probability = true;
        } else
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "unknown function \"" + std::string(function) + "\" (known: pdf, cdf, quantile)",
                   DRAVIK3_REASON_UNKNOWN_NAME);
        // A separate pass, so a bad entry is refused before anything is evaluated. For the
        // quantile both ends are excluded: 0.5 passes, while 0, 1 and NaN do not.
        for (std::size_t i = 0; i < n; ++i) {
            // A time of +-infinity has the exact limits of the cdf and pdf.
            bool ok = probability ? (x[i] > 0.0 && x[i] < 1.0) : !std::isnan(x[i]);
            if (!ok)
                refuse(DRAVIK3_INVALID_ARGUMENT,
                       "x[" + std::to_string(i) + "] is outside the domain of the " + function +
                           (probability ? " (0 < p < 1)" : " (a time, not NaN)"),
                       probability ? DRAVIK3_REASON_OUTSIDE_DOMAIN : DRAVIK3_REASON_NOT_A_TIME);
        }
        // All values are computed before out is written. An exception from an evaluation leaves
        // out untouched, and x and out may be the same array.
        std::vector<double> values(n);
        for (std::size_t i = 0; i < n; ++i)
            values[i] = (f.*member)(x[i]);
        std::copy(values.begin(), values.end(), out);
    });
}

} // extern "C"

// For the C wrappers of other files (c_api_fit.h): the options, results and
// fits as this file converts them.
namespace dravik3::c_api {

// options_of is in an unnamed namespace and cannot be linked from other sources; this forwards to
// it, so there is one conversion for all the wrappers.
FitOptions fit_options_of(const dravik3_fit_options* options)
{
    return options_of(options);
}

// Forwards to fill_result for the same reason, and like it leaves the target unchanged if the fit
// does not go into the C struct.
void fill_fit_result(dravik3_fit_result& to, const Fit& from)
{
    fill_result(to, from);
}

} // namespace dravik3::c_api
