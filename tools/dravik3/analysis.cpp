#include "analysis.h"

#include "life_data.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using Quorvel::Dravik3MathFuncs;
using Quorvel::Dravik3StatFuncs;

namespace dravik3_tool {

const char* name_of(Distribution d)
{
    switch (d) {
    case Distribution::weibull: return "weibull";
    case Distribution::normal: return "normal";
    default: return "lognormal";
    }
}

const char* title_of(Distribution d)
{
    switch (d) {
    case Distribution::weibull: return "Weibull";
    case Distribution::normal: return "Normal";
    default: return "Log-normal";
    }
}

double Fit::cdf(double t) const
{
    switch (distribution) {
    case Distribution::weibull: return Dravik3StatFuncs::WeibullCDF(t, second, first);
    case Distribution::normal: return Dravik3StatFuncs::NormalCDF(t, first, second);
    default: return t <= 0 ? 0.0 : Dravik3StatFuncs::LogNormalCDF(t, mu, sigma);
    }
}

double Fit::quantile(double p) const
{
    switch (distribution) {
    case Distribution::weibull: return Dravik3StatFuncs::WeibullInvCDF(p, second, first);
    case Distribution::normal: return Dravik3StatFuncs::NormalInvCDF(p, first, second);
    default: return Dravik3StatFuncs::LogNormalInvCDF(p, mu, sigma);
    }
}

namespace {

// One library fit, judged; the parameters are those of the sample given.
Fit fit_once(std::vector<double>& sample, Distribution d, Regression regression)
{
    int code = d == Distribution::normal ? 1 : d == Distribution::weibull ? 2 : 3;
    int direction = regression == Regression::on_x ? 2 : 1;
    Fit fit;
    fit.distribution = d;
    double unused = 0;
    try {
        Dravik3MathFuncs::fitDistribution(sample.data(), static_cast<int>(sample.size()), code, &fit.first,
                                          &fit.second, &fit.r, direction, &unused);
    } catch (int) {
        throw DataError(std::string("the library refused the ") + title_of(d) + " fit (domain error)");
    } catch (const std::bad_alloc&) {
        throw DataError("not enough memory for the fit");
    }
    if (d == Distribution::lognormal) {
        // Log-scale parameters from the mean and deviation of the time.
        double cv = fit.second / fit.first;
        fit.sigma = std::sqrt(std::log1p(cv * cv));
        fit.mu = std::log(fit.first) - fit.sigma * fit.sigma / 2;
    } else {
        fit.mu = fit.first;
        fit.sigma = fit.second;
    }
    double spread = d == Distribution::weibull ? fit.second : fit.sigma;
    double location = fit.first;
    if (!std::isfinite(location) || !std::isfinite(spread) || !std::isfinite(fit.r)) {
        fit.problem = "the fit is degenerate (the failures do not spread out)";
        return fit;
    }
    // The log-normal moments are positive whatever the sign of the line, so
    // a falling line shows in r.
    if (fit.r <= 0 || spread <= 0 || (d == Distribution::weibull && location <= 0)) {
        fit.problem = "the fitted line falls (negative correlation): no distribution of this kind fits";
        return fit;
    }
    fit.usable = true;
    return fit;
}

// The power of two that brings the largest time near 1, or 0 when the
// times are of ordinary size.
int rescaling_exponent(const std::vector<double>& sample)
{
    double largest = 0;
    for (double v : sample)
        largest = std::max(largest, std::fabs(v));
    if (!(largest > 0) || !std::isfinite(largest))
        return 0;
    int e = std::ilogb(largest);
    return e < -100 || e > 100 ? e : 0;
}

} // namespace

// Times of extreme size (squares that underflow or overflow) are first
// scaled by a power of two, which is exact, then the location and scale
// are scaled back: the three fits are scale-equivariant and r and the
// shape are scale-invariant. Ordinary data is fitted as given.
Fit fit_sample(std::vector<double>& sample, Distribution d, Regression regression)
{
    Fit fit;
    // Failures all at one time have no spread; the library's rounding would
    // otherwise show a tiny deviation with a meaningless r.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (double v : sample)
        if (v > 0) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    if (!(low < high)) {
        fit.distribution = d;
        fit.problem = "the fit is degenerate (the failures are all at one time, so they do not spread out)";
        return fit;
    }
    int e = rescaling_exponent(sample);
    if (e == 0) {
        fit = fit_once(sample, d, regression);
    } else {
        std::vector<double> scaled(sample);
        for (double& v : scaled)
            v = std::ldexp(v, -e);
        fit = fit_once(scaled, d, regression);
        if (fit.usable) {
            fit.first = std::ldexp(fit.first, e);
            if (d != Distribution::weibull)
                fit.second = std::ldexp(fit.second, e);
            if (d == Distribution::lognormal)
                fit.mu += e * std::log(2.0);
            else {
                fit.mu = fit.first;
                fit.sigma = fit.second;
            }
            if (!std::isfinite(fit.first) || !std::isfinite(fit.second) || !std::isfinite(fit.mu)) {
                fit.usable = false;
                fit.problem = "the fitted parameters lie outside the range of a double";
            }
        }
    }
    if (!fit.usable)
        return fit;
    fit.b1 = fit.quantile(0.01);
    fit.b10 = fit.quantile(0.10);
    fit.b50 = fit.quantile(0.50);
    if (!std::isfinite(fit.b1) || !std::isfinite(fit.b10) || !std::isfinite(fit.b50)) {
        fit.usable = false;
        fit.problem = "the B-lives of the fit are not finite numbers";
    }
    return fit;
}

PlotPoints median_rank_points(std::vector<double>& sample)
{
    int n = static_cast<int>(sample.size());
    PlotPoints p;
    p.times.resize(sample.size());
    p.ranks.resize(sample.size());
    int m = Dravik3MathFuncs::GetPositiveElement(sample.data(), n, p.times.data());
    Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), n, p.ranks.data());
    p.times.resize(static_cast<std::size_t>(m));
    p.ranks.resize(static_cast<std::size_t>(m));
    return p;
}

Growth fit_growth(const std::vector<double>& x)
{
    Growth g;
    g.failures = static_cast<int>(x.size());
    std::vector<double> indexed(x.size() + 1, 0.0);
    std::copy(x.begin(), x.end(), indexed.begin() + 1);
    Dravik3MathFuncs::RGrowthFit(indexed.data(), g.failures, &g.mtbf_at_unit_time, &g.slope, &g.lambda, &g.beta);
    if (!std::isfinite(g.slope) || !std::isfinite(g.mtbf_at_unit_time))
        throw DataError("the growth fit is degenerate (the cumulative times do not spread out)");
    g.intercept = std::log(g.mtbf_at_unit_time);
    double T = 0;
    for (double xi : x) {
        T += xi;
        g.cumulative_times.push_back(T);
    }
    g.last_time = T;
    g.cumulative_mtbf = g.mtbf_at_unit_time * std::pow(T, g.slope);
    g.instantaneous_mtbf = g.cumulative_mtbf / (1 - g.slope);
    // Times of wildly different size give a line whose values overflow;
    // none of them is a result to print.
    const std::pair<const char*, double> results[] = {
        {"intercept", g.intercept}, {"lambda", g.lambda}, {"beta", g.beta},
        {"cumulative MTBF", g.cumulative_mtbf}, {"instantaneous MTBF", g.instantaneous_mtbf}};
    for (const auto& [name, value] : results)
        if (!std::isfinite(value))
            throw DataError(std::string("the growth fit gives no finite ") + name +
                            " for these times (they span too wide a range for a power law)");
    return g;
}

} // namespace dravik3_tool
