// Log-likelihood, gradient and Hessian of the location-scale life models, the
// damped Newton maximiser and the Weibull shape equation.
#include "likelihood.h"

#include "ordered_terms.h"
#include "platform_services.h"
#include "small_matrix.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dravik3::detail {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// ln sqrt(2 pi)
constexpr double ln_sqrt_2pi = 0.91893853320467274178;
constexpr double sqrt1_2 = 0.70710678118654752440;

// Boost.Math's error functions in double throughout: its default promotes a
// double argument to long double, four times the work in the likelihood's
// inner loop for no digit that a double keeps.
using in_double = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

double erfc(double x)
{
    return boost::math::erfc(x, in_double());
}

// A log-probability and its first two derivatives in z.
struct D2 {
    double v, d1, d2;
};

// The standard logistic: F(z) = 1 / (1 + e^-z) and S(z) = F(-z), each from
// the side where it does not round to 1, and ln(1 + e^x) without overflow.
double logistic_cdf(double z)
{
    if (z >= 0)
        return 1 / (1 + std::exp(-z));
    const double e = std::exp(z);
    return e / (1 + e);
}

double softplus(double x)
{
    return std::max(x, 0.0) + std::log1p(std::exp(-std::fabs(x)));
}

// ln S(z) of the standard normal, with the hazard f/S, accurate far in the
// upper tail (S from erfc; beyond its range, the asymptotic series of the
// Mills ratio).
D2 normal_log_sf(double z)
{
    double S = 0.5 * erfc(z * sqrt1_2);
    double h;
    double v;
    if (S > 1e-300) {
        v = std::log(S);
        h = std::exp(-0.5 * z * z - ln_sqrt_2pi) / S;
    } else {
        // z > 37: S = f/z (1 - 1/z^2 + 3/z^4 - ...)
        double iz2 = 1 / (z * z);
        double m = (1 - iz2 * (1 - 3 * iz2)) / z; // S / f
        v = -0.5 * z * z - ln_sqrt_2pi + std::log(m);
        h = 1 / m;
    }
    return D2{v, -h, -h * (h - z)};
}

D2 log_pdf(Family f, double z)
{
    switch (f) {
    case Family::sev: {
        double ez = std::exp(z);
        return D2{z - ez, 1 - ez, -ez};
    }
    case Family::normal: return D2{-0.5 * z * z - ln_sqrt_2pi, -z, -1};
    case Family::logistic: {
        const double F = logistic_cdf(z), S = logistic_cdf(-z);
        return D2{z - 2 * softplus(z), S - F, -2 * F * S};
    }
    }
    return D2{0, 0, 0};
}

D2 log_sf(Family f, double z)
{
    switch (f) {
    case Family::sev: {
        double ez = std::exp(z);
        return D2{-ez, -ez, -ez};
    }
    case Family::normal: return normal_log_sf(z);
    case Family::logistic: {
        const double F = logistic_cdf(z), S = logistic_cdf(-z);
        return D2{-softplus(z), -F, -F * S};
    }
    }
    return D2{0, 0, 0};
}

D2 log_cdf(Family f, double z)
{
    switch (f) {
    case Family::sev: {
        double ez = std::exp(z);
        double F = -std::expm1(-ez);
        double fz = std::exp(z - ez);
        double q = fz / F;
        return D2{std::log(F), q, q * (1 - ez) - q * q};
    }
    case Family::normal: {
        D2 s = normal_log_sf(-z);
        return D2{s.v, -s.d1, s.d2};
    }
    case Family::logistic: {
        const double F = logistic_cdf(z), S = logistic_cdf(-z);
        return D2{-softplus(-z), S, -F * S};
    }
    }
    return D2{0, 0, 0};
}

// Derivative of the standard density.
double std_dpdf(Family f, double z)
{
    switch (f) {
    case Family::sev: return std_pdf(f, z) * (1 - std::exp(z));
    case Family::normal: return -z * std_pdf(f, z);
    case Family::logistic: return std_pdf(f, z) * (logistic_cdf(-z) - logistic_cdf(z));
    }
    return 0;
}

} // namespace

