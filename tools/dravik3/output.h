// The JSON report's points and the text and JSON reports of the growth fit.
#ifndef DRAVIK3_TOOL_OUTPUT_H
#define DRAVIK3_TOOL_OUTPUT_H

#include "analysis.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dravik3_tool {

// A unit as plotted: its time, its median rank when it failed.
struct PlottedPoint {
    double time;
    double median_rank; // NaN for a suspension
    bool failure;
};

// Every unit of the sample, in its order, with the failures' median ranks.
std::vector<PlottedPoint> plotted_points(const std::vector<double>& sample, const PlotPoints& ranked);

std::string growth_table(const Growth& growth, const std::string& source, std::int64_t suspensions = 0);
std::string growth_json(const Growth& growth, const std::string& source, std::int64_t suspensions = 0);

} // namespace dravik3_tool

#endif
