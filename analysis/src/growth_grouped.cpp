// The Crow-AMSAA fit of failures counted per interval, by the grouped-data
// likelihood of MIL-HDBK-189: with interval ends 0 = t_0 < t_1 < ... < t_k,
// counts n_i and N failures in all,
//   log L = sum n_i ln(lambda (t_i^beta - t_{i-1}^beta)) - lambda t_k^beta,
// lambda = N / t_k^beta, and beta the root of
//   sum n_i (t_i^beta ln t_i - t_{i-1}^beta ln t_{i-1}) / (t_i^beta - t_{i-1}^beta) = N ln t_k,
// with the chi-square test of the observed against the expected counts.
#include "dravik3/error.h"
#include "entry_guard.h"
#include "dravik3/growth.h"
#include "growth_common.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/roots.hpp>

#include <cmath>
#include <cstdint>

namespace dravik3 {

namespace {

// The score in beta of the profile log-likelihood, divided by nothing:
// sum n_i w_i(beta) - N ln t_k, where w_i is the weighted mean of ln t_i and
// ln t_{i-1}, written with r = (t_{i-1}/t_i)^beta so that no power overflows:
//   w_i = ln t_i - r d / (1 - r),  d = ln(t_{i-1} / t_i) < 0;  w_1 = ln t_1.
double score(const GroupedFailures& g, double beta)
{
    const std::size_t k = g.interval_ends.size();
    double total = 0, sum = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const double n = static_cast<double>(g.counts[i]);
        total += n;
        if (g.counts[i] == 0)
            continue;
        const double log_end = std::log(g.interval_ends[i]);
        double w = log_end;
        if (i > 0) {
            const double d = std::log(g.interval_ends[i - 1]) - log_end;
            const double one_minus_r = -std::expm1(beta * d);
            const double r = 1 - one_minus_r;
            w = log_end - r * d / one_minus_r;
        }
        sum += n * w;
    }
    return sum - total * std::log(g.interval_ends[k - 1]);
}

} // namespace

