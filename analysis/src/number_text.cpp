// The shortest round-trip text of a double, for messages.
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace dravik3::detail {

std::string text(double x)
{
    if (std::isnan(x))
        return "nan"; // whatever its sign
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, result.ptr);
}

std::string text6(double x)
{
    if (!std::isfinite(x))
        return text(x);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", x);
    return buffer;
}

} // namespace dravik3::detail
