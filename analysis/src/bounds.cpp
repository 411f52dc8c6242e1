// Confidence bounds: the quantities a fit reports as functions of theta,
// their Fisher-matrix bounds from the covariance at the estimate, their
// likelihood-ratio bounds from the profile likelihood, and the bounds on the
// unreliability curve (these also beta-binomial, for rank regression).
#include "fit_internal.h"

#include "beta_binomial.h"
#include "entry_guard.h"
#include "option_checks.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace dravik3::detail {

// Computes confidence bounds by expressing each reported quantity as a function psi of theta =
// (mu, ln sigma, location), bounding psi and mapping the ends back. Fisher bounds take the
// gradient of psi and the covariance at the estimate. Likelihood-ratio bounds hold psi fixed,
// maximise over the remaining parameters, and look for where that profile has dropped by crit:
// Newton's method first, a bracketing search if it fails. curve_bounds applies both to the
// standardised value at each time and turns the ends into probabilities, or uses rank bounds for
// rank regression. Times in theta are on a working scale, divided by a power of two.
double apply(Map m, double psi)
{
    switch (m) {
    case Map::identity: return psi;
    case Map::exp: return std::exp(psi);
    case Map::exp_neg: return std::exp(-psi);
    }
    return psi;
}

// Both exponential maps give values above 0 whatever psi is, while the identity map can give
// either sign.
bool positive(Map m)
{
    switch (m) {
    case Map::identity: return false;
    case Map::exp:
    case Map::exp_neg: return true;
    }
    return false;
}

double psi_of(const Core& c, const Quantity& q, const double th[3])
{
    // theta holds ln sigma, so sigma is positive for every finite theta.
    double sig = std::exp(th[1]);
    switch (q.kind) {
    case Kind::mu: return th[0];
    case Kind::s: return th[1];
    case Kind::location: return th[2];
    case Kind::quantile:
        // With a location the quantile is loc + exp(mu + sigma z), and psi is its logarithm, so
        // that the exp map returns the time itself. Location 100 and an exponential part of 50
        // give ln 150, about 5.01.
        if (c.info.log_time && th[2] != 0)
            return std::log(th[2] + std::exp(th[0] + sig * q.zp));
        return th[0] + sig * q.zp;
    case Kind::ln_mean: return th[0] + sig * sig / 2;
    // The log-normal's sd is its mean times sqrt(exp(sigma^2) - 1); expm1 keeps the digits that
    // the subtraction would lose for a small sigma.
    case Kind::ln_sd: return th[0] + sig * sig / 2 + 0.5 * std::log(std::expm1(sig * sig));
    case Kind::zvalue: {
        // For a model on log time the time must lie above the location; curve_bounds skips the
        // others.
        double y = c.info.log_time ? std::log(q.t - th[2]) : q.t;
        return (y - th[0]) / sig;
    }
    }
    return 0;
}

