// The page's files (HTML, CSS, JavaScript under web/), built into the tool:
// the server fetches nothing from outside and works offline.
#ifndef DRAVIK3_TOOL_SERVE_ASSETS_H
#define DRAVIK3_TOOL_SERVE_ASSETS_H

#include <string_view>

namespace dravik3_tool {

struct Asset {
    std::string_view path;  // under web/, e.g. "app.js"
    std::string_view type;  // its Content-Type
    std::string_view bytes;
};

// The file at this path of the page ("/app.js"; "/" is index.html), or null.
const Asset* find_asset(std::string_view path);

} // namespace dravik3_tool

#endif
