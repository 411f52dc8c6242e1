# Install rules of the analysis library: the shared library, its headers
# (include/dravik3/), the CMake package component Analysis
# (find_package(Dravik3DLL CONFIG COMPONENTS Analysis) gives
# Dravik3DLL::Dravik3Analysis) and a pkg-config file that requires
# Dravik3DLL's. Included after Dravik3Install, whose paths it shares.
# Dravik3DLL is installed beside it: the installed library finds it there
# wherever the prefix is moved, and a host's own run path is not needed.
if(NOT WIN32 AND NOT APPLE)
    set_target_properties(Dravik3Analysis PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()
install(TARGETS Dravik3Analysis
    EXPORT Dravik3AnalysisTargets
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(DIRECTORY include/dravik3 DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" FILES_MATCHING PATTERN "*.h")

# The component's targets file sits beside the package's own; the package
# configuration includes it when the component is asked for.
install(EXPORT Dravik3AnalysisTargets
    NAMESPACE Dravik3DLL::
    FILE Dravik3DLLAnalysisTargets.cmake
    DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/Dravik3DLL")

# pkg-config, with the same relative paths as Dravik3DLL.pc.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(DRAVIK3_ANALYSIS_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
    set(DRAVIK3_ANALYSIS_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(DRAVIK3_ANALYSIS_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
    set(DRAVIK3_ANALYSIS_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
# The prefix is found from the file's own folder, one level per component of
# the libdir (lib/x86_64-linux-gnu/pkgconfig is three below the prefix).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(DRAVIK3_ANALYSIS_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    set(DRAVIK3_ANALYSIS_PC_PREFIX "\${pcfiledir}/..")
    string(REPLACE "/" ";" libdir_parts "${CMAKE_INSTALL_LIBDIR}")
    foreach(part IN LISTS libdir_parts)
        if(NOT part STREQUAL "" AND NOT part STREQUAL ".")
            string(APPEND DRAVIK3_ANALYSIS_PC_PREFIX "/..")
        endif()
    endforeach()
endif()
configure_file(analysis/Dravik3Analysis.pc.in "${PROJECT_BINARY_DIR}/Dravik3Analysis.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/Dravik3Analysis.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
