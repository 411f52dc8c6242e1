// Version of the analysis library, at build time and at run time.
#ifndef DRAVIK3_VERSION_H
#define DRAVIK3_VERSION_H

#include "dravik3/export.h"

#define DRAVIK3_ANALYSIS_VERSION_MAJOR 2
#define DRAVIK3_ANALYSIS_VERSION_MINOR 0
#define DRAVIK3_ANALYSIS_VERSION_PATCH 0

namespace dravik3 {

// "major.minor.patch" of the library the program runs against.
DRAVIK3_ANALYSIS_API const char* version();

} // namespace dravik3

#endif
