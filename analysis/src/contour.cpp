// Likelihood contours of the location-scale models: the pair of parameters
// as two coordinates of theta = (mu, ln sigma, location), each on its bound
// scale, the profile over the model's third coordinate (when it has one and
// the fit estimated it), and the points traced by the contour tracer
// (contour_trace.cpp), given back in the data's units as the fit's
// parameters are.
#include "contour_internal.h"
#include "fit_internal.h"

#include "entry_guard.h"
#include "option_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace dravik3 {

const char* name_of(ContourEdge edge)
{
    switch (edge) {
    case ContourEdge::on_contour: return "on_contour";
    case ContourEdge::at_limit: return "at_limit";
    case ContourEdge::unbounded: return "unbounded";
    }
    return "";
}

namespace detail {
namespace {

// One of the pair: the coordinate of theta it is, and how the parameter
// follows from that coordinate.
struct Coordinate {
    std::string name;
    int index = 0;     // into theta
    double sign = 1;   // the bound scale is sign * theta[index] (up to a constant of the working scale)
    Map map = Map::identity;
    bool log = false;  // the bound scale is the parameter's logarithm
};

[[noreturn]] void refuse_parameters(const std::string& message)
{
    throw InvalidArgument(message, Reason{ErrorCode::option_out_of_range, {{"option", std::nan(""), "parameters"}}});
}

// The model's reported parameters as coordinates of theta, from the
// quantities its bounds are put on.
std::vector<Quantity> parameter_quantities(Model model)
{
    Core c;
    c.model = model;
    c.info = terms_of(model);
    return quantities_of(c, {});
}

Coordinate coordinate_of(Model model, const std::string& name)
{
    const ModelInfo& info = info_of(model);
    for (const Quantity& q : parameter_quantities(model)) {
        if (q.name != name)
            continue;
        Coordinate k;
        k.name = name;
        k.map = q.map;
        k.log = positive(q.map);
        k.sign = q.map == Map::exp_neg ? -1.0 : 1.0;
        switch (q.kind) {
        case Kind::mu: k.index = 0; return k;
        case Kind::s: k.index = 1; return k;
        case Kind::location: k.index = 2; return k;
        case Kind::ln_mean:
        case Kind::ln_sd:
        case Kind::quantile:
        case Kind::zvalue: break;
        }
        refuse_parameters(std::string("the ") + name + " of the " + info.title +
                          " model is a function of two of its parameters, not one: trace the contour of " +
                          info.parameters[0].name + " and " + info.parameters[1].name + " instead");
    }
    std::string known;
    for (const ParameterInfo& p : info.parameters)
        known += (known.empty() ? "" : ", ") + std::string(p.name);
    throw InvalidArgument(std::string("the ") + info.title + " model has no parameter \"" + name + "\" (it has " +
                              known + ")",
                          Reason{ErrorCode::unknown_name, {{"name", std::nan(""), name}, {"known", std::nan(""), known}}});
}

void check_levels(const std::vector<double>& levels)
{
    if (levels.empty())
        throw InvalidArgument("a contour needs at least one confidence level",
                              Reason{ErrorCode::option_out_of_range, {{"option", std::nan(""), "levels"}}});
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double level = levels[i];
        if (!(level > 0 && level < 1))
            throw InvalidArgument("the confidence level of a contour must lie strictly between 0 and 1 (got " +
                                      text(level) + ")",
                                  Reason{ErrorCode::level_out_of_range, {{"level", level, ""}}});
        for (std::size_t j = 0; j < i; ++j)
            if (levels[j] == level)
                throw InvalidArgument("the contour at level " + text(level) + " is asked for twice",
                                      Reason{ErrorCode::option_out_of_range,
                                             {{"option", std::nan(""), "levels"}, {"value", level, ""}}});
    }
}

} // namespace

