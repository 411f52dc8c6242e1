// The interface between main() and the subcommands. Each command module
// (cmd_fit, cmd_growth, cmd_dist) has an add_*_command(CLI::App&) that adds
// its subcommand with its options to the app and gives back a Command:
// main() parses the command line, then runs the one that was chosen.
#ifndef DRAVIK3_TOOL_COMMAND_H
#define DRAVIK3_TOOL_COMMAND_H

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dravik3_tool {

// The labels of a report's values by their places in it ("fits.0.aicc":
// "AICc"), in the words of the command's text report.
using ReportLabels = std::vector<std::pair<std::string, std::string>>;

struct Command {
    // The subcommand in the app; *subcommand is true after parsing when it
    // was the one given.
    const CLI::App* subcommand = nullptr;
    // Runs it on the options parsed: the text for standard output. Throws
    // UsageError (exit status 2) or DataError (1), and lets the analysis
    // library's and the standard library's exceptions through.
    std::function<std::string()> run;
    // For a JSON report that run gave (--json), the labels of its values
    // for the options parsed; empty for a command without them.
    std::function<ReportLabels(const std::string& report)> labels = {};
};

} // namespace dravik3_tool

#endif
