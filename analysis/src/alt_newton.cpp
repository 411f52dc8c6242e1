// Newton's method for the accelerated-life likelihoods with their exact
// Hessian. The units of a level share their location, so the joint
// log-likelihood is a sum over levels of functions of (location, s): each
// level's value, gradient and Hessian in those two come from one pass over
// its rows with second-order forward derivatives (Jet), and the chain rule
// gives them in any model's coordinates: the joint fit's, a level's alone,
// the common-shape model's (a location per level, one s).
#include "alt_internal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace dravik3::detail {

namespace {

// A value with its gradient and Hessian in two variables (mu, s):
// d = (d/dmu, d/ds), h = (d2/dmu2, d2/dmu ds, d2/ds2).
struct Jet {
    double v = 0;
    double d[2] = {0, 0};
    double h[3] = {0, 0, 0};

    Jet() = default;
    Jet(double value) : v(value) {} // NOLINT(google-explicit-constructor): constants mix with jets

    // f(x) from f, f' and f'' at x.v.
    Jet chain(double f, double f1, double f2) const
    {
        Jet r(f);
        r.d[0] = f1 * d[0];
        r.d[1] = f1 * d[1];
        r.h[0] = f1 * h[0] + f2 * d[0] * d[0];
        r.h[1] = f1 * h[1] + f2 * d[0] * d[1];
        r.h[2] = f1 * h[2] + f2 * d[1] * d[1];
        return r;
    }
};

Jet operator+(Jet a, const Jet& b)
{
    a.v += b.v;
    for (int i = 0; i < 2; ++i)
        a.d[i] += b.d[i];
    for (int i = 0; i < 3; ++i)
        a.h[i] += b.h[i];
    return a;
}
Jet operator-(const Jet& a)
{
    Jet r;
    r.v = -a.v;
    for (int i = 0; i < 2; ++i)
        r.d[i] = -a.d[i];
    for (int i = 0; i < 3; ++i)
        r.h[i] = -a.h[i];
    return r;
}
Jet operator-(const Jet& a, const Jet& b)
{
    return a + -b;
}
Jet operator-(Jet a, double b)
{
    a.v -= b;
    return a;
}
Jet operator*(Jet a, double c)
{
    a.v *= c;
    for (double& x : a.d)
        x *= c;
    for (double& x : a.h)
        x *= c;
    return a;
}
Jet operator*(const Jet& a, const Jet& b)
{
    Jet r(a.v * b.v);
    for (int i = 0; i < 2; ++i)
        r.d[i] = a.d[i] * b.v + a.v * b.d[i];
    r.h[0] = a.h[0] * b.v + 2 * a.d[0] * b.d[0] + a.v * b.h[0];
    r.h[1] = a.h[1] * b.v + a.d[0] * b.d[1] + a.d[1] * b.d[0] + a.v * b.h[1];
    r.h[2] = a.h[2] * b.v + 2 * a.d[1] * b.d[1] + a.v * b.h[2];
    return r;
}

Jet exp_of(const Jet& x)
{
    const double e = std::exp(x.v);
    return x.chain(e, e, e);
}
Jet log_of(const Jet& x)
{
    return x.chain(std::log(x.v), 1 / x.v, -1 / (x.v * x.v));
}
Jet log1p_of(const Jet& x)
{
    const double q = 1 / (1 + x.v);
    return x.chain(std::log1p(x.v), q, -q * q);
}
Jet expm1_of(const Jet& x)
{
    const double e = std::exp(x.v);
    return x.chain(std::expm1(x.v), e, e);
}
// ln(e^a - e^b), a > b.
Jet log_diff_exp(const Jet& a, const Jet& b)
{
    const Jet d = b - a;
    if (d.v > -0.6931471805599453)
        return a + log_of(-expm1_of(d));
    return a + log1p_of(-exp_of(d));
}

Jet jet_log_pdf(Family f, const Jet& z)
{
    if (f == Family::sev)
        return z - exp_of(z);
    return z * z * -0.5 - 0.91893853320467274;
}
Jet jet_log_sf(Family f, const Jet& z)
{
    if (f == Family::sev)
        return -exp_of(z);
    double value = 0, q = 0; // q = d/dz ln S(z) = -h(z), h the hazard
    normal_log_sf_of(z.v, value, q);
    // h' = h (h - z), so d2/dz2 ln S = -h (h - z) = -q (q + z).
    return z.chain(value, q, -q * (q + z.v));
}
Jet jet_log_cdf(Family f, const Jet& z)
{
    if (f == Family::sev)
        return log_diff_exp(Jet(0.0), -exp_of(z));
    return jet_log_sf(f, -z);
}

Jet jet_term(Family f, const AltRow& r, const Jet& mu, const Jet& s, const Jet& inv)
{
    auto z = [&](double y) { return (Jet(y) - mu) * inv; };
    switch (r.c) {
    case Censoring::exact: return (jet_log_pdf(f, z(r.ya)) - s) * r.w;
    case Censoring::right: return std::isinf(r.ya) ? Jet(0.0) : jet_log_sf(f, z(r.ya)) * r.w;
    case Censoring::left: return jet_log_cdf(f, z(r.yb)) * r.w;
    case Censoring::interval:
        if (std::isinf(r.ya))
            return jet_log_cdf(f, z(r.yb)) * r.w;
        return log_diff_exp(jet_log_sf(f, z(r.ya)), jet_log_sf(f, z(r.yb))) * r.w;
    }
    return Jet(std::nan(""));
}

bool finite(const Jet& j)
{
    bool ok = std::isfinite(j.v);
    for (double x : j.d)
        ok = ok && std::isfinite(x);
    for (double x : j.h)
        ok = ok && std::isfinite(x);
    return ok;
}

// g(z), g'(z), g''(z) of a one-sided row's term g: ln f (without the -s of
// the density of y), ln S or ln F of the standard family.
struct Terms {
    double g, g1, g2;
};

Terms log_pdf_terms(Family f, double z)
{
    if (f == Family::sev) {
        const double e = std::exp(z);
        return {z - e, 1 - e, -e};
    }
    return {z * z * -0.5 - 0.91893853320467274, -z, -1};
}
Terms log_sf_terms(Family f, double z)
{
    if (f == Family::sev) {
        const double e = std::exp(z);
        return {-e, -e, -e};
    }
    double value = 0, q = 0; // q = d/dz ln S(z) = -h(z), h the hazard
    normal_log_sf_of(z, value, q);
    // h' = h (h - z), so d2/dz2 ln S = -h (h - z) = -q (q + z).
    return {value, q, -q * (q + z)};
}
Terms log_cdf_terms(Family f, double z)
{
    if (f == Family::sev) {
        // ln F = ln(1 - exp(-E)), E = e^z; r = E / (e^E - 1) is its slope
        // and r (1 - E - r) its second derivative.
        const double e = std::exp(z);
        const double value = -e > -0.6931471805599453 ? std::log(-std::expm1(-e)) : std::log1p(-std::exp(-e));
        const double r = e / std::expm1(e);
        return {value, r, r * (1 - e - r)};
    }
    // ln F(z) = ln S(-z): its slope -q and second derivative -q (q - z), q
    // the slope of ln S at -z.
    double value = 0, q = 0;
    normal_log_sf_of(-z, value, q);
    return {value, -q, -q * (q - z)};
}

// A level's log-likelihood (with its share of the Jacobian) in (mu, s).
// The one-sided rows' terms w g(z), z = (y - mu) e^-s, are gathered as the
// sums of w g, w g', w g' z, w g'', w g'' z and w g'' z^2, from which their
// derivatives in (mu, s) follow: one pass with one exponential a row for
// the Weibull. Intervals with two finite ends go through jets.
bool level_jet(const AltProblem& p, std::size_t level, double mu, double s, Jet& out)
{
    const double sd = p.has_spread ? s : 0.0;
    const double inv = std::exp(-sd);
    double v = 0, a = 0, b = 0, c = 0, d = 0, e = 0, exact = 0, jacobian = 0;
    Jet intervals(0.0);
    bool any_interval = false;
    for (std::size_t i = p.starts[level]; i < p.starts[level + 1]; ++i) {
        const AltRow& r = p.rows[i];
        double z = 0;
        Terms t{};
        switch (r.c) {
        case Censoring::exact:
            z = (r.ya - mu) * inv;
            t = log_pdf_terms(p.family, z);
            exact += r.w;
            if (p.log_time)
                jacobian -= r.w * r.ya;
            break;
        case Censoring::right:
            if (std::isinf(r.ya))
                continue;
            z = (r.ya - mu) * inv;
            t = log_sf_terms(p.family, z);
            break;
        case Censoring::left:
            z = (r.yb - mu) * inv;
            t = log_cdf_terms(p.family, z);
            break;
        case Censoring::interval:
            if (std::isinf(r.ya)) {
                z = (r.yb - mu) * inv;
                t = log_cdf_terms(p.family, z);
                break;
            }
            {
                Jet m(mu), sj(sd);
                m.d[0] = 1;
                if (p.has_spread)
                    sj.d[1] = 1;
                intervals = intervals + jet_term(p.family, r, m, sj, exp_of(-sj));
                any_interval = true;
            }
            continue;
        }
        const double wg1 = r.w * t.g1, wg2 = r.w * t.g2;
        v += r.w * t.g;
        a += wg1;
        b += wg1 * z;
        c += wg2;
        d += wg2 * z;
        e += wg2 * z * z;
    }
    // dz/dmu = -e^-s, dz/ds = -z, d2z/dmu ds = e^-s, d2z/ds2 = z.
    out = Jet(v - exact * sd + jacobian);
    out.d[0] = -inv * a;
    out.h[0] = inv * inv * c;
    if (p.has_spread) {
        out.d[1] = -b - exact;
        out.h[1] = inv * (d + a);
        out.h[2] = e + b;
    }
    if (any_interval)
        out = out + intervals;
    return finite(out);
}

// The Cholesky solve of (A + lambda I) x = b, A symmetric positive
// definite after the shift; false otherwise.
bool solve_shifted(const std::vector<double>& a, std::size_t n, double lambda, const std::vector<double>& b,
                   std::vector<double>& x)
{
    std::vector<double> l(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double sum = a[i * n + j] + (i == j ? lambda : 0.0);
            for (std::size_t q = 0; q < j; ++q)
                sum -= l[i * n + q] * l[j * n + q];
            if (i == j) {
                if (!(sum > 0) || !std::isfinite(sum))
                    return false;
                l[i * n + i] = std::sqrt(sum);
            } else {
                l[i * n + j] = sum / l[j * n + j];
            }
        }
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = b[i];
        for (std::size_t q = 0; q < i; ++q)
            sum -= l[i * n + q] * y[q];
        y[i] = sum / l[i * n + i];
    }
    x.assign(n, 0.0);
    for (std::size_t i = n; i-- > 0;) {
        double sum = y[i];
        for (std::size_t q = i + 1; q < n; ++q)
            sum -= l[q * n + i] * x[q];
        x[i] = sum / l[i * n + i];
    }
    return true;
}

} // namespace

