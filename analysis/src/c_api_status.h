// The C interface's boundary: every exported function runs its body through
// guarded(), which turns each exception into a status code and a message,
// so that none crosses into the host.
#ifndef DRAVIK3_C_API_STATUS_H
#define DRAVIK3_C_API_STATUS_H

#include "dravik3/dravik3_c.h"
#include "dravik3/error.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

namespace dravik3::c_api {

// A failure found by the C layer itself, with its status code and reason.
struct Refusal {
    int code;
    std::string message;
    int reason;
};

[[noreturn]] inline void refuse(int code, const std::string& message, int reason)
{
    throw Refusal{code, message, reason};
}

// Copies message into the status, cut at a character boundary of UTF-8 text
// when it does not fit.
inline int report(dravik3_status* status, int code, int reason, const char* message) noexcept
{
    if (status) {
        status->code = code;
        status->reason = reason;
        std::size_t length = std::strlen(message);
        if (length >= DRAVIK3_MESSAGE_SIZE) {
            length = DRAVIK3_MESSAGE_SIZE - 1;
            while (length > 0 && (static_cast<unsigned char>(message[length]) & 0xC0u) == 0x80u)
                --length;
        }
        std::memcpy(status->message, message, length);
        status->message[length] = '\0';
    }
    return code;
}

template <class Body>
int guarded(dravik3_status* status, Body&& body) noexcept
{
    try {
        body();
        return report(status, DRAVIK3_OK, DRAVIK3_REASON_NONE, "");
    } catch (const Refusal& e) {
        return report(status, e.code, e.reason, e.message.c_str());
    } catch (const InvalidArgument& e) {
        return report(status, DRAVIK3_INVALID_ARGUMENT, static_cast<int>(e.code()), e.what());
    } catch (const InvalidData& e) {
        return report(status, DRAVIK3_INVALID_DATA, static_cast<int>(e.code()), e.what());
    } catch (const NotEstimable& e) {
        return report(status, DRAVIK3_NOT_ESTIMABLE, static_cast<int>(e.code()), e.what());
    } catch (const std::bad_alloc&) {
        return report(status, DRAVIK3_OUT_OF_MEMORY, DRAVIK3_REASON_NOT_ENOUGH_MEMORY, "not enough memory");
    } catch (const std::exception& e) {
        return report(status, DRAVIK3_INTERNAL_ERROR, DRAVIK3_REASON_NONE, e.what());
    } catch (int) {
        // The fixed library's domain error; the arguments are checked before
        // every call, so this means a check is missing here.
        return report(status, DRAVIK3_INTERNAL_ERROR, DRAVIK3_REASON_FIXED_LIBRARY_REFUSED,
                      "the fixed library refused an argument (domain error)");
    } catch (...) {
        return report(status, DRAVIK3_INTERNAL_ERROR, DRAVIK3_REASON_NONE, "an unexpected failure inside the library");
    }
}

// Null only when the length is 0.
template <class T>
void require_array(const T* array, std::size_t n, const char* name)
{
    if (!array && n > 0)
        refuse(DRAVIK3_INVALID_ARGUMENT, std::string(name) + " is a null pointer", DRAVIK3_REASON_NULL_POINTER);
}

template <class T>
void require_pointer(const T* pointer, const char* name)
{
    if (!pointer)
        refuse(DRAVIK3_INVALID_ARGUMENT, std::string(name) + " is a null pointer", DRAVIK3_REASON_NULL_POINTER);
}

} // namespace dravik3::c_api

#endif
