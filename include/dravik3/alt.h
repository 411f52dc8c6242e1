// Accelerated life tests: a life distribution whose life parameter L (the
// Weibull scale, the log-normal median exp(mu), the exponential mean, the
// normal mean) depends on the stresses a unit was tested at, fitted by
// maximum likelihood to censored units at several stress levels, and the
// distribution at any stress (above all the use stress) with Fisher bounds.
//
// Every relationship is log-linear in transformed stresses with a known
// offset: ln L = a + sum_j c_j x_j(S_j) + offset(S), one row of the table
// of relationships below. The spread of the distribution (the Weibull
// shape, the log-normal sigma, the normal standard deviation) is common to
// all stresses. Step-stress tests are not taken: each unit saw one stress
// level throughout.
#ifndef DRAVIK3_ALT_H
#define DRAVIK3_ALT_H

#include "dravik3/export.h"
#include "dravik3/fit.h"
#include "dravik3/life_data.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dravik3 {

enum class Relationship {
    arrhenius,              // ln L = a + b/T                 (T in kelvin)
    eyring,                 // ln L = -ln T + a + b/T         (T in kelvin)
    inverse_power,          // ln L = a - n ln S
    exponential,            // ln L = a + b S
    peck,                   // ln L = a + phi/T + b/H         (stresses T in kelvin, H)
    temperature_nonthermal, // ln L = a + B/T - n ln U        (stresses T in kelvin, U)
    loglinear,              // ln L = a + sum_j b_j x_j(S_j)  (1 to 3 stresses, each transformed as asked)
};

// How a stress enters the relationship.
enum class StressTransform {
    linear,     // x = S
    log,        // x = ln S (S > 0)
    reciprocal, // x = 1/S (S > 0)
};

enum class AltDistribution { weibull, lognormal, exponential, normal };

constexpr int max_alt_stresses = 3;

// One row of the table: a relationship's names, its stresses and how each
// is transformed, and its reported coefficients. A reported coefficient is
// `sign` times the coordinate it multiplies (the power law's n is minus the
// coefficient of ln S).
struct RelationshipCoefficient {
    const char* name;   // "b", "n", "phi", "B": the key in AltFit::parameters
    const char* stress; // the symbol of the stress it multiplies: "T", "S", "H", "U"
    double sign;
};
struct RelationshipInfo {
    Relationship relationship;
    const char* name;    // "arrhenius": the name in every interface
    const char* title;   // "Arrhenius"
    const char* formula; // "ln L = a + b/T"
    int stresses;        // stresses taken; 0 for the log-linear model (1 to max_alt_stresses, as asked)
    std::vector<StressTransform> transforms; // one per stress (empty for the log-linear model)
    std::vector<bool> temperature;           // one per stress: a temperature in kelvin
    bool eyring_offset;                      // the offset -ln S of the first stress
    std::vector<RelationshipCoefficient> coefficients; // one per stress (empty for the log-linear model)
};
DRAVIK3_ANALYSIS_API const std::vector<RelationshipInfo>& relationships();
DRAVIK3_ANALYSIS_API const RelationshipInfo& info_of(Relationship relationship);
// "arrhenius", "eyring", "power", "exponential", "peck", "tnt", "loglinear";
// the inverse throws InvalidArgument (unknown_name).
DRAVIK3_ANALYSIS_API const char* name_of(Relationship relationship);
DRAVIK3_ANALYSIS_API Relationship relationship_from_name(const std::string& name);

// The unit of the temperatures among a relationship's stresses (those
// RelationshipInfo::temperature marks); the fits take kelvin.
enum class TemperatureUnit { kelvin, celsius };
// 0 degrees Celsius in kelvin.
constexpr double kelvin_at_zero_celsius = 273.15;
// One stress row of the relationship from one unit of temperature to
// another: each temperature converted (from Celsius to kelvin by adding
// kelvin_at_zero_celsius, back by subtracting it), the other stresses as
// given (a row shorter than the relationship's is converted as far as it
// goes; the log-linear model has no temperature). A temperature at or
// below absolute zero in `from` is InvalidData (stress_outside_domain;
// fields "stress" (its index, from 0), "value" (as given), "limit"
// (absolute zero in `from`: -273.15 or 0), "domain"); a NaN is left to the
// fits, which refuse it. Two stresses apart in Celsius can be one in
// kelvin (0 and 1e-17 are both 273.15 K): the fits refuse two levels of
// one stress (stress_outside_domain, fields "level", "other").
DRAVIK3_ANALYSIS_API std::vector<double> convert_stresses(const RelationshipInfo& relationship,
                                                          std::vector<double> stress, TemperatureUnit from,
                                                          TemperatureUnit to);

