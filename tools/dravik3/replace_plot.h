// The cost-curve plot of dravik3 replace: the cost per unit time against the
// replacement (or overhaul) interval, the optimum marked, the cost of
// running to failure as a line.
#ifndef DRAVIK3_TOOL_REPLACE_PLOT_H
#define DRAVIK3_TOOL_REPLACE_PLOT_H

#include <dravik3/replacement.h>

#include <string>
#include <vector>

namespace dravik3_tool {

struct CostPlot {
    std::string title;      // the model or process and the costs
    std::string x_label;    // "replacement age T"
    std::vector<dravik3::CostPoint> curve;
    double optimum = 0;     // T*
    double optimum_cost = 0;
    double run_to_failure = 0; // drawn as a line when > 0
};

// The plot as SVG. Throws PlotError when the curve cannot be placed.
std::string cost_plot_svg(const CostPlot& plot);

} // namespace dravik3_tool

#endif
