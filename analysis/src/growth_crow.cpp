// The Crow-AMSAA (power-law process) fit of cumulative failure times by
// maximum likelihood, after the reliability-growth handbook MIL-HDBK-189:
//   time-terminated at T:     beta = n / sum_{i=1..n} ln(T / t_i)
//   failure-terminated (t_n): beta = n / sum_{i=1..n-1} ln(t_n / t_i)
//   lambda = n / T^beta (T = t_n when failure-terminated).
#include "dravik3/error.h"
#include "entry_guard.h"
#include "dravik3/growth.h"
#include "growth_common.h"
#include "ordered_terms.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/polygamma.hpp>
#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dravik3 {

const char* name_of(Termination termination)
{
    return termination == Termination::time ? "time" : "failure";
}

const char* name_of(TrendVerdict verdict)
{
    switch (verdict) {
    case TrendVerdict::growth: return "growth";
    case TrendVerdict::deterioration: return "deterioration";
    default: return "no significant trend";
    }
}

GrowthAt power_law_values(double lambda, double beta, double time)
{
    GrowthAt a;
    a.time = time;
    a.expected_failures = lambda * std::pow(time, beta);
    a.intensity = lambda * beta * std::pow(time, beta - 1);
    a.cumulative_mtbf = time / a.expected_failures;
    a.instantaneous_mtbf = 1 / a.intensity;
    return a;
}

static GrowthAt power_law_at_unguarded(double lambda, double beta, double time)
{
    growth_detail::check_time(time, "the time for the MTBF");
    if (!(std::isfinite(lambda) && lambda > 0))
        throw InvalidArgument("the power law's lambda must be a positive finite number, not " +
                              growth_detail::show(lambda));
    if (!(std::isfinite(beta) && beta > 0))
        throw InvalidArgument("the power law's beta must be a positive finite number, not " +
                              growth_detail::show(beta));
    GrowthAt a = power_law_values(lambda, beta, time);
    // Each is positive and finite in exact arithmetic; in doubles one can
    // overflow (or underflow to 0, making its reciprocal infinite).
    const double values[] = {a.expected_failures, a.intensity, a.cumulative_mtbf, a.instantaneous_mtbf};
    for (double v : values)
        if (!(std::isfinite(v) && v > 0))
            throw NotEstimable("the power law at time " + growth_detail::show(time) +
                               " gives an expected number of failures, intensity or MTBF beyond the range of a "
                               "double (lambda " + growth_detail::show(lambda) + ", beta " +
                               growth_detail::show(beta) + ")");
    return a;
}

namespace {

using boost::math::chi_squared;
using boost::math::normal;

double chi2_quantile(double df, double p)
{
    return boost::math::quantile(chi_squared(df), p);
}

// P(X Y <= c) for independent X ~ chi-square(a), Y ~ chi-square(b): the
// integral of F_Y(c / x) f_X(x) dx, over s = ln x between the quantiles of X
// at 1e-17 and 1 - 1e-17 (the mass outside changes nothing in a double).
struct ChiSquareProduct {
    chi_squared x, y;
    double a_, c_;
    double lo, hi;
    ChiSquareProduct(double a, double b)
        : x(a), y(b), a_(a), c_(b), lo(std::log(boost::math::quantile(x, 1e-17))),
          hi(std::log(boost::math::quantile(boost::math::complement(x, 1e-17))))
    {
    }
    double cdf(double c) const
    {
        auto integrand = [&](double s) {
            const double v = std::exp(s);
            return boost::math::cdf(y, c / v) * boost::math::pdf(x, v) * v;
        };
        return boost::math::quadrature::gauss_kronrod<double, 61>::integrate(integrand, lo, hi, 10, 1e-12);
    }
    // The p-quantile. From 1000 failures (a = 2n - 2 of at least 1998) the
    // Cornish-Fisher expansion of ln X + ln Y to the fifth cumulant, whose
    // cumulants are those of the logarithms of gamma variates (polygamma
    // functions); it agrees with the integral to better than 1e-8 there at
    // levels to 0.99 and its error falls as n^-2.5, while the integral's
    // cost grows with n. Below, the integral.
    double quantile(double p) const
    {
        if (a_ >= 1998)
            return cornish_fisher(p);
        return by_integral(p);
    }