void check_contour_basics(Model model, const ContourOptions& o)
{
    check_known(model, "the model");
    check_levels(o.levels);
    if (!(o.points >= 8 && o.points <= ContourOptions::max_points))
        throw InvalidArgument("a contour has between 8 and " + std::to_string(ContourOptions::max_points) +
                                  " points (got " + std::to_string(o.points) + ")",
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "points"}, {"value", static_cast<double>(o.points), ""}}});
    if (o.spacing != ContourSpacing::even_angles && o.spacing != ContourSpacing::even_arc)
        throw InvalidArgument("the contour's spacing = " + std::to_string(static_cast<int>(o.spacing)) +
                                  " is not one of its enumeration's values",
                              Reason{ErrorCode::not_an_enumerator, {{"value", static_cast<double>(o.spacing), ""}}});
}

void check_contour_fit(const LifeData& data, const Fit& fit)
{
    if (fit.method != Method::likelihood)
        throw InvalidArgument("a likelihood contour needs a likelihood fit (this one is by rank regression)",
                              Reason{ErrorCode::options_disagree, {}});
    if (!fit.covariance.available)
        throw InvalidArgument("the fit carries no covariance (it was made without bounds): a likelihood contour needs "
                              "the fit made with bounds",
                              Reason{ErrorCode::options_disagree, {}});
    if (fingerprint(data) != fit.data_fingerprint)
        throw InvalidArgument("these are not the data of the fit (their fingerprint differs): give the contour the "
                              "data the fit was made from",
                              Reason{ErrorCode::not_the_fits_data, {}});
}

namespace {

std::pair<Coordinate, Coordinate> pair_of(Model model, const ContourOptions& o)
{
    check_contour_basics(model, o);
    const ModelInfo& info = info_of(model);
    const ModelTerms terms = terms_of(model);
    if (terms.free < 2)
        refuse_parameters(
            std::string("the ") + info.title + " likelihood varies one parameter" +
            (info.has_location ? " (its location is estimated at the first failure, where the likelihood is largest, "
                                 "on the edge of its range)"
                               : "") +
            ": there is no joint region of two parameters to trace");
    if (o.first.empty() != o.second.empty())
        refuse_parameters("give both parameters of the contour, or neither (for the model's first two: " +
                          std::string(info.parameters[0].name) + " and " + info.parameters[1].name + ")");
    const std::string first = o.first.empty() ? info.parameters[0].name : o.first;
    const std::string second = o.second.empty() ? info.parameters[1].name : o.second;
    if (first == second)
        refuse_parameters("the contour needs two different parameters (got " + first + " twice)");
    Coordinate a = coordinate_of(model, first);
    Coordinate b = coordinate_of(model, second);
    if (a.index == b.index)
        refuse_parameters("the " + first + " and the " + second + " of the " + info.title +
                          " model are functions of one parameter: their joint region is a curve, not an area");
    return {a, b};
}

// The local maximum of the log-likelihood in theta[w], the other
// coordinates held, from theta[w] as given and within [lo, hi) (hi
// excluded: the location stays below the first failure) by Newton's
// method with steps limited and halved until the log-likelihood rises;
// leaves theta[w] there. -infinity when the likelihood cannot be evaluated
// at the start; +infinity when it rises towards hi without a maximum.
double maximise_one(const Problem& p, double theta[3], int w, double lo, double hi, double max_step)
{
    const int free = w == 2 ? 3 : 2;
    Evaluation e;
    if (!evaluate(p, theta, free, true, e))
        return -inf;
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double g = e.g[w], h = e.h[w][w];
        if (!std::isfinite(g) || !std::isfinite(h))
            return e.loglik;
        double step = h < 0 ? -g / h : (g > 0 ? max_step : -max_step);
        step = std::clamp(step, -max_step, max_step);
        const double x = theta[w];
        if (x + step <= lo)
            step = lo - x;                 // onto the lower end, where the maximum may lie
        if (std::isfinite(hi) && x + step >= hi)
            step = (hi - x) / 2;           // towards the upper end, never onto it
        if (std::fabs(step) <= 1e-13 * (1 + std::fabs(x)))
            return e.loglik;
        bool moved = false;
        for (int halving = 0; halving < 60; ++halving) {
            double trial[3] = {theta[0], theta[1], theta[2]};
            trial[w] = x + step;
            Evaluation next;
            if (evaluate(p, trial, free, true, next) && next.loglik >= e.loglik) {
                theta[w] = trial[w];
                e = next;
                moved = true;
                break;
            }
            step /= 2;
        }
        if (!moved)
            return e.loglik; // no step gains: the maximum within rounding
        if (std::isfinite(hi) && hi - theta[w] <= 1e-12 * std::max(std::fabs(hi), 1e-300) && e.g[w] > 0)
            return inf; // rising up to the first failure: no maximum below it
    }
    return e.loglik;
}

