// What the user is told of a command that failed, and its exit status: the
// one mapping of the tool's and the libraries' exceptions, shared by the
// command line (main) and the server (serve_api).
#ifndef DRAVIK3_TOOL_FAILURE_H
#define DRAVIK3_TOOL_FAILURE_H

#include <exception>
#include <string>

namespace dravik3_tool {

struct Failure {
    int status = 1;      // 1: the data or the output; 2: the usage
    std::string message; // without the "dravik3: " the command line puts before it
};

// The failure of the exception given (one caught by catch (...)).
Failure failure_of(const std::exception_ptr& error);

} // namespace dravik3_tool

#endif
