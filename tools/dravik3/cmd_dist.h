// dravik3 dist NAME FUNC X [parameters]: the value of a distribution
// function at numbers given on the command line.
#ifndef DRAVIK3_TOOL_CMD_DIST_H
#define DRAVIK3_TOOL_CMD_DIST_H

#include "command.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dravik3_tool {

// The parameters given by name (--shape, --mu, ...), each at most once.
inline constexpr const char* dist_parameter_options[] = {"--mu", "--sigma", "--rate", "--shape", "--scale"};
inline constexpr std::size_t dist_parameter_count = sizeof dist_parameter_options / sizeof dist_parameter_options[0];

struct DistOptions {
    std::string name, func;
    // The numbers, and named parameters met among them ("--shape 2" or
    // "--shape=2"): every word after NAME is taken as given, so that -inf
    // and -.5 are numbers, not options.
    std::vector<std::string> words;
    std::optional<double> named[dist_parameter_count]; // given before NAME
};

// Adds the subcommand dist, with NAME, FUNC, VALUES and the named
// parameters, to the app.
Command add_dist_command(CLI::App& app);

// The value, to 15 significant digits and a newline. Throws UsageError for
// numbers that do not fit NAME and FUNC (too many, too few, not numbers,
// outside their range), DataError when the value is not a finite number.
std::string run_dist(const DistOptions& o);

} // namespace dravik3_tool

#endif
