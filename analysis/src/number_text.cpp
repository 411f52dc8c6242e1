// The shortest round-trip text of a double, for messages.
#include "number_text.h"

#include <charconv>
#include <cmath>

namespace dravik3::detail {

std::string text(double x)
{
    if (std::isnan(x))
        return "nan"; // whatever its sign
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, result.ptr);
}

} // namespace dravik3::detail
