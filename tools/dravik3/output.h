// The JSON report's points and the text and JSON reports of the growth fit.
#ifndef DRAVIK3_TOOL_OUTPUT_H
#define DRAVIK3_TOOL_OUTPUT_H

#include "command.h"
#include "paper.h"

#include <dravik3/growth.h>
#include <dravik3/life_data.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dravik3_tool {

// A unit as plotted: its time, its median rank when it failed.
struct PlottedPoint {
    double time;
    double median_rank; // NaN for a suspension
    bool failure;
};

// Every unit of a data set of exact failures and suspensions, in the order
// of the median ranks, with the failures' median ranks.
std::vector<PlottedPoint> ranked_points(const dravik3::LifeData& data);

// The growth fits of one sample: the Duane line and the Crow-AMSAA fit of
// individual failure times, or the Crow-AMSAA fit of grouped data.
struct GrowthReport {
    std::string source;
    std::int64_t suspensions = 0;  // rows left out
    std::int64_t failures = 0;
    double last_failure = 0;       // the last cumulative failure time
    bool show_duane = false;       // in the table (the JSON carries whatever fits are present)
    bool show_crow = false;
    std::optional<dravik3::DuaneFit> duane;
    std::optional<dravik3::CrowAmsaaFit> crow;
    std::optional<dravik3::GroupedGrowthFit> grouped;
    std::optional<double> at;      // the further time asked for
};

std::string growth_table(const GrowthReport& report);
std::string growth_json(const GrowthReport& report);
// The labels of the values of growth_json's report by their places in it
// ("crow_amsaa.beta": "\xce\xb2"; an object's label is its heading), in
// the words of growth_table.
ReportLabels growth_json_labels(const std::string& report);

} // namespace dravik3_tool

#endif
