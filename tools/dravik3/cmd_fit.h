// dravik3 fit [FILE...]: life distributions fitted to failure and
// suspension times by rank regression or maximum likelihood, with bounds,
// the Kaplan-Meier estimate and probability plots.
#ifndef DRAVIK3_TOOL_CMD_FIT_H
#define DRAVIK3_TOOL_CMD_FIT_H

#include "command.h"
#include "life_data.h"

#include <string>
#include <vector>

namespace dravik3_tool {

// The options of fit as parsed (the analysis library's own options of a
// fit are dravik3::FitOptions, made from these by the command).
struct FitOptions {
    std::vector<std::string> files;
    std::string dist = "all";
    std::string method = "rr";
    std::string rr = "x";
    double ci = 0; // 0: not given
    std::string bounds = "fisher";
    std::string sides = "two";
    std::string b_text = "1,10,50";
    std::string rank_by;
    bool km = false;
    std::string plot;
    bool json = false;
    std::string contour;        // --contour LEVEL[,LEVEL...]: "" for none
    std::string contour_params; // --contour-params FIRST,SECOND
    int contour_points = 72;    // --contour-points N
    std::string contour_spacing = "arc"; // --contour-spacing arc|angle
    ColumnChoice columns;
    std::string mode; // --mode: the column of failure-mode names (fit_modes.h)
    std::string by;       // --by COL[,COL]: one analysis per group (cmd_groups.h)
    std::string summary;  // --summary FILE.csv: one row per group and model
    std::string plot_dir; // --plot-dir DIR: one plot per group
    std::string plot_format = "svg";
    const CLI::Option* file_option = nullptr;
    const CLI::Option* dist_option = nullptr;
    const CLI::Option* rank_by_option = nullptr;
    const CLI::Option* ci_option = nullptr;
    const CLI::Option* bounds_option = nullptr;
    const CLI::Option* sides_option = nullptr;
    const CLI::Option* rr_option = nullptr;
    const CLI::Option* contour_points_option = nullptr;
    const CLI::Option* contour_spacing_option = nullptr;
};

// Adds the subcommand fit, with FILE and its options, to the app.
Command add_fit_command(CLI::App& app);

// Reads each FILE (or the built-in sample), fits and ranks the models,
// writes the plot when asked and gives the table or the JSON report.
// Throws UsageError for options that do not go together, DataError for
// data that cannot be read or fitted and for a plot that cannot be drawn
// or written.
std::string run_fit(const FitOptions& o);

} // namespace dravik3_tool

#endif
