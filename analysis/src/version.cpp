/*
 * Builds the dotted version string at compile time.
 */
#include "dravik3/version.h"

#define DRAVIK3_STRINGIFY2(x) #x
// Expands x first; # alone would quote the macro's name.
#define DRAVIK3_STRINGIFY(x) DRAVIK3_STRINGIFY2(x)

namespace dravik3 {

const char* version()
{
    return DRAVIK3_STRINGIFY(DRAVIK3_ANALYSIS_VERSION_MAJOR) "." DRAVIK3_STRINGIFY(
        DRAVIK3_ANALYSIS_VERSION_MINOR) "." DRAVIK3_STRINGIFY(DRAVIK3_ANALYSIS_VERSION_PATCH);
}

} // namespace dravik3
