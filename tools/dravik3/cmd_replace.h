// dravik3 replace: the age-replacement interval of a life model given by its
// parameters, or the overhaul interval of a power-law repairable system.
#ifndef DRAVIK3_TOOL_CMD_REPLACE_H
#define DRAVIK3_TOOL_CMD_REPLACE_H

#include "command.h"

#include <optional>
#include <string>

namespace dravik3_tool {

struct ReplaceOptions {
    std::string dist, params;
    std::optional<double> cost_ratio, cost_planned, cost_unplanned;
    bool overhaul = false;
    std::optional<double> shape, scale, cost_overhaul, cost_repair;
    std::string plot;
    bool json = false;
};

// Adds the subcommand replace to the app.
Command add_replace_command(CLI::App& app);

// The optimum as a table or one JSON object (and the cost-curve plot when
// asked). Throws UsageError for options that do not go together or values
// the library refuses, DataError when there is no finite optimum.
std::string run_replace(const ReplaceOptions& o);

} // namespace dravik3_tool

#endif