// Newton's method damped by Levenberg and Marquardt's shift: maximises f
// from u. True when it converged (the Newton decrement below 1e-18 of the
// value's size, or a step below 1e-13; that last step taken); u, and the
// value and Hessian h before that step, at the end.
bool newton_maximise(const Evaluator& f, std::vector<double>& u, double& value, std::vector<double>& h,
                     std::vector<double>* gradient)
{
    const std::size_t n = u.size();
    std::vector<double> g(n), minus_h(n * n), step, trial(n), tg(n), th(n * n);
    if (!f(u, value, g, h))
        return false;
    double lambda = 0;
    for (int it = 0; it < 200; ++it) {
        for (std::size_t i = 0; i < n * n; ++i)
            minus_h[i] = -h[i];
        double scale = 0;
        for (std::size_t i = 0; i < n; ++i)
            scale = std::max(scale, std::fabs(minus_h[i * n + i]));
        if (!solve_shifted(minus_h, n, lambda * scale, g, step)) {
            lambda = std::max(lambda * 10, 1e-8);
            if (lambda > 1e12)
                return false;
            continue;
        }
        double decrement = 0, longest = 0;
        for (std::size_t i = 0; i < n; ++i) {
            decrement += g[i] * step[i];
            longest = std::max(longest, std::fabs(step[i]));
        }
        if (lambda == 0 && (decrement < 1e-18 * (1 + std::fabs(value)) || longest < 1e-13)) {
            // The last step is taken without a pass of its own: it changes
            // the value by less than its rounding, but along a direction the
            // data determine poorly it may move the estimate by 1e-9.
            for (std::size_t i = 0; i < n; ++i)
                u[i] += step[i];
            if (gradient != nullptr)
                *gradient = g;
            return true;
        }
        // No coordinate moves by more than 2 at once.
        const double cap = longest > 2 ? 2 / longest : 1;
        for (std::size_t i = 0; i < n; ++i)
            trial[i] = u[i] + cap * step[i];
        double tv = 0;
        if (f(trial, tv, tg, th) && tv >= value - 1e-12 * (1 + std::fabs(value))) {
            const bool flat = std::fabs(tv - value) <= 1e-15 * (1 + std::fabs(value)) && longest < 1e-9;
            u = trial;
            value = tv;
            g = tg;
            h = th;
            lambda = lambda < 1e-6 ? 0 : lambda / 10;
            if (flat && lambda == 0) {
                if (gradient != nullptr)
                    *gradient = g;
                return true;
            }
        } else {
            lambda = std::max(lambda * 10, 1e-6);
            if (lambda > 1e12)
                return false;
        }
    }
    return false;
}

