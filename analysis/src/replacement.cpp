// Age replacement over any life model of the table (through the model's own
// cdf and density), and the overhaul interval of a power-law repairable
// system under minimal repair.
#include "dravik3/replacement.h"

#include "dravik3/error.h"

#include "entry_guard.h"
#include "fit_internal.h"
#include "number_text.h"

#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dravik3 {
namespace {

using detail::text;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr int grid_points = 400;
constexpr int curve_points = cost_curve_points;

[[noreturn]] void bad_option(const std::string& option, double v, const std::string& rule)
{
    throw InvalidArgument("the " + option + " must be " + rule + " (got " + text(v) + ")",
                          Reason{ErrorCode::option_out_of_range, {{"option", nan_value, option}, {"value", v, ""}}});
}

void check_positive(const std::string& option, double v)
{
    if (!(std::isfinite(v) && v > 0))
        bad_option(option, v, "a finite number above 0");
}

void check_costs(const ReplacementCosts& c)
{
    check_positive("planned cost", c.planned);
    check_positive("unplanned cost", c.unplanned);
}

[[noreturn]] void no_optimum(const std::string& message, const std::string& reason)
{
    throw NotEstimable(message, Reason{ErrorCode::no_finite_optimum, {{"reason", nan_value, reason}}});
}

// The model's survival, density and the integral of its survival, with the
// location (where R falls from 1) as a breakpoint of the quadrature.
class Life {
public:
    explicit Life(const Fit& f) : model_(f)
    {
        // A threshold model's location (not the Gumbel's, which is its mode).
        if (info_of(f.model).has_location)
            for (const Estimate& e : f.parameters)
                if (e.name == "location" && e.value > 0)
                    location_ = e.value;
    }

    // The model's own survival function, accurate in the upper tail where
    // 1 - F would keep only its rounding.
    double survival(double t) const { return std::exp(model_.log_sf(t)); }
    double cdf(double t) const { return model_(t); }
    double pdf(double t) const { return model_.pdf(t); }

    // integral_a^b R(t) dt, a <= b.
    double integral(double a, double b) const
    {
        if (!(b > a))
            return 0;
        if (location_ > a && location_ < b)
            return integral(a, location_) + integral(location_, b);
        if (b <= location_)
            return b - a; // R = 1 below the location
        auto R = [this](double t) { return survival(t); };
        // Each call spans a stretch of a grid or a bracket over which R is
        // smooth: ten levels of bisection at most.
        return boost::math::quadrature::gauss_kronrod<double, 31>::integrate(R, a, b, 10, 1e-13);
    }

