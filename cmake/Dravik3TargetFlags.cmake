# Compiler and linker flags of the project's targets, each set on the targets
# it is for.
#
#   dravik3_build_flags_everywhere(dir)  the flags of the whole build, on every
#                                        target defined under dir (GoogleTest's
#                                        included); called once, at the end
#   dravik3_warnings(target)             warnings, for the project's own code
#   dravik3_library_flags(target)        the library's floating-point rules
#   dravik3_export_surface(target map)   exactly the public operations exported

# The flags of the whole build, for one target:
# - no contraction of a*b+c into fused multiply-adds (GCC contracts under
#   -march even in ISO mode): the library so that its results are the same
#   bits on every processor, the tests and tools so that the inputs they
#   compute are too;
# - -march=native for the native build;
# - the sanitizers, on everything in the process alike;
# - libFuzzer's coverage, the library's objects included.
function(dravik3_build_flags target)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        return()
    endif()
    if(NOT MSVC)
        target_compile_options(${target} PRIVATE -ffp-contract=off)
        if(DRAVIK3_NATIVE)
            target_compile_options(${target} PRIVATE -march=native)
        endif()
    endif()
    if(DRAVIK3_SANITIZE)
        target_compile_options(${target} PRIVATE
            -fsanitize=${DRAVIK3_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
        if(NOT type STREQUAL "OBJECT_LIBRARY" AND NOT type STREQUAL "STATIC_LIBRARY")
            target_link_options(${target} PRIVATE -fsanitize=${DRAVIK3_SANITIZE})
        endif()
    endif()
    if(DRAVIK3_BUILD_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

function(dravik3_build_flags_everywhere dir)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        dravik3_build_flags(${target})
    endforeach()
    get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        dravik3_build_flags_everywhere("${subdirectory}")
    endforeach()
endfunction()

# Warnings for the project's own targets.
function(dravik3_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${DRAVIK3_WERROR}>:/WX>)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${DRAVIK3_WERROR}>:-Werror>)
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
