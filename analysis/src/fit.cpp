// One parametric fit from start to end: the options and the data checked,
// the model fitted on its working scale by rank regression or maximum
// likelihood, its parameters and B lives with their bounds, its criteria and
// goodness of fit, and everything given back in the data's units.
#include "fit_internal.h"

#include "entry_guard.h"
#include "option_checks.h"

#include <Dravik3DLL.h>

#include <boost/math/distributions/fisher_f.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace dravik3 {

namespace detail {

namespace {

// Estimates a Core on times divided by a power of two, then turns its theta into named parameters
// and B lives. The public fit checks the options, orders the data and passes one Prepared to
// fit_prepared, which hands general models to general_fit and takes the rest through core_of.
// Bounds and the Anderson-Darling statistic are worked out while the Fit and the data share the
// working scale, so give_back has to come after them. The finished Fit answers cdf, pdf and,
// outside the library's own inverse functions, quantile through FitCdf, which rebuilds the
// distribution from the reported parameters.
Core core_of(Prepared& raw, Prepared& work, int exponent, Model model, const FitOptions& o, double& r)
{
    Core c;
    c.model = model;
    c.info = terms_of(model);
    // The checks read the data as given and come before either solver runs, so a solver is not
    // asked to work on an empty set or on too few failures.
    check_fittable(raw, model, o, c.info.log_time);
    c.exponent = exponent;
    // Taken from the scaled data, because the location in theta is compared with it on the same
    // scale.
    c.t1 = work.first_failure();
    // Rank regression asks the likelihood once, at its estimate, and reads
    // the data for it directly.
    // The exponential likelihood of exact failures and suspensions is a
    // closed form of the times: its groups (a logarithm of each time) are
    // made only if something asks for them.
    if (o.method == Method::likelihood) {
        // Core::prob() builds the groups from source when problem is still null, so source has to
        // be set even where the groups are not made here.
        c.source = &work;
        if (!(model == Model::exponential && work.data().right_censored_only()))
            c.problem = &work.problem(c.info.family, c.info.log_time);
    }
    switch (o.method) {
    // Only this branch is given r; a likelihood fit leaves the 0 that the caller put there.
    case Method::rank_regression: rr_core(work, c, o.regression, r); break;
    case Method::likelihood: mle_core(c); break;
    }
    // A NaN or infinite mu or ln sigma stops here, before it can spread into the parameters, B
    // lives and bounds derived from theta.
    if (!std::isfinite(c.th[0]) || !std::isfinite(c.th[1]))
        throw NotEstimable(std::string("the ") + title_of(model) + " fit gave no finite estimate",
                           Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), "estimate"}}});
    return c;
}

} // namespace

// The order of the checks decides which reason the user sees. An empty set also has no failures,
// and a set without failures also falls short of the count, so the plainest cause is tested first.
void check_fittable(Prepared& raw, Model model, const FitOptions& o, bool positive_times)
{
    const LifeData& data = raw.data();
    std::int64_t failures = raw.failures();
    if (data.units() == 0)
        throw InvalidData("the data set is empty: there are no units to fit", Reason{ErrorCode::empty_data, {}});
    if (failures == 0)
        throw InvalidData("all " + std::to_string(data.units()) +
                              " units are suspended: there is no failure to fit a life distribution to",
                          Reason{ErrorCode::all_suspended, {{"units", static_cast<double>(data.units()), ""}}});
    // Rank regression places exact failures only: data it cannot take are
    // said to be so before their counts are looked at.
    if (o.method == Method::rank_regression && !data.right_censored_only())
        sample_of(data);
    std::int64_t needed = info_of(model).estimated;
    // A line through ranked points needs two of them. A model that estimates one parameter can be
    // fitted by likelihood to 1 failure, but by rank regression only to 2.
    if (o.method == Method::rank_regression)
        needed = std::max<std::int64_t>(needed, 2);
    const bool exact = o.method == Method::rank_regression;
    std::int64_t counted = exact ? raw.exact_failures() : failures;
    if (counted < needed)
        throw InvalidData(std::string("the ") + title_of(model) + " model needs at least " + std::to_string(needed) +
                              (exact ? " exact" : "") + " failures; the data hold " + std::to_string(counted),
                          Reason{ErrorCode::too_few_failures,
                                 {{"needed", static_cast<double>(needed), ""},
                                  {"had", static_cast<double>(counted), ""},
                                  {"exact", exact ? 1.0 : 0.0, ""}}});
    // Failures all at one time have no spread: rounding in the fits would
    // otherwise show a tiny deviation with a meaningless r. The exponential
    // likelihood needs none (its rate is the failures over the total time).
    if (raw.no_spread() && !(model == Model::exponential && o.method == Method::likelihood))
        throw InvalidData("the fit is degenerate (the failures are all at one time, to 12 significant digits, so "
                          "they do not spread out)",
                          Reason{ErrorCode::no_spread, {}});
    // The working variable of these models is a logarithm, and a time of 0 has none that is
    // finite.
    if (positive_times && raw.zero_failure())
        throw InvalidData(std::string("the ") + title_of(model) +
                              " model needs failure times above 0 (a failure at time 0 was given)",
                          Reason{ErrorCode::failure_at_zero, {}});
}

