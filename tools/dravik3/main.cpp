// dravik3: life-data analysis from the command line, on the Dravik3DLL
// library and its analysis library. Subcommands: fit (rank-regression and
// likelihood fits with bounds, probability plots, groups with --by), growth
// (Duane / Crow-AMSAA, and a fleet of systems with --system), nonparametric
// (Kaplan-Meier, Turnbull's and Nelson-Aalen estimates), alt (accelerated
// life tests), mcf (the mean cumulative function of repairable systems),
// dist (distribution values), plan (demonstration tests), replace (optimal
// replacement and overhaul intervals), warranty (shipment-and-return
// tables) and serve (the analyses in a browser).
//
// This file builds the command line, lets each command module (cmd_*.cpp)
// add its subcommand, parses, runs the subcommand given and turns its errors
// into exit statuses: 0 on success, 1 for a problem with the data or with
// writing the output, 2 for a usage error.
#include "cmd_alt.h"
#include "cmd_dist.h"
#include "cmd_fit.h"
#include "cmd_growth.h"
#include "cmd_mcf.h"
#include "cmd_nonparametric.h"
#include "cmd_plan.h"
#include "cmd_replace.h"
#include "cmd_serve.h"
#include "cmd_warranty.h"
#include "command.h"
#include "failure.h"
#include "files.h"
#include "tool_errors.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

using namespace dravik3_tool;

namespace {

// Flushes standard output and checks that everything reached it: lost
// output is a failure (status 1), never a silent success.
int finish(int status)
{
    errno = 0;
    std::cout.flush();
    bool lost = !std::cout.good();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        lost = true;
    if (lost) {
        int error = errno;
        std::cerr << "dravik3: cannot write to standard output"
                  << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
        return 1;
    }
    return status;
}

std::string version_text()
{
    return std::string("dravik3 ") + DRAVIK3_VERSION + " (Dravik3DLL " + DRAVIK3_FIXED_VERSION + ")";
}

// The subcommand given: the parse requires exactly one. They are looked at
// in the order they were added; the last is taken when none is marked.
const Command& chosen(const std::vector<Command>& commands)
{
    for (const Command& c : commands)
        if (*c.subcommand)
            return c;
    return commands.back();
}

int run(int argc, char** argv)
{
    CLI::App app{"Life-data analysis with the Dravik3DLL reliability library.\n"
                 "Life-distribution fits by rank regression or maximum likelihood, with bounds and\n"
                 "probability plots; reliability growth; distribution values.",
                 "dravik3"};
    app.set_version_flag("--version", version_text());
    app.require_subcommand(1);
    app.footer("Exit status: 0 success, 1 a problem with the data or with writing the output (a plot file,\n"
               "standard output), 2 a usage error.");

    // In this order in the help.
    const std::vector<Command> commands = {
        add_fit_command(app),  add_growth_command(app),  add_nonparametric_command(app), add_alt_command(app),
        add_mcf_command(app),  add_dist_command(app),    add_plan_command(app),          add_replace_command(app),
        add_warranty_command(app), add_serve_command(app)};

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return finish(app.exit(e));
    } catch (const CLI::CallForAllHelp& e) {
        return finish(app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return finish(app.exit(e));
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    try {
        std::string out = chosen(commands).run();
        std::fwrite(out.data(), 1, out.size(), stdout);
        return finish(0);
    } catch (...) {
        const Failure f = failure_of(std::current_exception());
        std::cerr << "dravik3: " << f.message << "\n";
        return f.status;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return_freed_memory();
    ignore_broken_pipe();
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "dravik3: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "dravik3: unexpected failure\n";
    }
    return 1;
}
