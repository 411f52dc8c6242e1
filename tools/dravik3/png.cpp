#include "png.h"

#if defined(DRAVIK3_HAVE_RSVG)
#include <cairo.h>
#include <librsvg/rsvg.h>
#endif

#include <cmath>
#include <memory>

#if defined(DRAVIK3_HAVE_RSVG) && defined(__SANITIZE_ADDRESS__)
// Fontconfig, under librsvg's text layout, keeps its caches until the
// process ends: not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
#if defined(DRAVIK3_HAVE_RSVG) && defined(__SANITIZE_THREAD__)
// Fontconfig and the text layout under librsvg share caches between their
// own threads with their own locking, which the uninstrumented libraries do
// not show ThreadSanitizer.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so\nrace:libglib-2.0.so\nrace:libpango-1.0.so\nrace:libpangoft2-1.0.so\n"
           "race:libharfbuzz.so\nrace:librsvg-2.so\n";
}
#endif

namespace dravik3_tool {

#if defined(DRAVIK3_HAVE_RSVG)

namespace {

constexpr double max_side = 16384; // device pixels; cairo's image surfaces stop at 32767

struct GObjectFree {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

std::string take_message(GError* error, const char* what)
{
    std::string message = std::string(what) + (error && error->message ? std::string(": ") + error->message : "");
    if (error)
        g_error_free(error);
    return message;
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length)
{
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    } catch (...) {
        return CAIRO_STATUS_NO_MEMORY;
    }
}

} // namespace

bool png_available()
{
    return true;
}

std::string svg_to_png(const std::string& svg, double scale)
{
    if (!(scale > 0 && scale <= 16))
        throw PngError("cannot render the PNG: the scale must be above 0 and at most 16");
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, GObjectFree> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    if (!handle)
        throw PngError(take_message(error, "cannot read the SVG for the PNG"));
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h))
        throw PngError("cannot render the PNG: the SVG has no size in pixels");
    const double W = std::ceil(w * scale), H = std::ceil(h * scale);
    if (!(W >= 1 && H >= 1 && W <= max_side && H <= max_side))
        throw PngError("cannot render the PNG: the picture would be " + std::to_string(W) + " by " +
                       std::to_string(H) + " pixels");
    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(W), static_cast<int>(H)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw PngError(std::string("cannot render the PNG: ") + cairo_status_to_string(cairo_surface_status(surface.get())));
    std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, W, H};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error))
        throw PngError(take_message(error, "cannot render the PNG"));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        throw PngError(std::string("cannot render the PNG: ") + cairo_status_to_string(cairo_status(cr.get())));
    cairo_surface_flush(surface.get());
    std::string png;
    cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), append, &png);
    if (status != CAIRO_STATUS_SUCCESS)
        throw PngError(std::string("cannot encode the PNG: ") + cairo_status_to_string(status));
    return png;
}

#else

bool png_available()
{
    return false;
}

std::string svg_to_png(const std::string&, double)
{
    throw PngError("PNG output is not available in this build (it was built without librsvg); write an .svg file");
}

#endif

} // namespace dravik3_tool
