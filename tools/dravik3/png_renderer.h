// The boundary between the tool and its PNG renderer.
//
// The renderer (librsvg and cairo, and through them pango, fontconfig and
// some fifty shared libraries in all) is a module of its own, loaded by
// png.cpp the first time a PNG is asked for, so that the runs that write no
// PNG do not pay for loading it. The module exports one C function; the
// tool and the module are built together, and the function's name carries
// the version of this boundary.
#ifndef DRAVIK3_TOOL_PNG_RENDERER_H
#define DRAVIK3_TOOL_PNG_RENDERER_H

#include <cstddef>

extern "C" {

// Receives the PNG file's bytes in pieces; returns 0, or nonzero to stop.
typedef int dravik3_png_sink(void* context, const unsigned char* data, std::size_t size);

// Renders the SVG document `svg` (`svg_size` bytes) at `scale` device
// pixels per SVG pixel and hands the PNG file to `sink`. Returns 0, or 1
// with a message of at most `message_size` - 1 bytes in `message`.
typedef int dravik3_png_render_fn(const char* svg, std::size_t svg_size, double scale, dravik3_png_sink* sink,
                                  void* sink_context, char* message, std::size_t message_size);
}

#define DRAVIK3_PNG_RENDER_SYMBOL "dravik3_png_render_v1"
#define DRAVIK3_PNG_MODULE_NAME "dravik3_png.so"

#endif