void normal_log_sf_of(double z, double& value, double& slope)
{
    const D2 d = normal_log_sf(z);
    value = d.v;
    slope = d.d1;
}

double std_cdf(Family f, double z)
{
    switch (f) {
    case Family::sev: return -std::expm1(-std::exp(z));
    case Family::normal: return 0.5 * erfc(-z * sqrt1_2);
    case Family::logistic: return logistic_cdf(z);
    }
    return 0;
}

double std_sf(Family f, double z)
{
    switch (f) {
    case Family::sev: return std::exp(-std::exp(z));
    case Family::normal: return 0.5 * erfc(z * sqrt1_2);
    case Family::logistic: return logistic_cdf(-z);
    }
    return 0;
}

double std_pdf(Family f, double z)
{
    switch (f) {
    case Family::sev: return std::exp(z - std::exp(z));
    case Family::normal: return std::exp(-0.5 * z * z - ln_sqrt_2pi);
    case Family::logistic: {
        const double e = std::exp(-std::fabs(z));
        return e / ((1 + e) * (1 + e));
    }
    }
    return 0;
}

double std_quantile(Family f, double p)
{
    switch (f) {
    case Family::sev: return std::log(-std::log1p(-p));
    case Family::normal: return boost::math::quantile(boost::math::normal_distribution<double>(), p);
    case Family::logistic: return std::log(p) - std::log1p(-p);
    }
    return 0;
}

namespace {

// A suspension at time 0 of a log-time model carries no information.
bool left_out(const Observation& o, bool log_time)
{
    return log_time && o.censoring == Censoring::right && o.lower == 0;
}

} // namespace

bool group_of(const Observation& o, bool log_time, Group& g)
{
    if (left_out(o, log_time))
        return false;
    g.a = o.lower;
    g.b = o.upper;
    g.w = static_cast<double>(o.count);
    g.c = o.censoring;
    auto tr = [&](double t) { return log_time ? std::log(t) : t; };
    switch (o.censoring) {
    case Censoring::exact: g.ya = g.yb = tr(o.lower); break;
    case Censoring::right: g.ya = tr(o.lower); g.yb = inf; break;
    case Censoring::left: g.ya = -inf; g.yb = tr(o.upper); break;
    case Censoring::interval: g.ya = tr(o.lower); g.yb = tr(o.upper); break;
    }
    return true;
}

Groups Groups::view_of(const Observation* first, std::size_t n, bool log_time)
{
    Groups g;
    g.y_.reserve(n);
    advise_large_pages(g.y_);
    for (std::size_t i = 0; i < n; ++i)
        g.y_.push_back(log_time ? std::log(first[i].lower) : first[i].lower);
    g.viewed_ = first;
    return g;
}

Problem make_problem(const LifeData& data, Family family, bool log_time)
{
    Problem p;
    p.family = family;
    p.log_time = log_time;
    const std::vector<Observation>& obs = data.observations();
    // Exact failures and suspensions, any suspensions a log-time model
    // leaves out all before the rest (as they are in the fits' order, at
    // time 0): the data set's observations are viewed, not copied.
    std::size_t skipped = 0;
    bool viewable = true;
    for (std::size_t i = 0; i < obs.size() && viewable; ++i) {
        const Observation& o = obs[i];
        p.units += static_cast<double>(o.count);
        const bool kept = !left_out(o, log_time);
        viewable = (o.censoring == Censoring::exact || o.censoring == Censoring::right) && (kept || skipped == i);
        skipped += kept ? 0 : 1;
    }
    if (viewable) {
        p.groups = Groups::view_of(obs.data() + skipped, obs.size() - skipped, log_time);
        return p;
    }
    p.units = 0;
    p.groups.reserve(obs.size());
    advise_large_pages(p.groups.records());
    for (const Observation& o : obs) {
        p.units += static_cast<double>(o.count);
        Group g;
        if (group_of(o, log_time, g))
            p.groups.push_back(g);
    }
    return p;
}

