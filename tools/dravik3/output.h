// Text and JSON reports of the fits.
#ifndef DRAVIK3_TOOL_OUTPUT_H
#define DRAVIK3_TOOL_OUTPUT_H

#include "analysis.h"

#include <string>
#include <vector>

namespace dravik3_tool {

struct FitReport {
    std::string source;
    std::string layout;
    long long failures = 0, suspensions = 0;
    Regression regression = Regression::on_x;
    std::vector<Fit> fits; // in the order shown (ranked by r for --dist all)
};

std::string fit_table(const FitReport& report);
std::string fit_json(const FitReport& report);
std::string growth_table(const Growth& growth, const std::string& source);
std::string growth_json(const Growth& growth, const std::string& source);

} // namespace dravik3_tool

#endif
