// The log-likelihood of a life-stress model over the rows of its levels,
// with its exact gradient from dual numbers, its starting point, and the
// fits of each level alone and of the common-shape model.
#include "alt_internal.h"
#include "fit_internal.h"

#include "small_matrix.h"

#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>

namespace dravik3::detail {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Works for plain doubles when only the value is wanted and for dual numbers when the gradient is
// too. The sum leaves out the Jacobian, so both callers add p.jacobian themselves.
template <class T>
T joint_sum(const AltProblem& p, const T* u)
{
    // The spread is taken at the first level's stress and, when it is common to the levels, holds
    // for the whole loop, with one exponential in all. With a varying spread it is taken again at
    // each level.
    T s = spread_of(p, u, p.stress.front());
    T inv = exp_of(-s);
    T sum(0.0);
    // starts holds one entry more than there are levels: level l owns rows starts[l] up to but not
    // including starts[l + 1], and an empty level adds nothing.
    for (std::size_t l = 0; l + 1 < p.starts.size(); ++l) {
        const T mu = location_of(p, u, p.stress[l]);
        if (p.varying_spread) {
            s = spread_of(p, u, p.stress[l]);
            inv = exp_of(-s);
        }
        for (std::size_t i = p.starts[l]; i < p.starts[l + 1]; ++i)
            sum += row_term(p.family, p.rows[i], mu, s, inv);
    }
    return sum;
}

template <int N>
bool joint_gradient(const AltProblem& p, const double* u, double& ll, double* grad)
{
    // Coordinate i is seeded with derivative 1 in slot i and 0 elsewhere, so a single pass over
    // the rows yields all N partial derivatives.
    Dual<N> x[N];
    for (int i = 0; i < N; ++i)
        x[i] = Dual<N>::variable(u[i], i);
    const Dual<N> sum = joint_sum(p, x);
    // The Jacobian does not depend on u: it shifts the value and leaves the gradient as it is.
    ll = sum.v + p.jacobian;
    bool finite = std::isfinite(ll);
    for (int i = 0; i < N; ++i) {
        grad[i] = sum.d[static_cast<std::size_t>(i)];
        finite = finite && std::isfinite(grad[i]);
    }
    return finite;
}

// One level's log-likelihood at its own location mu (ln L, or L for the
// normal) and s, with the gradient in (mu, s) when grad is not null.
bool level_loglik(const AltProblem& p, int level, double mu, double s, double& ll, double* grad)
{
    const std::size_t from = p.starts[static_cast<std::size_t>(level)];
    const std::size_t to = p.starts[static_cast<std::size_t>(level) + 1];
    // The density of t, not of ln t: the level's share of the Jacobian.
    double jacobian = 0;
    // Only an exact row enters through a density, which picks up the factor 1/t when ln t is
    // turned back to t; censored rows are probabilities and need none. Two units failing at t = 10
    // add -2 ln 10 = -4.605.
    if (p.log_time)
        for (std::size_t i = from; i < to; ++i)
            if (p.rows[i].c == Censoring::exact)
                jacobian -= p.rows[i].w * p.rows[i].ya;
    if (grad == nullptr) {
        const double inv = std::exp(-s);
        double sum = 0;
        for (std::size_t i = from; i < to; ++i)
            sum += row_term(p.family, p.rows[i], mu, s, inv);
        ll = sum + jacobian;
        return std::isfinite(ll);
    }
    const Dual<2> m = Dual<2>::variable(mu, 0);
    // Without a spread, s enters as a constant with no derivative, so grad[1] comes out 0.
    const Dual<2> sd = p.has_spread ? Dual<2>::variable(s, 1) : Dual<2>(s);
    const Dual<2> inv = exp_of(-sd);
    Dual<2> sum(0.0);
    for (std::size_t i = from; i < to; ++i)
        sum += row_term(p.family, p.rows[i], m, sd, inv);
    ll = sum.v + jacobian;
    grad[0] = sum.d[0];
    grad[1] = sum.d[1];
    return std::isfinite(ll) && std::isfinite(grad[0]) && std::isfinite(grad[1]);
}

// The failure's value on the distribution's scale for a start: the exact
// time, an interval's midpoint, half a left-censored time; a suspension's
// own time when `suspensions` (else NaN).
double start_value(const AltProblem& p, const AltRow& r, bool suspensions)
{
    const double ln2 = 0.69314718055994531;
    switch (r.c) {
    case Censoring::exact: return r.ya;
    // A suspension at time zero is minus infinity on the log scale and tells nothing, so it gives
    // NaN, which callers skip.
    case Censoring::right: return suspensions && std::isfinite(r.ya) ? r.ya : nan;
    // Half of t is ln t - ln 2 on the log scale: t = 10 gives ln 5 = 1.609.
    case Censoring::left: return p.log_time ? r.yb - ln2 : r.yb / 2;
    case Censoring::interval:
        // An interval starting at minus infinity has no midpoint and is treated as left-censored.
        // With two finite ends on the log scale the midpoint is the geometric mean: 10 to 40 gives
        // ln 20.
        if (std::isinf(r.ya))
            return p.log_time ? r.yb - ln2 : r.yb / 2;
        return (r.ya + r.yb) / 2;
    }
    return nan;
}

// Mean and standard deviation of the start values of rows [from, to).
void moments(const AltProblem& p, std::size_t from, std::size_t to, double& mean, double& sd)
{
    // Weighted running updates of the mean and the squared deviations, in one pass. Values 2 and 4
    // with weights 1 and 3 give m = 2, q = 0, then m = 2 + 3/4 * 2 = 3.5 and q = 3 * 2 * 0.5 = 3,
    // so sd = sqrt(3/4) = 0.866. With no usable row both results are 0.
    double w = 0, m = 0, q = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double y = start_value(p, p.rows[i], false);
        if (std::isnan(y))
            continue;
        w += p.rows[i].w;
        const double d = y - m;
        m += p.rows[i].w / w * d;
        q += p.rows[i].w * d * (y - m);
    }
    mean = m;
    sd = w > 0 ? std::sqrt(q / w) : 0;
}

} // namespace