// A closed contour traced again on rays placed evenly along its polygon in
// the parameters' units (`value` maps a traced point to them), each axis
// scaled by the polygon's extent. The measure along the polygon is half its
// length and half its turning (each vertex's exterior angle, shared by its
// two segments, the whole turn weighing as much as the whole length), so
// that a sharp tip gets points as a long side does; the angle of each new
// ray is interpolated linearly in that measure of the polygon before.
// Twice, the second from the first's rays. An open contour, or one whose
// polygon has no extent, is kept.
template <class Value>
std::vector<TracedPoint> respaced_once(const ProfileSurface& surface, double drop,
                                       const std::vector<TracedPoint>& first, Value&& value)
{
    const std::size_t n = first.size();
    std::vector<std::pair<double, double>> xy;
    xy.reserve(n);
    double lo1 = inf, hi1 = -inf, lo2 = inf, hi2 = -inf;
    for (const TracedPoint& p : first) {
        if (p.edge != ContourEdge::on_contour)
            return first;
        xy.push_back(value(p));
        lo1 = std::min(lo1, xy.back().first);
        hi1 = std::max(hi1, xy.back().first);
        lo2 = std::min(lo2, xy.back().second);
        hi2 = std::max(hi2, xy.back().second);
    }
    const double w1 = hi1 - lo1, w2 = hi2 - lo2;
    if (n < 3 || !(w1 > 0 && w2 > 0 && std::isfinite(w1) && std::isfinite(w2)))
        return first;
    for (auto& p : xy)
        p = {(p.first - lo1) / w1, (p.second - lo2) / w2};
    // Each segment's length, each vertex's exterior angle.
    std::vector<double> length(n), turn(n);
    for (std::size_t k = 0; k < n; ++k) {
        const auto& p = xy[k];
        const auto& q = xy[(k + 1) % n];
        length[k] = std::hypot(q.first - p.first, q.second - p.second);
    }
    for (std::size_t k = 0; k < n; ++k) {
        const auto& a = xy[(k + n - 1) % n];
        const auto& p = xy[k];
        const auto& b = xy[(k + 1) % n];
        const double t1 = std::atan2(p.second - a.second, p.first - a.first);
        const double t2 = std::atan2(b.second - p.second, b.first - p.first);
        turn[k] = std::fabs(std::remainder(t2 - t1, 2 * std::acos(-1.0)));
    }
    double total_length = 0, total_turn = 0;
    for (std::size_t k = 0; k < n; ++k) {
        total_length += length[k];
        total_turn += turn[k];
    }
    if (!(total_length > 0) || !std::isfinite(total_length) || !std::isfinite(total_turn))
        return first;
    const double per_turn = total_turn > 0 ? total_length / total_turn : 0.0;
    std::vector<double> measure(n + 1, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        measure[k + 1] = measure[k] + length[k] + per_turn * (turn[k] + turn[(k + 1) % n]) / 2;
    const double total = measure[n];
    const double two_pi = 2 * std::acos(-1.0);
    std::vector<double> angles;
    angles.reserve(n);
    std::size_t k = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const double target = total * static_cast<double>(j) / static_cast<double>(n);
        while (k + 1 < n && measure[k + 1] <= target)
            ++k;
        const double from = first[k].angle;
        const double to = k + 1 < n ? first[k + 1].angle : two_pi;
        const double span = measure[k + 1] - measure[k];
        const double t = span > 0 ? (target - measure[k]) / span : 0.0;
        angles.push_back(j == 0 ? first[0].angle : from + (to - from) * t);
    }
    return trace_contour(surface, drop, angles);
}

