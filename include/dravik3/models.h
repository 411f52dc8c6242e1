// The life models the library fits, as one table: for each model its name,
// titles, the probability paper it is drawn on, whether it works on log
// time, and each reported parameter with its symbol, meaning, labels and how
// it changes when every time is multiplied by a constant. The fits, their
// rescaling of times of extreme size, the tool's labels and JSON keys, the C
// interface and the Python package all read this table; a new model is a new
// row here plus its likelihood terms.
#ifndef DRAVIK3_MODELS_H
#define DRAVIK3_MODELS_H

#include "dravik3/export.h"

#include <cstddef>
#include <string>
#include <vector>

namespace dravik3 {

enum class Model {
    weibull2,
    weibull3,
    exponential,
    normal,
    lognormal,
    loglogistic,         // ln t logistic
    gumbel,              // smallest extreme value of t itself
    lognormal3,          // log-normal of t - location
    exponential2,        // exponential of t - location
    gamma,               // gamma of t
    weibull_mixture,     // two Weibull populations in proportions p, 1 - p
    weibull_competing,   // two Weibull failure modes in series
    weibull_defective,   // Weibull, a proportion of the units only can fail
    lognormal_defective, // log-normal, a proportion of the units only can fail
};

// How a quantity changes when every time is multiplied by c > 0.
enum class TimeScaling {
    none,     // unchanged (a shape, the log-scale sigma, r)
    times,    // multiplied by c (a scale, location, mean, standard deviation, B life)
    per_time, // divided by c (a rate)
    log_shift // moved by ln c (the mean of ln t)
};

// The probability paper a model's fit is drawn on: its axes linearise the
// model's two-parameter form (the gamma model's at the fitted shape).
enum class Paper { weibull, normal, lognormal, loglogistic, gumbel, gamma };

struct ParameterInfo {
    const char* name;    // the key of Fit::parameters, JSON and Python: "scale"
    const char* symbol;  // UTF-8, "" for none: "η"
    const char* meaning; // in words: "scale"
    const char* label;   // in a table of estimates: "scale η"
    const char* summary; // in a one-line summary: "scale η" ("" for a log-scale one: see log_scale)
    const char* legend;  // in a plot's legend, "" for not shown: "η (scale)"
    TimeScaling scaling;
    bool positive;       // the parameter is > 0
    bool log_scale;      // a parameter of ln t (the log-normal mu, sigma), summarised apart
};

struct ModelInfo {
    Model model;
    const char* name;        // "weibull": the model's name in every interface
    const char* title;       // "two-parameter Weibull": in sentences
    const char* short_title; // "Weibull": in tables and legends
    Paper paper;
    bool log_time;           // a location-scale model of ln(t - location)
    bool has_location;       // the location (threshold) is a parameter
    int estimated;           // parameters estimated (k of AICc and BIC)
    bool rank_regression;    // fitted by rank regression too (else by likelihood only)
    bool in_all;             // among the models "all" fits (the others are asked for by name)
    std::vector<ParameterInfo> parameters; // in the order of Fit::parameters
    // The order in which reports show the parameters (indices into parameters).
    std::vector<std::size_t> display_order;

    // The parameter of that name; nullptr when there is none.
    DRAVIK3_ANALYSIS_API const ParameterInfo* parameter(const std::string& name) const;
};

// Every model, in the table's order.
DRAVIK3_ANALYSIS_API const std::vector<ModelInfo>& models();
DRAVIK3_ANALYSIS_API const ModelInfo& info_of(Model model);

// "weibull", "weibull3", "exponential", ...; and the inverse, throwing
// InvalidArgument (unknown_name, with the known names) for anything else.
DRAVIK3_ANALYSIS_API const char* name_of(Model model);
DRAVIK3_ANALYSIS_API Model model_from_name(const std::string& name);
// "weibull, weibull3, exponential, ...": every model's name, in the table's order.
DRAVIK3_ANALYSIS_API std::string model_names();
// The models "all" stands for: the five of the textbook case (both Weibull
// models, the exponential, the normal and the log-normal).
DRAVIK3_ANALYSIS_API std::vector<Model> all_models();
// The name of a paper: "weibull", "normal", "lognormal", "loglogistic",
// "gumbel", "gamma".
DRAVIK3_ANALYSIS_API const char* name_of(Paper paper);

// A quantity's value at times multiplied by 2^exponent, from its value at
// the times as they were: exact for times and per_time (a power of two),
// rounded once for log_shift.
DRAVIK3_ANALYSIS_API double rescale(double value, TimeScaling scaling, int exponent);

} // namespace dravik3

#endif
