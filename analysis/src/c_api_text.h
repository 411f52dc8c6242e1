// Text into the C interface's fixed-size fields.
#ifndef DRAVIK3_C_API_TEXT_H
#define DRAVIK3_C_API_TEXT_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace dravik3::c_api {

// Cut to fit and always NUL-terminated.
template <std::size_t N>
void copy_text(char (&to)[N], const std::string& text)
{
    std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

} // namespace dravik3::c_api

#endif