namespace {

// Derivatives of psi_of in theta, to be kept in step with it case by case. The second entry is in
// ln sigma, hence the extra factor sigma compared with a derivative in sigma.
void gradient_of(const Core& c, const Quantity& q, const double th[3], double g[3])
{
    double sig = std::exp(th[1]);
    g[0] = g[1] = g[2] = 0;
    switch (q.kind) {
    case Kind::mu: g[0] = 1; break;
    case Kind::s: g[1] = 1; break;
    case Kind::location: g[2] = 1; break;
    case Kind::quantile:
        if (c.info.log_time && th[2] != 0) {
            double e = std::exp(th[0] + sig * q.zp);
            double Q = th[2] + e;
            // With Q = loc + e, the logarithm divides each derivative by Q. For location 100 and e
            // = 50 the entry for mu is 1/3 and that for the location 1/150.
            g[0] = e / Q;
            g[1] = e * sig * q.zp / Q;
            g[2] = 1 / Q;
        } else {
            g[0] = 1;
            g[1] = sig * q.zp;
        }
        break;
    case Kind::ln_mean:
        g[0] = 1;
        g[1] = sig * sig;
        break;
    case Kind::ln_sd: {
        double v = sig * sig;
        g[0] = 1;
        // With v = sigma^2, dv/ds = 2v; applied to v/2 + ln(expm1(v))/2 this gives v + v
        // exp(v)/expm1(v).
        g[1] = v + v * std::exp(v) / std::expm1(v);
        break;
    }
    case Kind::zvalue: {
        double y = c.info.log_time ? std::log(q.t - th[2]) : q.t;
        double z = (y - th[0]) / sig;
        g[0] = -1 / sig;
        // z is a numerator over sigma, so its derivative in ln sigma is -z.
        g[1] = -z;
        g[2] = c.info.log_time ? -1 / (sig * (q.t - th[2])) : 0.0;
        break;
    }
    }
}

// theta with psi held at `psi`, the nuisance parameter n (s, or mu when psi
// is s) and the location; false where no such theta exists.
bool build(const Core& c, const Quantity& q, double psi, double n, double loc, double th[3])
{
    // Each case solves psi_of for the parameter that is not the nuisance, so psi_of of the result
    // gives back psi. A change to one needs the matching change to the other.
    th[2] = loc;
    if (c.info.free == 1) {
        // The exponential models, of ln(t - loc): sigma is 1.
        th[1] = 0;
        switch (q.kind) {
        case Kind::quantile:
            if (loc != 0) {
                const double Q = std::exp(psi);
                // A quantile at or below the location cannot occur under the model, and the
                // logarithm below would not exist.
                if (!(Q > loc))
                    return false;
                th[0] = std::log(Q - loc) - q.zp;
                return true;
            }
            th[0] = psi - q.zp;
            return true;
        case Kind::zvalue:
            if (!(q.t > loc))
                return false;
            th[0] = std::log(q.t - loc) - psi;
            return true;
        case Kind::mu:
        case Kind::s:
        case Kind::location:
        case Kind::ln_mean:
        case Kind::ln_sd: th[0] = psi; return true;
        }
        return true;
    }
    double sig = std::exp(n);
    switch (q.kind) {
    case Kind::mu: th[0] = psi; th[1] = n; return true;
    case Kind::s: th[0] = n; th[1] = psi; return true;
    // The location has no single nuisance parameter; profile handles it through fit_at.
    case Kind::location: return false;
    case Kind::quantile:
        th[1] = n;
        if (c.info.log_time && loc != 0) {
            double Q = std::exp(psi);
            if (!(Q > loc))
                return false;
            th[0] = std::log(Q - loc) - sig * q.zp;
        } else {
            th[0] = psi - sig * q.zp;
        }
        return true;
    case Kind::ln_mean: th[1] = n; th[0] = psi - sig * sig / 2; return true;
    case Kind::ln_sd: {
        double v = sig * sig;
        th[1] = n;
        th[0] = psi - v / 2 - 0.5 * std::log(std::expm1(v));
        // expm1(v) underflows to 0 for a tiny sigma and overflows for a large one; both make mu
        // infinite, which counts as no such theta.
        return std::isfinite(th[0]);
    }
    case Kind::zvalue: {
        th[1] = n;
        double y = q.t;
        if (c.info.log_time) {
            if (!(q.t > loc))
                return false;
            y = std::log(q.t - loc);
        }
        th[0] = y - sig * psi;
        return true;
    }
    }
    return false;
}

// The derivatives in the nuisance parameter n of theta = build(c, q, psi,
// n, loc): d1 = dtheta/dn, d2 = d2theta/dn2 (the location is held).
void nuisance_derivatives(const Core& c, const Quantity& q, double psi, double n, double loc, double d1[3],
                          double d2[3])
{
    for (int i = 0; i < 3; ++i)
        d1[i] = d2[i] = 0;
    const double sig = std::exp(n);
    switch (q.kind) {
    case Kind::mu: d1[1] = 1; return;
    // When psi is ln sigma the nuisance is mu itself, so the path is a straight line with no
    // second derivative.
    case Kind::s: d1[0] = 1; return;
    case Kind::location: return;
    case Kind::quantile:
        // mu = const - exp(n) zp, and exp is its own derivative, so the first and second
        // derivatives are equal. A location changes the constant, not these.
        d1[0] = -sig * q.zp;
        d2[0] = -sig * q.zp;
        d1[1] = 1;
        return;
    case Kind::ln_mean:
        // mu = psi - exp(2n)/2, whose derivatives are -exp(2n) and -2 exp(2n).
        d1[0] = -sig * sig;
        d2[0] = -2 * sig * sig;
        d1[1] = 1;
        return;
    case Kind::ln_sd: {
        // theta0 = psi - a(v), a = v/2 + ln(expm1(v)) / 2, v = e^(2n).
        const double v = sig * sig;
        const double r = std::exp(v) / std::expm1(v);
        const double a1 = 0.5 + 0.5 * r;
        const double a2 = -0.5 * r / std::expm1(v);
        // Chain rule with dv/dn = 2v and d2v/dn2 = 4v: the first derivative of a is a1 * 2v, the
        // second a2 * (2v)^2 + a1 * 4v. mu takes both with a minus sign.
        d1[0] = -a1 * 2 * v;
        d2[0] = -(a2 * 4 * v * v + a1 * 4 * v);
        d1[1] = 1;
        return;
    }
    case Kind::zvalue:
        d1[0] = -sig * psi;
        d2[0] = -sig * psi;
        d1[1] = 1;
        return;
    }
    (void)c;
    (void)loc;
}

// The maximum over the nuisance parameter of the log-likelihood with psi
// held, by Newton's method in n from where n is (the curvature from the
// likelihood's own Hessian, steps halved until the log-likelihood rises),
// leaving n at the maximum; false when it does not converge there, for
// Brent's method to take over.
bool nuisance_newton(const Core& c, const Quantity& q, double psi, double loc, double& n, double& best,
                     Evaluation* at = nullptr)
{
    double t[3];
    Evaluation e;
    if (!build(c, q, psi, n, loc, t) || !evaluate(c.prob(), t, 2, true, e))
        return false;
    for (int iteration = 0; iteration < 100; ++iteration) {
        double d1[3], d2[3];
        nuisance_derivatives(c, q, psi, n, loc, d1, d2);
        double g = 0, h = 0;
        // Slope and curvature of the log-likelihood along the path theta(n): g = grad . d1 and h =
        // grad . d2 + d1' H d1. The grad . d2 term accounts for the path being curved.
        for (int i = 0; i < 2; ++i) {
            g += e.g[i] * d1[i];
            h += e.g[i] * d2[i];
            for (int j = 0; j < 2; ++j)
                h += d1[i] * e.h[i][j] * d1[j];
        }
        // Without negative curvature a Newton step would head for a minimum or nowhere. The
        // negated test also catches a NaN curvature.
        if (!(h < 0) || !std::isfinite(g))
            return false;
        double step = -g / h;
        // A step of the log scale of at most a factor e; of mu (the
        // nuisance when psi is the log scale) at most five sigmas.
        const double limit = q.kind == Kind::s ? 5 * std::exp(psi) : 1.0;
        // Far from the maximum the quadratic model can propose a huge step; the cap keeps its
        // direction.
        if (std::fabs(step) > limit)
            step = step > 0 ? limit : -limit;
        if (std::fabs(step) < 1e-12 * (1 + std::fabs(n))) {
            best = e.loglik;
            if (at != nullptr)
                *at = e;
            return true;
        }
        bool moved = false;
        // Rejects steps that lower the log-likelihood or leave the domain. The slack of 1e-13
        // relative allows for rounding near the top, where the function is almost flat.
        for (int halving = 0; halving < 40; ++halving) {
            double trial[3];
            Evaluation next;
            if (build(c, q, psi, n + step, loc, trial) && evaluate(c.prob(), trial, 2, true, next) &&
                next.loglik >= e.loglik - 1e-13 * std::fabs(e.loglik)) {
                // n and the evaluation change together and only on an accepted step, so they
                // describe the same point when the loop returns.
                n += step;
                e = next;
                moved = true;
                break;
            }
            step /= 2;
        }
        if (!moved) {
            // Rounding: no step gains; the maximum is here.
            best = e.loglik;
            if (at != nullptr)
                *at = e;
            return std::fabs(g * step) < 1e-9 * std::max(1.0, std::fabs(e.loglik));
        }
    }
    return false;
}

// The profile log-likelihood with psi held. `warm`, when finite, is where
// the nuisance parameter's maximum lay at a psi near this one (the search
// starts there, and is left at the new maximum).
double profile(const Core& c, const Quantity& q, double psi, double& warm)
{
    double th[3];
    // With one free parameter psi and the held location fix theta completely, so there is nothing
    // to maximise. An impossible psi gets minus infinity.
    if (c.free == 1) {
        if (!build(c, q, psi, 0, c.th[2], th))
            return -inf;
        return loglik(c.prob(), th);
    }
    if (q.kind == Kind::location) {
        double ll = 0;
        // The location must lie in [0, first failure); fit_at finds the other parameters for it.
        if (!(psi >= 0 && psi < c.t1) || !fit_at(c, psi, th, ll))
            return -inf;
        return ll;
    }
    bool on_s = q.kind == Kind::s;
    double centre = on_s ? c.th[0] : c.th[1];
    // Half-width of the fallback search around the estimate: 40 sigmas when the nuisance is mu, or
    // 5 in ln sigma, a factor of about 148 either way.
    double half = on_s ? 40 * std::exp(c.th[1]) : 5.0;
    auto inner = [&](double loc) {
        double best = 0;
        // Three attempts in turn: Newton from the last maximum, Newton from the estimate, then
        // Brent's method over the whole range.
        double n = std::isfinite(warm) ? warm : centre;
        if (nuisance_newton(c, q, psi, loc, n, best)) {
            // The warm start is kept only for a held location. With a free one, inner is called at
            // many locations and the last maximum belongs to just one of them.
            if (c.free == 2)
                warm = n;
            return best;
        }
        // A failed Newton run may have moved n, so it is reset before the next try.
        n = centre;
        if (nuisance_newton(c, q, psi, loc, n, best))
            return best;
        auto f = [&](double n) {
            double t[3];
            if (!build(c, q, psi, n, loc, t))
                return -inf;
            return loglik(c.prob(), t);
        };
        double at = 0;
        return brent_max(f, centre - half, centre + half, at);
    };
    if (c.free == 2)
        return inner(c.th[2]);
    // With three free parameters the location is searched in an outer maximisation. It has to stay
    // below the first failure, and below the quantile or time psi refers to, where build would
    // find no theta.
    double hi = c.t1;
    if (q.kind == Kind::quantile)
        hi = std::min(hi, std::exp(psi));
    if (q.kind == Kind::zvalue)
        hi = std::min(hi, q.t);
    double at = 0;
    // Stops just short of the upper end, since the logarithm of the time above the location does
    // not exist at the limit itself.
    return brent_max(inner, 0, hi * (1 - 1e-9), at);
}

} // namespace

