// Parametric recurrence models of a fleet of repairable systems: the
// power-law and the log-linear non-homogeneous Poisson processes fitted by
// pooled maximum likelihood over systems observed over their own windows,
// and the trend tests of a fleet (MIL-HDBK-189, Laplace, Lewis-Robinson).
#ifndef DRAVIK3_RECURRENCE_MODELS_H
#define DRAVIK3_RECURRENCE_MODELS_H

#include "dravik3/export.h"
#include "dravik3/fit.h"
#include "dravik3/growth.h"
#include "dravik3/recurrence.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dravik3 {

enum class RecurrenceModel {
    power_law,  // intensity lambda beta t^(beta - 1), lambda > 0, beta > 0
    log_linear  // intensity exp(a + b t)
};
DRAVIK3_ANALYSIS_API const char* name_of(RecurrenceModel model); // "powerlaw", "loglinear"
// A parameter of the model in a table of estimates, by the name
// NhppParameter gives it: "scale λ", "shape β" (power law), "intercept a",
// "slope b" (log-linear), in UTF-8; nullptr for a name the model has not.
DRAVIK3_ANALYSIS_API const char* parameter_label(RecurrenceModel model, const std::string& name);

// How each system's observation ended. Time-truncated: at its end, chosen
// beforehand (events may lie before it or at it). Failure-truncated: at its
// last event, which must then be its end (a system without events cannot be
// failure-truncated). The likelihood is the same either way; the trend tests
// leave out a failure-truncated system's last event, which fixes its end.
struct NhppOptions {
    RecurrenceModel model = RecurrenceModel::power_law;
    double level = 0.90;        // two-sided, of the Fisher bounds, in (0, 1)
    double significance = 0.10; // of the trend tests, in (0, 1)
    // Empty: every system time-truncated. One value: every system so.
    // Otherwise one per system, in the order the systems are given.
    std::vector<Termination> terminations;
};

// A parameter with its Fisher (observed information) standard error and
// bounds at the level: lambda and beta on the log scale (est exp(-+ z se /
// est)), a and b on their own scale (est -+ z se).
struct NhppParameter {
    std::string name; // "lambda", "beta", "a", "b"
    double estimate = 0;
    double se = 0;
    Interval bounds;
};

// The fitted MCF at an age with its delta-method bounds (log scale).
struct NhppMcfPoint {
    double age = 0;
    double mcf = 0;
    double se = 0;
    Interval bounds;
    double intensity = 0; // the fitted intensity at the age
};

struct NhppFit {
    RecurrenceModel model = RecurrenceModel::power_law;
    double level = 0;
    std::int64_t systems = 0;
    std::int64_t systems_with_events = 0;
    std::int64_t events = 0;
    std::vector<Termination> terminations; // one per system, in the order given
    // True when every system is observed from 0 to one common end and beta
    // was taken from the closed form n / sum ln(T / t_ij) (the power law only).
    bool closed_form = false;
    NhppParameter first;   // lambda (power law) or a (log-linear)
    NhppParameter second;  // beta or b
    // The inverse of the observed information of (ln lambda, beta) for the
    // power law, of (a, b) for the log-linear model. For ages near the ends
    // of the double range an entry can underflow (b's variance is of the
    // order of 1 / L^2, L the latest end); the standard errors and bounds
    // come from scaled_covariance, which cannot.
    double covariance[2][2] = {{0, 0}, {0, 0}};
    // The same with the ages over the latest end L: of (ln lambda + beta ln
    // L, beta), or of (a + ln L, b L).
    double scaled_covariance[2][2] = {{0, 0}, {0, 0}};
    double log_likelihood = 0; // with the intensity in events per unit of age
    double earliest_start = 0;
    double latest_end = 0;
    // The ages at which at least one system is observed, as disjoint
    // windows (start, end] in ascending order.
    std::vector<Interval> observed;

