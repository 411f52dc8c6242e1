// The user's message and the exit status of a failed command (failure.h).
#include "failure.h"

#include "tool_errors.h"

#include <new>

namespace dravik3_tool {

Failure failure_of(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UsageError& e) {
        return Failure{2, e.what()};
    } catch (const DataError& e) {
        return Failure{1, e.what()};
    } catch (int) {
        // The fixed library throws an int for a domain error.
        return Failure{1, "the library reported a domain error"};
    } catch (const std::bad_alloc&) {
        return Failure{1, "not enough memory"};
    } catch (const std::exception& e) {
        return Failure{1, e.what()};
    } catch (...) {
        return Failure{1, "unexpected failure"};
    }
}

} // namespace dravik3_tool