// z is the Fisher half-width in standard errors, crit the drop in log-likelihood, which is half
// the chi-square quantile. Two-sided at 0.95 they are about 1.96 and 1.92.
BoundSetup setup_of(const FitOptions& o)
{
    BoundSetup b{o.bounds, o.sides, 0, 0};
    boost::math::normal_distribution<double> normal;
    boost::math::chi_squared_distribution<double> chi2(1);
    switch (o.sides) {
    case Sides::two_sided:
        b.z = boost::math::quantile(normal, (1 + o.level) / 2);
        b.crit = boost::math::quantile(chi2, o.level) / 2;
        break;
    case Sides::lower:
    case Sides::upper:
        b.z = boost::math::quantile(normal, o.level);
        // A one-sided bound at a level is one end of the two-sided interval at 2 * level - 1: 0.95
        // uses the chi-square at 0.90, 2.706 / 2 = 1.353, matching z = 1.645. The level must
        // therefore be at least 0.5.
        b.crit = boost::math::quantile(chi2, 2 * o.level - 1) / 2;
        break;
    }
    return b;
}

Covariance covariance_of(const Core& c)
{
    Evaluation e;
    // Reuses the evaluation kept from the fit when there is one; otherwise the derivatives are
    // computed at theta.
    if (c.have_at)
        e = c.at;
    else if (!evaluate(c.prob(), c.th, c.free, true, e))
        throw NotEstimable("the log-likelihood cannot be evaluated at the estimate", Reason{ErrorCode::not_finite, {}});
    // The observed information is minus the Hessian of the log-likelihood, and its inverse is the
    // covariance.
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = -e.h[i][j];
    Covariance cov;
    // Only the free leading block is inverted, so a held location contributes no uncertainty.
    if (!invert_spd(a, c.free, cov.v))
        throw NotEstimable(std::string("the information matrix of the ") + title_of(c.model) +
                               " fit is singular at the estimate: its confidence bounds cannot be computed",
                           Reason{ErrorCode::singular_information, {}});
    return cov;
}

