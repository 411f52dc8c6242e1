// Likelihood-ratio bounds of the accelerated-life fits: the profile
// log-likelihood of a quantity, one coordinate eliminated in its favour and
// the others maximised by Newton's method at each value, against the
// chi-square quantile of one degree of freedom; its two ends found by
// bracketing outward from the Fisher bounds and then by the secant rule
// kept within the bracket. A side on which the profile never falls to its
// limit is open: its bound is the end of the quantity's range.
#include "alt_internal.h"

#include "dravik3/error.h"

#include "entry_guard.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/trigamma.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace dravik3 {

namespace {

using detail::AltProblem;
using detail::max_coordinates;

constexpr double inf = std::numeric_limits<double>::infinity();

// A term of the eliminated coordinate that depends on the spread s = ln
// sigma (and on the value w held): its value and first two derivatives in
// s; false where it is not defined.
struct Curve {
    double f = 0, f1 = 0, f2 = 0;
};
using CurveOf = std::function<bool(double w, double s, Curve&)>;

// How w, the quantity on its working scale, is searched: how far from its
// estimate a bound may lie before the side counts as open.
enum class WScale { linear, log, standardised };

// A quantity as an elimination: the coordinate e is h(v, w) = constant +
// slope_w w + r'v + curve(w, s), with w the quantity on its working scale
// (ln of a positive one, z of a reliability).
struct Elimination {
    int e = 0;
    WScale scale = WScale::linear;
    double slope_w = 1;  // d u_e / d w apart from the curve
    double constant = 0;
    double r[max_coordinates] = {};
    CurveOf curve;       // empty: none
    double gradient_w[max_coordinates] = {}; // of w in the full coordinates, for its Fisher se
};

struct Profiler {
    const AltProblem& p;
    const Elimination& q;
    std::vector<double> warm;  // the reduced coordinates of the last profile point
    std::vector<double> start; // those of the estimate
    int n;

    // u from the reduced v at w, with du_e/dv and d2 u_e / ds2; false
    // where the elimination is not defined.
    bool fill(const std::vector<double>& v, double w, double* u, double* r, double& h2) const
    {
        int k = 0;
        for (int i = 0; i < n; ++i)
            if (i != q.e)
                u[i] = v[static_cast<std::size_t>(k++)];
        double ue = q.constant + q.slope_w * w;
        for (int i = 0; i < n; ++i) {
            r[i] = i == q.e ? 0 : q.r[i];
            if (i != q.e)
                ue += q.r[i] * u[i];
        }
        h2 = 0;
        if (q.curve) {
            Curve c;
            if (!q.curve(w, p.has_spread ? u[n - 1] : 0.0, c) || !std::isfinite(c.f))
                return false;
            ue += c.f;
            if (p.has_spread) {
                r[n - 1] += c.f1;
                h2 = c.f2;
            }
        }
        u[q.e] = ue;
        return std::isfinite(ue);
    }

    detail::Evaluator evaluator(double w) const
    {
        const int m = n - 1;
        return [this, w, m](const std::vector<double>& v, double& value, std::vector<double>& g,
                            std::vector<double>& h) {
            double u[max_coordinates] = {}, r[max_coordinates] = {}, h2 = 0;
            if (!fill(v, w, u, r, h2))
                return false;
            double G[max_coordinates] = {}, H[max_coordinates][max_coordinates] = {};
            if (!detail::alt_derivatives(p, u, value, G, H))
                return false;
            // The reduced derivatives through u_e = h(v).
            int idx[max_coordinates] = {};
            int k = 0;
            for (int i = 0; i < n; ++i)
                if (i != q.e)
                    idx[k++] = i;
            for (int a = 0; a < m; ++a) {
                const int i = idx[a];
                g[static_cast<std::size_t>(a)] = G[i] + G[q.e] * r[i];
                for (int b = 0; b < m; ++b) {
                    const int j = idx[b];
                    double hij = H[i][j] + H[i][q.e] * r[j] + r[i] * H[q.e][j] + H[q.e][q.e] * r[i] * r[j];
                    if (i == n - 1 && j == n - 1)
                        hij += G[q.e] * h2;
                    h[static_cast<std::size_t>(a) * static_cast<std::size_t>(m) + static_cast<std::size_t>(b)] = hij;
                }
            }
            return std::isfinite(value);
        };
    }