struct AltDistributionInfo {
    AltDistribution distribution;
    const char* name;        // "weibull", "lognormal", "exponential", "normal"
    const char* title;       // "Weibull"
    const char* life;        // what L is: "scale η", "median exp(μ)", "mean", "mean"
    const char* spread;      // the common spread's key: "shape", "sigma", "" (none), "sd"
    bool log_time;           // a location-scale model of ln t (the normal: of t, with mean L)
};
DRAVIK3_ANALYSIS_API const std::vector<AltDistributionInfo>& alt_distributions();
DRAVIK3_ANALYSIS_API const AltDistributionInfo& info_of(AltDistribution distribution);
DRAVIK3_ANALYSIS_API const char* name_of(AltDistribution distribution);
DRAVIK3_ANALYSIS_API AltDistribution alt_distribution_from_name(const std::string& name);

// The units tested at one stress level: the stresses (one per stress of the
// relationship, temperatures in kelvin) and their life data.
struct StressLevel {
    std::vector<double> stress;
    LifeData data;
};

struct AltOptions {
    Relationship relationship = Relationship::arrhenius;
    AltDistribution distribution = AltDistribution::weibull;
    // The log-linear model only: one transform per stress (empty: linear
    // each); the number of stresses is the levels'.
    std::vector<StressTransform> transforms;
    bool with_bounds = true;
    // The fits of each level alone, the common-shape model and the two
    // tests (AltFit::level_fits, common_shape_test, relationship_test): about
    // twice the joint fit's time again; without them those stay empty.
    bool level_fits = true;
    double level = 0.90; // of the Fisher bounds, in (0, 1)
    Sides sides = Sides::two_sided;
    // A spread that varies with the stress: ln sigma = c0 + c1 x1, x1 the
    // relationship's first transformed stress (1/T for Arrhenius, ln S for
    // the power law), reported as the logarithm of the spread's own
    // parameter ("ln_shape0", "ln_shape1" for the Weibull: ln shape = -ln
    // sigma; "ln_sigma0", "ln_sigma1"; "ln_sd0", "ln_sd1"), with the
    // likelihood-ratio test against the common spread (AltFit::shape_test).
    // Not for the exponential distribution, nor for three stresses.
    bool varying_shape = false;
};

// What the results at a stress need, carried by the fit: the estimate and
// its covariance (the inverse of the observed information) on the fit's own
// coordinates (a', c'_1.., ln sigma), in which each transformed stress is
// centred and scaled, x' = (x - centre) / spread.
struct AltCovariance {
    static constexpr int max_coordinates = max_alt_stresses + 2;
    int n = 0;
    int stresses = 0;
    bool has_spread = false; // the last coordinate is ln sigma
    double centre[max_alt_stresses] = {};
    double spread[max_alt_stresses] = {};
    double u[max_coordinates] = {};
    double v[max_coordinates][max_coordinates] = {};
    // The spread varies with the stress: the last two coordinates are s0
    // and s1 of ln sigma = s0 + s1 x'_1.
    bool varying_spread = false;
};

// The distribution fitted at each stress level alone (when the level has
// failures enough): its life and spread and log-likelihood.
struct AltLevelFit {
    std::vector<double> stress;
    std::int64_t units = 0;
    std::int64_t failures = 0;
    bool usable = false;
    std::string problem; // why not, when not usable
    double life = 0;     // L at this level alone
    double spread = 0;   // the shape, sigma or sd at this level alone (0 for the exponential)
    double loglik = 0;
};

// A likelihood-ratio test: 2 (loglik of the larger model - loglik of the
// smaller), its degrees of freedom and its p-value (chi-square).
struct LikelihoodRatioTest {
    bool available = false;
    std::string problem; // why not, when not available
    double statistic = 0;
    int df = 0;
    double p_value = 0;
};

struct DRAVIK3_ANALYSIS_API AltFit {
    Relationship relationship = Relationship::arrhenius;
    AltDistribution distribution = AltDistribution::weibull;
    std::vector<StressTransform> transforms; // one per stress, as fitted
    // "a", the relationship's coefficients (the log-linear model's "b1",
    // "b2", ...), then the spread ("shape", "sigma" or "sd"; none for the
    // exponential).
    std::vector<Estimate> parameters;
    bool has_bounds = false;
    double level = 0;
    Sides sides = Sides::two_sided;
    double loglik = 0; // of the times (the density of t, not of ln t)
    double aicc = 0;
    double bic = 0;
    int estimated = 0; // parameters estimated (k of AICc and BIC)
    std::int64_t units = 0;
    std::int64_t failures = 0;
    AltCovariance covariance;

