// Finds the page's files among those embedded at build time (the generated
// serve_assets_data.cpp holds their bytes, made by cmake/embed_web.cmake).
#include "serve_assets.h"

#include <cstddef>
#include <vector>

namespace dravik3_tool {

// Defined by the generated source: the files under web/, by name.
struct EmbeddedFile {
    const char* name; // relative to web/, e.g. "app.js"
    const unsigned char* bytes;
    std::size_t size;
};
extern const EmbeddedFile embedded_web_files[];
extern const std::size_t embedded_web_file_count;

namespace {

std::string_view type_of(std::string_view name)
{
    auto ends = [&name](std::string_view ext) {
        return name.size() >= ext.size() && name.substr(name.size() - ext.size()) == ext;
    };
    if (ends(".html"))
        return "text/html; charset=utf-8";
    if (ends(".css"))
        return "text/css; charset=utf-8";
    if (ends(".js"))
        return "text/javascript; charset=utf-8";
    if (ends(".svg"))
        return "image/svg+xml";
    if (ends(".png"))
        return "image/png";
    return "application/octet-stream";
}

} // namespace

const Asset* find_asset(std::string_view path)
{
    static const std::vector<Asset> table = [] {
        std::vector<Asset> t(embedded_web_file_count);
        for (std::size_t i = 0; i < embedded_web_file_count; ++i) {
            const EmbeddedFile& f = embedded_web_files[i];
            std::string_view name(f.name);
            t[i].path = name;
            t[i].type = type_of(name);
            t[i].bytes = std::string_view(reinterpret_cast<const char*>(f.bytes), f.size);
        }
        return t;
    }();
    if (path == "/")
        path = "/index.html";
    if (path.empty() || path.front() != '/')
        return nullptr;
    path.remove_prefix(1);
    for (const Asset& a : table)
        if (a.path == path)
            return &a;
    return nullptr;
}

} // namespace dravik3_tool
