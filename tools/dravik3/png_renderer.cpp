// The PNG renderer module: an SVG document drawn by librsvg onto a cairo
// image surface and encoded by cairo. Loaded by png.cpp on demand; see
// png_renderer.h.
#include "png_renderer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

// Turns an SVG document into PNG bytes behind a plain C entry point. The input passes through an
// SVG handle, a pixel surface and a drawing context in turn, and the encoder then hands the file
// piece by piece to the caller's sink, so the whole PNG is never held here. Inner steps report
// failure by throwing; the entry point turns that into a return code and a message. A failure
// while encoding can come after some pieces were delivered, so the sink's bytes count only when
// the return is 0.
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

class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes over `error` and frees it, so its text is copied first and the caller must not use it
// again. A null `error` gives `what` alone.
std::string take_message(GError* error, const char* what)
{
    std::string message = std::string(what) + (error && error->message ? std::string(": ") + error->message : "");
    if (error)
        g_error_free(error);
    return message;
}

struct Sink {
    dravik3_png_sink* sink;
    void* context;
};

// Adapts the caller's sink to cairo's callback: a nonzero return becomes a write error, which ends
// the encoding and comes back as the status in render.
cairo_status_t pass_on(void* closure, const unsigned char* data, unsigned int length)
{
    const Sink* s = static_cast<const Sink*>(closure);
    return s->sink(s->context, data, length) == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void render(const char* svg, std::size_t svg_size, double scale, const Sink& sink)
{
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, GObjectFree> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg), svg_size, &error));
    if (!handle)
        throw RenderError(take_message(error, "cannot read the SVG for the PNG"));
    double w = 0, h = 0;
    // False when the size is not fixed in pixels, for example a width in percent, as there is then
    // nothing to scale.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h))
        throw RenderError("cannot render the PNG: the SVG has no size in pixels");
    const double W = std::ceil(w * scale), H = std::ceil(h * scale);
    // Written as a negation so that NaN is refused too, and done before the casts to int. A
    // 680-pixel width at scale 2 gives 1360; one of 8193 gives 16386 and is refused.
    if (!(W >= 1 && H >= 1 && W <= max_side && H <= max_side))
        throw RenderError("cannot render the PNG: the picture would be " + std::to_string(W) + " by " +
                          std::to_string(H) + " pixels");
    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(W), static_cast<int>(H)));
    // cairo reports a failed allocation through the surface's status, not by a null pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw RenderError(std::string("cannot render the PNG: ") +
                          cairo_status_to_string(cairo_surface_status(surface.get())));
    std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
    // The viewport does the scaling: librsvg fits the document into W by H, so the context needs
    // no scale of its own.
    const RsvgRectangle viewport{0, 0, W, H};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error))
        throw RenderError(take_message(error, "cannot render the PNG"));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        throw RenderError(std::string("cannot render the PNG: ") + cairo_status_to_string(cairo_status(cr.get())));
    cairo_surface_flush(surface.get());
    cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), pass_on, const_cast<Sink*>(&sink));
    if (status != CAIRO_STATUS_SUCCESS)
        throw RenderError(std::string("cannot encode the PNG: ") + cairo_status_to_string(status));
}

void put_message(const char* text, char* message, std::size_t message_size)
{
    // Without this, `message_size` - 1 would wrap round to a huge length.
    if (message_size == 0)
        return;
    const std::size_t n = std::min(std::strlen(text), message_size - 1);
    std::memcpy(message, text, n);
    message[n] = '\0';
}

} // namespace

extern "C" __attribute__((visibility("default"))) int dravik3_png_render_v1(const char* svg, std::size_t svg_size,
                                                                            double scale, dravik3_png_sink* sink,
                                                                            void* sink_context, char* message,
                                                                            std::size_t message_size)
{
    // No C++ exception may leave a C function, so everything is caught here, allocation failures
    // included.
    try {
        render(svg, svg_size, scale, Sink{sink, sink_context});
        return 0;
    } catch (const std::exception& e) {
        put_message(e.what(), message, message_size);
    } catch (...) {
        put_message("cannot render the PNG", message, message_size);
    }
    return 1;
}

// Fail the build if the definition drifts from the type png.cpp calls.
static_assert(std::is_same<decltype(&dravik3_png_render_v1), dravik3_png_render_fn*>::value,
              "the renderer's entry point and its type differ");