    // integral_0^inf R: infinite when R keeps a floor (a defective
    // population) or the tail does not converge.
    double mean(double from, double so_far) const
    {
        if (survival(std::numeric_limits<double>::max()) > 0)
            return std::numeric_limits<double>::infinity();
        try {
            // Far out in the tail a model's survival can come out as NaN
            // (0 times an infinity in its formula) where it is 0.
            auto R = [this](double t) {
                const double s = survival(t);
                return std::isnan(s) ? 0.0 : s;
            };
            boost::math::quadrature::exp_sinh<double> tail;
            double error = 0, l1 = 0;
            const double v = tail.integrate(R, from, std::numeric_limits<double>::infinity(), 1e-13, &error, &l1);
            if (!std::isfinite(v) || !(error <= 1e-8 * (so_far + v)))
                return std::numeric_limits<double>::infinity();
            return so_far + v;
        } catch (const std::exception&) {
            return std::numeric_limits<double>::infinity();
        }
    }

private:
    detail::FitCdf model_;
    double location_ = 0;
};

double cost_at(const ReplacementCosts& c, const Life& life, double age, double integral)
{
    return (c.planned * life.survival(age) + c.unplanned * life.cdf(age)) / integral;
}

// Ages from lo to hi, evenly spaced.
std::vector<double> ages_between(double lo, double hi, int n)
{
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        out.push_back(lo + (hi - lo) * k / (n - 1));
    return out;
}

std::vector<CostPoint> curve_of(const ReplacementCosts& c, const Life& life, const std::vector<double>& ages)
{
    std::vector<CostPoint> out;
    out.reserve(ages.size());
    double previous = 0, integral = 0;
    for (double a : ages) {
        integral += life.integral(previous, a);
        previous = a;
        out.push_back({a, cost_at(c, life, a, integral)});
    }
    return out;
}

AgeReplacement optimise(const Fit& fit, const ReplacementCosts& c)
{
    const Life life(fit);
    const double ratio = c.unplanned / c.planned;
    if (!(c.unplanned > c.planned))
        no_optimum("a failure costs no more than a planned replacement (unplanned / planned = " + text(ratio) +
                       "): replacing before failure never pays",
                   "failure not dearer");

    // The cost on a grid of ages at the model's quantiles, evenly spaced in
    // the logit of the unreliability from 1e-6 to 1 - 1e-12.
    const double lo_logit = std::log(1e-6 / (1 - 1e-6)), hi_logit = std::log((1 - 1e-12) / 1e-12);
    std::vector<double> ages;
    for (int k = 0; k < grid_points; ++k) {
        const double z = lo_logit + (hi_logit - lo_logit) * k / (grid_points - 1);
        const double p = 1 / (1 + std::exp(-z));
        double t = 0;
        try {
            t = fit.quantile(p);
        } catch (const NotEstimable&) {
            break; // beyond what a defective population reaches
        }
        if (t > 0 && std::isfinite(t) && (ages.empty() || t > ages.back()))
            ages.push_back(t);
    }
    if (ages.size() < 3)
        no_optimum("the " + std::string(info_of(fit.model).title) +
                       " model's life does not spread over positive ages: no replacement age can be chosen",
                   "no range");
    std::vector<double> integrals;
    integrals.reserve(ages.size());
    double previous = 0, integral = 0;
    std::size_t best = 0;
    double best_cost = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < ages.size(); ++i) {
        integral += life.integral(previous, ages[i]);
        previous = ages[i];
        integrals.push_back(integral);
        const double cost = cost_at(c, life, ages[i], integral);
        if (cost < best_cost) {
            best_cost = cost;
            best = i;
        }
    }
    const double mean = life.mean(ages.back(), integrals.back());
    const double ceiling = life.cdf(std::numeric_limits<double>::max());
    const double run_to_failure = std::isinf(mean) ? 0 : c.unplanned * ceiling / mean;
    if (best + 1 == ages.size() || !(best_cost < run_to_failure))
        no_optimum("the cost per unit time of the " + std::string(info_of(fit.model).title) +
                       " life falls as the replacement age grows, to the cost of running to failure: no finite "
                       "age is best within the life's range (to its 1 - 1e-12 quantile; the hazard does not rise "
                       "enough); run to failure",
                   "cost keeps falling");

