// Parametric life-data fits: rank regression and maximum likelihood, with
// confidence bounds, B lives and goodness of fit.
#ifndef DRAVIK3_FIT_H
#define DRAVIK3_FIT_H

#include "dravik3/error.h"
#include "dravik3/export.h"
#include "dravik3/life_data.h"
#include "dravik3/models.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dravik3 {

enum class Method {
    rank_regression, // median ranks, least squares (through Dravik3DLL)
    likelihood       // maximum likelihood
};
DRAVIK3_ANALYSIS_API const char* name_of(Method method); // "rr", "mle"

// Rank regression on X: time regressed on the probability axis (the usual
// choice); on Y: the probability axis regressed on time.
enum class Regression { on_x, on_y };

enum class BoundType {
    fisher,          // observed information at the estimate
    likelihood_ratio // profile likelihood against the chi-square quantile
};
DRAVIK3_ANALYSIS_API const char* name_of(BoundType type); // "fisher", "lr"

enum class Sides { two_sided, lower, upper };

struct FitOptions {
    Method method = Method::rank_regression;
    Regression regression = Regression::on_x;
    bool with_bounds = true;
    BoundType bounds = BoundType::fisher;
    double level = 0.90;      // confidence level, in (0, 1)
    Sides sides = Sides::two_sided;
    std::vector<double> b_percent{1, 10, 50}; // B lives wanted, in percent
};

// Checks the options as every fit does, throwing InvalidArgument with the
// reason (level_out_of_range, level_too_close_to_one, one_sided_level,
// b_percent_out_of_range, duplicate_b_percent, not_an_enumerator): a caller
// may check them before it reads any data.
DRAVIK3_ANALYSIS_API void check_options(const FitOptions& options);

// The name of a B life at this percentage: "B" and the shortest decimal text
// that reads back as the percentage ("B10", "B0.1", "B10.00001").
DRAVIK3_ANALYSIS_API std::string b_life_name(double percent);

// A two-sided interval; a one-sided bound leaves the other end infinite
// (or 0 for a positive quantity).
struct Interval {
    double lower = 0;
    double upper = 0;
};

// A named quantity with its estimate and, when bounds were asked for and
// could be had, its interval.
struct Estimate {
    std::string name;  // e.g. "scale", "shape", "location", "B10"
    double value = 0;
    bool has_bounds = false;
    Interval bounds;
    // A likelihood-ratio bound open on that side: the profile likelihood
    // never falls to its limit there (the bound is the end of the range: 0,
    // 1 or an infinity), as a one-sided interval's other end is open.
    bool open_lower = false;
    bool open_upper = false;
};

// What a likelihood fit's Fisher bounds need, carried by the fit so that
// bounds on its curve need no data: the estimate theta = (mu, ln sigma,
// location) of the location-scale model of y = ln(t - location) (of y = t
// for the normal model) on the fit's working scale, where every time is
// multiplied by 2^-time_exponent (0 unless the times are of extreme size),
// and the covariance of its first `free` entries, the inverse of the
// observed information there. The location is held (not free) when a
// three-parameter Weibull fit stops at location 0.
struct FitCovariance {
    static constexpr int max_coordinates = 5;
    bool available = false;
    int free = 0;
    int time_exponent = 0;
    double theta[max_coordinates] = {};
    double v[max_coordinates][max_coordinates] = {};
};

struct DRAVIK3_ANALYSIS_API Fit {
    Model model = Model::weibull2;
    Method method = Method::rank_regression;
    // The model's parameters by name:
    //   weibull2: scale, shape; weibull3: scale, shape, location;
    //   exponential: rate, mean; normal: mean, sd;
    //   lognormal: mu, sigma (of ln t), mean, sd (of t).
    std::vector<Estimate> parameters;
    // B lives in the order of FitOptions::b_percent, named "B1", "B10", ...
    std::vector<Estimate> b_lives;
    double level = 0;            // of the bounds, when any
    BoundType bound_type = BoundType::fisher;
    Sides sides = Sides::two_sided;

    double r = 0;                // rank regression only: correlation of the plot
    double loglik = 0;           // log-likelihood at the estimate (either method)
    double aicc = 0;
    double bic = 0;
    // Anderson-Darling statistic of the fitted distribution against the
    // data; computed for complete data (exact failures only), otherwise
    // has_anderson_darling is false and the value 0.
    double anderson_darling = 0;
    bool has_anderson_darling = false;
    std::string note;            // e.g. a boundary estimate of the location

    std::int64_t units = 0;      // of the data fitted
    // A digest of the data fitted (see fingerprint()), so that bounds that
    // need the data can tell they were given the fit's own.
    std::uint64_t data_fingerprint = 0;
    // A likelihood fit made with bounds: what its Fisher bounds need.
    FitCovariance covariance;

    // The parameter with this name; throws InvalidArgument when the model
    // has none of that name.
    double parameter(const std::string& name) const;
    // Unreliability F(t), density, and the time at unreliability p (for a
    // rank-regression fit through Dravik3DLL's inverse distribution
    // functions, as its parameters came from them; see distribution_value
    // for the Weibull and exponential quantiles of p below 2^-13). A time
    // of +-infinity gives the exact limits (F 0 or 1, density 0); NaN is an
    // InvalidArgument, and so is p outside (0, 1); a time at p beyond the
    // range of a double is NotEstimable.
    double cdf(double t) const;
    double pdf(double t) const;
    double quantile(double p) const;
};

