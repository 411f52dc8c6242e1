// Platform services used by the library: one function per service, each
// choosing its implementation inside its own body.
#ifndef DRAVIK3_PLATFORM_H
#define DRAVIK3_PLATFORM_H

#include <cstdint>

namespace Quorvel {
namespace detail {

// Writes one string to the debug channel in a single call: the system's
// debug-string output on Windows, standard error plus a newline elsewhere.
void debug_output(const char* text) noexcept;

// Calendar time in whole seconds since 1970-01-01 00:00:00 UTC.
std::int64_t calendar_seconds() noexcept;

// True when the path (up to its first zero byte) names something that is
// not a directory and that opens for reading; nothing is read and nothing is
// left open. The open never waits: a FIFO without a writer answers at once.
bool opens_for_reading(const char* path) noexcept;

// True when the processor and the operating system let a program use the
// AVX2 instructions (the 256-bit registers saved by the system included).
bool cpu_has_avx2() noexcept;

} // namespace detail
} // namespace Quorvel

#endif