    // The optimum between the grid's neighbours of the least cost: the root
    // of C'(T), whose sign is that of g(T) = h(T) D(T) - F(T) - Cp / (Cu - Cp).
    double lo = best > 0 ? ages[best - 1] : ages[0];
    const double base = best > 0 ? integrals[best - 1] : 0;
    const double base_age = best > 0 ? ages[best - 1] : 0;
    double hi = ages[best + 1];
    const double target = c.planned / (c.unplanned - c.planned);
    auto D = [&](double t) { return base + life.integral(base_age, t); };
    auto g = [&](double t) { return life.pdf(t) / life.survival(t) * D(t) - life.cdf(t) - target; };
    // A failure far dearer than a replacement puts the optimum below the
    // grid: halve down to it, keeping the bracket a factor 2 wide.
    for (int k = 0; k < 2100 && best == 0 && !(g(lo) < 0) && lo > 0; ++k) {
        hi = lo;
        lo /= 2;
    }
    double interval = nan_value;
    const double g_lo = g(lo), g_hi = g(hi);
    if (g_lo < 0 && g_hi > 0) {
        const std::uintmax_t limit = 400;
        std::uintmax_t iterations = limit;
        const auto bracket = boost::math::tools::toms748_solve(g, lo, hi, g_lo, g_hi,
                                                               boost::math::tools::eps_tolerance<double>(52), iterations);
        if (iterations >= limit)
            throw NotEstimable("the search for the optimal replacement age did not converge",
                               Reason{ErrorCode::no_maximum, {}});
        interval = (bracket.first + bracket.second) / 2;
    } else {
        // No sign change to refine on (a flat stretch in rounding): the
        // least cost by Brent's minimisation.
        std::uintmax_t iterations = 500;
        interval = boost::math::tools::brent_find_minima(
                       [&](double t) { return cost_at(c, life, t, D(t)); }, lo, hi, 52, iterations)
                       .first;
    }
    AgeReplacement r;
    r.interval = interval;
    r.mean_cycle = D(interval);
    r.cost_rate = cost_at(c, life, interval, r.mean_cycle);
    r.reliability = life.survival(interval);
    r.mean_life = mean;
    r.run_to_failure = run_to_failure;
    r.saving = 1 - r.cost_rate / run_to_failure;
    double upper = 3 * interval;
    try {
        upper = std::max(upper, std::min(fit.quantile(0.999), 20 * interval));
    } catch (const NotEstimable&) {
        // a defective population never reaches it: 3 T*
    }
    r.curve = curve_of(c, life, ages_between(interval / 20, upper, curve_points));
    return r;
}

// The power of two to divide the times of a life of extreme scale by (its
// median beyond 2^+-256), 0 for any other.
int extreme_scale(const Fit& life)
{
    double median = 0;
    try {
        median = life.quantile(0.5);
    } catch (const NotEstimable&) {
        return 0; // a defective population: its own refusal follows
    }
    if (!(median > 0) || !std::isfinite(median))
        return 0;
    const int e = std::ilogb(median);
    return e > 256 || e < -256 ? e : 0;
}

// The same life on times multiplied by 2^exponent, each parameter as the
// model table says it scales.
Fit rescaled(const Fit& life, int exponent)
{
    Fit f = life;
    const ModelInfo& info = info_of(life.model);
    for (Estimate& e : f.parameters) {
        const ParameterInfo* p = info.parameter(e.name);
        if (p != nullptr)
            e.value = rescale(e.value, p->scaling, exponent);
    }
    return f;
}

} // namespace

std::vector<std::string> life_parameters(Model model)
{
    return detail::guarded("the life model's parameters", [&] {
        std::vector<std::string> names;
        for (const ParameterInfo& p : info_of(model).parameters)
            if (p.symbol[0] != '\0')
                names.emplace_back(p.name);
        return names;
    });
}

Fit life_model(Model model, const std::vector<double>& values)
{
    return detail::guarded("the life model", [&] {
        const ModelInfo& info = info_of(model);
        const std::vector<std::string> names = life_parameters(model);
        if (values.size() != names.size()) {
            std::string list;
            for (const std::string& n : names)
                list += (list.empty() ? "" : ", ") + n;
            throw InvalidArgument("the " + std::string(info.title) + " model takes " + std::to_string(names.size()) +
                                      " parameters (" + list + "), not " + std::to_string(values.size()),
                                  Reason{ErrorCode::option_out_of_range,
                                         {{"option", nan_value, "parameters"},
                                          {"value", static_cast<double>(values.size()), ""}}});
        }
        Fit f;
        f.model = model;
        f.method = Method::likelihood;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const ParameterInfo* p = info.parameter(names[i]);
            const double v = values[i];
            if (!std::isfinite(v) || (p->positive && !(v > 0)))
                throw InvalidArgument("the " + std::string(info.title) + " model's " + p->meaning + " " + names[i] +
                                          " must be a finite number" + (p->positive ? " above 0" : "") + " (got " +
                                          text(v) + ")",
                                      Reason{ErrorCode::parameter_out_of_range,
                                             {{"parameter", nan_value, names[i]}, {"value", v, ""}}});
            Estimate e;
            e.name = names[i];
            e.value = v;
            f.parameters.push_back(e);
        }
        // A model given by its rate reads its mean.
        if (info.parameter("mean") != nullptr && info.parameter("mean")->symbol[0] == '\0' &&
            info.parameter("rate") != nullptr) {
            Estimate e;
            e.name = "mean";
            e.value = 1 / f.parameter("rate");
            f.parameters.push_back(e);
        }
        // The model's own check of its parameters (a proportion outside
        // (0, 1), ...).
        (void)f.cdf(1);
        return f;
    });
}

