// Trend tests of a fleet, pooled over its systems: MIL-HDBK-189, Laplace's
// and Lewis and Robinson's (Laplace's over the coefficient of variation of
// the gaps between events, valid under a renewal process as well).
#include "dravik3/recurrence_models.h"

#include "dravik3/error.h"
#include "entry_guard.h"
#include "growth_common.h"
#include "nhpp_internal.h"
#include "number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace dravik3 {

namespace {

using detail::text;

// The default branch takes every verdict other than growth and deterioration, and only there is
// null_process used: it names the hypothesis the test could not reject.
std::string conclusion(const TrendTest& t, const char* null_process)
{
    char p[32];
    std::snprintf(p, sizeof p, "%.4g", t.p_value);
    const std::string at = " at significance " + text(t.significance) + " (p = " + p + ")";
    switch (t.verdict) {
    case TrendVerdict::growth: return "the recurrence rate falls (growth, improvement)" + at;
    case TrendVerdict::deterioration: return "the recurrence rate rises (deterioration)" + at;
    default: return std::string("no significant trend: a ") + null_process + " is not rejected" + at;
    }
}

} // namespace

static FleetTrendTests fleet_trend_tests_unguarded(const std::vector<RecurrenceSystem>& systems,
                                                   const NhppOptions& options)
{
    // Checks more than the tests use: a bad level or model is refused here too, although only the
    // significance and the terminations matter below.
    const nhpp_detail::Fleet fleet = nhpp_detail::prepare_fleet(systems, options, "the trend tests");
    // The events each system adds, over (s_i, T_i].
    double log_sum = 0, sum_t = 0, sum_mid = 0, sum_var = 0;
    std::int64_t m = 0;
    std::vector<double> gaps;
    for (const nhpp_detail::FleetSystem& s : fleet.systems) {
        const bool failure = s.termination == Termination::failure;
        // The last event of a failure-truncated system fixes the end of its window, so it is no
        // free observation. prepare_fleet has refused such a system without events, so size() - 1
        // cannot wrap.
        const std::size_t n = failure ? s.ages.size() - 1 : s.ages.size();
        const double end = failure ? s.ages.back() : s.end;
        const double width = end - s.start;
        double previous = s.start;
        for (double a : s.ages) {
            // Gaps run over all the ages, including a last event that n leaves out; the first is
            // measured from the start, and the quiet time after the last event is not a gap.
            gaps.push_back(a - previous);
            previous = a;
        }
        for (std::size_t j = 0; j < n; ++j) {
            // Under a constant rate each term is a unit exponential. Events at 20 and 50 in (0,
            // 100] add ln 5 + ln 2 = 2.303.
            log_sum += std::log(width / (s.ages[j] - s.start));
            sum_t += s.ages[j];
        }
        const double nd = static_cast<double>(n);
        // Given their number, the events of a constant-rate process are uniform over the window:
        // mean at its middle, variance width^2 / 12 each.
        sum_mid += nd * (s.start + end) / 2;
        sum_var += nd * width * width / 12;
        m += static_cast<std::int64_t>(n);
    }
    // Past this check sum_var and the number of gaps are above zero, which the divisions below
    // rely on.
    if (m < 1)
        throw InvalidData("the trend tests need at least 1 event before the ends of observation (a failure-truncated "
                          "system's last event fixes its end and is not counted); the fleet has none",
                          Reason{ErrorCode::too_few_failures, {{"needed", 1, ""}, {"had", 0, ""}}});
    FleetTrendTests r;
    const double md = static_cast<double>(m);

    TrendTest& mil = r.mil_hdbk_189.test;
    mil.name = "mil-hdbk-189";
    mil.statistic = 2 * log_sum;
    // Twice a unit exponential is chi-square with 2 degrees of freedom, hence 2m in all: 4.605 on
    // 4 for the events at 20 and 50.
    growth_detail::decide_chi_square_trend(mil, 2 * md, options.significance);
    r.mil_hdbk_189.terms = m;
    r.mil_hdbk_189.conclusion = conclusion(mil, "homogeneous Poisson process");

    TrendTest& lap = r.laplace.test;
    lap.name = "laplace";
    lap.distribution = "normal(0,1)";
    // For the same events (70 - 100) / sqrt(1666.7) = -0.735; a negative value means that they
    // gather early.
    lap.statistic = (sum_t - sum_mid) / std::sqrt(sum_var);
    growth_detail::decide_normal_trend(lap, options.significance);
    r.laplace.terms = m;
    r.laplace.conclusion = conclusion(lap, "homogeneous Poisson process");

    // The coefficient of variation of the gaps: sample standard deviation
    // (divisor k - 1) over the mean.
    const std::size_t k = gaps.size();
    r.gaps = static_cast<std::int64_t>(k);
    double mean = 0;
    for (double g : gaps)
        mean += g;
    mean /= static_cast<double>(k);
    double ss = 0;
    for (double g : gaps)
        ss += (g - mean) * (g - mean);
    TrendTest& lr = r.lewis_robinson.test;
    lr.name = "lewis-robinson";
    lr.distribution = "normal(0,1)";
    r.lewis_robinson.terms = m;
    // Equal gaps would make the divisor gap_cv zero; the negated comparison also catches a NaN.
    if (k < 2 || !(ss > 0)) {
        // The other tests stand; this one has no statistic.
        const double nan = std::nan("");
        r.gap_cv = nan;
        lr.statistic = nan;
        lr.p_value = nan;
        lr.significance = options.significance;
        lr.acceptance = {nan, nan};
        r.lewis_robinson.missing = "not given: it needs at least 2 gaps between events that are not all equal, for "
                                   "their coefficient of variation; the fleet has " +
                                   std::to_string(k) + (k < 2 ? " gaps" : " equal gaps");
        r.lewis_robinson.conclusion = r.lewis_robinson.missing;
        return r;
    }
    r.gap_cv = std::sqrt(ss / static_cast<double>(k - 1)) / mean;
    // Gaps of 20 and 30 have a coefficient of variation of 0.283, which turns -0.735 into -2.6.
    lr.statistic = lap.statistic / r.gap_cv;
    growth_detail::decide_normal_trend(lr, options.significance);
    r.lewis_robinson.conclusion = conclusion(lr, "renewal process");
    return r;
}

FleetTrendTests fleet_trend_tests(const std::vector<RecurrenceSystem>& systems, const NhppOptions& options)
{
    return detail::guarded("the trend tests", [&] { return fleet_trend_tests_unguarded(systems, options); });
}

} // namespace dravik3
