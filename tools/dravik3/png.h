// PNG pictures of the SVG plots, rendered by librsvg and cairo.
#ifndef DRAVIK3_TOOL_PNG_H
#define DRAVIK3_TOOL_PNG_H

#include <stdexcept>
#include <string>

namespace dravik3_tool {

class PngError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when this build can render PNG (not in builds without librsvg).
bool png_available();

// The PNG file's bytes of an SVG document, `scale` device pixels per SVG
// pixel (2: sharp enough to print a 560-pixel panel at 12 cm). Throws
// PngError with the renderer's message when the SVG cannot be rendered.
std::string svg_to_png(const std::string& svg, double scale = 2.0);

} // namespace dravik3_tool

#endif