    // The profile log-likelihood at w: -inf where no point of the others
    // places the quantity there (it cannot take the value), NaN when its
    // maximum cannot be had (the likelihood not finite at every start, or
    // Newton's method lost).
    double at(double w)
    {
        const int m = n - 1;
        const detail::Evaluator f = evaluator(w);
        std::vector<double> g(static_cast<std::size_t>(m)), h(static_cast<std::size_t>(m) * static_cast<std::size_t>(m));
        double value = 0;
        // A start where the elimination is defined: the last point's, the
        // estimate's, or the last point's with a smaller spread.
        std::vector<double> v = warm;
        bool placed = false; // some start takes the value
        auto starts_here = [&](const std::vector<double>& x) {
            double u[max_coordinates] = {}, r[max_coordinates] = {}, h2 = 0;
            if (!fill(x, w, u, r, h2))
                return false;
            placed = true;
            return f(x, value, g, h);
        };
        bool defined = starts_here(v);
        if (!defined) {
            v = start;
            defined = starts_here(v);
        }
        for (int k = 0; !defined && p.has_spread && k < 80; ++k) {
            v = warm;
            v.back() -= 0.5 * (k + 1);
            defined = starts_here(v);
        }
        if (!defined)
            return placed ? std::nan("") : -inf;
        bool found = detail::newton_maximise(f, v, value, h);
        if (!found && v != start) {
            // Again from the estimate's point, when it takes the value.
            std::vector<double> again = start;
            double other = 0;
            if (starts_here(again) && detail::newton_maximise(f, again, other, h)) {
                v = again;
                value = other;
                found = true;
            }
        }
        if (!found) {
            // Newton's method stops short where the likelihood is flat in a
            // direction (a mean negligible against the spread): its point
            // is still the maximum when the gradient vanishes there.
            double largest = 0;
            if (f(v, value, g, h))
                for (double x : g)
                    largest = std::max(largest, std::fabs(x));
            else
                largest = inf;
            if (!(largest <= 1e-9 * (1 + std::fabs(value))))
                return std::nan("");
        }
        warm = v;
        return value;
    }
};

// One end of the interval: from w_hat in direction dir (+1, -1), by steps
// growing from the Fisher bound's; an infinite end when the profile does
// not fall to the target within reach. A point whose profile cannot be had
// (the likelihood beyond the range of doubles, or Newton's method lost from
// the last point's start) is approached again by halving the step from the
// last point that could; when the profile is still above its limit as far
// as it can be had, that end is open too.
// A standardised time (of a reliability) is searched within +-50 only: a
// bound beyond is a reliability within rounding of 0 or 1, that value and
// not marked open.
constexpr double standardised_range = 50;

struct End {
    double w = 0;
    bool open = false;
};

End end_of(Profiler& prof, double w_hat, double se, double target, double crit, double dir, double reach,
           bool standardised, const std::string& what)
{
    prof.warm = prof.start;
    // The profile less the target; NaN where it cannot be had, and below
    // any limit where the quantity cannot take the value.
    auto h = [&](double w) {
        const double v = prof.at(w);
        return v == -inf ? -crit : v - target;
    };
    auto lost = [&what] {
        return NotEstimable("the profile likelihood of " + what + " cannot be evaluated (its maximum over the "
                            "other parameters was not found)",
                            Reason{ErrorCode::no_maximum, {}});
    };
    if (standardised && dir * w_hat >= standardised_range)
        return {dir * inf, false};
    double inside = w_hat, f_inside = crit;
    std::vector<double> warm_inside = prof.start; // the maximum of the others at inside
    double delta = std::max(std::isfinite(se) ? se : 0.0, 1e-8 * (1 + std::fabs(w_hat)));
    double outside = w_hat + dir * delta;
    double f_outside = h(outside);
    for (int k = 0; k < 200 && !(f_outside <= 0); ++k) {
        if (std::isnan(f_outside)) {
            delta /= 2;
            if (delta <= 1e-9 * (std::fabs(inside - w_hat) + se))
                return {dir * inf, true};
        } else {
            inside = outside;
            f_inside = f_outside;
            warm_inside = prof.warm;
            delta *= 1.6;
        }
        outside = inside + dir * delta;
        if (standardised && dir * outside > standardised_range)
            return {dir * inf, false};
        if (std::fabs(outside - w_hat) > reach)
            return {dir * inf, true};
        f_outside = h(outside);
    }
    if (!(f_outside <= 0))
        return {dir * inf, true};
    // The secant rule within the bracket (Illinois' variant), each point
    // from the inner end's maximum when the last point's start is lost.
    int side = 0;
    for (int it = 0; it < 200; ++it) {
        const double w = outside - f_outside * (outside - inside) / (f_outside - f_inside);
        double fw = h(w);
        if (std::isnan(fw)) {
            prof.warm = warm_inside;
            fw = h(w);
        }
        if (std::isnan(fw))
            throw lost();
        if (fw > 0) {
            warm_inside = prof.warm;
            inside = w;
            f_inside = fw;
            if (side == -1)
                f_outside /= 2;
            side = -1;
        } else {
            outside = w;
            f_outside = fw;
            if (side == 1)
                f_inside /= 2;
            side = 1;
        }
        if (std::fabs(outside - inside) <= 1e-13 * (1 + std::fabs(w)) || fw == 0)
            return {w, false};
    }
    return {0.5 * (inside + outside), false};
}

// The ends of w's interval: -inf or inf where open, or where the sides
// asked for leave that end out (then not open).
struct Ends {
    double lower = -inf, upper = inf;
    bool open_lower = false, open_upper = false;
};

// A problem of the fit's own levels (InvalidArgument otherwise).
AltProblem own_problem(const std::vector<StressLevel>& levels, const AltFit& fit)
{
    if (fit.covariance.varying_spread)
        throw InvalidArgument("likelihood-ratio bounds are not made for a shape that varies with stress; its Fisher "
                              "bounds are",
                              Reason{ErrorCode::not_for_varying_shape, {{"what", std::nan(""), "likelihood-ratio bounds"}}});
    const RelationshipInfo& r = info_of(fit.relationship);
    AltCovariance check;
    AltProblem p = detail::make_alt_problem(levels, fit.distribution, r, fit.transforms, check);
    const AltCovariance& c = fit.covariance;
    double ll = 0;
    bool same = p.n() == c.n && detail::alt_loglik(p, c.u, ll, nullptr) &&
                std::fabs(ll - fit.loglik) <= 1e-9 * (1 + std::fabs(fit.loglik));
    for (int j = 0; same && j < c.stresses; ++j)
        same = check.centre[j] == c.centre[j] && check.spread[j] == c.spread[j];
    if (!same)
        throw InvalidArgument("likelihood-ratio bounds need the fit's own levels: these are others",
                              Reason{ErrorCode::not_the_fits_data, {}});
    return p;
}

// The profile's ends of w. `lower_needed` and `upper_needed` say which ends
// of w the sides asked for take (for a decreasing map, the other ones).
Ends lr_ends(const std::vector<StressLevel>& levels, const AltFit& fit, const Elimination& q, double w_hat,
             bool lower_needed, bool upper_needed, const std::string& what)
{
    const AltProblem p = own_problem(levels, fit);
    const AltCovariance& c = fit.covariance;
    double var = 0;
    for (int i = 0; i < c.n; ++i)
        for (int j = 0; j < c.n; ++j)
            var += q.gradient_w[i] * c.v[i][j] * q.gradient_w[j];
    const double se = std::sqrt(std::max(var, 0.0));
    const boost::math::chi_squared_distribution<double> chi2(1);
    const double crit =
        boost::math::quantile(chi2, fit.sides == Sides::two_sided ? fit.level : 2 * fit.level - 1) / 2;
    Profiler prof{p, q, {}, {}, c.n};
    for (int i = 0; i < c.n; ++i)
        if (i != q.e)
            prof.start.push_back(c.u[i]);
    const double target = fit.loglik - crit;
    const double z = detail::z_of(fit.level, fit.sides);
    // On a log scale a bound beyond e^50 times the estimate is no bound.
    const double reach = q.scale == WScale::log ? 50 : inf;
    const bool standardised = q.scale == WScale::standardised;
    Ends e;
    if (lower_needed) {
        const End end = end_of(prof, w_hat, z * se, target, crit, -1, reach, standardised, what);
        e.lower = end.w;
        e.open_lower = end.open;
    }
    if (upper_needed) {
        const End end = end_of(prof, w_hat, z * se, target, crit, +1, reach, standardised, what);
        e.upper = end.w;
        e.open_upper = end.open;
    }
    return e;
}

// An estimate of an increasing function of w: on a log scale exp(w), else w.
Estimate increasing(const std::vector<StressLevel>& levels, const AltFit& fit, const Elimination& q,
                    const std::string& name, double value, double w_hat)
{
    const Ends ends = lr_ends(levels, fit, q, w_hat, fit.sides != Sides::upper, fit.sides != Sides::lower, name);
    Estimate e;
    e.name = name;
    e.value = value;
    e.has_bounds = true;
    e.open_lower = ends.open_lower;
    e.open_upper = ends.open_upper;
    if (q.scale == WScale::log)
        e.bounds = {std::isinf(ends.lower) ? 0 : std::exp(ends.lower), std::exp(ends.upper)};
    else
        e.bounds = {ends.lower, ends.upper};
    return e;
}

// The standardised stresses of a stress and its offset.
void standardised(const AltFit& fit, const std::vector<double>& stress, double* x, double& offset)
{
    const RelationshipInfo& r = info_of(fit.relationship);
    if (stress.size() != fit.transforms.size())
        throw InvalidArgument("the stress has " + std::to_string(stress.size()) + " values; the fit has " +
                                  std::to_string(fit.transforms.size()) + " stresses",
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "stresses"},
                                      {"value", static_cast<double>(stress.size()), ""}}});
    const detail::StressRow row = detail::transformed(r, fit.transforms, stress, "the stress asked for", -1);
    for (int j = 0; j < fit.covariance.stresses; ++j)
        x[j] = (row.x[j] - fit.covariance.centre[j]) / fit.covariance.spread[j];
    offset = row.offset;
}

