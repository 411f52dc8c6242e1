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

# pkg-config: the prefix is found from the file's own folder, so the package
# can be moved after installation. The way up from <libdir>/pkgconfig depends
# on how many levels the library folder has (lib, lib64, or Debian's
# lib/x86_64-linux-gnu), so it is computed here.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(DRAVIK3_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(DRAVIK3_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
    file(RELATIVE_PATH up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
    string(REGEX REPLACE "/$" "" up "${up}")
    set(DRAVIK3_PC_PREFIX "\${pcfiledir}/${up}")
    set(DRAVIK3_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(DRAVIK3_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
    set(DRAVIK3_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(cmake/Dravik3DLL.pc.in "${PROJECT_BINARY_DIR}/Dravik3DLL.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/Dravik3DLL.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