// The switch turns the run-time number of coordinates into the compile-time size of the dual
// numbers. With a gradient asked for, a count outside 2 to 5 returns false and leaves ll and grad
// unwritten.
bool alt_loglik(const AltProblem& p, const double* u, double& ll, double* grad)
{
    if (grad == nullptr) {
        ll = joint_sum(p, u) + p.jacobian;
        return std::isfinite(ll);
    }
    switch (p.n()) {
    case 2: return joint_gradient<2>(p, u, ll, grad);
    case 3: return joint_gradient<3>(p, u, ll, grad);
    case 4: return joint_gradient<4>(p, u, ll, grad);
    case 5: return joint_gradient<5>(p, u, ll, grad);
    default: return false;
    }
}

// Flattens the levels into one array of rows, on the log scale where the distribution calls for
// it, and standardises the stresses. The centres and spreads go to cov, since coefficients found
// in these coordinates mean nothing without them.
AltProblem make_alt_problem(const std::vector<StressLevel>& levels, AltDistribution d, const RelationshipInfo& r,
                            const std::vector<StressTransform>& t, AltCovariance& cov)
{
    AltProblem p;
    const AltDistributionInfo& info = info_of(d);
    p.family = d == AltDistribution::lognormal || d == AltDistribution::normal ? Family::normal : Family::sev;
    p.log_time = info.log_time;
    p.has_spread = d != AltDistribution::exponential;
    p.exp_mean = d == AltDistribution::normal;
    p.stresses = static_cast<int>(t.size());
    std::size_t total = 0;
    for (const StressLevel& level : levels)
        total += level.data.observations().size();
    p.rows.reserve(total);
    for (std::size_t l = 0; l < levels.size(); ++l) {
        p.starts.push_back(p.rows.size());
        p.stress.push_back(transformed(r, t, levels[l].stress, "stress level " + std::to_string(l + 1),
                                       static_cast<int>(l)));
        // Each level's units in the fits' one order: the same units give
        // the same bits whatever the order they were given in.
        LifeData storage;
        for (const Observation& o : canonical(levels[l].data, storage).observations()) {
            AltRow row;
            row.w = static_cast<double>(o.count);
            row.c = o.censoring;
            row.level = static_cast<int>(l);
            if (p.log_time) {
                // A lower end of zero becomes minus infinity, which the later code tests for: an
                // interval from zero counts as left-censored, and a suspension at zero has no
                // share in the start.
                row.ya = o.lower > 0 ? std::log(o.lower) : -inf;
                row.yb = o.censoring == Censoring::right ? inf : std::log(o.upper);
                if (o.censoring == Censoring::exact)
                    p.jacobian -= row.w * row.ya;
            } else {
                // On the unlogged scale a left-censored row reaches down to minus infinity, not to
                // zero, whatever its lower field holds.
                row.ya = o.censoring == Censoring::left ? -inf : o.lower;
                row.yb = o.censoring == Censoring::right ? inf : o.upper;
            }
            p.rows.push_back(row);
        }
    }
    // The closing entry lets the last level's range be read like the others.
    p.starts.push_back(p.rows.size());
    // Centre and scale each transformed stress over the units, so that the
    // coordinates are of one size and nearly uncorrelated.
    cov.stresses = p.stresses;
    for (int j = 0; j < p.stresses; ++j) {
        double w = 0, m = 0, q = 0;
        for (const AltRow& row : p.rows) {
            const double x = p.stress[static_cast<std::size_t>(row.level)].x[j];
            w += row.w;
            const double dx = x - m;
            m += row.w / w * dx;
            q += row.w * dx * (x - m);
        }
        const double sd = w > 0 ? std::sqrt(q / w) : 0;
        cov.centre[j] = m;
        // A stress that does not vary over the units would divide by zero, so its spread is taken
        // as 1 and its coordinate is 0 at each level that has units. Two equally weighted levels
        // at 2 and 4 have centre 3 and spread 1, and become -1 and 1.
        cov.spread[j] = sd > 0 ? sd : 1;
        for (StressRow& level : p.stress)
            level.x[j] = (level.x[j] - m) / cov.spread[j];
    }
    return p;
}

