// The fitted distribution at a stress: the life, the mean life, B lives,
// the reliability at a time and the acceleration factor between two
// stresses, each with Fisher bounds by the delta method from the fit's
// covariance on its standardised coordinates.
#include "alt_internal.h"

#include "dravik3/error.h"

#include "entry_guard.h"
#include "number_text.h"

#include <boost/math/special_functions/digamma.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace dravik3 {

namespace {

using detail::max_coordinates;

// Evaluates a fitted life-stress model at given stresses. log_life and log_spread yield ln L and
// ln sigma with their gradients in the fit's coordinates, and each quantity is assembled from
// these as a value and gradient in a Linear. se_of combines the gradient with the covariance, and
// positive or linear turns the result into an Estimate with bounds; a reliability gets its bounds
// on the z scale instead. log_life has to run before log_spread, because it is the one that checks
// the number of stresses.
constexpr double inf = std::numeric_limits<double>::infinity();

// A quantity of the coordinates with its gradient.
struct Linear {
    // The gradient starts at zero, so coordinates a quantity does not depend on add nothing to its
    // variance.
    double value = 0;
    double g[max_coordinates] = {};
};

// The variance is g'Vg. With g = (1, 2) and a diagonal V of 0.04 and 0.01 it is 0.04 + 4 * 0.01 =
// 0.08, a standard error of about 0.283.
double se_of(const AltCovariance& c, const Linear& q)
{
    double var = 0;
    for (int i = 0; i < c.n; ++i)
        for (int j = 0; j < c.n; ++j)
            var += q.g[i] * c.v[i][j] * q.g[j];
    // Rounding can leave a variance that should be 0 slightly negative, which would make the root
    // NaN.
    return std::sqrt(std::max(var, 0.0));
}

// ln L at the stress: eta = a' + sum c'_j x'_j + offset.
Linear log_life(const AltFit& f, const std::vector<double>& stress, const std::string& what)
{
    const RelationshipInfo& r = info_of(f.relationship);
    const AltCovariance& c = f.covariance;
    // This has to precede transformed, which reads one stress per transform without checking the
    // length.
    if (stress.size() != f.transforms.size())
        throw InvalidArgument(what + " has " + std::to_string(stress.size()) + " stresses; the fit has " +
                                  std::to_string(f.transforms.size()),
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "stresses"},
                                      {"value", static_cast<double>(stress.size()), ""}}});
    // Level -1 marks a stress asked for, so a bad value is reported as an invalid argument under
    // the name in `what`.
    const detail::StressRow row = detail::transformed(r, f.transforms, stress, what, -1);
    Linear q;
    // u[0] is ln L at the centre of the covariates, before the offset; the slopes follow from
    // u[1], and spread coordinates sit at the end.
    q.value = c.u[0] + row.offset;
    q.g[0] = 1;
    for (int j = 0; j < c.stresses; ++j) {
        // The covariance belongs to centred and scaled covariates, so the same standardisation
        // must be applied here. A covariate of 0.0025 with centre 0.0027 and spread 0.0002 becomes
        // -1.
        const double x = (row.x[j] - c.centre[j]) / c.spread[j];
        q.value += c.u[1 + j] * x;
        q.g[1 + j] = x;
    }
    return q;
}

// s = ln sigma at the stress with its gradient: the common spread's
// coordinate, or s0 + s1 x'_1 when the spread varies with the stress.
Linear log_spread(const AltFit& f, const std::vector<double>& stress, const std::string& what)
{
    const AltCovariance& c = f.covariance;
    Linear q;
    // Without a spread coordinate the result is 0 with a zero gradient, which agrees with the
    // sigma of 1 the callers use.
    if (!c.has_spread)
        return q;
    if (!c.varying_spread) {
        q.value = c.u[c.n - 1];
        q.g[c.n - 1] = 1;
        return q;
    }
    // With a varying spread the last two coordinates are its intercept and its slope, and the
    // slope acts on the first stress alone.
    const detail::StressRow row = detail::transformed(info_of(f.relationship), f.transforms, stress, what, -1);
    const double x = (row.x[0] - c.centre[0]) / c.spread[0];
    q.value = c.u[c.n - 2] + c.u[c.n - 1] * x;
    q.g[c.n - 2] = 1;
    q.g[c.n - 1] = x;
    return q;
}

// q += k * s's gradient.
void add_spread(Linear& q, double k, const Linear& s)
{
    // Skipping zero entries also keeps an infinite k from turning an unrelated coordinate into
    // NaN, as 0 times infinity would.
    for (int i = 0; i < max_coordinates; ++i)
        if (s.g[i] != 0)
            q.g[i] += k * s.g[i];
}