// a' eliminated in favour of ln L at the stress: a' = ln L - offset -
// sum c'_j x'_j (the curve then adds what the quantity adds to ln L).
Elimination through_life(const AltFit& fit, const std::vector<double>& stress, double& eta)
{
    double x[max_alt_stresses] = {}, offset = 0;
    standardised(fit, stress, x, offset);
    const AltCovariance& c = fit.covariance;
    Elimination q;
    q.e = 0;
    q.scale = WScale::log;
    q.constant = -offset;
    q.gradient_w[0] = 1;
    eta = c.u[0] + offset;
    for (int j = 0; j < c.stresses; ++j) {
        q.r[1 + j] = -x[j];
        q.gradient_w[1 + j] = x[j];
        eta += c.u[1 + j] * x[j];
    }
    return q;
}

// ln(D) of D = w0 + e^s k (a normal quantity eliminated through ln L),
// with its derivatives in s.
bool log_of_shifted(double w0, double k, double s, Curve& c)
{
    const double d1 = std::exp(s) * k;
    const double d = w0 + d1;
    if (!(d > 0))
        return false;
    c.f = std::log(d);
    c.f1 = d1 / d;
    c.f2 = c.f1 - c.f1 * c.f1;
    return true;
}

detail::Family family_of(AltDistribution d)
{
    return d == AltDistribution::lognormal || d == AltDistribution::normal ? detail::Family::normal
                                                                           : detail::Family::sev;
}

} // namespace

