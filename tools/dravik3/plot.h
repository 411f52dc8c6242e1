// Probability plots and the Duane plot as self-contained SVG documents.
#ifndef DRAVIK3_TOOL_PLOT_H
#define DRAVIK3_TOOL_PLOT_H

#include "analysis.h"

#include <string>
#include <vector>

namespace dravik3_tool {

struct PlotContext {
    std::string title;     // the sample's description
    std::string method;    // e.g. "rank regression on X"
    long long failures = 0, suspensions = 0;
};

// One panel per fit, side by side, each on its distribution's probability
// paper with the failures at their median ranks and the fitted line.
std::string probability_plot_svg(const std::vector<Fit>& fits, const PlotPoints& points, const PlotContext& context);

// Log cumulative MTBF against log cumulative time, points and fitted line.
std::string duane_plot_svg(const Growth& growth, const std::string& title);

} // namespace dravik3_tool

#endif