    // The fit of each level alone; the common-shape model (a life of each
    // level's own, the spread common) and the tests: of the common shape
    // (the levels' own fits against the common-shape model) and of the
    // relationship (the common-shape model against this fit). Both are made
    // on the levels that have their own fit. Not for the exponential
    // distribution, which has no spread (its relationship test is then
    // made against a mean of each level's own).
    std::vector<AltLevelFit> level_fits;
    double common_shape_loglik = 0;
    LikelihoodRatioTest common_shape_test;
    LikelihoodRatioTest relationship_test;

    // With AltOptions::varying_shape: this fit against the same
    // relationship with a spread common to all stresses (1 degree of
    // freedom), and that fit's log-likelihood. The level fits and the two
    // tests above are made against the common-spread fit.
    bool varying_shape = false;
    double common_spread_loglik = 0;
    LikelihoodRatioTest shape_test;

    double parameter(const std::string& name) const;
};

// Fits the relationship and distribution to the levels. Throws InvalidData
// (empty data, every unit suspended, too few failures, a failure at time 0
// of a distribution of ln t, too_few_stress_levels: the levels do not
// determine the coefficients (one stress level only), stress_outside_domain:
// a stress the relationship cannot take (<= 0 for one it takes the
// logarithm or reciprocal of, a temperature at or below absolute zero)),
// InvalidArgument (the options; a level whose number of stresses is not the
// relationship's) or NotEstimable (no maximum, a singular information).
DRAVIK3_ANALYSIS_API AltFit fit_alt(const std::vector<StressLevel>& levels, const AltOptions& options);

// The distribution at a stress (one value per stress, temperatures in
// kelvin), with the fit's Fisher bounds (on the logarithm of a positive
// quantity, on the standardised time of a reliability): the life L, the
// mean life, B lives at these percentages, the reliability at a time. A
// stress the relationship cannot take is an InvalidArgument
// (outside_domain).
DRAVIK3_ANALYSIS_API Estimate alt_life(const AltFit& fit, const std::vector<double>& stress);
DRAVIK3_ANALYSIS_API Estimate alt_mean_life(const AltFit& fit, const std::vector<double>& stress);
DRAVIK3_ANALYSIS_API std::vector<Estimate> alt_b_lives(const AltFit& fit, const std::vector<double>& stress,
                                                       const std::vector<double>& percents);
DRAVIK3_ANALYSIS_API Estimate alt_reliability(const AltFit& fit, const std::vector<double>& stress, double time);
// The acceleration factor of `stress` against `reference` (the use stress):
// L(reference) / L(stress), with bounds.
DRAVIK3_ANALYSIS_API Estimate alt_acceleration(const AltFit& fit, const std::vector<double>& reference,
                                               const std::vector<double>& stress);

// Likelihood-ratio bounds at the fit's level and sides: the profile
// log-likelihood against the chi-square quantile of one degree of freedom,
// from the fit's own levels (InvalidArgument, not_the_fits_data, for
// others): of a parameter by name, and of the life, a B life, the mean
// life, the reliability at a time and the acceleration factor (L(reference)
// / L(stress)) at a stress. A side on which the profile never falls to its
// limit (within e^50 times the estimate of a positive quantity, or as far
// as the likelihood can be evaluated) is open: Estimate::open_lower or
// open_upper, its bound the end of the range (0, an infinity). A
// reliability's bound within rounding of 0 or 1 (a standardised time
// beyond +-50) is that value, not marked open. NotEstimable (no_maximum)
// when the profile cannot be evaluated between the estimate and the bound.
DRAVIK3_ANALYSIS_API Estimate alt_lr_parameter(const std::vector<StressLevel>& levels, const AltFit& fit,
                                               const std::string& name);
DRAVIK3_ANALYSIS_API Estimate alt_lr_life(const std::vector<StressLevel>& levels, const AltFit& fit,
                                          const std::vector<double>& stress);
DRAVIK3_ANALYSIS_API Estimate alt_lr_b_life(const std::vector<StressLevel>& levels, const AltFit& fit,
                                            const std::vector<double>& stress, double percent);
DRAVIK3_ANALYSIS_API Estimate alt_lr_mean_life(const std::vector<StressLevel>& levels, const AltFit& fit,
                                               const std::vector<double>& stress);
DRAVIK3_ANALYSIS_API Estimate alt_lr_reliability(const std::vector<StressLevel>& levels, const AltFit& fit,
                                                 const std::vector<double>& stress, double time);
DRAVIK3_ANALYSIS_API Estimate alt_lr_acceleration(const std::vector<StressLevel>& levels, const AltFit& fit,
                                                  const std::vector<double>& reference,
                                                  const std::vector<double>& stress);

} // namespace dravik3

#endif
