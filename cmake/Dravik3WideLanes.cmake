# The quantile kernels for the AVX2 vector units: one source file compiled
# for AVX2 (without FMA, so that every operation rounds as in the baseline
# code), chosen at run time by source/quantile_lanes.cpp. The rest of the
# library stays baseline x86-64. Compilers other than GCC and Clang, and
# other processors, get the baseline kernels alone.
function(dravik3_wide_lanes target)
    set(dir "${PROJECT_SOURCE_DIR}/source")
    target_sources(${target} PRIVATE "${dir}/quantile_lanes.cpp")
    if(NOT MSVC AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x64)$")
        target_sources(${target} PRIVATE "${dir}/erf_series_avx2.cpp")
        set_source_files_properties("${dir}/erf_series_avx2.cpp" PROPERTIES
            COMPILE_OPTIONS "-mavx2;-mno-fma;-ffp-contract=off;-fno-math-errno")
        set_source_files_properties("${dir}/quantile_lanes.cpp" PROPERTIES
            COMPILE_DEFINITIONS DRAVIK3_AVX2_LANES=1)
    endif()
endfunction()