namespace {

// There is no usable number to report, so the reason carries NaN in the numeric place and the
// quantity's name as text. The underflow flag changes only the wording; the error code is the same
// in both cases.
[[noreturn]] void beyond_range(const std::string& name, Model model, bool underflow = false)
{
    throw NotEstimable("the " + name + " of the " + title_of(model) + " fit " +
                           (underflow ? "lies below the smallest positive double" : "is not finite"),
                       Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), name}}});
}

// The models whose rank-regression line comes from Dravik3DLL's fits (the
// others' lines are least squares of Dravik3DLL's median ranks here).
bool fitted_by_fixed_library(Model m)
{
    switch (m) {
    case Model::weibull2:
    case Model::weibull3:
    case Model::exponential:
    case Model::normal:
    case Model::lognormal: return true;
    // For the models that land here, such as the log-logistic or the Gumbel, report_as_written
    // leaves the values derived from theta as they are.
    default: return false;
    }
}

// The two-parameter exponential's location, from the exact distribution of
// its estimate for complete (or failure-censored) data: n1 (t1 - location)
// (r - 1) / T follows the F distribution with 2 and 2 (r - 1) degrees of
// freedom, T the time beyond the first failure t1 and n1 the units at risk
// there. Made on the working scale, given back with the rest.
void exponential2_location_bounds(const Core& c, const FitOptions& o, Fit& f)
{
    const ThresholdSums& s = c.threshold;
    // With one failure the second degrees of freedom would be 0, so this needs at least two. The
    // caller enters only when threshold.available is set.
    const boost::math::fisher_f_distribution<double> F(2, 2 * (s.failures - 1));
    // Solving the F relation for the location gives t1 - F T / (n1 (r - 1)), and unit is the
    // factor of F. With T = 80, n1 = 10 and r = 5 it is 80 / (10 * 4) = 2, so for t1 = 12 an F
    // quantile of 1.5 puts the location at 9.
    const double unit = s.total / (s.at_risk * (s.failures - 1));
    // The F quantile has no upper limit, so the difference can fall below 0; the location is then
    // held at 0.
    auto location_at = [&](double p) { return std::max(0.0, c.t1 - unit * boost::math::quantile(F, p)); };
    for (Estimate& e : f.parameters) {
        if (e.name != "location")
            continue;
        switch (o.sides) {
        // A larger probability gives a smaller location, so the lower bound takes the upper tail.
        // At level 0.9 the lower bound comes from 0.95 and the upper one from 0.05.
        case Sides::two_sided: e.bounds = {location_at((1 + o.level) / 2), location_at((1 - o.level) / 2)}; break;
        case Sides::lower: e.bounds = {location_at(o.level), inf}; break;
        // A location bounded only from above still cannot lie below 0, so the open side is 0 and
        // not minus infinity.
        case Sides::upper: e.bounds = {0, location_at(1 - o.level)}; break;
        }
        e.has_bounds = true;
    }
}