    double cornish_fisher(double p) const
    {
        double k[6];
        for (int r = 2; r <= 5; ++r)
            k[r] = boost::math::polygamma(r - 1, a_ / 2) + boost::math::polygamma(r - 1, c_ / 2);
        k[1] = boost::math::digamma(a_ / 2) + boost::math::digamma(c_ / 2) + 2 * std::log(2.0);
        const double g1 = k[3] / std::pow(k[2], 1.5), g2 = k[4] / (k[2] * k[2]), g3 = k[5] / std::pow(k[2], 2.5);
        const double z = boost::math::quantile(normal(), p), z2 = z * z;
        const double w = z + g1 * (z2 - 1) / 6 + g2 * z * (z2 - 3) / 24 - g1 * g1 * z * (2 * z2 - 5) / 36 +
                         g3 * (z2 * (z2 - 6) + 3) / 120 - g1 * g2 * (z2 * (z2 - 5) + 2) / 24 +
                         g1 * g1 * g1 * (z2 * (12 * z2 - 53) + 17) / 324;
        return std::exp(k[1] + std::sqrt(k[2]) * w);
    }

    // By TOMS 748 on ln c. The bracket: X Y <= q_X(s) q_Y(s) needs X <=
    // q_X(s) or Y <= q_Y(s), so its probability is at most 2 s; likewise at
    // the upper end.
    double by_integral(double p) const
    {
        const double s_low = p / 4, s_high = (1 - p) / 4;
        double l = std::log(boost::math::quantile(x, s_low)) + std::log(boost::math::quantile(y, s_low));
        double h = std::log(boost::math::quantile(boost::math::complement(x, s_high))) +
                   std::log(boost::math::quantile(boost::math::complement(y, s_high)));
        auto f = [&](double lnc) { return cdf(std::exp(lnc)) - p; };
        std::uintmax_t iterations = 200;
        auto root = boost::math::tools::toms748_solve(f, l, h, boost::math::tools::eps_tolerance<double>(48),
                                                      iterations);
        return std::exp((root.first + root.second) / 2);
    }
};

// ln(a / b) for positive a and b: from the quotient where it is a normal
// double, else as ln a - ln b (times spread over the whole double range,
// whose quotient overflows or underflows).
double log_ratio(double a, double b)
{
    const double q = a / b;
    return std::isfinite(q) && q >= std::numeric_limits<double>::min() ? std::log(q) : std::log(a) - std::log(b);
}

// (a / b)^p for positive a and b, by the same rule.
double power_of_ratio(double a, double b, double p)
{
    const double q = a / b;
    return std::isfinite(q) && q >= std::numeric_limits<double>::min() ? std::pow(q, p)
                                                                        : std::exp(p * (std::log(a) - std::log(b)));
}

TrendTest laplace_test(const std::vector<double>& t, std::size_t terms, double end, double significance)
{
    // U = (sum t_i / m - end / 2) / (end sqrt(1 / (12 m))), over the m = terms
    // failures before the end; normal(0, 1) under a constant intensity.
    double sum = 0;
    for (std::size_t i = 0; i < terms; ++i)
        sum += t[i];
    const double m = static_cast<double>(terms);
    TrendTest r;
    r.name = "laplace";
    r.distribution = "normal(0,1)";
    r.statistic = (sum / m - end / 2) / (end * std::sqrt(1 / (12 * m)));
    growth_detail::decide_normal_trend(r, significance);
    return r;
}

TrendTest mil_hdbk_189_test(double log_sum, double df, double significance)
{
    // 2 sum ln(end / t_i), chi-square with 2 m degrees of freedom under a
    // constant intensity; large under growth (beta < 1).
    TrendTest r;
    r.name = "mil-hdbk-189";
    r.statistic = 2 * log_sum;
    growth_detail::decide_chi_square_trend(r, df, significance);
    return r;
}

} // namespace

namespace growth_detail {

void decide_normal_trend(TrendTest& r, double significance)
{
    r.significance = significance;
    const double z = boost::math::quantile(normal(), 1 - significance / 2);
    r.acceptance = {-z, z};
    r.p_value = 2 * boost::math::cdf(boost::math::complement(normal(), std::fabs(r.statistic)));
    if (r.statistic < -z)
        r.verdict = TrendVerdict::growth;
    else if (r.statistic > z)
        r.verdict = TrendVerdict::deterioration;
}

void decide_chi_square_trend(TrendTest& r, double df, double significance)
{
    r.degrees_of_freedom = df;
    r.distribution = "chi-square(" + growth_detail::show(df) + ")";
    r.significance = significance;
    const chi_squared dist(df);
    r.acceptance = {boost::math::quantile(dist, significance / 2), boost::math::quantile(dist, 1 - significance / 2)};
    const double lower_tail = boost::math::cdf(dist, r.statistic);
    const double upper_tail = boost::math::cdf(boost::math::complement(dist, r.statistic));
    r.p_value = std::min(1.0, 2 * std::min(lower_tail, upper_tail));
    if (r.statistic > r.acceptance.upper)
        r.verdict = TrendVerdict::growth;
    else if (r.statistic < r.acceptance.lower)
        r.verdict = TrendVerdict::deterioration;
}

} // namespace growth_detail