static GroupedGrowthFit crow_amsaa_grouped_fit_unguarded(const GroupedFailures& g, const GrowthOptions& options)
{
    using growth_detail::show;
    const std::size_t k = g.interval_ends.size();
    if (g.counts.size() != k)
        throw InvalidData("grouped growth data need one count per interval: " + std::to_string(k) +
                          " interval ends, " + std::to_string(g.counts.size()) + " counts");
    if (k < 3)
        throw InvalidData("a grouped Crow-AMSAA fit needs at least 3 intervals (the chi-square test has "
                          "intervals - 2 degrees of freedom); the data have " + std::to_string(k));
    growth_detail::check_significance(options.significance);
    if (options.at)
        growth_detail::check_time(*options.at, "the time for the MTBF");
    std::int64_t total = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const double e = g.interval_ends[i];
        const std::string where = "interval " + std::to_string(i + 1);
        if (!std::isfinite(e))
            throw InvalidData(where + ": the end time is not a finite number");
        if (e <= 0)
            throw InvalidData(where + ": the end time " + show(e) + " is not positive");
        if (i > 0 && e <= g.interval_ends[i - 1])
            throw InvalidData(where + ": the end time " + show(e) + " does not follow the end of the interval before (" +
                              show(g.interval_ends[i - 1]) + "); interval ends must increase");
        if (g.counts[i] < 0)
            throw InvalidData(where + ": the count of failures is negative (" + std::to_string(g.counts[i]) + ")");
        if (g.counts[i] > INT64_MAX - total)
            throw InvalidData("too many failures for one analysis");
        total += g.counts[i];
    }
    if (total < 3)
        throw InvalidData("a grouped Crow-AMSAA fit needs at least 3 failures; the data have " + std::to_string(total),
                          Reason{ErrorCode::too_few_failures, {{"needed", 3, ""}, {"had", static_cast<double>(total), ""}}});
    if (g.counts[0] == total)
        throw NotEstimable("beta cannot be estimated: every failure lies in the first interval (beta tends to 0)");
    if (g.counts[k - 1] == total)
        throw NotEstimable("beta cannot be estimated: every failure lies in the last interval (beta grows without bound)");

    // The score falls from +infinity at beta -> 0 to a negative limit: bracket
    // the root by halving and doubling from 1, then TOMS 748.
    auto f = [&](double beta) { return score(g, beta); };
    double lo = 1, hi = 1;
    for (int step = 0; f(lo) < 0; ++step) {
        if (step == 200)
            throw NotEstimable("the grouped likelihood has no maximum at a positive beta");
        lo /= 2;
    }
    for (int step = 0; f(hi) > 0; ++step) {
        if (step == 200)
            throw NotEstimable("the grouped likelihood has no maximum at a finite beta");
        hi *= 2;
    }
    double beta = lo;
    if (lo != hi) {
        std::uintmax_t iterations = 300;
        auto root = boost::math::tools::toms748_solve(f, lo, hi, boost::math::tools::eps_tolerance<double>(52),
                                                      iterations);
        beta = (root.first + root.second) / 2;
    }

    GroupedGrowthFit r;
    const double n = static_cast<double>(total);
    const double end = g.interval_ends[k - 1];
    r.failures = total;
    r.end = end;
    r.beta = beta;
    r.lambda = n / std::pow(end, beta);
    if (!std::isfinite(r.lambda) || !(r.lambda > 0))
        throw NotEstimable("lambda = N / T^beta, the expected failures by time 1, lies beyond the range of a double for times of this size (give the times in other units)",
                           Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), "lambda"}}});
    r.at_end = power_law_values(r.lambda, beta, end);
    if (options.at)
        r.at = power_law_values(r.lambda, beta, *options.at);

    // Expected counts N ((t_i/t_k)^beta - (t_{i-1}/t_k)^beta); the chi-square
    // statistic over the intervals as given (pool intervals with small
    // expected counts before the call where wanted).
    double loglik = -n, chi2 = 0, previous = 0;
    std::int64_t so_far = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const double cumulative = std::pow(g.interval_ends[i] / end, beta);
        GroupedInterval iv;
        iv.start = i == 0 ? 0 : g.interval_ends[i - 1];
        iv.end = g.interval_ends[i];
        iv.observed = g.counts[i];
        iv.expected = n * (cumulative - previous);
        so_far += iv.observed;
        iv.cumulative_mtbf = so_far > 0 ? iv.end / static_cast<double>(so_far) : 0.0;
        previous = cumulative;
        const double o = static_cast<double>(iv.observed);
        // The Poisson probability of the count: its constant -ln(n_i!)
        // included, so that this log-likelihood compares with others.
        if (iv.observed > 0)
            loglik += o * std::log(iv.expected) - boost::math::lgamma(o + 1);
        chi2 += (o - iv.expected) * (o - iv.expected) / iv.expected;
        r.intervals.push_back(iv);
    }
    r.log_likelihood = loglik;
    ChiSquareTest& c = r.chi_square;
    c.statistic = chi2;
    c.degrees_of_freedom = static_cast<std::int64_t>(k) - 2;
    c.significance = options.significance;
    const boost::math::chi_squared dist(static_cast<double>(c.degrees_of_freedom));
    c.critical_value = boost::math::quantile(boost::math::complement(dist, options.significance));
    c.p_value = boost::math::cdf(boost::math::complement(dist, chi2));
    c.passed = chi2 <= c.critical_value;
    return r;
}

// The public entry points: every failure reaches the host as a dravik3::Error.

GroupedGrowthFit crow_amsaa_grouped_fit(const GroupedFailures& g, const GrowthOptions& options)
{
    return detail::guarded("the grouped Crow-AMSAA fit", [&] { return crow_amsaa_grouped_fit_unguarded(g, options); });
}

} // namespace dravik3