// A rank-regression fit reports Dravik3DLL's parameters as it wrote them
// (the log parameters of the likelihood would move their last bits), the
// log-normal mu and sigma from the mean and deviation of t, and its B lives
// through Dravik3DLL's inverse distribution functions.
void report_as_written(const Core& c, Fit& f, const std::vector<double>& b_percent)
{
    // A name that is not among the parameters changes nothing. The three-parameter Weibull's
    // location is not set below, so it keeps the value that came from theta.
    auto set = [&f](const char* name, double v) {
        for (Estimate& e : f.parameters)
            if (e.name == name)
                e.value = v;
    };
    double first = c.raw_first, second = c.raw_second;
    if (!fitted_by_fixed_library(c.model))
        return;
    switch (c.model) {
    case Model::weibull2:
    case Model::weibull3:
        set("scale", first);
        set("shape", second);
        break;
    case Model::exponential:
        set("mean", first);
        set("rate", 1 / first);
        break;
    case Model::normal:
        set("mean", first);
        set("sd", second);
        break;
    case Model::lognormal: {
        // For a log-normal, sigma squared is ln(1 + cv^2) and mu is ln(mean) - sigma^2 / 2. A mean
        // of 10 and sd of 5 give cv = 0.5, sigma^2 = ln 1.25 = 0.2231, sigma = 0.4724 and mu =
        // 2.3026 - 0.1116 = 2.1910.
        double cv = second / first;
        // log1p keeps a small cv: at cv = 1e-9 the sum 1 + cv^2 would round to 1 and sigma would
        // come out as 0.
        double sigma = std::sqrt(std::log1p(cv * cv));
        set("mean", first);
        set("sd", second);
        set("sigma", sigma);
        set("mu", std::log(first) - sigma * sigma / 2);
        break;
    }
    default: break;
    }
    // This loop has to follow the settings above, since f.quantile looks the parameters up by
    // name. It also relies on f.method being set already, which is what sends quantile to the
    // library.
    for (std::size_t i = 0; i < f.b_lives.size() && i < b_percent.size(); ++i) {
        Estimate& e = f.b_lives[i];
        e.value = f.quantile(b_percent[i] / 100);
        if (!std::isfinite(e.value))
            beyond_range(e.name, c.model);
        // A B life of a model of ln t is positive: 0 is one that fell below
        // the smallest double.
        if (c.info.log_time && !(e.value > 0))
            beyond_range(e.name, c.model, true);
    }
}

// A fit made on times divided by 2^exponent given back in the data's units:
// each parameter and bound as the model table says it scales, the B lives
// multiplied (a rank-regression fit's as Dravik3DLL's quantiles at the
// parameters given back, as for data of ordinary size), and the density of
// each exact failure divided by 2^exponent in the log-likelihood.
void give_back(Fit& f, int exponent, std::int64_t exact_failures, const std::vector<double>& b_percent)
{
    const ModelInfo& info = info_of(f.model);
    auto scale = [&](Estimate& e, TimeScaling s) {
        e.value = rescale(e.value, s, exponent);
        if (e.has_bounds) {
            e.bounds.lower = rescale(e.bounds.lower, s, exponent);
            e.bounds.upper = rescale(e.bounds.upper, s, exponent);
        }
        // An estimate that is finite on the working scale can overflow on the way back: 2^30 with
        // an exponent of 1000 becomes 2^1030, and doubles end just below 2^1024.
        if (!std::isfinite(e.value))
            throw NotEstimable("the fitted " + e.name + " lies outside the range of a double",
                               Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), e.name}}});
    };
    // Each name in f.parameters must have an entry in the model table, since that entry supplies
    // the scaling.
    for (Estimate& e : f.parameters)
        scale(e, info.parameter(e.name)->scaling);
    for (Estimate& e : f.b_lives)
        scale(e, TimeScaling::times);
    // This comes after the parameters are rescaled because f.quantile reads them, and it replaces
    // the products formed by the loop just above.
    if (f.method == Method::rank_regression)
        for (std::size_t i = 0; i < f.b_lives.size() && i < b_percent.size(); ++i) {
            f.b_lives[i].value = f.quantile(b_percent[i] / 100);
            if (!std::isfinite(f.b_lives[i].value))
                throw NotEstimable("the fitted " + f.b_lives[i].name + " lies outside the range of a double",
                                   Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), f.b_lives[i].name}}});
        }
    // Only exact failures enter the likelihood as densities, which carry a unit of 1 / time; the
    // censored units enter as probabilities, which do not depend on the unit. With 10 exact
    // failures and an exponent of 3 the shift is 30 ln 2 = 20.79.
    double shift = static_cast<double>(exact_failures) * exponent * std::log(2.0);
    f.loglik -= shift;
    // Both criteria contain -2 times the log-likelihood, so they rise by twice the shift while
    // their penalty terms stay as they are: 41.59 in the example above.
    f.aicc += 2 * shift;
    f.bic += 2 * shift;
}

} // namespace