namespace {

// Adds one term's derivatives: gk[k], gkl[k][l] are the derivatives of the
// term in z_k (k < nz), z[k] its standardised times, ti[k] = 1/(t_k - location).
struct Accumulator {
    int free;
    double isig;
    bool log_time;
    Evaluation* out;

    void add(double w, int nz, const double z[2], const double ti[2], const double gk[2],
             const double gkl[2][2]) const
    {
        double zp[2][3];
        for (int k = 0; k < nz; ++k) {
            zp[k][0] = -isig;
            zp[k][1] = -z[k];
            zp[k][2] = log_time ? -isig * ti[k] : 0.0;
        }
        for (int i = 0; i < free; ++i) {
            double gi = 0;
            for (int k = 0; k < nz; ++k)
                gi += gk[k] * zp[k][i];
            out->g[i] += w * gi;
            for (int j = i; j < free; ++j) {
                double hij = 0;
                for (int k = 0; k < nz; ++k) {
                    for (int l = 0; l < nz; ++l)
                        hij += gkl[k][l] * zp[k][i] * zp[l][j];
                    double zpp = 0;
                    if (i == 0 && j == 1)
                        zpp = isig;
                    else if (i == 1 && j == 1)
                        zpp = z[k];
                    else if (i == 1 && j == 2)
                        zpp = log_time ? isig * ti[k] : 0.0;
                    else if (i == 2 && j == 2)
                        zpp = log_time ? -isig * ti[k] * ti[k] : 0.0;
                    hij += gk[k] * zpp;
                }
                out->h[i][j] += w * hij;
            }
        }
    }
};

// An interval's half-width in z below which its probability and
// derivatives are taken from their expansion about the midpoint: the
// difference F(zb) - F(za) loses about eps / h of its digits and its
// derivatives eps / h^2, the expansion cut after h^2 errs by about h^4;
// 2^-9 balances the two near 1e-11.
constexpr double narrow_half_width = 0.001953125;

// f^(n)(z) / f(z), n = 1..4, for the standard density f of the family.
void density_ratios(Family f, double z, double p[5])
{
    p[0] = 1;
    switch (f) {
    case Family::sev: {
        // f = exp(z - e^z): each derivative multiplies by a polynomial in u = e^z.
        const double u = std::exp(z);
        p[1] = 1 - u;
        p[2] = 1 - u * (3 - u);
        p[3] = 1 - u * (7 - u * (6 - u));
        p[4] = 1 - u * (15 - u * (25 - u * (10 - u)));
        break;
    }
    case Family::normal: {
        const double z2 = z * z;
        p[1] = -z;
        p[2] = z2 - 1;
        p[3] = z * (3 - z2);
        p[4] = z2 * (z2 - 6) + 3;
        break;
    }
    case Family::logistic: {
        // f = F (1 - F): each derivative is f times a polynomial in u = F.
        const double u = logistic_cdf(z), v = 1 - 2 * u, q = 1 - 12 * u * (1 - u);
        p[1] = v;
        p[2] = 1 - 6 * u * (1 - u);
        p[3] = v * q;
        p[4] = v * v * q + u * (1 - u) * (-14 + 72 * u * (1 - u));
        break;
    }
    }
}

double log_density(Family f, double z)
{
    switch (f) {
    case Family::sev: return z - std::exp(z);
    case Family::normal: return -0.5 * z * z - ln_sqrt_2pi;
    case Family::logistic: return z - 2 * softplus(z);
    }
    return 0;
}

// ln(F(m + h) - F(m - h)) of a narrow interval about its midpoint m, with
// its derivatives in m and h, from D = 2 h f(m) (1 + A h^2 + B h^4 + ...),
// where A and B are the second and fourth derivatives of f over 6 f and
// 120 f: no difference of nearly equal numbers.
struct NarrowTerm {
    double value, m, h, mm, hh, mh;
};

NarrowTerm narrow_term(Family f, double m, double h)
{
    double p[5] = {1, 0, 0, 0, 0};
    density_ratios(f, m, p);
    const double a = p[2] / 6, b = p[4] / 120;
    // The derivatives of A in m, from (f^(n)/f)' = f^(n+1)/f - (f'/f)(f^(n)/f).
    const double a1 = (p[3] - p[1] * p[2]) / 6;
    const double a2 = (p[4] - 2 * p[1] * p[3] - p[2] * p[2] + 2 * p[1] * p[1] * p[2]) / 6;
    const double h2 = h * h;
    NarrowTerm t{};
    t.value = std::log(2 * h) + log_density(f, m) + std::log1p(h2 * (a + h2 * b));
    t.m = p[1] + a1 * h2;
    t.h = 1 / h + 2 * a * h;
    t.mm = p[2] - p[1] * p[1] + a2 * h2;
    t.hh = -1 / h2 + 2 * a;
    t.mh = 2 * a1 * h;
    return t;
}

} // namespace

