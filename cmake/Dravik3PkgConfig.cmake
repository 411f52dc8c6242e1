# The paths written into a pkg-config file installed in <libdir>/pkgconfig.
#   dravik3_pkg_config_paths(<var>)
# sets <var>_PREFIX, <var>_LIBDIR and <var>_INCLUDEDIR. The prefix is found
# from the file's own folder, so the package can be moved after
# installation; the way up from <libdir>/pkgconfig depends on how many
# levels the library folder has (lib, lib64, or Debian's
# lib/x86_64-linux-gnu), so it is computed here. An absolute libdir or
# includedir is written as it stands.
include_guard(GLOBAL)

function(dravik3_pkg_config_paths var)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
        set(prefix "${CMAKE_INSTALL_PREFIX}")
        set(libdir "${CMAKE_INSTALL_LIBDIR}")
    else()
        file(RELATIVE_PATH up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
        string(REGEX REPLACE "/$" "" up "${up}")
        set(prefix "\${pcfiledir}/${up}")
        set(libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    endif()
    if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
        set(includedir "${CMAKE_INSTALL_INCLUDEDIR}")
    else()
        set(includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
    endif()
    set(${var}_PREFIX "${prefix}" PARENT_SCOPE)
    set(${var}_LIBDIR "${libdir}" PARENT_SCOPE)
    set(${var}_INCLUDEDIR "${includedir}" PARENT_SCOPE)
endfunction()