Estimate alt_lr_parameter(const std::vector<StressLevel>& levels, const AltFit& fit, const std::string& name)
{
    return detail::guarded("a likelihood-ratio bound", [&] {
        const double value = fit.parameter(name);
        std::size_t index = 0;
        while (fit.parameters[index].name != name)
            ++index;
        const AltCovariance& c = fit.covariance;
        const RelationshipInfo& r = info_of(fit.relationship);
        Elimination q;
        const auto i = static_cast<int>(index);
        double w_hat = value;
        if (i == 0) {
            // a = a' - sum c'_j m_j / d_j.
            q.e = 0;
            for (int j = 0; j < c.stresses; ++j) {
                q.r[1 + j] = c.centre[j] / c.spread[j];
                q.gradient_w[1 + j] = -c.centre[j] / c.spread[j];
            }
            q.gradient_w[0] = 1;
        } else if (i <= c.stresses) {
            const double sign = r.coefficients.empty() ? 1.0 : r.coefficients[static_cast<std::size_t>(i - 1)].sign;
            q.e = i;
            q.slope_w = c.spread[i - 1] / sign;
            q.gradient_w[i] = sign / c.spread[i - 1];
        } else {
            // The shape exp(-s), or sigma and sd exp(s), on its logarithm.
            const bool shape = fit.distribution == AltDistribution::weibull;
            q.e = c.n - 1;
            q.scale = WScale::log;
            q.slope_w = shape ? -1 : 1;
            q.gradient_w[c.n - 1] = shape ? -1 : 1;
            w_hat = std::log(value);
        }
        return increasing(levels, fit, q, name, value, w_hat);
    });
}

