// Small pieces shared by the text and JSON reports: numbers as text, JSON
// values and documents, and the width of UTF-8 text in characters.
#ifndef DRAVIK3_TOOL_REPORT_TEXT_H
#define DRAVIK3_TOOL_REPORT_TEXT_H

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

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

// A confidence level in percent, to 4 digits unless that would round a
// level below 1 up to 100.
inline std::string percent_text(double level)
{
    std::string text = g(level * 100, 4);
    return text == "100" && level < 1 ? g(level * 100, 15) : text;
}

// Columns as wide as their widest entry, two spaces apart.
inline void print_columns(std::ostringstream& out, const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], width_of(row[c]));
    }
    for (const auto& row : rows) {
        std::string line = " ";
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += " " + row[c];
            if (c + 1 < row.size())
                line += std::string(widths[c] - width_of(row[c]) + 1, ' ');
        }
        out << line << "\n";
    }
}

} // namespace dravik3_tool::report_text

#endif
