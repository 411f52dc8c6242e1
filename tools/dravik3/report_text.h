// Small pieces shared by the text and JSON reports: numbers as text, JSON
// values and documents, and the width of UTF-8 text in characters.
#ifndef DRAVIK3_TOOL_REPORT_TEXT_H
#define DRAVIK3_TOOL_REPORT_TEXT_H

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

namespace dravik3_tool::report_text {

using Json = nlohmann::ordered_json;

// A number to `digits` significant digits, as printf's %g writes it.
inline std::string g(double v, int digits = 6)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// A B life: +infinity where it is never reached (beyond the proportion of a
// defective population that can fail; JSON null) is said so.
inline std::string life_text(double v, int digits = 6)
{
    return v > 0 && std::isinf(v) ? "never reached" : g(v, digits);
}

// A JSON number for a finite double (printed to round-trip), else null.
inline Json number(double v)
{
    return std::isfinite(v) ? Json(v) : Json(nullptr);
}

// The document on one line; invalid UTF-8 (a file name is any bytes) is
// replaced, not passed on.
inline std::string dump(const Json& j)
{
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Characters, not bytes, of UTF-8 text: for lining up table columns.
inline std::size_t width_of(const std::string& s)
{
    std::size_t chars = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++chars;
    return chars;
}

// "1 failure", "2 failures".
inline std::string plural(long long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace dravik3_tool::report_text

#endif