Estimate alt_lr_life(const std::vector<StressLevel>& levels, const AltFit& fit, const std::vector<double>& stress)
{
    return detail::guarded("a likelihood-ratio bound", [&] {
        double eta = 0;
        const Elimination q = through_life(fit, stress, eta);
        const Estimate life = alt_life(fit, stress);
        return increasing(levels, fit, q, "life", life.value, std::log(life.value));
    });
}

Estimate alt_lr_b_life(const std::vector<StressLevel>& levels, const AltFit& fit, const std::vector<double>& stress,
                       double percent)
{
    return detail::guarded("a likelihood-ratio bound", [&] {
        double eta = 0;
        Elimination q = through_life(fit, stress, eta);
        const Estimate b = alt_b_lives(fit, stress, {percent}).front();
        const double zp = detail::std_quantile(family_of(fit.distribution), percent / 100);
        const AltCovariance& c = fit.covariance;
        const int s = c.n - 1;
        if (fit.distribution != AltDistribution::normal) {
            // ln t_p = ln L + sigma z_p.
            q.curve = [zp](double, double sp, Curve& k) {
                const double es = std::exp(sp);
                k.f = -es * zp;
                k.f1 = -es * zp;
                k.f2 = -es * zp;
                return true;
            };
            if (c.has_spread)
                q.gradient_w[s] = std::exp(c.u[s]) * zp;
            return increasing(levels, fit, q, b.name, b.value, std::log(b.value));
        }
        // The normal: t_p = L + sd z_p, so ln L = ln(t_p - e^s z_p), on t_p's own scale.
        q.scale = WScale::linear;
        q.slope_w = 0;
        q.curve = [zp](double w, double sp, Curve& k) { return log_of_shifted(w, -zp, sp, k); };
        const double life = std::exp(eta);
        for (int i = 0; i < s; ++i)
            q.gradient_w[i] *= life;
        q.gradient_w[s] = std::exp(c.u[s]) * zp;
        return increasing(levels, fit, q, b.name, b.value, b.value);
    });
}

Estimate alt_lr_mean_life(const std::vector<StressLevel>& levels, const AltFit& fit, const std::vector<double>& stress)
{
    return detail::guarded("a likelihood-ratio bound", [&] {
        double eta = 0;
        Elimination q = through_life(fit, stress, eta);
        const Estimate mean = alt_mean_life(fit, stress);
        const AltCovariance& c = fit.covariance;
        const int s = c.n - 1;
        switch (fit.distribution) {
        case AltDistribution::weibull: {
            // ln mean = ln eta + ln Gamma(1 + sigma), sigma = 1/beta.
            q.curve = [](double, double sp, Curve& k) {
                const double sigma = std::exp(sp);
                const double psi = boost::math::digamma(1 + sigma);
                k.f = -std::lgamma(1 + sigma);
                k.f1 = -psi * sigma;
                k.f2 = -(boost::math::trigamma(1 + sigma) * sigma * sigma + psi * sigma);
                return true;
            };
            const double sigma = std::exp(c.u[s]);
            q.gradient_w[s] = boost::math::digamma(1 + sigma) * sigma;
            break;
        }
        case AltDistribution::lognormal: {
            // ln mean = mu + sigma^2 / 2.
            q.curve = [](double, double sp, Curve& k) {
                const double v = std::exp(2 * sp);
                k.f = -v / 2;
                k.f1 = -v;
                k.f2 = -2 * v;
                return true;
            };
            q.gradient_w[s] = std::exp(2 * c.u[s]);
            break;
        }
        case AltDistribution::exponential:
        case AltDistribution::normal: break; // the mean is L
        }
        return increasing(levels, fit, q, "mean", mean.value, std::log(mean.value));
    });
}

