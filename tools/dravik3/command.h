// The interface between main() and the subcommands. Each command module
// (cmd_fit, cmd_growth, cmd_dist) has an add_*_command(CLI::App&) that adds
// its subcommand with its options to the app and gives back a Command:
// main() parses the command line, then runs the one that was chosen.
#ifndef DRAVIK3_TOOL_COMMAND_H
#define DRAVIK3_TOOL_COMMAND_H

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace dravik3_tool {

struct Command {
    // The subcommand in the app; *subcommand is true after parsing when it
    // was the one given.
    const CLI::App* subcommand = nullptr;
    // Runs it on the options parsed: the text for standard output. Throws
    // UsageError (exit status 2) or DataError (1), and lets the analysis
    // library's and the standard library's exceptions through.
    std::function<std::string()> run;
};

} // namespace dravik3_tool

#endif
