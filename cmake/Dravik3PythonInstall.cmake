# Install rules of the Python package dravik3: the package under
# lib/python3/dist-packages (where Debian's python3 looks below /usr; with
# another prefix, put that folder on PYTHONPATH), told where the analysis
# library lies relative to itself, so that moving the prefix keeps it
# working.
set(DRAVIK3_PYTHON_INSTALL_DIR "lib/python3/dist-packages" CACHE STRING
    "Folder below the prefix for the Python package dravik3")
if(WIN32)
    set(library_dir "${CMAKE_INSTALL_BINDIR}")
else()
    set(library_dir "${CMAKE_INSTALL_LIBDIR}")
endif()
# Both folders relative to a stand-in prefix.
file(RELATIVE_PATH DRAVIK3_PYTHON_LIBRARY_DIR "/prefix/${DRAVIK3_PYTHON_INSTALL_DIR}/dravik3" "/prefix/${library_dir}")
if(DRAVIK3_PYTHON_LIBRARY_DIR STREQUAL "")
    set(DRAVIK3_PYTHON_LIBRARY_DIR ".")
endif()
file(WRITE "${PROJECT_BINARY_DIR}/python/_location.py"
    "\"\"\"Where the installed package finds the analysis library, relative to itself.\"\"\"\n\n"
    "LIBRARY_DIR = \"${DRAVIK3_PYTHON_LIBRARY_DIR}\"\n")
install(DIRECTORY python/dravik3 DESTINATION "${DRAVIK3_PYTHON_INSTALL_DIR}"
    PATTERN "_location.py" EXCLUDE
    PATTERN "__pycache__" EXCLUDE)
install(FILES "${PROJECT_BINARY_DIR}/python/_location.py" DESTINATION "${DRAVIK3_PYTHON_INSTALL_DIR}/dravik3")