Estimate alt_lr_reliability(const std::vector<StressLevel>& levels, const AltFit& fit,
                            const std::vector<double>& stress, double time)
{
    return detail::guarded("a likelihood-ratio bound", [&] {
        Estimate e = alt_reliability(fit, stress, time);
        const bool log_time = info_of(fit.distribution).log_time;
        if ((log_time && !(time > 0)) || std::isinf(time))
            return e; // 0 or 1 exactly, whatever the parameters
        double eta = 0;
        Elimination q = through_life(fit, stress, eta);
        const AltCovariance& c = fit.covariance;
        const int s = c.n - 1;
        const double sigma = c.has_spread ? std::exp(c.u[s]) : 1.0;
        // w = z_t, the standardised time: R = S(z_t).
        q.scale = WScale::standardised;
        double z = 0;
        if (log_time) {
            // ln L = ln t - sigma z.
            z = (std::log(time) - eta) / sigma;
            q.constant += std::log(time);
            if (c.has_spread) {
                q.slope_w = 0;
                q.curve = [](double w, double sp, Curve& k) {
                    const double v = -std::exp(sp) * w;
                    k.f = v;
                    k.f1 = v;
                    k.f2 = v;
                    return true;
                };
            } else {
                q.slope_w = -1;
            }
            for (int i = 0; i < s + (c.has_spread ? 0 : 1); ++i)
                q.gradient_w[i] = -q.gradient_w[i] / sigma;
        } else {
            // The normal: ln L = ln(t - sd z).
            const double life = std::exp(eta);
            z = (time - life) / sigma;
            q.slope_w = 0;
            q.curve = [time](double w, double sp, Curve& k) { return log_of_shifted(time, -w, sp, k); };
            for (int i = 0; i < s; ++i)
                q.gradient_w[i] = -life * q.gradient_w[i] / sigma;
        }
        if (c.has_spread)
            q.gradient_w[s] = -z;
        // R decreases in z: its lower bound is z's upper end.
        const Ends ends =
            lr_ends(levels, fit, q, z, fit.sides != Sides::lower, fit.sides != Sides::upper, "the reliability");
        const detail::Family family = family_of(fit.distribution);
        e.has_bounds = true;
        e.open_lower = ends.open_upper;
        e.open_upper = ends.open_lower;
        e.bounds = {std::isinf(ends.upper) ? 0 : detail::std_sf(family, ends.upper),
                    std::isinf(ends.lower) ? 1 : detail::std_sf(family, ends.lower)};
        return e;
    });
}

Estimate alt_lr_acceleration(const std::vector<StressLevel>& levels, const AltFit& fit,
                             const std::vector<double>& reference, const std::vector<double>& stress)
{
    return detail::guarded("a likelihood-ratio bound", [&] {
        Estimate e = alt_acceleration(fit, reference, stress);
        double xr[max_alt_stresses] = {}, xs[max_alt_stresses] = {}, off_r = 0, off_s = 0;
        standardised(fit, reference, xr, off_r);
        standardised(fit, stress, xs, off_s);
        const AltCovariance& c = fit.covariance;
        // ln AF = (offset_r - offset_s) + sum c'_j dx_j: the coefficient of
        // the largest dx_j eliminated in favour of it.
        double dx[max_alt_stresses] = {};
        int e_stress = -1;
        for (int j = 0; j < c.stresses; ++j) {
            dx[j] = xr[j] - xs[j];
            if (dx[j] != 0 && (e_stress < 0 || std::fabs(dx[j]) > std::fabs(dx[e_stress])))
                e_stress = j;
        }
        if (e_stress < 0) {
            // The same stresses as far as the relationship sees: the factor
            // takes no parameter.
            e.has_bounds = true;
            e.bounds = {e.value, e.value};
            return e;
        }
        Elimination q;
        q.e = 1 + e_stress;
        q.scale = WScale::log;
        q.slope_w = 1 / dx[e_stress];
        q.constant = -(off_r - off_s) / dx[e_stress];
        for (int j = 0; j < c.stresses; ++j) {
            q.gradient_w[1 + j] = dx[j];
            if (j != e_stress)
                q.r[1 + j] = -dx[j] / dx[e_stress];
        }
        return increasing(levels, fit, q, "acceleration", e.value, std::log(e.value));
    });
}

} // namespace dravik3