// An estimate of a positive quantity from its logarithm.
Estimate positive(const AltFit& f, const std::string& name, const Linear& ln)
{
    Estimate e;
    e.name = name;
    e.value = std::exp(ln.value);
    // Beyond a logarithm of about 709.8 the exponential overflows to infinity; a NaN is caught by
    // the same test.
    if (!std::isfinite(e.value))
        throw NotEstimable("the " + name + " at this stress is beyond the range of a double",
                           Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), name}}});
    e.has_bounds = f.has_bounds;
    if (f.has_bounds) {
        const double w = detail::z_of(f.level, f.sides) * se_of(f.covariance, ln);
        // The bounds are symmetric in the logarithm and so stay positive: a value of 1000 with w =
        // 0.2 gives about 819 to 1221. A one-sided bound opens the other end to 0 or infinity.
        e.bounds = {f.sides == Sides::upper ? 0 : std::exp(ln.value - w),
                    f.sides == Sides::lower ? inf : std::exp(ln.value + w)};
    }
    return e;
}

// For quantities that may be negative, such as B lives of the normal: the bounds are symmetric on
// the quantity's own scale and open to minus infinity.
Estimate linear(const AltFit& f, const std::string& name, const Linear& q)
{
    Estimate e;
    e.name = name;
    e.value = q.value;
    e.has_bounds = f.has_bounds;
    if (f.has_bounds) {
        const double w = detail::z_of(f.level, f.sides) * se_of(f.covariance, q);
        e.bounds = {f.sides == Sides::upper ? -inf : q.value - w, f.sides == Sides::lower ? inf : q.value + w};
    }
    return e;
}

// The logarithm of a Weibull or exponential life follows the smallest extreme value distribution,
// so both share that family.
detail::Family family_of(AltDistribution d)
{
    return d == AltDistribution::lognormal || d == AltDistribution::normal ? detail::Family::normal
                                                                           : detail::Family::sev;
}

Estimate life_of(const AltFit& fit, const std::vector<double>& stress)
{
    return positive(fit, "life", log_life(fit, stress, "the stress asked for"));
}

Estimate mean_life_of(const AltFit& fit, const std::vector<double>& stress)
{
    Linear q = log_life(fit, stress, "the stress asked for");
    const Linear ls = log_spread(fit, stress, "the stress asked for");
    const double sigma = fit.covariance.has_spread ? std::exp(ls.value) : 1.0;
    switch (fit.distribution) {
    case AltDistribution::weibull:
        // ln mean = ln eta + ln Gamma(1 + 1/beta), sigma = 1/beta.
        q.value += std::lgamma(1 + sigma);
        // The factor is the derivative of ln Gamma(1 + sigma) in s = ln sigma: digamma(1 + sigma)
        // times sigma by the chain rule.
        add_spread(q, boost::math::digamma(1 + sigma) * sigma, ls);
        break;
    case AltDistribution::lognormal:
        // The mean of a log-normal is exp(mu + sigma^2 / 2), and the added term has derivative
        // sigma^2 in ln sigma. For sigma = 0.5 that is 0.125 added to ln L and a factor of 0.25.
        q.value += sigma * sigma / 2;
        add_spread(q, sigma * sigma, ls);
        break;
    case AltDistribution::exponential:
    // For these two, L is already the mean, so nothing is added.
    case AltDistribution::normal: break;
    }
    return positive(fit, "mean", q);
}

// Results follow the order of the percentages, duplicates included. One percentage that is out of
// range or not representable fails the whole call.
std::vector<Estimate> b_lives_of(const AltFit& fit, const std::vector<double>& stress,
                                  const std::vector<double>& percents)
{
    const Linear eta = log_life(fit, stress, "the stress asked for");
    const Linear ls = log_spread(fit, stress, "the stress asked for");
    const double sigma = fit.covariance.has_spread ? std::exp(ls.value) : 1.0;
    std::vector<Estimate> out;
    for (double percent : percents) {
        if (!(percent > 0 && percent < 100))
            throw InvalidArgument("a B life is at a percentage above 0 and below 100, not " + detail::text(percent),
                                  Reason{ErrorCode::b_percent_out_of_range, {{"percent", percent, ""}}});
        // A percentage so small that its fraction or its B life is 0 in
        // doubles has no B life to report (its bounds would be NaN).
        const double p = percent / 100;
        auto unrepresentable = [&](const std::string& why) {
            return InvalidArgument("the B life at " + detail::text(percent) + " % " + why,
                                   Reason{ErrorCode::b_percent_out_of_range, {{"percent", percent, ""}}});
        };
        if (!(p > 0))
            throw unrepresentable("is not representable: " + detail::text(percent) +
                                  " / 100 is 0 in doubles; give a larger percentage");
        const double zp = detail::std_quantile(family_of(fit.distribution), p);
        Linear q = eta;
        // On the log scale ln t_p = eta + sigma z_p. For a Weibull at 10 % z_p is about -2.25, so
        // sigma = 0.5 puts B10 at exp(-1.125), about 0.32 of the life.
        if (fit.distribution != AltDistribution::normal) {
            q.value += sigma * zp;
            if (!(std::exp(q.value) > 0))
                throw unrepresentable("at this stress is exp(" + detail::text(q.value) +
                                      "), below the smallest positive double; give a larger percentage");
            add_spread(q, sigma * zp, ls);
            out.push_back(positive(fit, b_life_name(percent), q));
            continue;
        }
        // The normal: t_p = L + sigma z_p, L = exp(eta).
        const double life = std::exp(eta.value);
        q.value = life + sigma * zp;
        // L = exp(eta), so by the chain rule its gradient is L times that of eta.
        for (int i = 0; i < fit.covariance.n; ++i)
            q.g[i] = life * eta.g[i];
        add_spread(q, sigma * zp, ls);
        out.push_back(linear(fit, b_life_name(percent), q));
    }
    return out;
}