// The chosen levels are renumbered in the order given, but their stresses keep the standardisation
// of the whole problem, so coordinates fitted here compare directly with those of p.
AltProblem subproblem(const AltProblem& p, const std::vector<int>& levels)
{
    AltProblem q = p;
    q.rows.clear();
    q.starts.clear();
    q.stress.clear();
    // The copy carried the Jacobian of all the rows; it is gathered again from the exact rows that
    // are kept.
    q.jacobian = 0;
    for (std::size_t j = 0; j < levels.size(); ++j) {
        q.starts.push_back(q.rows.size());
        const auto l = static_cast<std::size_t>(levels[j]);
        q.stress.push_back(p.stress[l]);
        for (std::size_t i = p.starts[l]; i < p.starts[l + 1]; ++i) {
            AltRow r = p.rows[i];
            r.level = static_cast<int>(j);
            if (q.log_time && r.c == Censoring::exact)
                q.jacobian -= r.w * r.ya;
            q.rows.push_back(r);
        }
    }
    q.starts.push_back(q.rows.size());
    return q;
}

void level_location(const AltProblem& p, const double* u, int level, double& mu, double& s)
{
    mu = location_of(p, u, p.stress[static_cast<std::size_t>(level)]);
    s = spread_of(p, u, p.stress[static_cast<std::size_t>(level)]);
}

