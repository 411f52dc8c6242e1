// Life-data fits and the growth fit, through the library's operations.
#ifndef DRAVIK3_TOOL_ANALYSIS_H
#define DRAVIK3_TOOL_ANALYSIS_H

#include <string>
#include <vector>

namespace dravik3_tool {

enum class Distribution { weibull, normal, lognormal };

const char* name_of(Distribution d);       // "weibull", "normal", "lognormal"
const char* title_of(Distribution d);      // "Weibull", "Normal", "Log-normal"

struct Fit {
    Distribution distribution;
    bool usable = false;   // finite parameters with a positive spread
    std::string problem;   // why not, when not usable
    // Weibull: scale eta, shape beta. Normal: mean, sd. Log-normal: mean
    // and sd of the time, and the log-scale mu and sigma.
    double first = 0, second = 0, mu = 0, sigma = 0;
    double r = 0;
    double b1 = 0, b10 = 0, b50 = 0;

    // Unreliability F at time t and time at unreliability F, from the fit.
    double cdf(double t) const;
    double quantile(double p) const;
};

// Direction of the rank regression: on X (time on the rank axis, the
// library's direction 2) or on Y (direction 1).
enum class Regression { on_x, on_y };

Fit fit_sample(std::vector<double>& sample, Distribution d, Regression regression);

// The failures of a sample with their median ranks, for plotting.
struct PlotPoints {
    std::vector<double> times;
    std::vector<double> ranks;
};
PlotPoints median_rank_points(std::vector<double>& sample);

struct Growth {
    int failures = 0;
    double slope = 0, intercept = 0; // ln(cumulative MTBF) = intercept + slope * ln(T)
    double mtbf_at_unit_time = 0, lambda = 0, beta = 0;
    double last_time = 0, cumulative_mtbf = 0, instantaneous_mtbf = 0;
    std::vector<double> cumulative_times; // for the plot
};

// x: the times between failures, x[0] the first.
Growth fit_growth(const std::vector<double>& x);

} // namespace dravik3_tool

#endif
