#include "png.h"

#if defined(DRAVIK3_HAVE_RSVG)
#include "png_renderer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>
#endif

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

// The directory of the running executable, from the kernel (never from the
// environment or the working directory: the module is code).
std::string executable_directory()
{
    std::vector<char> path(4096);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            throw PngError(std::string("cannot find the PNG renderer: cannot read /proc/self/exe: ") +
                           std::strerror(errno));
        if (static_cast<std::size_t>(n) < path.size()) {
            std::string exe(path.data(), static_cast<std::size_t>(n));
            return exe.substr(0, exe.find_last_of('/') + 1);
        }
        path.resize(path.size() * 4);
    }
    throw PngError("cannot find the PNG renderer: the executable's path is too long");
}

struct Renderer {
    dravik3_png_render_fn* render = nullptr;
    std::string failure;
};

// Beside the executable (the build tree), then in the library directory of
// an installed tree. The module stays loaded until the process ends.
Renderer load_renderer()
{
    Renderer r;
    std::string dir;
    try {
        dir = executable_directory();
    } catch (const PngError& e) {
        r.failure = e.what();
        return r;
    }
    const std::string candidates[] = {dir + DRAVIK3_PNG_MODULE_NAME,
                                      dir + DRAVIK3_PNG_MODULE_FROM_BIN "/" DRAVIK3_PNG_MODULE_NAME};
    std::string tried;
    for (const std::string& path : candidates) {
        if (access(path.c_str(), F_OK) != 0) {
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = dlerror();
            r.failure = "cannot load the PNG renderer " + path + ": " + (why ? why : "unknown error");
            return r;
        }
        r.render = reinterpret_cast<dravik3_png_render_fn*>(dlsym(module, DRAVIK3_PNG_RENDER_SYMBOL));
        if (!r.render)
            r.failure = "the PNG renderer " + path + " has no " DRAVIK3_PNG_RENDER_SYMBOL " (another version?)";
        return r;
    }
    r.failure = "the PNG renderer is not installed (looked for " + tried + ")";
    return r;
}

const Renderer& renderer()
{
    static std::once_flag once;
    static Renderer r;
    std::call_once(once, [] { r = load_renderer(); });
    return r;
}

int append(void* context, const unsigned char* data, std::size_t size)
{
    try {
        static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), size);
        return 0;
    } catch (...) {
        return 1;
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
    const Renderer& r = renderer();
    if (!r.render)
        throw PngError(r.failure);
    std::string png;
    char message[1024] = {};
    if (r.render(svg.data(), svg.size(), scale, append, &png, message, sizeof message) != 0)
        throw PngError(message[0] ? message : "cannot render the PNG");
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
