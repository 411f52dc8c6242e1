# Compiler and linker settings shared by the project's targets.
include(GNUInstallDirs)

if(DRAVIK3_SANITIZE)
    # Applied to every target, GoogleTest included, so that the whole process
    # is instrumented alike.
    add_compile_options(-fsanitize=${DRAVIK3_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${DRAVIK3_SANITIZE})
endif()

if(DRAVIK3_BUILD_FUZZ)
    # Coverage for libFuzzer in everything, the library's objects included.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Every target is compiled without contraction of a*b+c into fused
# multiply-adds (GCC contracts under -march even in ISO mode): the library so
# that its results are the same bits on every processor, the tests and tools
# so that the inputs they compute are too.
if(NOT MSVC)
    add_compile_options(-ffp-contract=off)
endif()

# Warnings for the project's own targets.
function(dravik3_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${DRAVIK3_WERROR}>:/WX>)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${DRAVIK3_WERROR}>:-Werror>)
    endif()
    if(DRAVIK3_NATIVE AND NOT MSVC)
        target_compile_options(${target} PRIVATE -march=native)
    endif()
endfunction()

# The library's numerics are reproducible bit for bit: no contraction (see
# above), no fast-math; calls between its own exported operations bind
# inside the library.
function(dravik3_library_flags target)
    dravik3_warnings(${target})
    if(MSVC)
        target_compile_options(${target} PRIVATE /fp:precise)
    else()
        target_compile_options(${target} PRIVATE -fno-fast-math -fno-semantic-interposition)
    endif()
endfunction()

# Exactly the public operations leave the shared library.
function(dravik3_export_surface target map)
    if(NOT WIN32 AND NOT APPLE)
        target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
        if(NOT DRAVIK3_SANITIZE)
            target_link_options(${target} PRIVATE "LINKER:--no-undefined")
        endif()
    endif()
endfunction()