double se_of(const Core& c, const Covariance& cov, const Quantity& q)
{
    double g[3];
    gradient_of(c, q, c.th, g);
    double var = 0;
    for (int i = 0; i < c.free; ++i)
        for (int j = 0; j < c.free; ++j)
            var += g[i] * cov.v[i][j] * g[j];
    // A variance that is negative or NaN yields 0. lr_end_newton declines such a value, and
    // lr_interval then picks a starting step of its own.
    return var > 0 ? std::sqrt(var) : 0.0;
}

namespace {

// d theta / d psi with the nuisance n held (the location held): with the
// gradient at the profile's maximum in n, the profile's slope in psi.
void psi_derivative(const Core& c, const Quantity& q, double psi, double n, double loc, double d[3])
{
    // At the profile's maximum the gradient along the nuisance is zero, so this direct derivative
    // is enough for the slope.
    d[0] = d[1] = d[2] = 0;
    switch (q.kind) {
    case Kind::mu: d[0] = 1; return;
    case Kind::s: d[1] = 1; return;
    case Kind::location: return;
    case Kind::quantile:
        if (c.info.log_time && loc != 0) {
            const double Q = std::exp(psi);
            // From mu = ln(exp(psi) - loc) - sigma zp. With Q = 150 and a location of 100 it is
            // 150 / 50 = 3.
            d[0] = Q / (Q - loc);
        } else {
            d[0] = 1;
        }
        return;
    case Kind::ln_mean:
    case Kind::ln_sd: d[0] = 1; return;
    case Kind::zvalue: d[0] = -std::exp(n); return;
    }
}

// One end of a likelihood-ratio interval of a two-parameter fit by Newton's
// method on the profile: its slope in psi is, at the nuisance parameter's
// maximum, the likelihood's gradient along d theta / d psi. From the Fisher
// end, with the root kept in a bracket (and bisected when a step leaves
// it); false when it cannot close the end, for the bracketing search to
// take over.
bool lr_end_newton(const Core& c, const Quantity& q, double psi_hat, double se, double crit, double dir,
                   double& end)
{
    // The slope formula assumes one nuisance parameter with the location held, and the starting
    // point needs a usable standard error.
    if (c.free != 2 || q.kind == Kind::location || !(se > 0) || !std::isfinite(se))
        return false;
    const double target = c.ll - crit;
    const double loc = c.th[2];
    double n = q.kind == Kind::s ? c.th[0] : c.th[1];
    double inside = psi_hat, outside = inf; // the root lies between, in the direction dir
    // sqrt(2 crit) equals the normal quantile that belongs to crit, so the search starts at the
    // Fisher end: crit = 1.92 gives 1.96 standard errors.
    double x = psi_hat + dir * std::sqrt(2 * crit) * se;
    for (int iteration = 0; iteration < 40; ++iteration) {
        double best = 0;
        Evaluation e;
        double trial_n = n;
        if (!nuisance_newton(c, q, x, loc, trial_n, best, &e))
            return false;
        // The nuisance maximum just found starts the next evaluation, which lies close by.
        n = trial_n;
        const double v = best - target;
        double d[3];
        psi_derivative(c, q, x, n, loc, d);
        const double slope = e.g[0] * d[0] + e.g[1] * d[1];
        // A profile still at or above the target means x lies inside the interval; the true end
        // stays between the two marks.
        if (v >= 0)
            inside = x;
        else
            outside = x;
        // A zero or unusable slope yields infinity, which fails the bracket test below and so
        // leads to bisection or a longer step.
        double next = slope != 0 && std::isfinite(slope) ? x - v / slope : inf;
        // Converged when Newton's step is below the tolerance of the
        // bracketing search's roots (2^-45, relative).
        const double tolerance = std::ldexp(std::max(1.0, std::fabs(x)), -46);
        if (v == 0 || (std::isfinite(next) && std::fabs(next - x) < tolerance) ||
            (std::isfinite(outside) && std::fabs(outside - inside) < tolerance)) {
            end = std::isfinite(next) && std::fabs(next - x) < tolerance ? next : x;
            return true;
        }
        // Newton's step kept between the bracket's ends; past them, halfway
        // (or, with no outer end yet, twice as far).
        const bool within = std::isfinite(next) && dir * (next - inside) > 0 &&
                            (!std::isfinite(outside) || dir * (outside - next) > 0);
        // Until an outer end is known, the distance from the estimate doubles: from 2 away to 4
        // away, then 8.
        if (!within)
            next = std::isfinite(outside) ? 0.5 * (inside + outside) : psi_hat + 2 * (x - psi_hat);
        x = next;
    }
    return false;
}

} // namespace