static void check_options_unguarded(const std::vector<double>& t, const GrowthOptions& options)
{
    using growth_detail::show;
    growth_detail::check_level(options.level);
    growth_detail::check_significance(options.significance);
    if (options.at)
        growth_detail::check_time(*options.at, "the time for the MTBF");
    if (options.end && !t.empty()) {
        const double T = *options.end;
        if (!std::isfinite(T))
            throw InvalidData("the end time of the test is not a finite number",
                              Reason{ErrorCode::option_out_of_range, {{"option", std::nan(""), "end"}, {"value", T, ""}}});
        if (T < t.back())
            throw InvalidData("the end time of the test (" + show(T) + ") lies before the last failure (" +
                                  show(t.back()) + ")",
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "end"}, {"value", T, ""}, {"last_failure", t.back(), ""}}});
    }
}

static CrowAmsaaFit crow_amsaa_fit_unguarded(const std::vector<double>& t, const GrowthOptions& options)
{
    using growth_detail::show;
    growth_detail::check_cumulative_times(
        t, 3, "a Crow-AMSAA fit (the failure-terminated unbiased beta, (n - 2)/n, and the goodness-of-fit test)");
    check_options_unguarded(t, options);

    CrowAmsaaFit f;
    const std::size_t n = t.size();
    const double nd = static_cast<double>(n);
    f.failures = static_cast<std::int64_t>(n);
    if (options.end) {
        const double T = *options.end;
        f.termination = Termination::time;
        f.end = T;
    } else {
        f.termination = Termination::failure;
        f.end = t.back();
    }
    const bool timed = f.termination == Termination::time;
    // The terms of the sums: every failure when time-terminated, all but the
    // last (whose ln(t_n / t_n) is 0 and which fixes the end) otherwise.
    const std::size_t terms = timed ? n : n - 1;
    double log_sum = 0, sum_log_t = 0;
    if (n < detail::ordered_terms_from) {
        for (std::size_t i = 0; i < n; ++i) {
            sum_log_t += std::log(t[i]);
            if (i < terms)
                log_sum += log_ratio(f.end, t[i]);
        }
    } else {
        // The logarithms side by side, the sums in the loop's order.
        auto log_t = detail::term_buffer(detail::ordered_block), ratio = detail::term_buffer(detail::ordered_block);
        detail::in_ordered_blocks(
            n,
            [&](std::size_t i, std::size_t slot) {
                log_t[slot] = std::log(t[i]);
                ratio[slot] = i < terms ? log_ratio(f.end, t[i]) : 0.0;
            },
            [&](std::size_t b, std::size_t e) {
                for (std::size_t i = b; i < e; ++i) {
                    sum_log_t += log_t[i - b];
                    if (i < terms)
                        log_sum += ratio[i - b];
                }
            });
    }
    if (!(log_sum > 0))
        throw NotEstimable("beta cannot be estimated: every failure lies at the end of the test (ln(T / t_i) sums to 0)",
                           Reason{ErrorCode::no_spread, {}});

    f.beta = nd / log_sum;
    f.beta_unbiased = (timed ? nd - 1 : nd - 2) / nd * f.beta;
    f.lambda = nd / std::pow(f.end, f.beta);
    if (!std::isfinite(f.lambda) || !(f.lambda > 0))
        throw NotEstimable("lambda = n / T^beta, the expected failures by time 1, lies beyond the range of a double for times of this size (give the times in other units)",
                           Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), "lambda"}}});
    f.log_likelihood = nd * std::log(f.lambda) + nd * std::log(f.beta) + (f.beta - 1) * sum_log_t - nd;
    f.at_end = power_law_values(f.lambda, f.beta, f.end);
    if (options.at)
        f.at = power_law_values(f.lambda, f.beta, *options.at);

    // Bounds.
    const double alpha = 1 - options.level;
    GrowthBounds& b = f.bounds;
    b.level = options.level;
    // beta: 2 n beta / beta_hat is chi-square with 2n (time-terminated) or
    // 2(n - 1) (failure-terminated) degrees of freedom.
    const double beta_df = timed ? 2 * nd : 2 * (nd - 1);
    b.beta.interval = {f.beta * chi2_quantile(beta_df, alpha / 2) / (2 * nd),
                       f.beta * chi2_quantile(beta_df, 1 - alpha / 2) / (2 * nd)};
    b.beta.method = "chi-square: 2 n beta / beta_hat ~ chi-square(" + show(beta_df) + ")";
    // lambda: the Poisson (chi-square) bounds on the expected failures by the
    // end, lambda T^beta, over T^beta_hat.
    const double end_power = std::pow(f.end, f.beta);
    const double upper_df = timed ? 2 * nd + 2 : 2 * nd;
    b.lambda.interval = {chi2_quantile(2 * nd, alpha / 2) / (2 * end_power),
                         chi2_quantile(upper_df, 1 - alpha / 2) / (2 * end_power)};
    b.lambda.method = "chi-square bounds on the expected failures by the end, chi-square(" + show(2 * nd) +
                      ") lower and chi-square(" + show(upper_df) + ") upper, over T^beta";
    // Instantaneous MTBF at the end.
    const double m_hat = f.at_end.instantaneous_mtbf;
    if (timed) {
        // Fisher matrix: at the estimate, Var(ln M(T)) = 2 / n whatever beta.
        const double z = boost::math::quantile(normal(), 1 - alpha / 2);
        const double spread = z * std::sqrt(2 / nd);
        b.instantaneous_mtbf.interval = {m_hat * std::exp(-spread), m_hat * std::exp(spread)};
        b.instantaneous_mtbf.method = "fisher matrix: ln M(T) normal with variance 2/n";
    } else {
        // Exact (Crow, 1982): M(t_n) / M_hat = 4 n^2 / (X Y), X ~ chi-square(2n - 2)
        // and Y ~ chi-square(2n) independent.
        const double a = 2 * nd - 2, c = 2 * nd, k = 4 * nd * nd;
        const ChiSquareProduct product(a, c);
        b.instantaneous_mtbf.interval = {m_hat * k / product.quantile(1 - alpha / 2),
                                         m_hat * k / product.quantile(alpha / 2)};
        b.instantaneous_mtbf.method =
            "exact (Crow 1982): M/M_hat = 4n^2/(XY), X ~ chi-square(2n-2), Y ~ chi-square(2n)";
    }

    // Cramer-von Mises with the unbiased beta, over the M = terms failures
    // before the end: C2 = 1/(12M) + sum_i ((t_i/T)^beta_bar - (2i-1)/(2M))^2.
    CramerVonMises& cvm = f.cramer_von_mises;
    cvm.m = static_cast<std::int64_t>(terms);
    const double m = static_cast<double>(terms);
    double c2 = 1 / (12 * m);
    auto cvm_term = [&](std::size_t i) {
        return power_of_ratio(t[i], f.end, f.beta_unbiased) - (2 * static_cast<double>(i) + 1) / (2 * m);
    };
    if (terms < detail::ordered_terms_from) {
        for (std::size_t i = 0; i < terms; ++i) {
            const double d = cvm_term(i);
            c2 += d * d;
        }
    } else {
        auto term = detail::term_buffer(detail::ordered_block);
        detail::in_ordered_blocks(
            terms, [&](std::size_t i, std::size_t slot) { term[slot] = cvm_term(i); },
            [&](std::size_t b, std::size_t e) {
                for (std::size_t i = b; i < e; ++i) {
                    const double d = term[i - b];
                    c2 += d * d;
                }
            });
    }
    cvm.statistic = c2;
    cvm.significance = options.significance;
    cvm.critical_value = growth_detail::cramer_von_mises_critical(cvm.m, options.significance);
    cvm.passed = c2 <= cvm.critical_value;
    cvm.table = growth_detail::cramer_von_mises_table;

    f.laplace = laplace_test(t, terms, f.end, options.significance);
    f.mil_hdbk_189 = mil_hdbk_189_test(log_sum, 2 * m, options.significance);
    return f;
}

// The public entry points: every failure reaches the host as a dravik3::Error.

GrowthAt power_law_at(double lambda, double beta, double time)
{
    return detail::guarded("the power law at a time", [&] { return power_law_at_unguarded(lambda, beta, time); });
}

void check_growth_options(const std::vector<double>& t, const GrowthOptions& options)
{
    detail::guarded("the growth options", [&] { check_options_unguarded(t, options); });
}

CrowAmsaaFit crow_amsaa_fit(const std::vector<double>& t, const GrowthOptions& options)
{
    return detail::guarded("the Crow-AMSAA fit", [&] { return crow_amsaa_fit_unguarded(t, options); });
}

} // namespace dravik3