Fit fit_prepared(Prepared& prepared, Model model, const FitOptions& options)
{
    check_known(model, "the model");
    if (general_model_of(model) != nullptr)
        return general_fit(prepared, model, options);
    const LifeData& data = prepared.data();
    const int exponent = working_exponent(model, options.method, prepared);
    // From here the estimate uses work, while the unit count, the exact failures for the shift and
    // the fingerprint still come from the data as given.
    Prepared& work = prepared.scaled(exponent);
    double r = 0;
    Core c = core_of(prepared, work, exponent, model, options, r);
    Fit f;
    f.model = model;
    f.method = options.method;
    f.r = r;
    f.loglik = c.ll;
    if (!std::isfinite(f.loglik))
        throw NotEstimable(std::string("the log-likelihood of the ") + title_of(model) +
                               " fit is not finite at its estimate",
                           Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), "log-likelihood"}}});
    double k = info_of(model).estimated;
    double n = static_cast<double>(data.units());
    // The last term corrects for small samples and has no finite value once n is k + 1 or less, so
    // the criterion becomes infinite. With loglik -40, k = 2 and n = 10 it is 80 + 4 + 12 / 7 =
    // 85.71; with n = 3 it is infinite.
    f.aicc = -2 * f.loglik + 2 * k + (n - k - 1 > 0 ? 2 * k * (k + 1) / (n - k - 1) : inf);
    f.bic = -2 * f.loglik + k * std::log(n);
    if (c.boundary) {
        const std::string plain = std::string("the ") + title_of(without_location(model)) + " fit";
        // For rank regression, a location of exactly 0 tells the lower boundary from the one near
        // the first failure. The likelihood texts speak of location 0 and do not test it.
        f.note = options.method == Method::likelihood
                     ? (model == Model::exponential2
                            ? "the location corrected for its bias falls below 0: the boundary result at "
                              "location 0 (" + plain + ") is given"
                            : "the likelihood has no interior maximum in the location: the boundary result at "
                              "location 0 (" + plain + ") is given")
                     : model == Model::exponential2
                         ? (c.th[2] == 0 ? "the line's intercept, the location, falls below 0: the line through the "
                                           "origin is given"
                                         : "the line's intercept, the location, lies at or beyond the first failure: "
                                           "the location is held just below it and the mean fitted from there")
                         : (c.th[2] == 0 ? "the correlation has no interior maximum in the location: the boundary "
                                           "result at location 0 is given"
                                         : "the correlation rises towards the first failure: the location is at its "
                                           "upper limit");
    } else if (model == Model::exponential2 && options.method == Method::rank_regression) {
        f.note = "the location is the intercept of the line of t on -ln(1 - F) (r does not depend on it)";
    } else if (model == Model::exponential2 && options.method == Method::likelihood) {
        // The longer text applies only where the closed-form sums were available. With 80 as the
        // time beyond the first failure, 5 failures and 10 units at risk, the mean is 80 / 4 = 20
        // and the location lies 20 / 10 = 2 below the first failure.
        f.note = c.threshold.available
                     ? "the location is the first failure less the mean over the units at risk there, and the mean "
                       "is the time beyond the first failure over the failures less one (the estimates corrected "
                       "for their bias); the log-likelihood is that of the maximum, at the first failure; bounds "
                       "other than the location's hold the location at its estimate"
                     : "bounds other than the location's hold the location at its estimate";
    }

    std::vector<Quantity> quantities = quantities_of(c, options.b_percent);
    // The parameters come first in the list and one B life follows for each percentage, so this
    // count is where the loop below switches from f.parameters to f.b_lives. Four quantities with
    // two percentages leave two parameters.
    std::size_t n_parameters = quantities.size() - options.b_percent.size();
    bool bounds = options.with_bounds && options.method == Method::likelihood;
    BoundSetup setup = setup_of(options);
    Covariance cov;
    // A copy takes the held maximum, so that likelihood-ratio bounds can start from it while c
    // keeps the log-likelihood that the fit reports.
    Core held_core = c;
    if (bounds && options.bounds == BoundType::likelihood_ratio)
        held_core.ll = held_maximum(c);
    if (bounds) {
        cov = covariance_of(c);
        f.covariance.available = true;
        f.covariance.free = c.free;
        // The stored theta and covariance stay on the working scale, as give_back does not touch
        // them. A reader needs this exponent to relate them to the data's units.
        f.covariance.time_exponent = exponent;
        std::copy(c.th, c.th + 3, f.covariance.theta);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                f.covariance.v[i][j] = cov.v[i][j];
    }
    for (std::size_t i = 0; i < quantities.size(); ++i) {
        const Quantity& q = quantities[i];
        Estimate e;
        e.name = q.name;
        // The estimate and its bounds are formed on psi and mapped afterwards, so a quantity
        // mapped by an exponential cannot get a negative bound.
        double psi = psi_of(c, q, c.th);
        e.value = apply(q.map, psi);
        // The location at a boundary was not estimated by the likelihood.
        bool held = q.kind == Kind::location && c.free < 3;
        if (bounds && !held) {
            double se = se_of(c, cov, q);
            std::pair<double, double> psi_bounds;
            switch (setup.type) {
            // With psi = ln 100 = 4.605, se = 0.1 and z = 1.96 the ends are 4.409 and 4.801, which
            // an exponential map turns into 82.2 and 121.7, not symmetric about 100.
            case BoundType::fisher: psi_bounds = {psi - setup.z * se, psi + setup.z * se}; break;
            case BoundType::likelihood_ratio: psi_bounds = lr_interval(held_core, q, psi, se, setup.crit); break;
            }
            e.bounds = finish(psi_bounds, q.map, setup.sides, positive(q.map));
            // One finite end is enough, since a one-sided bound may leave the other end infinite.
            e.has_bounds = std::isfinite(e.bounds.lower) || std::isfinite(e.bounds.upper);
        }
        if (!std::isfinite(e.value))
            beyond_range(q.name, model);
        // The exponential of a finite psi below about -745 rounds to 0, which a positive quantity
        // cannot be, so it is reported as underflow.
        if (positive(q.map) && !(e.value > 0))
            beyond_range(q.name, model, true);
        (i < n_parameters ? f.parameters : f.b_lives).push_back(e);
    }
    if (bounds && model == Model::exponential2 && c.threshold.available)
        exponential2_location_bounds(c, options, f);
    // The values written here replace those the loop has just stored. No bounds are left out of
    // step, because bounds are made only for likelihood fits.
    if (options.method == Method::rank_regression)
        report_as_written(c, f, options.b_percent);
    if (bounds) {
        f.level = options.level;
        f.bound_type = options.bounds;
        f.sides = options.sides;
    }
    // The fit's distribution is compared with the working data, so this follows the final
    // parameter values and comes before give_back changes their scale.
    f.has_anderson_darling = anderson_darling(c, f, work, f.anderson_darling);
    if (!f.has_anderson_darling)
        f.anderson_darling = 0;
    // With an exponent of 0 nothing was divided, and skipping the step keeps the fitted values bit
    // for bit.
    if (exponent != 0)
        give_back(f, exponent, prepared.exact_failures(), options.b_percent);
    f.units = data.units();
    f.data_fingerprint = prepared.fingerprint();
    return f;
}

} // namespace detail