std::pair<double, double> lr_interval(const Core& c, const Quantity& q, double psi_hat, double se, double crit)
{
    double target = c.ll - crit;
    double warm = inf;
    // Positive inside the interval, negative outside, and equal to crit at the estimate itself.
    auto f = [&](double psi) {
        double v = profile(c, q, psi, warm) - target;
        // An impossible psi counts as outside. It gets a finite value because the root finder
        // interpolates between function values.
        return std::isfinite(v) ? v : -crit;
    };
    double ends[2] = {psi_hat, psi_hat};
    for (int side = 0; side < 2; ++side) {
        warm = inf; // each side starts from the estimate
        double dir = side == 0 ? -1.0 : 1.0;
        if (lr_end_newton(c, q, psi_hat, se, crit, dir, ends[side]))
            continue;
        // The first step is one standard error, or a tenth of 1 + |psi| when there is no usable
        // one.
        double step = se > 0 && std::isfinite(se) ? se : 0.1 * (1 + std::fabs(psi_hat));
        double a = psi_hat, fa = crit;
        double b = a, fb = fa;
        bool closed = false;
        // Steps double away from the estimate until the profile falls below the target. a is the
        // last point known to be inside, b the one under test.
        for (int k = 0; k < 60; ++k) {
            b = psi_hat + dir * step;
            if (q.kind == Kind::location && (b <= 0 || b >= c.t1)) {
                // The location's limits: 0, and the first failure, towards
                // which the likelihood rises again without bound. Look for the
                // first crossing on a grid that closes in on the limit.
                double limit = b <= 0 ? 0.0 : c.t1 * (1 - 1e-9);
                b = limit;
                for (int j = 1; j <= 64; ++j) {
                    // a moves up with the grid, so the share of the remaining gap covered grows:
                    // 20 %, then 36 %, then 48.8 %.
                    double x = a + (limit - a) * (1 - std::pow(0.8, j));
                    double fx = f(x);
                    if (fx < 0) {
                        b = x;
                        break;
                    }
                    a = x;
                    fa = fx;
                }
            }
            // Evaluated again because the grid search may have moved b, either to a crossing or to
            // the limit itself.
            fb = f(b);
            if (fb < 0) {
                closed = true;
                break;
            }
            if (q.kind == Kind::location && (b == 0 || b >= c.t1 * (1 - 1e-9)))
                break; // the bound reaches the location's limit
            a = b;
            fa = fb;
            step *= 2;
        }
        if (!closed) {
            if (q.kind == Kind::location) {
                // A location whose profile stays above the target up to its limit is bounded by
                // that limit. For other quantities an unclosed bound is an error.
                ends[side] = b;
                continue;
            }
            throw NotEstimable("the likelihood-ratio bound on " + q.name +
                                   " does not close: the profile likelihood stays above the chi-square limit",
                               Reason{ErrorCode::bound_not_closed, {{"quantity", std::nan(""), q.name}}});
        }
        std::uintmax_t iterations = 200;
        // The solver wants its bracket in ascending order, and on the lower side b is the smaller
        // end, so points and values swap together.
        auto root = boost::math::tools::toms748_solve(f, side == 0 ? b : a, side == 0 ? a : b,
                                                      side == 0 ? fb : fa, side == 0 ? fa : fb,
                                                      boost::math::tools::eps_tolerance<double>(45), iterations);
        ends[side] = 0.5 * (root.first + root.second);
    }
    return {ends[0], ends[1]};
}

