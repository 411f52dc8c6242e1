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
include(Dravik3PkgConfig)
dravik3_pkg_config_paths(DRAVIK3_ANALYSIS_PC)
configure_file(analysis/Dravik3Analysis.pc.in "${PROJECT_BINARY_DIR}/Dravik3Analysis.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/Dravik3Analysis.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