namespace {

// The term of a sum is inlined into each loop over the groups (one over
// records, one over a data set in place): called, it would pass each group
// through memory.
#if defined(__GNUC__)
#define DRAVIK3_INLINE __attribute__((always_inline))
#else
#define DRAVIK3_INLINE
#endif

// The groups of a Problem, made once.
struct StoredGroups {
    const Groups& groups;
    template <class Term>
    bool each(Term&& term) const
    {
        return groups.each(term);
    }
};

// The groups of a data set, made one at a time as they are summed.
struct StreamedGroups {
    const LifeData& data;
    bool log_time;
    template <class Term>
    bool each(Term&& term) const
    {
        for (const Observation& o : data.observations()) {
            Group g;
            if (group_of(o, log_time, g) && !term(g))
                return false;
        }
        return true;
    }
};

// The sum over the groups of `source`, in their order.
template <class Source>
bool evaluate_over(const Source& source, Family fam, bool log_time, const double theta[3], int free,
                   bool derivatives, Evaluation& out)
{
    out = Evaluation{};
    const double mu = theta[0];
    const double s = theta[1];
    const double loc = theta[2];
    const double isig = std::exp(-s);
    const bool shifted = log_time && loc != 0;
    Accumulator acc{derivatives ? free : 0, isig, log_time, &out};
    double ll = 0;
    bool finite = source.each([&](const Group& g) DRAVIK3_INLINE {
        double ya = g.ya, yb = g.yb;
        double ta = 0, tb = 0; // 1/(t - location)
        Censoring c = g.c;
        if (shifted) {
            double da = g.a - loc;
            double db = g.b - loc;
            switch (c) {
            case Censoring::exact:
                if (da <= 0)
                    return false;
                ya = yb = std::log(da);
                ta = tb = 1 / da;
                break;
            case Censoring::right:
                if (da <= 0)
                    return true; // survived to before the location: no information
                ya = std::log(da);
                ta = 1 / da;
                break;
            case Censoring::left:
                if (db <= 0)
                    return false;
                yb = std::log(db);
                tb = 1 / db;
                break;
            case Censoring::interval:
                if (db <= 0)
                    return false;
                yb = std::log(db);
                tb = 1 / db;
                if (da <= 0) {
                    c = Censoring::left;
                } else {
                    ya = std::log(da);
                    ta = 1 / da;
                }
                break;
            }
        } else if (log_time) {
            ta = 1 / g.a;
            tb = 1 / g.b;
        }
        double z[2] = {0, 0};
        double ti[2] = {0, 0};
        double gk[2] = {0, 0};
        double gkl[2][2] = {{0, 0}, {0, 0}};
        int nz = 1;
        // An exact, right- or left-censored unit has one end, y with its
        // 1/(t - location) t: its standardised time, and the log density or
        // log tail there with its first two derivatives in z.
        auto one_end = [&](double y, double t, D2 (*log_term)(Family, double)) {
            z[0] = (y - mu) * isig;
            ti[0] = t;
            D2 d = log_term(fam, z[0]);
            gk[0] = d.d1;
            gkl[0][0] = d.d2;
            return d.v;
        };
        switch (c) {
        case Censoring::exact: {
            ll += g.w * (one_end(ya, ta, log_pdf) - s - (log_time ? ya : 0.0));
            if (derivatives) {
                if (free > 1)
                    out.g[1] -= g.w;
                if (free > 2) {
                    out.g[2] += g.w * ta;
                    out.h[2][2] += g.w * ta * ta;
                }
            }
            break;
        }
        case Censoring::right:
            ll += g.w * one_end(ya, ta, log_sf);
            break;
        case Censoring::left:
            ll += g.w * one_end(yb, tb, log_cdf);
            break;
        case Censoring::interval: {
            // The interval in y: its width (from the times, never as the
            // difference of two logarithms) and its half-width in z.
            const double from = shifted ? g.a - loc : g.a;
            const double dy = log_time ? std::log1p((g.b - g.a) / from) : g.b - g.a;
            const double h = 0.5 * dy * isig;
            if (h < narrow_half_width) {
                const double m = (ya + 0.5 * dy - mu) * isig;
                const NarrowTerm n = narrow_term(fam, m, h);
                if (!std::isfinite(n.value))
                    return false;
                ll += g.w * n.value;
                if (derivatives && free > 0) {
                    // m = (y_mid - mu) / sigma and h = dy / (2 sigma) in
                    // theta; the location moves both ends (ta = 1/(a - loc)).
                    const double tsum = log_time ? ta + tb : 0.0;
                    const double tdiff = log_time ? (g.b - g.a) * ta * tb : 0.0; // ta - tb
                    const double mi[3] = {-isig, -m, -0.5 * tsum * isig};
                    const double hi[3] = {0, -h, 0.5 * tdiff * isig};
                    const double mij[3][3] = {{0, isig, 0},
                                              {isig, m, 0.5 * tsum * isig},
                                              {0, 0.5 * tsum * isig, -0.5 * (ta * ta + tb * tb) * isig}};
                    const double hij[3][3] = {{0, 0, 0},
                                              {0, h, -0.5 * tdiff * isig},
                                              {0, -0.5 * tdiff * isig, 0.5 * tdiff * tsum * isig}};
                    for (int i = 0; i < free; ++i) {
                        out.g[i] += g.w * (n.m * mi[i] + n.h * hi[i]);
                        for (int j = i; j < free; ++j)
                            out.h[i][j] += g.w * (n.m * mij[i][j] + n.h * hij[i][j] + n.mm * mi[i] * mi[j] +
                                                  n.hh * hi[i] * hi[j] + n.mh * (mi[i] * hi[j] + hi[i] * mi[j]));
                    }
                }
                return true;
            }
            nz = 2;
            z[0] = (ya - mu) * isig;
            z[1] = (yb - mu) * isig;
            ti[0] = ta;
            ti[1] = tb;
            // F(zb) - F(za), from the survival side in the upper tail.
            double D = z[0] > 0 ? std_sf(fam, z[0]) - std_sf(fam, z[1]) : std_cdf(fam, z[1]) - std_cdf(fam, z[0]);
            if (!(D > 0))
                return false;
            ll += g.w * std::log(D);
            double fa = std_pdf(fam, z[0]);
            double fb = std_pdf(fam, z[1]);
            gk[0] = -fa / D;
            gk[1] = fb / D;
            gkl[0][0] = -std_dpdf(fam, z[0]) / D - gk[0] * gk[0];
            gkl[1][1] = std_dpdf(fam, z[1]) / D - gk[1] * gk[1];
            gkl[0][1] = gkl[1][0] = -gk[0] * gk[1];
            break;
        }
        }
        if (derivatives)
            acc.add(g.w, nz, z, ti, gk, gkl);
        return true;
    });
    if (!finite)
        return false;
    out.loglik = ll;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j)
            out.h[i][j] = out.h[j][i];
    if (!std::isfinite(ll))
        return false;
    for (int i = 0; i < free && derivatives; ++i)
        if (!std::isfinite(out.g[i]))
            return false;
    return true;
}

} // namespace