// exp_neg reverses the order, so the ends are sorted after mapping: psi from -1 to 0 becomes 1 to
// 2.718. One-sided bounds drop an end after the sorting, which is why "lower" refers to the
// reported quantity and not to psi.
Interval finish(std::pair<double, double> psi, Map map, Sides sides, bool pos, double lowest)
{
    double a = apply(map, psi.first);
    double b = apply(map, psi.second);
    Interval iv{std::min(a, b), std::max(a, b)};
    switch (sides) {
    case Sides::two_sided: break;
    case Sides::lower: iv.upper = inf; break;
    case Sides::upper: iv.lower = pos ? 0.0 : lowest; break;
    }
    return iv;
}

// Parameters come first in a fixed order per model, then one B life per percentage in the order
// given.
std::vector<Quantity> quantities_of(const Core& c, const std::vector<double>& b_percent)
{
    std::vector<Quantity> q;
    switch (c.model) {
    case Model::weibull2:
        // s = ln(1 / shape), so the shape is exp(-s) while the scale is exp(mu).
        q = {{"scale", Kind::mu, Map::exp, 0, 0}, {"shape", Kind::s, Map::exp_neg, 0, 0}};
        break;
    case Model::weibull3:
        q = {{"scale", Kind::mu, Map::exp, 0, 0},
             {"shape", Kind::s, Map::exp_neg, 0, 0},
             {"location", Kind::location, Map::identity, 0, 0}};
        break;
    // Rate and mean are the same coordinate seen through opposite maps, so their bounds are
    // reciprocals of each other with the ends exchanged.
    case Model::exponential: q = {{"rate", Kind::mu, Map::exp_neg, 0, 0}, {"mean", Kind::mu, Map::exp, 0, 0}}; break;
    case Model::normal: q = {{"mean", Kind::mu, Map::identity, 0, 0}, {"sd", Kind::s, Map::exp, 0, 0}}; break;
    case Model::lognormal:
        q = {{"mu", Kind::mu, Map::identity, 0, 0},
             {"sigma", Kind::s, Map::exp, 0, 0},
             {"mean", Kind::ln_mean, Map::exp, 0, 0},
             {"sd", Kind::ln_sd, Map::exp, 0, 0}};
        break;
    case Model::loglogistic:
        q = {{"scale", Kind::mu, Map::exp, 0, 0}, {"shape", Kind::s, Map::exp_neg, 0, 0}};
        break;
    case Model::gumbel: q = {{"location", Kind::mu, Map::identity, 0, 0}, {"scale", Kind::s, Map::exp, 0, 0}}; break;
    case Model::lognormal3:
        q = {{"mu", Kind::mu, Map::identity, 0, 0},
             {"sigma", Kind::s, Map::exp, 0, 0},
             {"location", Kind::location, Map::identity, 0, 0}};
        break;
    case Model::exponential2:
        q = {{"rate", Kind::mu, Map::exp_neg, 0, 0},
             {"mean", Kind::mu, Map::exp, 0, 0},
             {"location", Kind::location, Map::identity, 0, 0}};
        break;
    case Model::gamma:
    case Model::weibull_mixture:
    case Model::weibull_competing:
    case Model::weibull_defective:
    case Model::lognormal_defective: break; // general_fit.cpp's own
    }
    for (double b : b_percent) {
        Quantity bq;
        bq.name = b_life_name(b);
        bq.kind = Kind::quantile;
        // On log time psi is ln of the B life and needs exp; on plain time psi is the B life
        // itself.
        bq.map = c.info.log_time ? Map::exp : Map::identity;
        bq.zp = std_quantile(c.info.family, b / 100);
        q.push_back(bq);
    }
    return q;
}

