# Fails when the analysis library exports a symbol outside its interface: the
# C++ names in the namespace dravik3 (with their type information and
# vtables) and the C functions dravik3_*. Usage:
#   cmake -DLIBRARY=... -DNM=... -P CheckAnalysisExports.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/DynamicSymbols.cmake")

dravik3_dynamic_symbols(names "${NM}" "${LIBRARY}")
set(stray "")
list(LENGTH names count)
foreach(name IN LISTS names)
    if(NOT name MATCHES "^(dravik3::|typeinfo for dravik3::|typeinfo name for dravik3::|vtable for dravik3::|dravik3_)")
        list(APPEND stray "${name}")
    endif()
endforeach()
if(stray)
    string(REPLACE ";" "\n  " stray "${stray}")
    message(FATAL_ERROR "exported outside the interface:\n  ${stray}")
endif()
message(STATUS "${count} exported symbols, all in the interface")
