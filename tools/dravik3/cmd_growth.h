// dravik3 growth [FILE]: reliability growth, the Crow-AMSAA fit and the
// Duane line, of the failures of a development test.
#ifndef DRAVIK3_TOOL_CMD_GROWTH_H
#define DRAVIK3_TOOL_CMD_GROWTH_H

#include "command.h"
#include "life_data.h"
#include "output.h"

#include <optional>
#include <string>
#include <vector>

namespace dravik3_tool {

// The options of growth as parsed (the analysis library's own settings of
// the fit are dravik3::GrowthOptions, made from these).
struct GrowthOptions {
    std::string file;
    std::string method = "crow";
    bool intervals = false;
    bool grouped = false;
    bool json = false;
    std::string plot;
    std::optional<double> end, at;
    double level = 0.90;
    double significance = 0.10;
    ColumnChoice columns;
    std::string by;       // --by COL[,COL]: one analysis per group (cmd_groups.h)
    std::string summary;  // --summary FILE.csv
    std::string plot_dir; // --plot-dir DIR
    std::string plot_format = "svg";
    const CLI::Option* file_option = nullptr;
    const CLI::Option* level_option = nullptr;
    // A fleet of repaired systems (--system): the columns, the model and how
    // each system's observation ended; --end names the end column then.
    std::string system, age_column, start_column, end_text, model = "powerlaw";
    bool failure_truncated = false;
    std::string truncation_column; // --truncation COL: each system's own
};

// Adds the subcommand growth, with FILE and its options, to the app.
Command add_growth_command(CLI::App& app);

// Reads FILE (or the built-in sample), fits, writes the plot when asked and
// gives the table or the JSON report. Throws UsageError for options that do
// not go together or fall outside their range, DataError for data that
// cannot be read or fitted and for fitted values out of range.
std::string run_growth(const GrowthOptions& o);

// Refuses (DataError) fitted values at the end of the test or at --at that
// are not finite positive numbers, as run_growth does. times: the failures.
void check_fitted_values(const GrowthReport& report, const GrowthOptions& o, const std::vector<double>& times);

} // namespace dravik3_tool

#endif