void check_options(const FitOptions& o)
{
    using detail::text;
    detail::check_enumerations(o);
    auto level = [&o] { return Reason{ErrorCode::unspecified, {{"level", o.level, ""}}}; };
    // level() holds the offending value under a placeholder code, and with() puts in the code of
    // the test that failed.
    auto with = [](Reason r, ErrorCode code) {
        r.code = code;
        return r;
    };
    // Written as a negated condition so that NaN, which fails both comparisons, is refused too.
    if (!(o.level > 0 && o.level < 1))
        throw InvalidArgument("the confidence level must lie strictly between 0 and 1 (got " + text(o.level) + ")",
                              with(level(), ErrorCode::level_out_of_range));
    // At 0.5 the normal quantile is 0 and the bound would fall on the estimate. At 0.4 it is
    // negative, so a lower bound would lie above the estimate.
    if (o.sides != Sides::two_sided && !(o.level > 0.5))
        throw InvalidArgument("a one-sided confidence level must lie above 0.5 (got " + text(o.level) + ")",
                              with(level(), ErrorCode::one_sided_level));
    // Within rounding of 1, (1 + level) / 2 is 1, whose quantile is infinite.
    if (o.sides == Sides::two_sided && !((1 + o.level) / 2 < 1))
        throw InvalidArgument("the confidence level " + text(o.level) +
                                  " is too close to 1 for its quantile (two-sided bounds need (1 + level) / 2 < 1 "
                                  "in double precision)",
                              with(level(), ErrorCode::level_too_close_to_one));
    for (std::size_t i = 0; i < o.b_percent.size(); ++i) {
        const double b = o.b_percent[i];
        if (!(b > 0 && b < 100))
            throw InvalidArgument("a B life is wanted at a percentage strictly between 0 and 100 (got " + text(b) +
                                      ")",
                                  Reason{ErrorCode::b_percent_out_of_range, {{"percent", b, ""}}});
        // Only the entries before i are searched, and a result other than the end of that range
        // means a repeat. For 10, 50, 10 the third entry finds the first. The comparison is exact,
        // so nearly equal percentages count as different.
        if (std::find(o.b_percent.begin(), o.b_percent.begin() + static_cast<std::ptrdiff_t>(i), b) !=
            o.b_percent.begin() + static_cast<std::ptrdiff_t>(i))
            throw InvalidArgument("the B life at " + text(b) + " % is asked for twice",
                                  Reason{ErrorCode::duplicate_b_percent, {{"percent", b, ""}}});
    }
}

