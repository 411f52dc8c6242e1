// dravik3 mcf FILE: the mean cumulative function of recurrent events over a
// fleet of repairable systems.
#ifndef DRAVIK3_TOOL_CMD_MCF_H
#define DRAVIK3_TOOL_CMD_MCF_H

#include "command.h"
#include "mcf_input.h"

#include <string>

namespace dravik3_tool {

struct McfOptions {
    std::string file;
    McfColumns columns;
    double level = 0.90;
    std::string variance = "robust";
    std::string plot;
    std::string plot_cost; // --plot-cost FILE: the cost MCF's plot (with --cost)
    bool json = false;
    std::string model; // empty, or the recurrence model whose fitted MCF is drawn too
    std::string by;       // --by COL[,COL]: one MCF per group (cmd_groups.h)
    std::string summary;  // --summary FILE.csv
    std::string plot_dir; // --plot-dir DIR
    std::string plot_format = "svg";
};

// Adds the subcommand mcf, with FILE and its options, to the app.
Command add_mcf_command(CLI::App& app);

// Reads FILE and gives the table or the JSON report, and writes the plot.
// Throws UsageError for options outside their range, DataError for data
// that cannot be read or estimated.
std::string run_mcf(const McfOptions& o);

} // namespace dravik3_tool

#endif