// Bounds are formed on the standardised time z and then passed through the survival function,
// which keeps them between 0 and 1.
Estimate reliability_of(const AltFit& fit, const std::vector<double>& stress, double time)
{
    if (std::isnan(time))
        throw InvalidArgument("the time of a reliability is a number, not NaN",
                              Reason{ErrorCode::not_a_time, {{"value", time, ""}}});
    const Linear eta = log_life(fit, stress, "the stress asked for");
    const detail::Family family = family_of(fit.distribution);
    const bool log_time = info_of(fit.distribution).log_time;
    Estimate e;
    e.name = "reliability";
    e.has_bounds = fit.has_bounds;
    // A positive life has not ended at time 0 or before, so the reliability is exactly 1 without
    // uncertainty. log_life has run by now, so a bad stress is still reported.
    if (log_time && !(time > 0)) {
        e.value = 1;
        e.bounds = {1, 1};
        return e;
    }
    // Settled here because an infinite z would spoil the gradient and the bounds. Minus infinity
    // reaches this point only for a model on plain time.
    if (std::isinf(time)) {
        e.value = time > 0 ? 0 : 1;
        e.bounds = {e.value, e.value};
        return e;
    }
    const Linear ls = log_spread(fit, stress, "the stress asked for");
    const double sigma = fit.covariance.has_spread ? std::exp(ls.value) : 1.0;
    const double life = std::exp(eta.value);
    Linear zt;
    zt.value = log_time ? (std::log(time) - eta.value) / sigma : (time - life) / sigma;
    for (int i = 0; i < fit.covariance.n; ++i)
        zt.g[i] = -(log_time ? 1.0 : life) * eta.g[i] / sigma;
    // z is inversely proportional to sigma, so its derivative in ln sigma is -z.
    add_spread(zt, -zt.value, ls);
    e.value = detail::std_sf(family, zt.value);
    if (fit.has_bounds) {
        const double w = detail::z_of(fit.level, fit.sides) * se_of(fit.covariance, zt);
        // Survival falls as z rises, so z + w gives the lower bound. In the normal family z = 0
        // and w = 1 give 0.5 with bounds of about 0.16 and 0.84.
        e.bounds = {fit.sides == Sides::upper ? 0 : detail::std_sf(family, zt.value + w),
                    fit.sides == Sides::lower ? 1 : detail::std_sf(family, zt.value - w)};
    }
    return e;
}

Estimate acceleration_of(const AltFit& fit, const std::vector<double>& reference, const std::vector<double>& stress)
{
    const Linear use = log_life(fit, reference, "the use stress");
    const Linear at = log_life(fit, stress, "the stress asked for");
    Linear q;
    q.value = use.value - at.value;
    // The intercept's entries are 1 in both gradients and cancel, so its uncertainty does not
    // widen the bounds. Lives of 10000 at use and 500 at the other stress give a factor of 20.
    for (int i = 0; i < fit.covariance.n; ++i)
        q.g[i] = use.g[i] - at.g[i];
    return positive(fit, "acceleration", q);
}

} // namespace

Estimate alt_life(const AltFit& fit, const std::vector<double>& stress)
{
    return detail::guarded("the life at a stress", [&] { return life_of(fit, stress); });
}

Estimate alt_mean_life(const AltFit& fit, const std::vector<double>& stress)
{
    return detail::guarded("the mean life at a stress", [&] { return mean_life_of(fit, stress); });
}

std::vector<Estimate> alt_b_lives(const AltFit& fit, const std::vector<double>& stress,
                                  const std::vector<double>& percents)
{
    return detail::guarded("the B lives at a stress", [&] { return b_lives_of(fit, stress, percents); });
}

Estimate alt_reliability(const AltFit& fit, const std::vector<double>& stress, double time)
{
    return detail::guarded("the reliability at a stress", [&] { return reliability_of(fit, stress, time); });
}

// The use stress comes first; exchanging the two gives the reciprocal factor.
Estimate alt_acceleration(const AltFit& fit, const std::vector<double>& reference, const std::vector<double>& stress)
{
    return detail::guarded("the acceleration factor", [&] { return acceleration_of(fit, reference, stress); });
}

} // namespace dravik3