bool evaluate(const Problem& p, const double theta[3], int free, bool derivatives, Evaluation& out)
{
    return evaluate_over(StoredGroups{p.groups}, p.family, p.log_time, theta, free, derivatives, out);
}

namespace {

// One observation's group, for its term alone.
struct OneGroup {
    const Observation& o;
    bool log_time;
    template <class Term>
    bool each(Term&& term) const
    {
        Group g;
        return !group_of(o, log_time, g) || term(g);
    }
};

// The log-likelihood of many observations: each one's term made side by
// side (a sum of one term is the term), the terms added in their order, so
// that the sum is the one pass's bit for bit (its running sum, never -0,
// takes a term of +0 or -0 alike).
double loglik_side_by_side(const std::vector<Observation>& obs, Family family, bool log_time,
                           const double theta[3])
{
    const auto term = term_buffer(ordered_block);
    std::atomic<bool> refused{false};
    double ll = 0;
    in_ordered_blocks(
        obs.size(),
        [&](std::size_t i, std::size_t slot) {
            Evaluation e;
            if (!evaluate_over(OneGroup{obs[i], log_time}, family, log_time, theta, 0, false, e))
                refused.store(true, std::memory_order_relaxed);
            term[slot] = e.loglik;
        },
        [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i)
                ll += term[i - b];
        });
    return refused.load() || !std::isfinite(ll) ? -inf : ll;
}

} // namespace