template <class Value>
std::vector<TracedPoint> respaced(const ProfileSurface& surface, double drop, const std::vector<TracedPoint>& first,
                                  Value&& value)
{
    return respaced_once(surface, drop, respaced_once(surface, drop, first, value), value);
}

// Each level's polygon from a surface, its points mapped to the
// parameters' values in the data's units by value(u, v).
template <class Value>
void trace_levels(const ProfileSurface& surface, const ContourOptions& options, Value&& value, ContourSet& out)
{
    for (double level : options.levels) {
        Contour contour;
        contour.level = level;
        contour.drop = contour_drop(level);
        contour.closed = true;
        std::vector<TracedPoint> traced = trace_contour(surface, contour.drop, options.points);
        if (options.spacing == ContourSpacing::even_arc)
            traced = respaced(surface, contour.drop, traced, [&](const TracedPoint& p) { return value(p.u, p.v); });
        for (const TracedPoint& p : traced) {
            ContourPoint q;
            std::tie(q.first, q.second) = value(p.u, p.v);
            q.edge = p.edge;
            q.angle = p.angle;
            if (!std::isfinite(q.first) || !std::isfinite(q.second)) {
                // Beyond the range of a double: the region is unbounded this way.
                q.edge = ContourEdge::unbounded;
                q.first = std::isfinite(q.first) ? q.first : std::copysign(std::numeric_limits<double>::max(), q.first);
                q.second =
                    std::isfinite(q.second) ? q.second : std::copysign(std::numeric_limits<double>::max(), q.second);
            }
            contour.closed = contour.closed && q.edge == ContourEdge::on_contour;
            contour.points.push_back(q);
        }
        out.contours.push_back(std::move(contour));
    }
}

