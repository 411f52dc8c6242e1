// Reliability growth of one repairable system: the Duane least-squares line
// and the Crow-AMSAA power-law process N(t) = lambda t^beta fitted by maximum
// likelihood, with confidence bounds, goodness-of-fit and trend tests, for
// cumulative failure times and for failures counted per interval.
#ifndef DRAVIK3_GROWTH_H
#define DRAVIK3_GROWTH_H

#include "dravik3/export.h"
#include "dravik3/fit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dravik3 {

// Cumulative failure times, as every function here takes them: the test
// time from the start to each failure, in ascending order. Each must be
// finite and positive (the power law has no failure at time 0); equal times
// are simultaneous failures and count one failure each. A time smaller than
// the one before it is refused, as is a non-finite value: InvalidData.

// The Duane plot through Dravik3DLL's least-squares growth fit:
// ln(cumulative MTBF) = intercept + slope ln(T).
struct DuaneFit {
    std::int64_t failures = 0;
    double slope = 0;             // the growth rate
    double intercept = 0;         // ln of mtbf_at_unit_time
    double mtbf_at_unit_time = 0;
    double lambda = 0;            // the equivalent power law N(T) = lambda T^beta
    double beta = 0;              // 1 - slope
    double last_time = 0;         // the last failure
    double cumulative_mtbf = 0;   // of the line, at the last failure
    double instantaneous_mtbf = 0;// cumulative_mtbf / (1 - slope)
    // The plotted points: each failure's cumulative time and T_i / i.
    std::vector<double> cumulative_times;
    std::vector<double> cumulative_mtbf_points;

    // The line's cumulative MTBF at time t, mtbf_at_unit_time t^slope, and
    // the instantaneous MTBF it implies, that over (1 - slope); infinity or 0
    // where the value passes the range of a double.
    DRAVIK3_ANALYSIS_API double cumulative_mtbf_at(double t) const;
    DRAVIK3_ANALYSIS_API double instantaneous_mtbf_at(double t) const;
};
// The cumulative MTBF at each failure of cumulative failure times t_1, t_2,
// ...: t_i / i (DuaneFit::cumulative_mtbf_points). No check of the times.
DRAVIK3_ANALYSIS_API std::vector<double> cumulative_mtbf_points(const std::vector<double>& cumulative_times);

// At least 2 failures. Throws InvalidData, or NotEstimable when the times do
// not spread out (all equal).
DRAVIK3_ANALYSIS_API DuaneFit duane_fit(const std::vector<double>& cumulative_times);
// The same from the times between failures, as Dravik3DLL takes them (at
// least 2; the first > 0, the others >= 0, a 0 being a failure at the same
// time as the one before; their sum finite): the line of exactly these
// times, without the rounding of a difference of cumulative times.
DRAVIK3_ANALYSIS_API DuaneFit duane_fit_between(const std::vector<double>& times_between);

enum class Termination {
    time,   // the test ended at a chosen time T at or after the last failure
    failure // the test ended at the last failure
};
DRAVIK3_ANALYSIS_API const char* name_of(Termination termination); // "time", "failure"

struct GrowthOptions {
    // Time-terminated at this end time when set; failure-terminated (at the
    // last failure) when not. Must not lie before the last failure.
    std::optional<double> end;
    double level = 0.90;        // two-sided confidence level of the bounds, in (0, 1)
    // Significance of the goodness-of-fit and trend tests. The Cramer-von
    // Mises critical values are tabulated at 0.20, 0.15, 0.10, 0.05 and 0.01
    // only; any other value is refused with InvalidArgument.
    double significance = 0.10;
    std::optional<double> at;   // a further time for the MTBF, > 0
};

// The fitted process at one time.
struct GrowthAt {
    double time = 0;
    double cumulative_mtbf = 0;    // t / (lambda t^beta)
    double instantaneous_mtbf = 0; // 1 / intensity
    double intensity = 0;          // lambda beta t^(beta - 1)
    double expected_failures = 0;  // lambda t^beta
};
// The power law at time t > 0 (for curves in a plot). Throws InvalidArgument
// when lambda, beta or the time is not positive and finite, and NotEstimable
// when a result is beyond the range of a double.
DRAVIK3_ANALYSIS_API GrowthAt power_law_at(double lambda, double beta, double time);
// The same without the checks, as the fits compute at_end and at: a value
// beyond the range of a double is infinity or 0 (NaN only from a NaN
// argument). For curves through a fit's lambda and beta, drawn where they
// are finite.
DRAVIK3_ANALYSIS_API GrowthAt power_law_values(double lambda, double beta, double time);

// A two-sided bound at `level` and the method that gave it.
struct GrowthBound {
    Interval interval;
    std::string method;
};

struct GrowthBounds {
    double level = 0;
    GrowthBound beta;
    GrowthBound lambda;
    GrowthBound instantaneous_mtbf; // at the end of the test
};