double loglik(const LifeData& data, Family family, bool log_time, const double theta[3])
{
    if (data.observations().size() >= ordered_terms_from && usable_processors() > 1)
        return loglik_side_by_side(data.observations(), family, log_time, theta);
    Evaluation e;
    if (!evaluate_over(StreamedGroups{data, log_time}, family, log_time, theta, 0, false, e))
        return -inf;
    return e.loglik;
}

double loglik(const Problem& p, const double theta[3])
{
    Evaluation e;
    if (!evaluate(p, theta, 0, false, e))
        return -inf;
    return e.loglik;
}

bool maximise(const Problem& p, double theta[3], int free, Evaluation& at)
{
    if (!evaluate(p, theta, free, true, at))
        return false;
    // The log scale may not wander more than e^40 from where it started: the
    // limit moves with the units of the times, so that data in any units
    // converge alike.
    const double s_start = theta[1];
    double lambda = 0;
    for (int iteration = 0; iteration < 500; ++iteration) {
        double a[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        for (int i = 0; i < free; ++i) {
            for (int j = 0; j < free; ++j)
                a[i][j] = -at.h[i][j];
            // Marquardt's damping in each parameter's own units (the
            // location's curvature is of the order of 1/t^2).
            a[i][i] += lambda * std::max(std::fabs(at.h[i][i]), std::numeric_limits<double>::min());
        }
        double l[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        if (!cholesky(a, free, l)) {
            lambda = std::max(lambda * 10, 1e-6);
            if (lambda > 1e15)
                return false;
            continue;
        }
        double step[3] = {0, 0, 0};
        cholesky_solve(l, free, at.g, step);
        // Newton's step at convergence: nothing left to gain.
        bool small = true;
        for (int i = 0; i < free; ++i)
            if (std::fabs(step[i]) > 1e-10 * (1 + std::fabs(theta[i])))
                small = false;
        // Limit a step of the log scale to a factor e, and of mu to a few sigmas.
        double shrink = 1;
        if (free > 1 && std::fabs(step[1]) > 1)
            shrink = std::min(shrink, 1 / std::fabs(step[1]));
        double sig = std::exp(theta[1]);
        if (std::fabs(step[0]) > 5 * sig)
            shrink = std::min(shrink, 5 * sig / std::fabs(step[0]));
        double trial[3] = {theta[0], theta[1], theta[2]};
        for (int i = 0; i < free; ++i)
            trial[i] += shrink * step[i];
        Evaluation next;
        bool ok = evaluate(p, trial, free, true, next);
        if (ok && next.loglik >= at.loglik - 1e-13 * std::fabs(at.loglik)) {
            for (int i = 0; i < free; ++i)
                theta[i] = trial[i];
            at = next;
            if (small && lambda == 0)
                break;
            lambda = lambda < 1e-9 ? 0 : lambda / 10;
        } else {
            // Rounding: the maximum is reached when Newton's step no longer
            // gains, or would gain less than the rounding of the sum.
            double gain = 0;
            for (int i = 0; i < free; ++i)
                gain += at.g[i] * step[i];
            if (lambda == 0 && (small || gain < 1e-9 * std::max(1.0, std::fabs(at.loglik))))
                break;
            lambda = std::max(lambda * 10, 1e-4);
            if (lambda > 1e15)
                return false;
        }
        if (iteration == 499)
            return false;
        if (!(std::fabs(theta[1] - s_start) < 40))
            return false;
    }
    // A maximum: the negative Hessian is positive definite there.
    double a[3][3];
    for (int i = 0; i < free; ++i)
        for (int j = 0; j < free; ++j)
            a[i][j] = -at.h[i][j];
    double l[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    return cholesky(a, free, l);
}

namespace {

// The sums of the Weibull shape equation at a shape beta over every
// stride-th group (each standing for stride groups): B = sum w e^(beta x),
// A, C and D the same with x, x^2 and x^3, x = ln(t - location) - xmax.
struct ShapeSums {
    double B = 0, A = 0, C = 0, D = 0;
};

} // namespace

bool weibull_profile_fit(const Problem& p, double location, double theta[3], ProfileWork* workspace,
                         Evaluation* at)
{
    const std::size_t n = p.groups.size();
    // ln(t - location) of each group: the groups' own at location 0, else
    // taken once (NaN where t <= location, a group that counts for nothing
    // here).
    const double* y = location == 0 ? p.groups.transforms() : nullptr;
    std::vector<double> own;
    if (y == nullptr) {
        std::vector<double>& logs = workspace != nullptr ? workspace->logs : own;
        logs.clear();
        logs.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Group g = p.groups[i];
            const double t = g.a - location;
            logs.push_back(t <= 0 ? std::nan("") : location == 0 ? g.ya : std::log(t));
        }
        y = logs.data();
    }
    // x = ln(t - location) - xmax keeps every e^(beta x) at most 1.
    double xmax = -inf;
    double r = 0;
    double sumx = 0, sumx2 = 0;
    bool lost_failure = false; // an exact failure at or below the location
    for (std::size_t i = 0; i < n; ++i) {
        const Group g = p.groups[i];
        const double x = y[i];
        if (std::isnan(x)) {
            lost_failure = lost_failure || g.c == Censoring::exact;
            continue;
        }
        xmax = std::max(xmax, x);
        if (g.c == Censoring::exact) {
            r += g.w;
            sumx += g.w * x;
            sumx2 += g.w * x * x;
        }
    }
    if (!(r > 0) || !std::isfinite(xmax))
        return false;
    const double lbar = sumx / r - xmax;
    const double var = std::max(sumx2 / r - (sumx / r) * (sumx / r), 0.0);
    auto sums = [&](double beta, std::size_t stride, double& failures, double& mean) {
        ShapeSums s;
        double rs = 0, xs = 0;
        for (std::size_t i = 0; i < n; i += stride) {
            const double x = y[i] - xmax;
            if (std::isnan(x))
                continue;
            const Group g = p.groups[i];
            const double w = stride == 1 ? g.w : g.w * static_cast<double>(std::min(stride, n - i));
            const double e = w * std::exp(beta * x);
            s.B += e;
            s.A += e * x;
            s.C += e * x * x;
            s.D += e * x * x * x;
            if (stride != 1 && g.c == Censoring::exact) {
                rs += w;
                xs += w * x;
            }
        }
        failures = stride == 1 ? r : rs;
        mean = stride == 1 ? lbar : xs / rs;
        return s;
    };
    const double lo = 1e-3, hi = 1e3;
    // The shape equation g(beta) = A/B - 1/beta - mean x of the failures
    // rises through its root (g' = C/B - (A/B)^2 + 1/beta^2 > 0): Halley's
    // steps from the start, kept inside the bracket of the signs seen so far
    // (halved geometrically when a step leaves it). Returns the root, or NaN.
    auto solve = [&](double start, std::size_t stride, double tolerance, ShapeSums& last) {
        double below = lo, above = hi;
        double beta = start;
        for (int iteration = 0; iteration < 200; ++iteration) {
            double rs = 0, mean = 0;
            last = sums(beta, stride, rs, mean);
            if (!(rs > 0) || !(last.B > 0))
                return std::nan("");
            const double m = last.A / last.B;
            const double v = last.C / last.B - m * m;
            const double g = m - 1 / beta - mean;
            const double dg = v + 1 / (beta * beta);
            const double d2g = last.D / last.B - 3 * m * (last.C / last.B) + 2 * m * m * m - 2 / (beta * beta * beta);
            if (g < 0)
                below = beta;
            else
                above = beta;
            const double denominator = 2 * dg * dg - g * d2g;
            const double step = denominator > 0 ? 2 * g * dg / denominator : g / dg;
            // Converged: the step is the last correction (at the root it
            // rounds to nothing, and beta is then an end of the bracket, so
            // it must not be taken for a step that left it).
            if (std::fabs(step) <= tolerance * beta)
                return beta - step;
            double next = beta - step;
            if (!(next > below && next < above))
                next = std::sqrt(below * above);
            beta = next;
        }
        return std::nan("");
    };
    // From the shape at the last location of a search (it moves little from
    // one to the next); else, on many groups, from the root of a spread-out
    // subsample of some 4096 of them (within a few percent), else from the
    // spread of the failures. Halley's steps converge cubically: from a few
    // percent, two steps and the pass at the root.
    const double spread_guess = var > 0 ? std::clamp(1.28 / std::sqrt(var), 2 * lo, hi / 2) : 1.0;
    const bool warm = workspace != nullptr && workspace->shape > 2 * lo && workspace->shape < hi / 2;
    double start = warm ? workspace->shape : spread_guess;
    ShapeSums s;
    constexpr std::size_t sampled = 4096;
    if (!warm && n > 8 * sampled) {
        const double guess = solve(spread_guess, n / sampled, 1e-6, s);
        if (guess > 2 * lo && guess < hi / 2)
            start = guess;
    }
    double beta = solve(start, 1, 1e-6, s);
    if (!(beta > 2 * lo && beta < hi / 2)) {
        double rs = 0, mean = 0;
        auto equation = [&](double b) {
            const ShapeSums e = sums(b, 1, rs, mean);
            return e.A / e.B - 1 / b - lbar;
        };
        if (!(equation(lo) < 0) || !(equation(hi) > 0))
            return false;
        beta = solve(spread_guess, 1, 1e-6, s);
        if (!std::isfinite(beta))
            return false;
    }
    if (workspace != nullptr)
        workspace->shape = beta;
    double rs = 0, mean = 0;
    s = sums(beta, 1, rs, mean);
    // mu puts sum w e^z at r; c = beta (mu - xmax) = ln(B / r).
    const double c = std::log(s.B / r);
    theta[0] = xmax + c / beta;
    theta[1] = -std::log(beta);
    theta[2] = location;
    if (!std::isfinite(theta[0]))
        return false;
    if (at != nullptr) {
        // The log-likelihood and its derivatives in (mu, s) at the estimate,
        // from the sums: z = beta x - c, so sum w e^z = e^-c B, sum w z e^z =
        // e^-c (beta A - c B), sum w z^2 e^z = e^-c (beta^2 C - 2 beta c A +
        // c^2 B), and the failures' sum of z is beta (sum of x) - c r.
        *at = Evaluation{};
        if (lost_failure) {
            at->loglik = -inf;
            return true;
        }
        const double e = std::exp(-c);
        const double s0 = e * s.B;
        const double s1 = e * (beta * s.A - c * s.B);
        const double s2 = e * (beta * beta * s.C - 2 * beta * c * s.A + c * c * s.B);
        const double zx = beta * lbar * r - c * r;
        at->loglik = zx - r * theta[1] - (sumx) - s0;
        at->g[0] = -beta * (r - s0);
        at->g[1] = -r - (zx - s1);
        at->h[0][0] = -beta * beta * s0;
        at->h[0][1] = at->h[1][0] = beta * (r - s0 - s1);
        at->h[1][1] = -s2 + zx - s1;
    }
    return true;
}

} // namespace dravik3::detail
