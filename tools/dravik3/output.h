// Text and JSON reports of the fits.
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

struct FitReport {
    std::string source;
    std::string layout;
    long long failures = 0, suspensions = 0;
    Regression regression = Regression::on_x;
    std::vector<Fit> fits; // in the order shown (ranked by r for --dist all)
    std::vector<PlottedPoint> points; // for the JSON report
};

// Every unit of the sample, in its order, with the failures' median ranks.
std::vector<PlottedPoint> plotted_points(const std::vector<double>& sample, const PlotPoints& ranked);

std::string fit_table(const FitReport& report);
std::string fit_json(const FitReport& report);
std::string growth_table(const Growth& growth, const std::string& source, std::int64_t suspensions = 0);
std::string growth_json(const Growth& growth, const std::string& source, std::int64_t suspensions = 0);

} // namespace dravik3_tool

#endif
