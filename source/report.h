// The library's three failure channels.
//
// The domain-error and allocation-failure reports carry the source position
// of the check that raised them, so every check passes __FILE__ and __LINE__
// from the line on which it stands.
#ifndef DRAVIK3_REPORT_H
#define DRAVIK3_REPORT_H

namespace Quorvel {
namespace detail {

// Prints "ERROR: <message>" and the position to standard output (one
// formatted write, no flush) and throws the int 1.
[[noreturn]] void report_domain_error(const char* message, const char* file, int line);

// Writes "mem alloc failure", the file and the line number to the debug
// channel, one string per write, and throws std::bad_alloc.
[[noreturn]] void report_alloc_failure(const char* file, int line);

// Throws std::runtime_error with the message; prints nothing.
[[noreturn]] void report_not_implemented(const char* message);

} // namespace detail
} // namespace Quorvel

#endif
