// dravik3 nonparametric [FILE]: nonparametric estimates of the life
// distribution of one sample: Kaplan-Meier, Turnbull's or Nelson-Aalen.
#ifndef DRAVIK3_TOOL_CMD_NONPARAMETRIC_H
#define DRAVIK3_TOOL_CMD_NONPARAMETRIC_H

#include "command.h"
#include "life_data.h"

#include <string>

namespace dravik3_tool {

struct NonparametricOptions {
    std::string file;
    std::string estimate; // km, turnbull, nelson-aalen; empty: km for exact and right data, else turnbull
    double level = 0.90;
    bool json = false;
    ColumnChoice columns;
    const CLI::Option* file_option = nullptr;
    const CLI::Option* level_option = nullptr;
};

// Adds the subcommand nonparametric, with FILE and its options, to the app.
Command add_nonparametric_command(CLI::App& app);

// Reads FILE (or the built-in sample) as fit does and gives the table or the
// JSON report of the estimate. Throws UsageError for options that do not go
// together, DataError for data that cannot be read or estimated.
std::string run_nonparametric(const NonparametricOptions& o);

} // namespace dravik3_tool

#endif