namespace {

// The estimate of a fit made without bounds, on the working scale, from its
// reported parameters.
void theta_from_parameters(const Fit& fit, int exponent, Core& c)
{
    auto p = [&](const char* name) { return fit.parameter(name); };
    // Dividing times by 2^exponent subtracts exponent * ln 2 from their logarithm. With exponent
    // 10 a scale of 2048 becomes 2 on the working scale.
    const double shift = exponent * 0.69314718055994530942;
    switch (fit.model) {
    case Model::weibull2:
    case Model::weibull3:
        c.th[0] = std::log(p("scale")) - shift;
        c.th[1] = std::log(1 / p("shape"));
        c.th[2] = fit.model == Model::weibull3 ? std::ldexp(p("location"), -exponent) : 0.0;
        break;
    case Model::exponential: c.th[0] = std::log(p("mean")) - shift; break;
    case Model::normal:
        // On plain time mean and sd are themselves times, so both are divided by the power of two
        // instead of being shifted.
        c.th[0] = std::ldexp(p("mean"), -exponent);
        c.th[1] = std::log(std::ldexp(p("sd"), -exponent));
        break;
    case Model::lognormal:
    case Model::lognormal3:
        c.th[0] = p("mu") - shift;
        // sigma is the spread of ln t, which a change of time unit does not affect.
        c.th[1] = std::log(p("sigma"));
        c.th[2] = fit.model == Model::lognormal3 ? std::ldexp(p("location"), -exponent) : 0.0;
        break;
    case Model::loglogistic:
        c.th[0] = std::log(p("scale")) - shift;
        c.th[1] = std::log(1 / p("shape"));
        break;
    case Model::gumbel:
        c.th[0] = std::ldexp(p("location"), -exponent);
        c.th[1] = std::log(std::ldexp(p("scale"), -exponent));
        break;
    case Model::exponential2:
        c.th[0] = std::log(p("mean")) - shift;
        c.th[2] = std::ldexp(p("location"), -exponent);
        break;
    case Model::gamma:
    case Model::weibull_mixture:
    case Model::weibull_competing:
    case Model::weibull_defective:
    case Model::lognormal_defective: break; // general_curve_bounds's own
    }
    // A location at its boundary 0 is held; so is the exponential's always.
    c.free = info_of(fit.model).has_location && c.th[2] == 0 ? std::min(2, c.info.free) : c.info.free;
}

std::vector<CurvePoint> curve_bounds(const LifeData* data, const Fit& fit, const FitOptions& options,
                                     const std::vector<double>& times)
{
    // The checks run before any computation: known enumerators, finite times, valid options that
    // agree with the fit, and data whose fingerprint is the fit's.
    check_known(fit.model, "the fit's model");
    check_known(fit.method, "the fit's method");
    for (double t : times)
        if (!std::isfinite(t))
            throw InvalidArgument("the curve bounds need finite times (got " + text(t) + ")",
                                  Reason{ErrorCode::not_a_time, {{"value", t, ""}}});
    check_options(options);
    check_bounds_agree(fit, options);
    if (data != nullptr && fingerprint(*data) != fit.data_fingerprint)
        throw InvalidArgument("these are not the data of the fit (their fingerprint differs): give the curve "
                              "bounds the data the fit was made from",
                              Reason{ErrorCode::not_the_fits_data, {}});
    std::vector<CurvePoint> out;
    out.reserve(times.size());
    switch (fit.method) {
    case Method::rank_regression: {
        // Without the data, the unit count stored in the fit is used.
        double n = static_cast<double>(data != nullptr ? data->units() : fit.units);
        if (!(n > 0))
            throw InvalidData("the data set is empty: there are no units for the rank bounds",
                              Reason{ErrorCode::empty_data, {}});
        for (double t : times) {
            CurvePoint p;
            p.time = t;
            p.unreliability = fit.cdf(t);
            if (p.unreliability > 0 && p.unreliability < 1) {
                // The rank whose median rank (Benard) is the fitted unreliability.
                // Beyond the first and the last rank the bounds of those ranks are given.
                double rank = std::clamp(p.unreliability * (n + 0.4) + 0.3, 1.0, n);
                // With n = 10 an unreliability of 0.5 gives the rank 0.5 * 10.4 + 0.3 = 5.5 and so
                // beta(5.5, 5.5). At 0.01 the formula gives 0.404, which is raised to 1.
                p.bounds = beta_binomial_bounds(rank, n, options.level, options.sides);
            } else {
                // An unreliability of exactly 0 or 1 has no rank to bound, so both ends equal the
                // value.
                p.bounds = Interval{p.unreliability, p.unreliability};
            }
            out.push_back(p);
        }
        return out;
    }
    case Method::likelihood: break;
    }
    const bool lr = options.bounds == BoundType::likelihood_ratio;
    // Fisher bounds can work from the stored covariance alone, but the profile likelihood has to
    // be evaluated on the data.
    if (data == nullptr && (lr || !fit.covariance.available))
        throw InvalidArgument(lr ? "likelihood-ratio bounds on the curve need the data the fit was made from"
                                 : "the fit carries no covariance (it was made without bounds): its curve bounds "
                                   "need the data it was made from",
                              Reason{ErrorCode::options_disagree, {}});
    // Models with their own theory leave here, before terms_of and the theta of this file are
    // used.
    if (general_model_of(fit.model) != nullptr)
        return general_curve_bounds(data, fit, options, times);
    Core c;
    c.model = fit.model;
    c.info = terms_of(fit.model);
    // The likelihood on the fit's working scale, when the data are given.
    LifeData storage;
    // Declared outside the block below because work and c.problem point at what is prepared there
    // and are used until the function ends.
    std::optional<Prepared> raw;
    Prepared* work = nullptr;
    int exponent = fit.covariance.time_exponent;
    if (data != nullptr) {
        raw.emplace(canonical(*data, storage));
        // A stored covariance comes with the exponent its theta and matrix refer to, and that one
        // must be kept. A new exponent is chosen only when there is none.
        if (!fit.covariance.available)
            exponent = working_exponent(fit.model, fit.method, *raw);
        work = &raw->scaled(exponent);
        c.problem = &work->problem(c.info.family, c.info.log_time);
        c.t1 = work->first_failure();
    }
    c.exponent = exponent;
    Covariance cov;
    if (fit.covariance.available) {
        // theta, the number of free parameters and the matrix are taken together, as they describe
        // the same estimate on the same scale.
        std::copy(fit.covariance.theta, fit.covariance.theta + 3, c.th);
        c.free = fit.covariance.free;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                cov.v[i][j] = fit.covariance.v[i][j];
    } else {
        // Has to come before covariance_of, which evaluates the Hessian at this theta and inverts
        // as many parameters as it declares free.
        theta_from_parameters(fit, exponent, c);
        cov = covariance_of(c);
    }
    if (c.problem != nullptr) {
        // Set before held_maximum receives c; the value it returns is the level from which
        // lr_interval subtracts crit.
        c.ll = loglik(c.prob(), c.th);
        c.ll = held_maximum(c);
    }
    BoundSetup setup = setup_of(options);
    // The location brought back to the caller's time unit, in which the times below are compared
    // with it.
    const double loc = c.info.log_time ? std::ldexp(c.th[2], exponent) : 0.0;
    for (double t : times) {
        CurvePoint cp;
        cp.time = t;
        cp.unreliability = fit.cdf(t);
        // At or before the location ln(t - loc) does not exist, so the point goes out with its
        // unreliability and the bounds a new CurvePoint has.
        if (c.info.log_time && !(t > loc)) {
            out.push_back(cp);
            continue;
        }
        Quantity q;
        q.name = "the unreliability at " + text(t);
        q.kind = Kind::zvalue;
        // The time must be on the same working scale as theta; scaling by a power of two adds no
        // rounding in the normal range of doubles.
        q.t = std::ldexp(t, -exponent);
        double psi = psi_of(c, q, c.th);
        double se = se_of(c, cov, q);
        std::pair<double, double> pb;
        switch (options.bounds) {
        case BoundType::fisher: pb = {psi - setup.z * se, psi + setup.z * se}; break;
        case BoundType::likelihood_ratio: pb = lr_interval(c, q, psi, se, setup.crit); break;
        }
        // The distribution function rises with z, so the ends keep their order and stay within [0,
        // 1]. In the extreme value family z from -1.5 to -0.5 gives about 0.20 to 0.45.
        cp.bounds.lower = std_cdf(c.info.family, pb.first);
        cp.bounds.upper = std_cdf(c.info.family, pb.second);
        switch (options.sides) {
        case Sides::two_sided: break;
        // Both ends are computed first; a one-sided bound then opens the other end to the limit of
        // a probability.
        case Sides::lower: cp.bounds.upper = 1; break;
        case Sides::upper: cp.bounds.lower = 0; break;
        }
        out.push_back(cp);
    }
    return out;
}

} // namespace
} // namespace dravik3::detail

namespace dravik3 {

// The public entry points: every failure reaches the host as a dravik3::Error.

std::vector<CurvePoint> unreliability_bounds(const LifeData& data, const Fit& fit, const FitOptions& options,
                                             const std::vector<double>& times)
{
    return detail::guarded("the bounds on the unreliability curve",
                           [&] { return detail::curve_bounds(&data, fit, options, times); });
}

std::vector<CurvePoint> unreliability_bounds(const Fit& fit, const FitOptions& options,
                                             const std::vector<double>& times)
{
    // The null pointer stands for a call without data, which curve_bounds accepts for rank
    // regression and for Fisher bounds from a stored covariance.
    return detail::guarded("the bounds on the unreliability curve",
                           [&] { return detail::curve_bounds(nullptr, fit, options, times); });
}

} // namespace dravik3
