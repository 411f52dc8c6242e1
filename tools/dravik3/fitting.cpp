#include "fitting.h"

#include "platform_services.h"

#include <dravik3/error.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace dravik3_tool {

dravik3::LifeData analysis_data(const LifeData& data)
{
    dravik3::LifeData out;
    out.reserve(data.keys.size() + data.groups.size() + data.intervals.size());
    dravik3::detail::advise_large_pages(out.observations());
    // Sorted keys: a run of equal keys is one group.
    for (std::size_t i = 0; i < data.keys.size();) {
        std::size_t j = i + 1;
        while (j < data.keys.size() && data.keys[j] == data.keys[i])
            ++j;
        auto count = static_cast<std::int64_t>(j - i);
        if (failed_of(data.keys[i]))
            out.add_failure(time_of(data.keys[i]), count);
        else
            out.add_suspension(time_of(data.keys[i]), count);
        i = j;
    }
    for (const LifeGroup& g : data.groups) {
        if (failed_of(g.key))
            out.add_failure(time_of(g.key), g.count);
        else
            out.add_suspension(time_of(g.key), g.count);
    }
    for (const IntervalGroup& g : data.intervals)
        out.add_interval(g.lower, g.upper, g.count);
    return out;
}

int rescaling_exponent(const dravik3::LifeData& data)
{
    double largest = 0;
    for (const dravik3::Observation& o : data.observations()) {
        if (std::isfinite(o.lower))
            largest = std::max(largest, o.lower);
        if (std::isfinite(o.upper))
            largest = std::max(largest, o.upper);
    }
    if (!(largest > 0))
        return 0;
    int e = std::ilogb(largest);
    return e < -100 || e > 100 ? e : 0;
}

dravik3::LifeData rescaled(const dravik3::LifeData& data, int exponent)
{
    dravik3::LifeData out;
    out.reserve(data.observations().size());
    for (const dravik3::Observation& o : data.observations()) {
        double lower = std::ldexp(o.lower, -exponent);
        double upper = std::isfinite(o.upper) ? std::ldexp(o.upper, -exponent) : o.upper;
        switch (o.censoring) {
        case dravik3::Censoring::exact: out.add_failure(lower, o.count); break;
        case dravik3::Censoring::right: out.add_suspension(lower, o.count); break;
        case dravik3::Censoring::left: out.add_left_censored(upper, o.count); break;
        case dravik3::Censoring::interval: out.add_interval(lower, upper, o.count); break;
        }
    }
    return out;
}

namespace {

// How a named quantity changes when every time is multiplied by c = 2^e.
enum class Scaling { times, per_time, log_shift, none };

Scaling scaling_of(dravik3::Model model, const std::string& name)
{
    if (name == "shape" || name == "sigma")
        return Scaling::none;
    if (name == "rate")
        return Scaling::per_time;
    if (name == "mu" && model == dravik3::Model::lognormal)
        return Scaling::log_shift;
    return Scaling::times; // scale, location, mean, sd, B lives
}

double scale_value(double v, Scaling s, int e)
{
    switch (s) {
    case Scaling::times: return std::ldexp(v, e);
    case Scaling::per_time: return std::ldexp(v, -e);
    case Scaling::log_shift: return v + e * std::log(2.0);
    case Scaling::none: return v;
    }
    return v;
}

void scale_estimate(dravik3::Estimate& est, dravik3::Model model, int e)
{
    Scaling s = scaling_of(model, est.name);
    est.value = scale_value(est.value, s, e);
    if (est.has_bounds) {
        double lower = scale_value(est.bounds.lower, s, e);
        double upper = scale_value(est.bounds.upper, s, e);
        // A rate's bounds swap nothing: both ends divide by the same c > 0.
        est.bounds.lower = lower;
        est.bounds.upper = upper;
    }
    if (!std::isfinite(est.value))
        throw dravik3::NotEstimable("the fitted " + est.name + " lies outside the range of a double");
}

} // namespace

dravik3::Fit scaled_back(const dravik3::Fit& fit, int exponent, std::int64_t exact_failures,
                         const std::vector<double>& b_percent)
{
    dravik3::Fit out = fit;
    if (exponent == 0)
        return out;
    for (dravik3::Estimate& est : out.parameters)
        scale_estimate(est, fit.model, exponent);
    for (dravik3::Estimate& est : out.b_lives)
        scale_estimate(est, fit.model, exponent);
    // A rank-regression B life is Dravik3DLL's quantile at the parameters
    // scaled back, as for data of ordinary size (the log-normal mu moved by
    // e ln 2 does not commute with the exponential).
    if (fit.method == dravik3::Method::rank_regression)
        for (std::size_t i = 0; i < out.b_lives.size() && i < b_percent.size(); ++i) {
            out.b_lives[i].value = out.quantile(b_percent[i] / 100);
            if (!std::isfinite(out.b_lives[i].value))
                throw dravik3::NotEstimable("the fitted " + out.b_lives[i].name +
                                            " lies outside the range of a double");
        }
    // The density of t is that of t / c divided by c for each exact failure;
    // the probabilities of censored units do not change.
    double shift = static_cast<double>(exact_failures) * exponent * std::log(2.0);
    out.loglik -= shift;
    out.aicc += 2 * shift;
    out.bic += 2 * shift;
    return out;
}

FitSet fit_models(dravik3::LifeData data, const FitChoice& choice)
{
    FitSet set;
    set.exponent = rescaling_exponent(data);
    std::int64_t exact = data.exact_failures();
    set.data = set.exponent == 0 ? std::move(data) : rescaled(data, set.exponent);
    data = dravik3::LifeData{}; // the rescaled times are all the fits need
    std::vector<dravik3::Ranked> ranked =
        dravik3::fit_and_rank(set.data, choice.models, choice.options, choice.criterion);
    for (dravik3::Ranked& r : ranked) {
        set.fitted.push_back(r.fit);
        if (r.usable && set.exponent != 0) {
            try {
                r.fit = scaled_back(r.fit, set.exponent, exact, choice.options.b_percent);
            } catch (const dravik3::Error& e) {
                r.usable = false;
                r.problem = e.what();
            }
        }
    }
    // A fit that failed on the way back goes after the usable ones.
    std::vector<std::size_t> order(ranked.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ranked[a].usable && !ranked[b].usable; });
    std::vector<dravik3::Fit> fitted;
    fitted.reserve(order.size());
    set.ranked.reserve(order.size());
    for (std::size_t i : order) {
        set.ranked.push_back(ranked[i]);
        fitted.push_back(set.fitted[i]);
    }
    set.fitted = fitted;
    return set;
}

std::vector<dravik3::CurvePoint> curve_bounds(const FitSet& set, std::size_t i, const dravik3::FitOptions& options,
                                              const std::vector<double>& times)
{
    std::vector<double> scaled(times);
    for (double& t : scaled)
        t = std::ldexp(t, -set.exponent);
    std::vector<dravik3::CurvePoint> points = dravik3::unreliability_bounds(set.data, set.fitted[i], options, scaled);
    for (dravik3::CurvePoint& p : points)
        p.time = std::ldexp(p.time, set.exponent);
    return points;
}

const char* title_of(dravik3::Model model)
{
    switch (model) {
    case dravik3::Model::weibull2: return "Weibull";
    case dravik3::Model::weibull3: return "Weibull 3-p";
    case dravik3::Model::exponential: return "Exponential";
    case dravik3::Model::normal: return "Normal";
    case dravik3::Model::lognormal: return "Log-normal";
    }
    return "";
}

} // namespace dravik3_tool