// u is output only: the start is built here and then handed to maximise_alt_from. False comes back
// early when the least-squares matrix cannot be inverted.
bool maximise_alt(const AltProblem& p, double* u, double& ll, AltCurvature* at)
{
    // Least squares of the failures' values, the suspensions' taken as
    // failures, on the standardised stresses: the start. The units of a
    // level share their stresses, so each level's weight and weighted sum
    // are gathered first.
    const int k = 1 + p.stresses;
    const std::size_t levels = p.starts.size() - 1;
    std::vector<double> level_w(levels, 0.0), level_y(levels, 0.0);
    for (std::size_t l = 0; l < levels; ++l)
        for (std::size_t i = p.starts[l]; i < p.starts[l + 1]; ++i) {
            double y = start_value(p, p.rows[i], true);
            if (std::isnan(y))
                continue;
            // On the unlogged scale the regression is still on ln t, because the normal's mean is
            // the exponential of the linear form. The floor keeps the logarithm finite for values
            // at or below zero.
            if (!p.log_time)
                y = std::log(std::max(y, 1e-300));
            level_w[l] += p.rows[i].w;
            level_y[l] += p.rows[i].w * y;
        }
    double a[max_coordinates][max_coordinates] = {};
    double b[max_coordinates] = {};
    for (std::size_t l = 0; l < levels; ++l) {
        double x[max_coordinates] = {1};
        for (int j = 0; j < p.stresses; ++j)
            x[1 + j] = p.stress[l].x[j];
        // The normal equations, with x the same for all units of a level: the gathered sums give
        // the same matrix and right-hand side as going unit by unit.
        for (int i = 0; i < k; ++i) {
            b[i] += level_y[l] * x[i];
            for (int j = 0; j < k; ++j)
                a[i][j] += level_w[l] * x[i] * x[j];
        }
    }
    double inv[max_coordinates][max_coordinates] = {};
    if (!invert_spd(a, k, inv))
        return false;
    for (int i = 0; i < k; ++i) {
        u[i] = 0;
        for (int j = 0; j < k; ++j)
            u[i] += inv[i][j] * b[j];
    }
    if (p.has_spread) {
        // The residuals are those of the failures alone; suspensions helped place the line but are
        // left out of the scatter about it.
        double w = 0, ss = 0, scale = 0;
        for (std::size_t l = 0; l < levels; ++l) {
            double fit = u[0];
            for (int j = 0; j < p.stresses; ++j)
                fit += u[1 + j] * p.stress[l].x[j];
            const double e_fit = p.log_time ? 0.0 : std::exp(fit);
            for (std::size_t i = p.starts[l]; i < p.starts[l + 1]; ++i) {
                const AltRow& r = p.rows[i];
                double y = start_value(p, r, false);
                if (std::isnan(y))
                    continue;
                if (!p.log_time) {
                    scale += r.w * e_fit;
                    y = std::log(std::max(y, 1e-300));
                }
                w += r.w;
                ss += r.w * (y - fit) * (y - fit);
            }
        }
        // The floor matters when the line passes through every point, as with one failure at each
        // of two levels and one stress: the scatter is 0 and its logarithm would be minus
        // infinity.
        const double sd = std::max(w > 0 ? std::sqrt(ss / w) : 0.0, 0.05);
        // The normal's sd from the relative spread of ln t at the mean time.
        u[k] = p.log_time ? std::log(sd) : std::log(sd * (w > 0 ? scale / w : 1));
        // The smallest extreme value distribution has its mean Euler's constant times the scale
        // below its location, so the fitted mean is raised by that much: 0.289 for sd = 0.5.
        if (p.family == Family::sev)
            u[0] += 0.57721566490153286 * sd;
    }
    // A zero slope starts every level at the same spread.
    if (p.varying_spread)
        u[k + 1] = 0;
    return maximise_alt_from(p, u, ll, at);
}

bool maximise_alt_from(const AltProblem& p, double* u, double& ll, AltCurvature* at)
{
    // Newton's method with the exact Hessian; the general maximiser where
    // it does not converge.
    if (at != nullptr)
        at->known = false;
    double start[max_coordinates];
    std::copy(u, u + p.n(), start);
    if (newton_alt(p, u, ll, at))
        return true;
    std::copy(start, start + p.n(), u);
    const Objective f = [&p](const double* x, double& value, double* grad) { return alt_loglik(p, x, value, grad); };
    // On this path at->known stays false, so a caller wanting the curvature cannot take it from
    // at.
    return maximise_general(f, p.n(), u, ll, 1000);
}

