// The median ranks of a sample and the growth fit, through the library's
// operations.
#ifndef DRAVIK3_TOOL_ANALYSIS_H
#define DRAVIK3_TOOL_ANALYSIS_H

#include <string>
#include <vector>

namespace dravik3_tool {

enum class Distribution { weibull, normal, lognormal };

const char* name_of(Distribution d);       // "weibull", "normal", "lognormal"
const char* title_of(Distribution d);      // "Weibull", "Normal", "Log-normal"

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
    double cumulative_mtbf = 0, instantaneous_mtbf = 0;
    std::vector<double> cumulative_times; // for the plot
};

// x: the times between failures, x[0] the first.
Growth fit_growth(const std::vector<double>& x);

} // namespace dravik3_tool

#endif
