// The plots of dravik3 alt: the life-stress plot (B lives against the
// stress on the relationship's linearising axis, with their bounds, each
// level's failures and the use stress) and the probability plot with one
// fitted line per stress level and the use level's.
#ifndef DRAVIK3_TOOL_ALT_PLOT_H
#define DRAVIK3_TOOL_ALT_PLOT_H

#include "alt_report.h"

#include <string>
#include <vector>

namespace dravik3_tool {

// The stresses of the levels and of the use stress as the relationship
// takes them (kelvin for temperatures), beside the report's own.
struct AltPlotStresses {
    std::vector<std::vector<double>> levels;
    std::vector<double> use; // empty: none
};

// A relationship of one or two stresses (of two: the life against the
// first at each level of the second); throws UsageError otherwise,
// PlotError for values that cannot be placed.
std::string alt_life_stress_svg(const AltReport& report, const AltRun& run, const AltPlotStresses& stresses,
                                const std::vector<double>& b_percent);
std::string alt_probability_svg(const AltReport& report, const AltRun& run, const AltPlotStresses& stresses);

} // namespace dravik3_tool

#endif