// Tries Newton from the caller's start, then Newton from the rows' moments, then the general
// maximiser. mu and s are written only on success, while ll may be overwritten by a failed
// attempt.
bool fit_level_alone(const AltProblem& p, int level, double& mu, double& s, double& ll, const double* start)
{
    if (start != nullptr) {
        double m = start[0], sv = p.has_spread ? start[1] : 0.0;
        if (newton_level(p, level, m, sv, ll)) {
            mu = m;
            s = sv;
            return true;
        }
    }
    const std::size_t from = p.starts[static_cast<std::size_t>(level)];
    const std::size_t to = p.starts[static_cast<std::size_t>(level) + 1];
    double mean = 0, sd = 0;
    moments(p, from, to, mean, sd);
    // Keeps the logarithm finite when the failures coincide: all at 100 on the unlogged scale
    // gives a starting sd of 0.1.
    sd = std::max(sd, p.log_time ? 0.05 : 1e-3 * std::fabs(mean));
    double u[2] = {mean + (p.family == Family::sev ? 0.57721566490153286 * sd : 0.0), p.has_spread ? std::log(sd) : 0};
    {
        double m = u[0], sv = u[1];
        if (newton_level(p, level, m, sv, ll)) {
            mu = m;
            s = sv;
            return true;
        }
    }
    const int n = p.has_spread ? 2 : 1;
    // level_loglik writes two derivatives whatever the model, so they land in a local pair and
    // only the first n are passed on.
    const Objective f = [&p, level, n](const double* x, double& value, double* grad) {
        double g[2] = {};
        const bool ok = level_loglik(p, level, x[0], n == 2 ? x[1] : 0.0, value, grad != nullptr ? g : nullptr);
        if (grad != nullptr)
            std::copy(g, g + n, grad);
        return ok;
    };
    if (!maximise_general(f, n, u, ll, 1000))
        return false;
    double h[max_coordinates][max_coordinates] = {}, v[max_coordinates][max_coordinates] = {};
    if (!hessian_of(f, n, u, h) || !covariance_from(h, n, v))
        return false;
    // The general maximiser's word is not enough: g'Vg estimates twice the log-likelihood still to
    // be gained, and a point where it is not below 1e-8 is refused. Written as a negation, the
    // test also turns away NaN.
    double value = 0, g[2] = {};
    f(u, value, g);
    double decrement = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            decrement += g[i] * v[i][j] * g[j];
    if (!(decrement < 1e-8))
        return false;
    mu = u[0];
    s = n == 2 ? u[1] : 0;
    return true;
}

// mu0 runs parallel to levels, one starting location for each. Only the maximised ll is handed
// back; the locations and the common s are dropped.
bool fit_common_shape(const AltProblem& p, const std::vector<int>& levels, const std::vector<double>& mu0,
                      double s0, double& ll)
{
    if (newton_common_shape(p, levels, mu0, s0, ll))
        return true;
    // Else the spread's profile: at each s every level's own location is
    // maximised alone; the profile's slope in s is the partial derivative
    // there.
    std::vector<double> mu = mu0;
    // The profile keeps state between calls: mu holds the locations last found, so each inner
    // search starts near its answer when s has moved little.
    const Objective profile = [&](const double* x, double& value, double* grad) {
        double sum = 0, slope = 0;
        for (std::size_t j = 0; j < levels.size(); ++j) {
            const int level = levels[j];
            const Objective inner = [&p, level, x](const double* m, double& v, double* g) {
                double both[2] = {};
                const bool ok = level_loglik(p, level, m[0], x[0], v, g != nullptr ? both : nullptr);
                if (g != nullptr)
                    g[0] = both[0];
                return ok;
            };
            double m = mu[j], v = 0;
            if (!maximise_general(inner, 1, &m, v, 200))
                return false;
            double g[2] = {};
            // A second pass at the maximising m fetches the slope in s. The slope in m is near
            // zero there, so the movement of m with s adds nothing to the profile's slope.
            if (!level_loglik(p, level, m, x[0], v, g))
                return false;
            mu[j] = m;
            sum += v;
            slope += g[1];
        }
        value = sum;
        if (grad != nullptr)
            grad[0] = slope;
        return std::isfinite(sum);
    };
    double s = s0;
    return maximise_general(profile, 1, &s, ll, 200);
}

// A two-sided level leaves half the remainder in each tail: 0.95 looks up 0.975 and gives 1.960,
// while one-sided it looks up 0.95 and gives 1.645.
double z_of(double level, Sides sides)
{
    const boost::math::normal_distribution<double> normal;
    return boost::math::quantile(normal, sides == Sides::two_sided ? (1 + level) / 2 : level);
}

} // namespace dravik3::detail
