// The reports of dravik3 alt: the table and the JSON of the life-stress
// fits of one file, each fit with its distribution at the use stress, its
// acceleration factors, its levels fitted alone and its tests; a ranking of
// the fits when several were asked for.
#ifndef DRAVIK3_TOOL_ALT_REPORT_H
#define DRAVIK3_TOOL_ALT_REPORT_H

#include "alt_input.h"
#include "command.h"

#include <dravik3/alt.h>

#include <optional>
#include <string>
#include <vector>

namespace dravik3_tool {

// One relationship and distribution: its fit or why there is none, and its
// results at the use stress.
struct AltRun {
    dravik3::Relationship relationship = dravik3::Relationship::arrhenius;
    dravik3::AltDistribution distribution = dravik3::AltDistribution::weibull;
    bool usable = false;
    std::string problem;
    dravik3::AltFit fit;
    // At the use stress, when one was given.
    dravik3::Estimate life, mean;
    std::vector<dravik3::Estimate> b_lives;
    std::optional<dravik3::Estimate> reliability;
    std::vector<dravik3::Estimate> acceleration; // of each level against the use stress
};

struct AltReport {
    std::string source;
    AltInput input;
    bool celsius = true;               // temperatures given in degrees Celsius
    bool lr = false;                   // likelihood-ratio bounds on the parameters, the life and the B lives
    std::vector<double> use;           // as given (empty: none)
    std::optional<double> at;          // the time of the reliability
    double level = 0.9;
    dravik3::Sides sides = dravik3::Sides::two_sided;
    std::vector<AltRun> runs;          // best first by AICc; the unusable last
};

std::string alt_table(const AltReport& report);
std::string alt_json(const AltReport& report);
// The labels of the values of alt_json's report by their places in it, in
// alt_table's words (an object's label is its heading).
ReportLabels alt_json_labels(const std::string& report);

// A stress as the file gives it: "170", "170, 200".
std::string stress_text(const std::vector<double>& stress);

// The unit of the file's temperatures, as the library names it.
inline dravik3::TemperatureUnit temperature_unit(bool celsius)
{
    return celsius ? dravik3::TemperatureUnit::celsius : dravik3::TemperatureUnit::kelvin;
}

// How a temperature in Celsius becomes the relationship's: "°C + 273.15".
std::string celsius_to_kelvin_text();

} // namespace dravik3_tool

#endif
