// The public entry points report every failure as a dravik3::Error (or
// std::bad_alloc when memory runs out): whatever else escapes from the
// standard library or Boost.Math is translated here, with the operation
// named.
#ifndef DRAVIK3_ENTRY_GUARD_H
#define DRAVIK3_ENTRY_GUARD_H

namespace dravik3::detail {

// Called inside a catch block: rethrows the exception in flight as the
// dravik3::Error it stands for. A dravik3::Error and std::bad_alloc go on
// unchanged.
[[noreturn]] void rethrow_as_error(const char* operation);

template <class Body>
decltype(auto) guarded(const char* operation, Body&& body)
{
    try {
        return body();
    } catch (...) {
        rethrow_as_error(operation);
    }
}

} // namespace dravik3::detail

#endif