ContourSet contours_of(const LifeData& data, const Fit& fit, const ContourOptions& options)
{
    check_known(fit.model, "the fit's model");
    check_known(fit.method, "the fit's method");
    if (general_model_of(fit.model) != nullptr) {
        check_contour_basics(fit.model, options);
        general_contour_pair(fit.model, options);
        check_contour_fit(data, fit);
        GeneralContour g = general_contour(data, fit, options);
        ContourSet out;
        out.model = fit.model;
        out.first = g.first;
        out.second = g.second;
        out.first_estimate = fit.parameter(g.first);
        out.second_estimate = fit.parameter(g.second);
        out.loglik = fit.loglik;
        out.first_log = g.first_log;
        out.second_log = g.second_log;
        trace_levels(g.surface, options, g.value, out);
        return out;
    }
    const auto pair = pair_of(fit.model, options);
    const Coordinate& a = pair.first;
    const Coordinate& b = pair.second;
    check_contour_fit(data, fit);
    const ModelInfo& info = info_of(fit.model);
    const int held = fit.covariance.free;
    if (held < 3 && info.has_location && (a.index == 2 || b.index == 2))
        refuse_parameters(std::string("the ") + info.title +
                          " fit holds its location at 0 (the boundary result): the location was not estimated, "
                          "so it has no contour");

    // The likelihood on the fit's working scale.
    LifeData storage;
    Prepared raw(canonical(data, storage));
    const int exponent = fit.covariance.time_exponent;
    Prepared& work = raw.scaled(exponent);
    const ModelTerms terms = terms_of(fit.model);
    const Problem& problem = work.problem(terms.family, terms.log_time);
    const double t1 = work.first_failure();
    double th[3] = {fit.covariance.theta[0], fit.covariance.theta[1], fit.covariance.theta[2]};
    const double ll = loglik(problem, th);
    if (!std::isfinite(ll))
        throw NotEstimable("the log-likelihood cannot be evaluated at the fit's estimate",
                           Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), "log-likelihood"}}});

    // The third coordinate, maximised over where the fit estimated it.
    const int w = 3 - a.index - b.index;
    const bool profiled = info.has_location && held == 3;
    const double upper_location = t1 * (1 - 1e-9);
    double warm = th[w];
    auto profile = [&](double u, double v) {
        double t[3] = {th[0], th[1], th[2]};
        t[a.index] = a.sign * u;
        t[b.index] = b.sign * v;
        if (info.has_location) {
            // Within rounding of the lower limit: on it.
            if (t[2] < 0 && t[2] > -1e-12 * t1)
                t[2] = 0;
            if (!(t[2] >= 0 && t[2] < t1))
                return -inf;
        }
        if (!profiled)
            return loglik(problem, t);
        t[w] = warm;
        double lo = -inf, hi = inf, step = 1.0;
        if (w == 2) {
            lo = 0;
            hi = t1;
            step = t1 / 8;
        } else if (w == 0) {
            step = 5 * std::exp(t[1]);
        }
        const double value = maximise_one(problem, t, w, lo, hi, step);
        if (std::isfinite(value))
            warm = t[w];
        return value;
    };
    ProfileSurface surface;
    surface.u0 = a.sign * th[a.index];
    surface.v0 = b.sign * th[b.index];
    surface.loglik = ll;
    const auto& v = fit.covariance.v;
    surface.cov[0][0] = v[a.index][a.index];
    surface.cov[0][1] = surface.cov[1][0] = a.sign * b.sign * v[a.index][b.index];
    surface.cov[1][1] = v[b.index][b.index];
    surface.profile = profile;
    surface.restart = [&] { warm = th[w]; };
    if (a.index == 2 || b.index == 2) {
        const double sign_l = a.index == 2 ? a.sign : b.sign;
        const bool first_is_location = a.index == 2;
        surface.reach = [&, sign_l, first_is_location](double du, double dv) {
            const double dl = sign_l * (first_is_location ? du : dv);
            if (dl < 0)
                return (0 - th[2]) / dl;
            if (dl > 0)
                return (upper_location - th[2]) / dl;
            return inf;
        };
    }

    ContourSet out;
    out.model = fit.model;
    out.first = a.name;
    out.second = b.name;
    out.first_estimate = fit.parameter(a.name);
    out.second_estimate = fit.parameter(b.name);
    out.loglik = fit.loglik;
    out.first_log = a.log;
    out.second_log = b.log;
    out.location_profiled = profiled && w == 2;
    auto value_of = [&](const Coordinate& k, double u) {
        double x = apply(k.map, k.sign * u);
        if (k.index == 2)
            x = std::max(x, 0.0);
        return rescale(x, info.parameter(k.name)->scaling, exponent);
    };
    trace_levels(surface, options, [&](double u, double v) { return std::make_pair(value_of(a, u), value_of(b, v)); },
                 out);
    return out;
}

} // namespace
} // namespace detail

std::pair<std::string, std::string> check_contour_options(Model model, const ContourOptions& options)
{
    return detail::guarded("the contour's options", [&] {
        if (detail::general_model_of(model) != nullptr) {
            detail::check_contour_basics(model, options);
            const auto pair = detail::general_contour_pair(model, options);
            const ModelInfo& info = info_of(model);
            return std::make_pair(std::string(info.parameters[pair.first].name),
                                  std::string(info.parameters[pair.second].name));
        }
        const auto pair = detail::pair_of(model, options);
        return std::make_pair(pair.first.name, pair.second.name);
    });
}

ContourSet likelihood_contours(const LifeData& data, const Fit& fit, const ContourOptions& options)
{
    return detail::guarded("the likelihood contours", [&] { return detail::contours_of(data, fit, options); });
}

} // namespace dravik3
