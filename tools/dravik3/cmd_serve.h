// dravik3 serve: the analyses in a browser. A small HTTP server on this
// machine serves the page (built into the tool) and a JSON API that runs
// the tool's own commands (fit, growth, alt).
#ifndef DRAVIK3_TOOL_CMD_SERVE_H
#define DRAVIK3_TOOL_CMD_SERVE_H

#include "command.h"

namespace dravik3_tool {

// Adds the subcommand serve, with --port, --bind and --open, to the app.
Command add_serve_command(CLI::App& app);

} // namespace dravik3_tool

#endif
