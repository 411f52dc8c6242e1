// Likelihood-ratio bounds of the accelerated-life fits: the profile
// log-likelihood of a quantity, one coordinate eliminated in its favour and
// the others maximised by Newton's method at each value, against the
// chi-square quantile of one degree of freedom; its two ends found by
// bracketing outward from the Fisher bounds and then by the secant rule
// kept within the bracket.
#include "alt_internal.h"

#include "dravik3/error.h"

#include "entry_guard.h"

#include <boost/math/distributions/chi_squared.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace dravik3 {

namespace {

using detail::AltProblem;
using detail::max_coordinates;

constexpr double inf = std::numeric_limits<double>::infinity();

// A quantity as an elimination: the coordinate e is h(v, w) = base(w) +
// r'v (+ curve(s) for a B life's e^s z_p), with w the quantity on its
// working scale (ln of a positive one).
struct Elimination {
    int e = 0;
    bool log_scale = false;   // w = ln psi
    double slope_w = 1;       // d u_e / d w (for a coefficient: its scale; for the shape: -1)
    double constant = 0;      // u_e = constant + slope_w w + r' v + zp_term
    double r[max_coordinates] = {};
    double zp = 0;            // the B life's -e^s z_p term when nonzero (s the last coordinate)
    double gradient_w[max_coordinates] = {}; // of w in the full coordinates, for its Fisher se
};

struct Profiler {
    const AltProblem& p;
    const Elimination& q;
    std::vector<double> warm; // the reduced coordinates of the last profile point
    int n;

    // u from the reduced v at w, with du_e/dv and d2 u_e / ds2.
    void fill(const std::vector<double>& v, double w, double* u, double* r, double& h2) const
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
        if (q.zp != 0) {
            if (p.has_spread) {
                const double es = std::exp(u[n - 1]);
                ue -= es * q.zp;
                r[n - 1] += -es * q.zp;
                h2 = -es * q.zp;
            } else {
                ue -= q.zp;
            }
        }
        u[q.e] = ue;
    }

    // The profile log-likelihood at w; NaN when it cannot be had.
    double at(double w)
    {
        const int m = n - 1;
        const detail::Evaluator f = [this, w, m](const std::vector<double>& v, double& value, std::vector<double>& g,
                                                 std::vector<double>& h) {
            double u[max_coordinates] = {}, r[max_coordinates] = {}, h2 = 0;
            fill(v, w, u, r, h2);
            double G[max_coordinates] = {}, H[max_coordinates][max_coordinates] = {};
            if (!detail::alt_derivatives(p, u, value, G, H))
                return false;
            // The reduced derivatives through u_e = h(v).
            std::vector<int> idx;
            for (int i = 0; i < n; ++i)
                if (i != q.e)
                    idx.push_back(i);
            for (int a = 0; a < m; ++a) {
                const int i = idx[static_cast<std::size_t>(a)];
                g[static_cast<std::size_t>(a)] = G[i] + G[q.e] * r[i];
                for (int b = 0; b < m; ++b) {
                    const int j = idx[static_cast<std::size_t>(b)];
                    double hij = H[i][j] + H[i][q.e] * r[j] + r[i] * H[q.e][j] + H[q.e][q.e] * r[i] * r[j];
                    if (i == n - 1 && j == n - 1)
                        hij += G[q.e] * h2;
                    h[static_cast<std::size_t>(a) * static_cast<std::size_t>(m) + static_cast<std::size_t>(b)] = hij;
                }
            }
            return std::isfinite(value);
        };
        std::vector<double> v = warm, h(static_cast<std::size_t>(m) * static_cast<std::size_t>(m));
        double value = 0;
        if (!detail::newton_maximise(f, v, value, h))
            return std::nan("");
        warm = v;
        return value;
    }
};

