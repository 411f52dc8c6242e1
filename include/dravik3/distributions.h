// The distributions of the fixed library (normal, log-normal, exponential,
// Weibull) as one table, with the checks of their arguments and the values
// that the fixed library's formulas cannot reach: the tool's `dist`, the C
// interface's dravik3_distribution and the Python package all evaluate
// through here, with the same bits for every input.
#ifndef DRAVIK3_DISTRIBUTIONS_H
#define DRAVIK3_DISTRIBUTIONS_H

#include "dravik3/export.h"
#include "dravik3/models.h"

#include <cstddef>
#include <string>
#include <vector>

namespace dravik3 {

enum class DistributionFunction {
    pdf,      // density at x
    cdf,      // P(X <= x)
    quantile, // the x of cdf(x) = p
    mean      // the distribution's mean (x is not used)
};

// "pdf", "cdf", "quantile", "mean", and the inverse (InvalidArgument,
// unknown_name).
DRAVIK3_ANALYSIS_API const char* name_of(DistributionFunction f);
DRAVIK3_ANALYSIS_API DistributionFunction distribution_function_from_name(const std::string& name);

// Where an argument must lie.
enum class Domain {
    real,          // any finite x
    non_negative,  // x >= 0
    open_unit,     // 0 < p < 1
    half_open_unit // 0 <= p < 1
};
DRAVIK3_ANALYSIS_API const char* describe(Domain d); // "x >= 0", "0 < p < 1", ...

struct DistributionParameter {
    const char* name; // "mu", "sigma", "rate", "shape", "scale"
    bool positive;    // must be > 0 (else only finite)
};

struct DistributionInfo {
    const char* name;                              // "normal", "lognormal", "exponential", "weibull"
    std::vector<DistributionParameter> parameters; // in the fixed library's order
    Domain value_domain;                           // of x for pdf and cdf
    Domain probability_domain;                     // of p for quantile
    bool has_mean;
};

DRAVIK3_ANALYSIS_API const std::vector<DistributionInfo>& distributions();
// The distribution of that name; InvalidArgument (unknown_name) otherwise.
DRAVIK3_ANALYSIS_API const DistributionInfo& distribution_info(const std::string& name);

// The function at x with the parameters in the table's order. The checks, in
// this order, each InvalidArgument with its reason: the number of
// parameters (option_out_of_range); x finite (outside_domain, but for the
// mean, which takes none) and each parameter finite (parameter_out_of_range);
// p inside the probability domain (outside_domain); each positive parameter
// above 0 (parameter_out_of_range); x inside the value domain
// (outside_domain); a mean where the table offers none (unknown_name).
//
// The values are the fixed library's, but where its formula meets a range it
// cannot hold: the normal pdf and cdf when x - mu overflows (standardised as
// x / sigma - mu / sigma), and the log-normal pdf when 1 / x overflows (from
// the density at 1 with mu moved by ln x), and the Weibull and exponential
// quantiles of p below 2^-13, where the fixed library's 1 - p keeps fewer
// than 40 of p's 53 bits (and for p below 2^-53 gives 0): there the same
// formula takes ln(1 - p) as log1p(-p). The result may be infinite or 0
// where the value is.
DRAVIK3_ANALYSIS_API double distribution_value(const DistributionInfo& distribution, DistributionFunction function,
                                               double x, const std::vector<double>& parameters);

// The same at each of x[0..n-1] into out[0..n-1] (out may be x): every x is
// checked before any is evaluated, and a refusal of one names its index (the
// field "index"); on a refusal out is left as it was.
DRAVIK3_ANALYSIS_API void distribution_values(const DistributionInfo& distribution, DistributionFunction function,
                                              const double* x, std::size_t n, const std::vector<double>& parameters,
                                              double* out);

// ---- Probability papers -----------------------------------------------------
//
// A probability paper has the time on one axis (log time or linear) and a
// transform of the unreliability F on the other, chosen so that the
// paper's model plots as a straight line:
//   weibull, gumbel    ln(-ln(1 - F)), against ln t (Weibull) or t (Gumbel)
//   normal, lognormal  the standard normal quantile of F (the fixed library's),
//                      against t (normal) or ln t (log-normal)
//   loglogistic        ln(F / (1 - F)), against ln t
//   gamma              P^-1(k, F), the inverse of the regularised lower
//                      incomplete gamma function at the paper's shape k,
//                      against t: a gamma model of shape k and scale theta is
//                      the line y = t / theta through the origin (a model of
//                      another shape is a curve on it).
// The gamma paper exists at each shape; the other papers take no shape.

// Where the unreliability F lies on the paper's probability axis. `shape` is
// the gamma paper's k and is not read for the other papers. Throws
// InvalidArgument: F outside 0 < F < 1 or NaN (outside_domain, with "value"
// and "domain"); a gamma shape that is not a finite number > 0
// (parameter_out_of_range, "parameter" "shape"); a paper that is not one of
// its enumeration's values (not_an_enumerator).
DRAVIK3_ANALYSIS_API double paper_axis(Paper paper, double F, double shape = 0);

// Whether the paper's time axis is logarithmic (Weibull, log-normal,
// log-logistic) or linear (normal, Gumbel, gamma).
DRAVIK3_ANALYSIS_API bool paper_log_time(Paper paper);

} // namespace dravik3

#endif
