/* DRAVIK3_ANALYSIS_API marks what the analysis library exports. Define
   DRAVIK3_ANALYSIS_STATIC when the library is linked statically into the host.
   Included by the C interface too, so it is written in C89. */
#ifndef DRAVIK3_EXPORT_H
#define DRAVIK3_EXPORT_H

#if defined(DRAVIK3_ANALYSIS_STATIC)
#  define DRAVIK3_ANALYSIS_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#  if defined(Dravik3Analysis_EXPORTS)
#    define DRAVIK3_ANALYSIS_API __declspec(dllexport)
#  else
#    define DRAVIK3_ANALYSIS_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) || defined(__clang__)
#  define DRAVIK3_ANALYSIS_API __attribute__((visibility("default")))
#else
#  define DRAVIK3_ANALYSIS_API
#endif

#endif
