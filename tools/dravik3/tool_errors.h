// The tool's two kinds of failure, each with its exit status: a problem
// with the data or with writing the output (1), and a problem with the
// command line (2). main() prints the message after "dravik3: ".
#ifndef DRAVIK3_TOOL_TOOL_ERRORS_H
#define DRAVIK3_TOOL_TOOL_ERRORS_H

#include <stdexcept>

namespace dravik3_tool {

// A problem with the data (exit status 1), with a message for the user.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A problem with the command line (exit status 2).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace dravik3_tool

#endif