std::string b_life_name(double percent)
{
    return "B" + detail::text(percent);
}

std::uint64_t fingerprint(const LifeData& data)
{
    return detail::guarded("the fingerprint of the data", [&] {
        // The digest depends on the order of the observations, so it is taken over the canonical
        // form: the same units listed or grouped differently give the same value. storage has to
        // live as long as the loop, as the canonical data may lie in it.
        LifeData storage;
        detail::Digest digest;
        for (const Observation& o : detail::canonical(data, storage).observations())
            digest.add(o);
        return digest.value();
    });
}

// Searches the parameters alone, by exact name; the name of a B life is refused like an unknown
// one.
double Fit::parameter(const std::string& name) const
{
    for (const Estimate& e : parameters)
        if (e.name == name)
            return e.value;
    throw InvalidArgument(std::string("the ") + name_of(model) + " model has no parameter \"" + name + "\"",
                          Reason{ErrorCode::unknown_name, {{"name", std::nan(""), name}}});
}

namespace detail {

// Reported parameters are turned back into a standard family with mu, sigma and a location. A
// Weibull of scale 100 and shape 2 becomes mu = ln 100 = 4.605 and sigma = 0.5, so t = 100 gives z
// = 0 and F = 1 - 1/e = 0.632.
FitCdf::FitCdf(const Fit& f)
{
    check_known(f.model, "the fit's model");
    if ((general = general_model_of(f.model)) != nullptr) {
        if (!general_coordinates(f, u))
            throw InvalidArgument(std::string("the fit's parameters are not those of a ") + title_of(f.model) +
                                      " model",
                                  Reason{ErrorCode::parameter_out_of_range, {}});
        return;
    }
    switch (f.model) {
    case Model::weibull2:
        *this = FitCdf{Family::sev, true, std::log(f.parameter("scale")), 1 / f.parameter("shape"), 0};
        return;
    case Model::weibull3:
        *this = FitCdf{Family::sev, true, std::log(f.parameter("scale")), 1 / f.parameter("shape"),
                       f.parameter("location")};
        return;
    // The exponential is a Weibull of shape 1 with the mean as its scale, hence sigma = 1.
    case Model::exponential: *this = FitCdf{Family::sev, true, std::log(f.parameter("mean")), 1, 0}; return;
    case Model::normal: *this = FitCdf{Family::normal, false, f.parameter("mean"), f.parameter("sd"), 0}; return;
    case Model::lognormal: *this = FitCdf{Family::normal, true, f.parameter("mu"), f.parameter("sigma"), 0}; return;
    case Model::loglogistic:
        *this = FitCdf{Family::logistic, true, std::log(f.parameter("scale")), 1 / f.parameter("shape"), 0};
        return;
    case Model::gumbel: *this = FitCdf{Family::sev, false, f.parameter("location"), f.parameter("scale"), 0}; return;
    case Model::lognormal3:
        *this = FitCdf{Family::normal, true, f.parameter("mu"), f.parameter("sigma"), f.parameter("location")};
        return;
    case Model::exponential2:
        *this = FitCdf{Family::sev, true, std::log(f.parameter("mean")), 1, f.parameter("location")};
        return;
    case Model::gamma:
    case Model::weibull_mixture:
    case Model::weibull_competing:
    case Model::weibull_defective:
    case Model::lognormal_defective: return; // above
    }
}

double FitCdf::operator()(double t) const
{
    if (general != nullptr)
        return general->cdf(u.data(), t);
    if (std::isinf(t))
        return t > 0 ? 1 : 0;
    if (log_time) {
        // At or before the location no unit has failed yet, and the logarithm below would have no
        // finite value.
        if (!(t > loc))
            return 0;
        return std_cdf(family, (std::log(t - loc) - mu) / sigma);
    }
    return std_cdf(family, (t - mu) / sigma);
}

double FitCdf::log_sf(double t) const
{
    if (general != nullptr)
        return std::log(general->sf(u.data(), t));
    if (log_time && t - loc > 0) {
        const double z = (std::log(t - loc) - mu) / sigma;
        // For the smallest extreme value family ln S is exactly -exp(z). At z = 4 that is -54.6,
        // whereas F would already round to 1 and ln(1 - F) would be minus infinity.
        return family == Family::sev ? -std::exp(z) : std::log(std_sf(family, z));
    }
    return std::log1p(-(*this)(t));
}

double FitCdf::pdf(double t) const
{
    if (general != nullptr)
        return general->pdf(u.data(), t);
    if (std::isinf(t))
        return 0;
    if (log_time) {
        if (!(t > loc))
            return 0;
        // This u is the time beyond the location and hides the member of the same name, which only
        // general models use.
        double u = t - loc;
        // Dividing by sigma * u is the derivative of z with respect to t. For scale 100 and shape
        // 2 at t = 100 this gives 0.3679 / (0.5 * 100) = 0.00736.
        return std_pdf(family, (std::log(u) - mu) / sigma) / (sigma * u);
    }
    return std_pdf(family, (t - mu) / sigma) / sigma;
}

} // namespace detail