// Cramer-von Mises statistic of the fit (with the unbiased beta), against the
// tabulated critical value for M and the chosen significance.
struct CramerVonMises {
    std::int64_t m = 0;          // n (time-terminated) or n - 1 (failure-terminated)
    double statistic = 0;
    double significance = 0;
    double critical_value = 0;
    bool passed = false;         // statistic <= critical value: the power law is not rejected
    std::string table;           // where the critical value comes from
};

enum class TrendVerdict { growth, deterioration, no_trend };
// "growth", "deterioration", "no significant trend"
DRAVIK3_ANALYSIS_API const char* name_of(TrendVerdict verdict);

// A test of the constant failure intensity (no growth) against a trend,
// two-sided at the significance.
struct TrendTest {
    std::string name;            // "laplace", "mil-hdbk-189"
    double statistic = 0;
    std::string distribution;    // of the statistic when there is no trend, e.g. "normal(0,1)", "chi-square(44)"
    double degrees_of_freedom = 0; // of the chi-square; 0 for the normal statistic
    double p_value = 0;          // two-sided
    double significance = 0;
    Interval acceptance;         // the critical values: no trend while lower <= statistic <= upper
    TrendVerdict verdict = TrendVerdict::no_trend;
};

struct CrowAmsaaFit {
    Termination termination = Termination::failure;
    std::int64_t failures = 0;
    double end = 0;              // T, or the last failure
    double beta = 0;             // maximum likelihood
    double beta_unbiased = 0;    // (n - 1)/n beta time-terminated, (n - 2)/n failure-terminated
    double lambda = 0;           // n / end^beta
    double log_likelihood = 0;
    // MTBFs and intensity at the end of the test. Here and in `at` a value
    // beyond the range of a double comes back as infinity or 0 (never NaN),
    // so that the fit itself stays usable; power_law_at refuses such values.
    GrowthAt at_end;
    std::optional<GrowthAt> at;  // at GrowthOptions::at, when asked
    GrowthBounds bounds;
    CramerVonMises cramer_von_mises;
    TrendTest laplace;
    TrendTest mil_hdbk_189;
};
// At least 3 failures. Throws InvalidData for data the fit cannot take,
// InvalidArgument for options outside their range, NotEstimable when the
// estimate does not exist (all failures at the end of the test).
DRAVIK3_ANALYSIS_API CrowAmsaaFit crow_amsaa_fit(const std::vector<double>& cumulative_times,
                                                 const GrowthOptions& options = {});

// The checks crow_amsaa_fit makes of its options against the times (the
// level, the significance, the time at, an end at or after the last failure:
// InvalidArgument, or InvalidData with option_out_of_range "end"), for a
// caller that checks them before any fit.
DRAVIK3_ANALYSIS_API void check_growth_options(const std::vector<double>& cumulative_times,
                                               const GrowthOptions& options);

// Failures counted per interval: interval i runs from the end of interval
// i - 1 (0 for the first) to interval_ends[i].
struct GroupedFailures {
    std::vector<double> interval_ends;  // ascending, positive, finite
    std::vector<std::int64_t> counts;   // failures in each interval, >= 0
};

struct ChiSquareTest {
    double statistic = 0;          // sum (observed - expected)^2 / expected
    std::int64_t degrees_of_freedom = 0; // intervals - 2
    double p_value = 0;
    double significance = 0;
    double critical_value = 0;     // upper quantile at the significance
    bool passed = false;           // statistic <= critical value
};

struct GroupedInterval {
    double start = 0;
    double end = 0;
    std::int64_t observed = 0;
    double expected = 0;           // lambda (end^beta - start^beta)
    // end over the failures up to the end (this interval's among them): the
    // cumulative MTBF of the data there; 0 while no failure has occurred.
    double cumulative_mtbf = 0;
};

struct GroupedGrowthFit {
    std::int64_t failures = 0;
    double end = 0;                // the end of the last interval
    double beta = 0;               // maximum likelihood of the grouped data
    double lambda = 0;             // failures / end^beta
    // The Poisson log-likelihood of the counts at the estimate,
    // sum(n_i ln E_i - E_i - ln n_i!), its constant included so that it
    // compares with other models' log-likelihoods of the same counts.
    double log_likelihood = 0;
    GrowthAt at_end;
    std::optional<GrowthAt> at;
    std::vector<GroupedInterval> intervals;
    ChiSquareTest chi_square;
};
// At least 3 intervals (the chi-square test keeps intervals - 2 degrees of
// freedom) and at least 3 failures. GrowthOptions::end is not used (the data
// end at the last interval); significance may be any value in (0, 1).
DRAVIK3_ANALYSIS_API GroupedGrowthFit crow_amsaa_grouped_fit(const GroupedFailures& data,
                                                             const GrowthOptions& options = {});

} // namespace dravik3

#endif