bool alt_derivatives(const AltProblem& p, const double* u, double& ll, double* grad,
                     double (&hess)[max_coordinates][max_coordinates])
{
    const int n = p.n();
    const int k = p.stresses;
    ll = 0;
    for (int i = 0; i < n; ++i) {
        grad[i] = 0;
        for (int j = 0; j < n; ++j)
            hess[i][j] = 0;
    }
    for (std::size_t l = 0; l + 1 < p.starts.size(); ++l) {
        if (p.starts[l] == p.starts[l + 1])
            continue;
        const StressRow& x = p.stress[l];
        double G[max_coordinates] = {1};
        double eta = u[0] + x.offset;
        for (int j = 0; j < k; ++j) {
            G[1 + j] = x.x[j];
            eta += u[1 + j] * x.x[j];
        }
        const double mu = p.exp_mean ? std::exp(eta) : eta;
        // s of the level and its derivatives: 1 in the common spread's
        // coordinate, or 1 and x'_1 in s0 and s1.
        const double s = spread_of(p, u, x);
        const int ns = !p.has_spread ? 0 : (p.varying_spread ? 2 : 1);
        const int s_at = k + 1;
        const double S[2] = {1.0, p.varying_spread ? x.x[0] : 0.0};
        Jet J;
        if (!level_jet(p, l, mu, s, J))
            return false;
        const double m1 = p.exp_mean ? mu : 1.0, m2 = p.exp_mean ? mu : 0.0;
        ll += J.v;
        const double hmm = J.h[0] * m1 * m1 + J.d[0] * m2;
        for (int i = 0; i <= k; ++i) {
            grad[i] += J.d[0] * m1 * G[i];
            for (int j = 0; j <= k; ++j)
                hess[i][j] += hmm * G[i] * G[j];
            for (int a = 0; a < ns; ++a) {
                hess[i][s_at + a] += J.h[1] * m1 * G[i] * S[a];
                hess[s_at + a][i] += J.h[1] * m1 * G[i] * S[a];
            }
        }
        for (int a = 0; a < ns; ++a) {
            grad[s_at + a] += J.d[1] * S[a];
            for (int b = 0; b < ns; ++b)
                hess[s_at + a][s_at + b] += J.h[2] * S[a] * S[b];
        }
    }
    bool ok = std::isfinite(ll);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            ok = ok && std::isfinite(hess[i][j]);
    return ok;
}