std::vector<CostPoint> replacement_cost(const Fit& life, const ReplacementCosts& costs, const std::vector<double>& ages)
{
    return detail::guarded("the replacement cost", [&] {
        check_costs(costs);
        for (std::size_t i = 0; i < ages.size(); ++i)
            if (!(std::isfinite(ages[i]) && ages[i] > 0))
                throw InvalidArgument("age " + std::to_string(i + 1) + " is " + text(ages[i]) +
                                          ": a replacement age is a finite number above 0",
                                      Reason{ErrorCode::outside_domain,
                                             {{"index", static_cast<double>(i), ""},
                                              {"value", ages[i], ""},
                                              {"domain", nan_value, "age > 0"}}});
        const Life l(life);
        std::vector<CostPoint> out;
        out.reserve(ages.size());
        for (double a : ages)
            out.push_back({a, cost_at(costs, l, a, l.integral(0, a))});
        return out;
    });
}

AgeReplacement optimal_replacement(const Fit& life, const ReplacementCosts& costs)
{
    return detail::guarded("the optimal replacement age", [&] {
        check_costs(costs);
        // A life of extreme scale is worked on times divided by a power of
        // two near its median, so that its quantiles, integrals and mean
        // stay within range; the answer is scaled back exactly.
        const int exponent = extreme_scale(life);
        if (exponent == 0)
            return optimise(life, costs);
        AgeReplacement r = optimise(rescaled(life, -exponent), costs);
        r.interval = std::ldexp(r.interval, exponent);
        r.mean_cycle = std::ldexp(r.mean_cycle, exponent);
        r.mean_life = std::ldexp(r.mean_life, exponent);
        r.cost_rate = std::ldexp(r.cost_rate, -exponent);
        r.run_to_failure = std::ldexp(r.run_to_failure, -exponent);
        for (CostPoint& p : r.curve) {
            p.age = std::ldexp(p.age, exponent);
            p.cost = std::ldexp(p.cost, -exponent);
        }
        if (!std::isfinite(r.cost_rate) || !std::isfinite(r.run_to_failure) || !(r.interval > 0) ||
            !std::isfinite(r.interval))
            throw NotEstimable("the cost per unit time of a life of this scale is beyond the range of a double",
                               Reason{ErrorCode::not_finite, {{"quantity", nan_value, "cost_rate"}}});
        return r;
    });
}

OverhaulInterval optimal_overhaul(double shape, double lambda, double cost_overhaul, double cost_repair)
{
    return detail::guarded("the optimal overhaul interval", [&] {
        check_positive("shape", shape);
        check_positive("scale", lambda);
        check_positive("overhaul cost", cost_overhaul);
        check_positive("repair cost", cost_repair);
        if (!(shape > 1))
            no_optimum("with a shape of " + text(shape) +
                           " the failures do not come faster with age: overhauling never pays (no finite interval "
                           "is best)",
                       "rate does not rise");
        OverhaulInterval r;
        r.expected_repairs = cost_overhaul / ((shape - 1) * cost_repair);
        r.interval = std::pow(r.expected_repairs / lambda, 1 / shape);
        if (!(std::isfinite(r.interval) && r.interval > 0))
            throw NotEstimable("the optimal overhaul interval is beyond the range of a double",
                               Reason{ErrorCode::not_finite, {{"quantity", nan_value, "interval"}}});
        auto cost = [&](double t) { return (cost_overhaul + cost_repair * lambda * std::pow(t, shape)) / t; };
        r.cost_rate = cost(r.interval);
        for (double t : ages_between(r.interval / 20, 3 * r.interval, curve_points))
            r.curve.push_back({t, cost(t)});
        return r;
    });
}

} // namespace dravik3