// Fits one model. Throws InvalidData (too few failures for the model, data
// rank regression cannot take), NotEstimable (no convergence, no maximum,
// singular information, a quantity that overflows) or InvalidArgument (a
// level outside (0, 1) or, for two-sided bounds, within rounding of 1; a B
// percentage outside (0, 100); an option out of range).
// The same units give the same bits whatever the order and grouping of the
// observations that hold them (see DataSize::in_order).
DRAVIK3_ANALYSIS_API Fit fit(const LifeData& data, Model model, const FitOptions& options = {});

// A 64-bit digest of a data set: its units' times and censoring, whatever
// the order and grouping of the observations. The same units give the same
// digest; a change of any changes it (but for a chance of 2^-64).
DRAVIK3_ANALYSIS_API std::uint64_t fingerprint(const LifeData& data);

// Bounds on the unreliability curve at each (finite) time, at the options'
// level, sides and bound type: Fisher or likelihood-ratio for a likelihood
// fit, beta-binomial for rank regression (the rank bounds at the options'
// level, e.g. the 5 % and 95 % ranks at 0.90 two-sided), at the rank whose
// median rank is the fitted unreliability, held within the first and the
// last rank. The options' method must be the fit's and, when the fit has
// bounds, so must their level and bound type (InvalidArgument,
// options_disagree); the sides are the curve's own (a lower bound on time is
// an upper bound on F). `data` must be the data the fit was made from
// (InvalidArgument, not_the_fits_data, when its fingerprint differs).
struct CurvePoint {
    double time = 0;
    double unreliability = 0;
    Interval bounds;
};
DRAVIK3_ANALYSIS_API std::vector<CurvePoint> unreliability_bounds(const LifeData& data, const Fit& fit,
                                                                  const FitOptions& options,
                                                                  const std::vector<double>& times);
// The same without the data, for the bounds that need none: those of a
// rank-regression fit and the Fisher bounds of a likelihood fit made with
// bounds. Likelihood-ratio bounds need the data (InvalidArgument).
DRAVIK3_ANALYSIS_API std::vector<CurvePoint> unreliability_bounds(const Fit& fit, const FitOptions& options,
                                                                  const std::vector<double>& times);

enum class Criterion { r, loglik, aicc, bic, anderson_darling };
// The criterion's default for a method: r for rank regression, AICc for
// likelihood.
DRAVIK3_ANALYSIS_API Criterion default_criterion(Method method);

// Checks that the criterion ranks fits of the method: r is rank
// regression's (InvalidArgument, criterion_not_for_method, for likelihood
// fits). fit_and_rank checks it; a caller may check it before it reads data.
DRAVIK3_ANALYSIS_API void check_criterion(Criterion criterion, Method method);

// One entry of a comparison of models: the fit, or why there is none (the
// message, and its reason as data).
struct Ranked {
    Model model = Model::weibull2;
    bool usable = false;
    Fit fit;
    std::string problem;
    Reason reason;
};
// Fits each model and orders the usable fits best first by the criterion;
// the unusable ones follow with their reason. The options and the criterion
// are checked first (InvalidArgument).
DRAVIK3_ANALYSIS_API std::vector<Ranked> fit_and_rank(const LifeData& data, const std::vector<Model>& models,
                                                      const FitOptions& options, Criterion criterion);

// Kaplan-Meier estimate of the reliability for exact failures and
// suspensions, with Greenwood's variance and bounds at the level.
struct KaplanMeierStep {
    double time = 0;         // a failure time
    std::int64_t at_risk = 0;
    std::int64_t failed = 0;
    double reliability = 0;  // just after time
    double greenwood_se = 0;
    Interval bounds;
};
DRAVIK3_ANALYSIS_API std::vector<KaplanMeierStep> kaplan_meier(const LifeData& data, double level = 0.90);

// Median ranks of the failures (Johnson's adjusted ranks, Benard's
// approximation) through Dravik3DLL, for plots: exact failures and
// suspensions only. One entry per failure time: the rank of the last failure
// at it and the number failed there.
struct RankedFailure {
    double time = 0;
    double median_rank = 0;
    std::int64_t count = 1;
};
DRAVIK3_ANALYSIS_API std::vector<RankedFailure> median_ranks(const LifeData& data);

// Every unit in the order rank regression takes them (ascending time, a
// failure before a suspension at the same time), with its median rank when
// it failed (NaN for a suspension).
struct RankedUnit {
    double time = 0;
    bool failed = false;
    double median_rank = 0;
};
DRAVIK3_ANALYSIS_API std::vector<RankedUnit> ranked_units(const LifeData& data);

// The size of a data set as the memory of its fits depends on it.
struct DataSize {
    std::int64_t observations = 0;
    std::int64_t units = 0;
    double smallest_time = 0; // the smallest positive time (0: none)
    double largest_time = 0;  // the largest finite time
    bool complete = false;    // exact failures only
    // The observations are in the order the fits take them (sorted, equal
    // ones merged): data given in any other order are copied into it.
    bool in_order = false;
    // Exact failures and suspensions only (no left- or interval-censored
    // observation): their likelihood reads the data set in place.
    bool exact_and_right = false;
};
DRAVIK3_ANALYSIS_API DataSize size_of(const LifeData& data);

// The memory, in bytes, that the library takes beyond the data set itself to
// fit and rank these models (rank regression expands the counts into units;
// likelihood fits work on the observations; times of extreme size add a
// rescaled copy for the models that need one), at most: the figure a caller
// checks against its limit before it asks for the fits. with_ranks adds what
// median_ranks or ranked_units of the same data take, with_kaplan_meier what
// kaplan_meier takes.
DRAVIK3_ANALYSIS_API std::uint64_t fit_memory(const DataSize& size, const std::vector<Model>& models,
                                              const FitOptions& options, bool with_ranks = false,
                                              bool with_kaplan_meier = false);

} // namespace dravik3

#endif