bool newton_alt(const AltProblem& p, double* u, double& ll, AltCurvature* at)
{
    const int n = p.n();
    const Evaluator f = [&p, n](const std::vector<double>& x, double& v, std::vector<double>& g,
                                std::vector<double>& h) {
        double H[max_coordinates][max_coordinates];
        if (!alt_derivatives(p, x.data(), v, g.data(), H))
            return false;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                h[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)] = H[i][j];
        return true;
    };
    std::vector<double> x(u, u + n), h(static_cast<std::size_t>(n) * static_cast<std::size_t>(n)), g;
    if (!newton_maximise(f, x, ll, h, &g))
        return false;
    std::copy(x.begin(), x.end(), u);
    if (at != nullptr) {
        at->known = true;
        for (int i = 0; i < n && i < max_coordinates; ++i) {
            at->grad[i] = g[static_cast<std::size_t>(i)];
            for (int j = 0; j < n && j < max_coordinates; ++j)
                at->hess[i][j] = h[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)];
        }
    }
    return true;
}

bool newton_level(const AltProblem& p, int level, double& mu, double& s, double& ll)
{
    const auto l = static_cast<std::size_t>(level);
    const std::size_t n = p.has_spread ? 2 : 1;
    const Evaluator f = [&p, l, n](const std::vector<double>& x, double& v, std::vector<double>& g,
                                   std::vector<double>& h) {
        Jet J;
        if (!level_jet(p, l, x[0], n == 2 ? x[1] : 0.0, J))
            return false;
        v = J.v;
        g[0] = J.d[0];
        h[0] = J.h[0];
        if (n == 2) {
            g[1] = J.d[1];
            h[1] = h[2] = J.h[1];
            h[3] = J.h[2];
        }
        return true;
    };
    std::vector<double> x{mu};
    if (n == 2)
        x.push_back(s);
    std::vector<double> h(n * n);
    if (!newton_maximise(f, x, ll, h))
        return false;
    // A maximum: the Hessian negative definite there.
    std::vector<double> minus(n * n), dummy, b(n, 0.0);
    for (std::size_t i = 0; i < n * n; ++i)
        minus[i] = -h[i];
    if (!solve_shifted(minus, n, 0, b, dummy))
        return false;
    mu = x[0];
    s = n == 2 ? x[1] : 0;
    return true;
}

bool newton_common_shape(const AltProblem& p, const std::vector<int>& levels, const std::vector<double>& mu0,
                         double s0, double& ll)
{
    const std::size_t m = levels.size();
    const std::size_t n = m + 1;
    const Evaluator f = [&](const std::vector<double>& x, double& v, std::vector<double>& g, std::vector<double>& h) {
        std::fill(g.begin(), g.end(), 0.0);
        std::fill(h.begin(), h.end(), 0.0);
        v = 0;
        for (std::size_t j = 0; j < m; ++j) {
            Jet J;
            if (!level_jet(p, static_cast<std::size_t>(levels[j]), x[j], x[m], J))
                return false;
            v += J.v;
            g[j] = J.d[0];
            g[m] += J.d[1];
            h[j * n + j] = J.h[0];
            h[j * n + m] = h[m * n + j] = J.h[1];
            h[m * n + m] += J.h[2];
        }
        return std::isfinite(v);
    };
    std::vector<double> x = mu0;
    x.push_back(s0);
    std::vector<double> h(n * n);
    return newton_maximise(f, x, ll, h);
}

} // namespace dravik3::detail
