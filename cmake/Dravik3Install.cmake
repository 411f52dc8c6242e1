# Install rules: the header, the shared library with its soname links, a CMake
# package (find_package(Dravik3DLL CONFIG) gives Dravik3DLL::Dravik3DLL) with
# a version file, and a pkg-config file.
include(CMakePackageConfigHelpers)

set(DRAVIK3_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Dravik3DLL")

install(TARGETS Dravik3DLL
    EXPORT Dravik3DLLTargets
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(FILES include/Dravik3DLL.h DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

install(EXPORT Dravik3DLLTargets
    NAMESPACE Dravik3DLL::
    DESTINATION "${DRAVIK3_CMAKE_DIR}")
configure_package_config_file(cmake/Dravik3DLLConfig.cmake.in
    "${PROJECT_BINARY_DIR}/Dravik3DLLConfig.cmake"
    INSTALL_DESTINATION "${DRAVIK3_CMAKE_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/Dravik3DLLConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/Dravik3DLLConfig.cmake" "${PROJECT_BINARY_DIR}/Dravik3DLLConfigVersion.cmake"
    DESTINATION "${DRAVIK3_CMAKE_DIR}")

# pkg-config, movable with the prefix.
include(Dravik3PkgConfig)
dravik3_pkg_config_paths(DRAVIK3_PC)
configure_file(cmake/Dravik3DLL.pc.in "${PROJECT_BINARY_DIR}/Dravik3DLL.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/Dravik3DLL.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
