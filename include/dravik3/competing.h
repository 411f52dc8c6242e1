// Competing failure modes known per unit: life data in which every failure
// carries the name of its failure mode. Each mode is fitted by a model of
// its own, with the other modes' failures taken as suspensions, and the
// system, in which the modes act independently in series, has the
// reliability S(t) = prod S_i(t) of its modes.
//
// What a mode's data set holds, for a mode A:
//   * A's own failures as they were observed (exact, left- or
//     interval-censored);
//   * every suspension, as it is;
//   * a failure of another mode B as a suspension at the lowest time at
//     which the unit is known to have been alive: at its time for an exact
//     failure, at the lower end for an interval-censored one, at 0 for a
//     left-censored one (which thus tells A nothing, but stays a unit).
// A unit that failed of B between two inspections outlived its lower end
// for certain and failed of B before it could fail of A; how far past the
// lower end it went the data do not say, so A is credited with the lower
// end only. For exact failures and suspensions the modes' likelihoods then
// multiply to the likelihood of the competing modes (independent modes, any
// models), and the fits of the modes are its maximum. With censored
// failures of other modes some exposure of A within their intervals is left
// out: a slight overstatement of A's hazard on coarse inspections, never
// a claim of survival the data do not make.
#ifndef DRAVIK3_COMPETING_H
#define DRAVIK3_COMPETING_H

#include "dravik3/error.h"
#include "dravik3/export.h"
#include "dravik3/fit.h"
#include "dravik3/life_data.h"
#include "dravik3/models.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dravik3 {

// Life data with a failure mode per failure. The add_ functions check their
// arguments as LifeData's do (InvalidData with the reason, leaving the data
// as they were; a count of 0 adds nothing); a failure needs a mode name
// that is not empty, and a suspension has none (InvalidData,
// invalid_observation).
class DRAVIK3_ANALYSIS_API CompetingData {
public:
    void add_failure(const std::string& mode, double time, std::int64_t count = 1);
    void add_suspension(double time, std::int64_t count = 1);
    void add_left_censored(const std::string& mode, double upper, std::int64_t count = 1);
    // The forms of LifeData::add_interval, but that upper == +infinity (a
    // suspension) takes no mode: add it with add_suspension.
    void add_interval(const std::string& mode, double lower, double upper, std::int64_t count = 1);
    void reserve(std::size_t observations);

    // Every observation as it was added, the modes left out: the system's
    // units.
    const LifeData& data() const { return data_; }
    // The mode of observation i ("" for a suspension).
    const std::string& mode_of(std::size_t observation) const;
    // The mode names, sorted by their bytes, so that the order in which the
    // data came does not change the order of the modes.
    std::vector<std::string> modes() const;
    // Units, and failures of one mode (0 for a name that is no mode).
    std::int64_t units() const { return data_.units(); }
    std::int64_t failures(const std::string& mode) const;

    // The data set of one mode, as the header above says; InvalidArgument
    // (unknown_name, with the known modes) for a name that is no mode.
    LifeData mode_data(const std::string& mode) const;

private:
    std::size_t index_of(const std::string& mode);

    LifeData data_;
    std::vector<std::string> names_;   // in the order first added
    std::vector<std::size_t> mode_;    // per observation: index into names_, or none
};

// The model of each mode: `model` for every mode not named in per_mode.
struct ModeModels {
    Model model = Model::weibull2;
    std::vector<std::pair<std::string, Model>> per_mode;
};

// The fit of one mode.
struct ModeFit {
    std::string mode;
    std::int64_t failures = 0; // of this mode
    Fit fit;                   // made from data.mode_data(mode)
};

// The system of the modes in series.
struct DRAVIK3_ANALYSIS_API CompetingFit {
    std::vector<ModeFit> modes; // in the order of CompetingData::modes()
    Method method = Method::rank_regression;
    // The system's B lives, in the order of FitOptions::b_percent, named as
    // a fit's; with Fisher bounds when has_bounds.
    std::vector<Estimate> b_lives;
    bool has_bounds = false;   // likelihood fits made with bounds: Fisher bounds on the system
    double level = 0;
    Sides sides = Sides::two_sided;
    // The sum of the modes' log-likelihoods at their estimates: for exact
    // failures and suspensions the log-likelihood of the competing modes.
    double loglik = 0;
    int estimated = 0;         // parameters, summed over the modes
    std::int64_t units = 0;
    // What the numbers need said: a bound of a B life open on one side (the
    // bound on the system's curve never reaches its unreliability).
    std::string note;

    // The system's unreliability F(t) = 1 - prod S_i(t); NaN is an
    // InvalidArgument, +-infinity gives 1 or 0.
    double cdf(double t) const;
    // The time at which the system's unreliability is p, in (0, 1)
    // (InvalidArgument outside; NotEstimable beyond the range of a double).
    double quantile(double p) const;
};

// Fits each mode of the data by its model. Options as for fit(); the
// system's bounds are Fisher's only (its likelihood-ratio bounds would need
// the joint profile of every mode's parameters), so bounds of the type
// likelihood_ratio are refused (InvalidArgument, option_out_of_range with
// the option "bounds"). With likelihood fits made with bounds (the
// default for likelihood) the system's B lives carry Fisher bounds; rank
// regression gives the system's curve and B lives without bounds. Refused:
// data without a failure (InvalidData, all_suspended, or empty_data), a
// name in per_mode that is no mode (InvalidArgument, unknown_name) or
// named twice (InvalidArgument, option_out_of_range with the option
// "per_mode"); a mode that cannot be fitted is refused with its own error,
// the message naming the mode and the reason gaining the field "mode".
DRAVIK3_ANALYSIS_API CompetingFit fit_competing(const CompetingData& data, const ModeModels& models,
                                                const FitOptions& options = {});

// The system's unreliability at each finite time with its Fisher bounds.
// Each mode's H_i(t) = -ln S_i(t) has the variance that the mode fit's
// covariance gives it (the delta method on the standardised time z of the
// fit's Fisher curve bounds: Var H_i = (g(z) / S(z))^2 Var z, g the
// standard density); the modes are fitted to separate likelihoods, so the
// system's cumulative hazard H = sum H_i has Var H = sum Var H_i, and the
// bounds are put on ln H: H exp(-+ k sqrt(Var H) / H), F = 1 - exp(-H), k
// the normal quantile of the options' level and sides. They stay inside
// (0, 1), and for one Weibull mode they are that fit's Fisher curve bounds
// (ln H is its z). The sides are the curve's own, as for
// unreliability_bounds. The options' method must be the fit's and their
// level and sides those of the fit when it has bounds (InvalidArgument,
// options_disagree); a fit without bounds (rank regression, or made
// without) gives the curve with bounds equal to the estimate and
// has_bounds false in the result's flag below.
struct SystemCurve {
    bool has_bounds = false;
    std::vector<CurvePoint> points;
};
DRAVIK3_ANALYSIS_API SystemCurve system_unreliability(const CompetingFit& fit, const FitOptions& options,
                                                      const std::vector<double>& times);

} // namespace dravik3

#endif