    // The fitted intensity at an age > 0 (any age >= 0 for the log-linear
    // model). Throws NotEstimable (not_finite, "quantity" "intensity" and
    // "age") when it passes the largest double, at an age far beyond the data.
    DRAVIK3_ANALYSIS_API double intensity_at(double age) const;
    // The fitted MCF at an age, as the non-parametric MCF defines it: the
    // expected number of events per system by that age, adding the fitted
    // intensity over the ages at which some system is observed (from the
    // earliest start; nothing over a gap with no system observed), and
    // beyond the latest end over every age (an extrapolation). Bounds by the
    // delta method on ln MCF at the fit's level. Throws InvalidArgument
    // (option_out_of_range "age") for an age that is negative or not finite;
    // at or before the earliest start the MCF is 0 with bounds (0, 0). An age
    // so far beyond the data that the intensity, the MCF or its upper bound
    // passes the largest double is refused, never given as inf or NaN:
    // NotEstimable (not_finite, "quantity" "intensity", "MCF" or "MCF's
    // upper bound", and "age").
    DRAVIK3_ANALYSIS_API NhppMcfPoint mcf_at(double age) const;
};

// Pooled maximum likelihood over the fleet: system i, observed over
// (start_i, end_i] with events t_ij, adds sum_j ln rho(t_ij) minus the
// integral of rho over its window. Throws InvalidData for systems mcf()
// refuses (costs are ignored), an empty fleet (empty_data), fewer than 2
// events or none at all (too_few_failures), a failure-truncated system whose
// end is not its last event (invalid_observation, "system");
// InvalidArgument for a level or significance outside (0, 1), terminations
// neither empty, one, nor one per system (lengths_differ), a model or
// termination that is not an enumerator; NotEstimable (no_maximum) when the
// likelihood has no maximum inside the model (every event at the latest end;
// the power law's beta would be 0 or less).
DRAVIK3_ANALYSIS_API NhppFit nhpp_fit(const std::vector<RecurrenceSystem>& systems, const NhppOptions& options = {});

// A trend test of a fleet with its conclusion in words.
struct FleetTrendTest {
    TrendTest test;          // name "mil-hdbk-189", "laplace" or "lewis-robinson"
    std::int64_t terms = 0;  // the events the statistic adds
    std::string conclusion;  // e.g. "the recurrence rate rises (deterioration) at significance 0.1"
    // Why the test is not given, when the data do not define its statistic
    // (then the statistic and p-value are NaN); empty when it is given.
    std::string missing;
};

// The tests of a constant intensity (an HPP for MIL-HDBK-189 and Laplace, a
// renewal process for Lewis-Robinson) against a trend, two-sided at the
// significance, pooled over the systems. A time-truncated system adds its
// n_i events over (s_i, T_i]; a failure-truncated one its first n_i - 1 over
// (s_i, t_in_i]. Over the m events added:
//   MIL-HDBK-189   2 sum ln((T_i - s_i) / (t_ij - s_i)), chi-square(2 m);
//                  large under a falling rate (growth)
//   Laplace        (sum t_ij - sum n_i (s_i + T_i) / 2) / sqrt(sum n_i (T_i - s_i)^2 / 12),
//                  normal(0, 1); large under a rising rate
//   Lewis-Robinson Laplace / CV, CV the coefficient of variation (sample
//                  standard deviation over mean) of the gaps between each
//                  system's successive events (from its start to its first
//                  event, and on), pooled; normal(0, 1) approximately
// Throws what nhpp_fit throws for the data and options, and InvalidData
// (too_few_failures) when the tests add fewer than 1 event. When the gaps are
// fewer than 2 or all equal, so that their coefficient of variation is not
// defined or 0, the Lewis-Robinson test alone is not given: its statistic,
// p-value and gap_cv are NaN and `missing` says why; the other two stand.
struct FleetTrendTests {
    FleetTrendTest mil_hdbk_189;
    FleetTrendTest laplace;
    FleetTrendTest lewis_robinson;
    double gap_cv = 0;           // the coefficient of variation of the gaps
    std::int64_t gaps = 0;
};
DRAVIK3_ANALYSIS_API FleetTrendTests fleet_trend_tests(const std::vector<RecurrenceSystem>& systems,
                                                       const NhppOptions& options = {});

} // namespace dravik3

#endif