double Fit::cdf(double t) const
{
    // The parameters are looked up again on each call, so a caller with many times does better to
    // build one FitCdf and reuse it.
    const detail::FitCdf f(*this);
    // The limits at the ends are exact; NaN is no time.
    if (std::isnan(t))
        throw InvalidArgument("the cdf needs a time, not NaN", Reason{ErrorCode::not_a_time, {{"value", t, ""}}});
    return f(t);
}

double Fit::pdf(double t) const
{
    const detail::FitCdf f(*this);
    if (std::isnan(t))
        throw InvalidArgument("the pdf needs a time, not NaN", Reason{ErrorCode::not_a_time, {{"value", t, ""}}});
    return f.pdf(t);
}

double Fit::quantile(double p) const
{
    using detail::text;
    if (!(p > 0 && p < 1))
        throw InvalidArgument("a probability strictly between 0 and 1 is needed (got " + text(p) + ")",
                              Reason{ErrorCode::outside_domain, {{"value", p, ""}, {"domain", std::nan(""), "0 < p < 1"}}});
    if (method == Method::rank_regression) {
        // Through Dravik3DLL's inverse distribution functions, as the
        // parameters came from it.
        using Quorvel::Dravik3StatFuncs;
        try {
            switch (model) {
            case Model::weibull2: return detail::fixed::weibull_quantile(p, parameter("shape"), parameter("scale"));
            case Model::weibull3:
                // The library's function covers the time beyond the location, which is then added
                // back.
                return parameter("location") + detail::fixed::weibull_quantile(p, parameter("shape"), parameter("scale"));
            case Model::exponential: return detail::fixed::exponential_quantile(p, parameter("rate"));
            case Model::normal: return Dravik3StatFuncs::NormalInvCDF(p, parameter("mean"), parameter("sd"));
            case Model::lognormal: return Dravik3StatFuncs::LogNormalInvCDF(p, parameter("mu"), parameter("sigma"));
            default: break; // the lines made here: their own quantiles, below
            }
        } catch (int) {
            // The library reports a domain error by throwing an int, which is turned here into the
            // error type that callers of the fits handle.
            throw NotEstimable(std::string("Dravik3DLL refused the quantile of the ") + detail::title_of(model) +
                                   " fit (domain error)",
                               Reason{ErrorCode::fixed_library_refused, {}});
        }
    }
    const detail::FitCdf q(*this);
    if (q.general != nullptr) {
        const double t = detail::general_quantile(*q.general, q.u.data(), p);
        // A model whose F levels off below 1 never reaches a higher probability: with a ceiling of
        // 0.2, p = 0.3 has no time, and the message names the ceiling.
        if (std::isinf(t))
            throw NotEstimable("the unreliability of the " + std::string(detail::title_of(model)) + " fit never reaches " +
                                   text(p) + ": at most " + text(q.general->ceiling(q.u.data())) +
                                   " of the units fail",
                               Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), "quantile"}}});
        return t;
    }
    double z = detail::std_quantile(q.family, p);
    // Inverts z = (ln(t - loc) - mu) / sigma. For scale 100, shape 2 and p = 0.1, z = ln(-ln 0.9)
    // = -2.250 and t = exp(4.605 - 1.125) = 32.46.
    double t = q.log_time ? q.loc + std::exp(q.mu + q.sigma * z) : q.mu + q.sigma * z;
    // The exponential overflows once its argument passes about 709.8, which a large sigma can
    // bring about at a p near 1.
    if (!std::isfinite(t))
        throw NotEstimable("the time at unreliability " + text(p) + " is beyond the range of a double",
                           Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), "quantile"}}});
    return t;
}

// The public entry point: every failure reaches the host as a dravik3::Error.

Fit fit(const LifeData& data, Model model, const FitOptions& options)
{
    return detail::guarded("the fit", [&] {
        check_options(options);
        // Prepared keeps a reference to the data, which may lie in storage. Declared first,
        // storage is destroyed last and outlives it.
        LifeData storage;
        detail::Prepared prepared(detail::canonical(data, storage));
        return detail::fit_prepared(prepared, model, options);
    });
}

} // namespace dravik3
