// Translation of the exceptions of the standard library and Boost.Math into
// the library's own.
#include "entry_guard.h"

#include "dravik3/error.h"

#include <new>
#include <stdexcept>
#include <string>

namespace dravik3::detail {

// Throws the exception in flight again to learn its type, then passes it on or replaces it with
// the library error that fits, prefixed by the operation's name; with no exception being handled,
// the bare throw would end the program.
void rethrow_as_error(const char* operation)
{
    const std::string what(operation);
    try {
        throw;
    } catch (const Error&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::length_error&) {
        throw InvalidData(what + ": the data are too large for this analysis (more elements than memory can hold)");
    } catch (const std::overflow_error&) {
        throw NotEstimable(what + ": a value overflowed (its magnitude is beyond the largest double)");
    } catch (const std::underflow_error&) {
        throw NotEstimable(what + ": a value underflowed (its magnitude is below the smallest double)");
    } catch (const std::domain_error&) {
        throw InvalidArgument(what + ": an argument lies outside the domain of a function it is passed to");
    } catch (const std::exception& e) {
        // This handler must stay below the named types, which derive from std::exception and would
        // otherwise lose their own messages.
        throw NotEstimable(what + ": " + e.what());
    } catch (...) {
        throw NotEstimable(what + ": an unexpected failure");
    }
}

} // namespace dravik3::detail