// One end of the interval: from w_hat in direction dir (+1, -1).
double end_of(Profiler& prof, double w_hat, double se, double target, double dir, const std::vector<double>& start,
              const std::string& what)
{
    prof.warm = start;
    double inside = w_hat, f_inside = prof.at(w_hat) - target;
    double step = std::max(se, 1e-8 * (1 + std::fabs(w_hat)));
    double outside = w_hat + dir * step;
    double f_outside = prof.at(outside) - target;
    for (int k = 0; k < 60 && f_outside > 0; ++k) {
        inside = outside;
        f_inside = f_outside;
        step *= 1.6;
        outside = w_hat + dir * step;
        f_outside = prof.at(outside) - target;
    }
    if (!(f_outside <= 0) || !(f_inside > 0))
        throw NotEstimable("the likelihood-ratio bound of " + what + " does not close",
                           Reason{ErrorCode::bound_not_closed, {{"quantity", std::nan(""), what}}});
    // The secant rule within the bracket (Illinois' variant).
    int side = 0;
    for (int it = 0; it < 200; ++it) {
        const double w = outside - f_outside * (outside - inside) / (f_outside - f_inside);
        const double fw = prof.at(w) - target;
        if (std::isnan(fw))
            throw NotEstimable("the profile likelihood of " + what + " cannot be evaluated",
                               Reason{ErrorCode::no_maximum, {}});
        if (fw > 0) {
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
            return w;
    }
    return 0.5 * (inside + outside);
}

Estimate lr_estimate(const std::vector<StressLevel>& levels, const AltFit& fit, const std::string& name,
                     const std::function<Elimination(const AltProblem&)>& make, double value)
{
    if (fit.covariance.varying_spread)
        throw InvalidArgument("likelihood-ratio bounds are not made for a shape that varies with stress; its Fisher "
                              "bounds are",
                              Reason{ErrorCode::not_for_varying_shape, {{"what", std::nan(""), "likelihood-ratio bounds"}}});
    const RelationshipInfo& r = info_of(fit.relationship);
    AltCovariance check;
    const AltProblem p = detail::make_alt_problem(levels, fit.distribution, r, fit.transforms, check);
    const AltCovariance& c = fit.covariance;
    double ll = 0;
    bool same = p.n() == c.n && detail::alt_loglik(p, c.u, ll, nullptr) &&
                std::fabs(ll - fit.loglik) <= 1e-9 * (1 + std::fabs(fit.loglik));
    for (int j = 0; same && j < c.stresses; ++j)
        same = check.centre[j] == c.centre[j] && check.spread[j] == c.spread[j];
    if (!same)
        throw InvalidArgument("likelihood-ratio bounds need the fit's own levels: these are others",
                              Reason{ErrorCode::not_the_fits_data, {}});
    const Elimination q = make(p);
    double var = 0;
    for (int i = 0; i < c.n; ++i)
        for (int j = 0; j < c.n; ++j)
            var += q.gradient_w[i] * c.v[i][j] * q.gradient_w[j];
    const double se = std::sqrt(std::max(var, 0.0));
    const boost::math::chi_squared_distribution<double> chi2(1);
    const double crit =
        boost::math::quantile(chi2, fit.sides == Sides::two_sided ? fit.level : 2 * fit.level - 1) / 2;
    const double w_hat = q.log_scale ? std::log(value) : value;
    Profiler prof{p, q, {}, c.n};
    std::vector<double> start;
    for (int i = 0; i < c.n; ++i)
        if (i != q.e)
            start.push_back(c.u[i]);
    const double target = fit.loglik - crit;
    const double z = detail::z_of(fit.level, fit.sides);
    Estimate e;
    e.name = name;
    e.value = value;
    e.has_bounds = true;
    double lo = -inf, hi = inf;
    if (fit.sides != Sides::upper)
        lo = end_of(prof, w_hat, z * se, target, -1, start, name);
    if (fit.sides != Sides::lower)
        hi = end_of(prof, w_hat, z * se, target, +1, start, name);
    if (q.log_scale) {
        lo = std::isinf(lo) ? 0 : std::exp(lo);
        hi = std::exp(hi);
    }
    e.bounds = {lo, hi};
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
        const auto make = [&](const AltProblem&) {
            Elimination q;
            const auto i = static_cast<int>(index);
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
                q.log_scale = true;
                q.slope_w = shape ? -1 : 1;
                q.gradient_w[c.n - 1] = shape ? -1 : 1;
            }
            return q;
        };
        return lr_estimate(levels, fit, name, make, value);
    });
}

Estimate alt_lr_life(const std::vector<StressLevel>& levels, const AltFit& fit, const std::vector<double>& stress)
{
    return detail::guarded("a likelihood-ratio bound", [&] {
        double x[max_alt_stresses] = {}, offset = 0;
        standardised(fit, stress, x, offset);
        const Estimate life = alt_life(fit, stress);
        const auto make = [&](const AltProblem&) {
            Elimination q;
            q.e = 0;
            q.log_scale = true;
            q.constant = -offset;
            q.gradient_w[0] = 1;
            for (int j = 0; j < fit.covariance.stresses; ++j) {
                q.r[1 + j] = -x[j];
                q.gradient_w[1 + j] = x[j];
            }
            return q;
        };
        return lr_estimate(levels, fit, "life", make, life.value);
    });
}

Estimate alt_lr_b_life(const std::vector<StressLevel>& levels, const AltFit& fit, const std::vector<double>& stress,
                       double percent)
{
    return detail::guarded("a likelihood-ratio bound", [&] {
        if (fit.distribution == AltDistribution::normal)
            throw InvalidArgument("likelihood-ratio bounds of the normal distribution's B lives are not done: its "
                                  "B life is not log-linear in the coordinates (take its Fisher bounds)",
                                  Reason{ErrorCode::option_out_of_range,
                                         {{"option", std::nan(""), "bounds"}, {"value", 1, ""}}});
        double x[max_alt_stresses] = {}, offset = 0;
        standardised(fit, stress, x, offset);
        const Estimate b = alt_b_lives(fit, stress, {percent}).front();
        const detail::Family family =
            fit.distribution == AltDistribution::lognormal ? detail::Family::normal : detail::Family::sev;
        const double zp = detail::std_quantile(family, percent / 100);
        const auto make = [&](const AltProblem&) {
            Elimination q;
            q.e = 0;
            q.log_scale = true;
            q.constant = -offset;
            q.zp = zp;
            q.gradient_w[0] = 1;
            for (int j = 0; j < fit.covariance.stresses; ++j) {
                q.r[1 + j] = -x[j];
                q.gradient_w[1 + j] = x[j];
            }
            if (fit.covariance.has_spread)
                q.gradient_w[fit.covariance.n - 1] = std::exp(fit.covariance.u[fit.covariance.n - 1]) * zp;
            return q;
        };
        return lr_estimate(levels, fit, b.name, make, b.value);
    });
}

} // namespace dravik3
