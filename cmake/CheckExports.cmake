# Compares the dynamic symbols that a shared library defines, demangled, with
# a checked-in list. Usage:
#   cmake -DLIBRARY=... -DNM=... -DEXPECTED=... -P CheckExports.cmake
execute_process(COMMAND "${NM}" -D --defined-only -C "${LIBRARY}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(actual "")
foreach(line IN LISTS lines)
    # "<address> <type> <name>"
    if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
        list(APPEND actual "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT actual)

file(STRINGS "${EXPECTED}" expected)
list(FILTER expected EXCLUDE REGEX "^#|^$")
list(SORT expected)

if(NOT actual STREQUAL expected)
    set(extra ${actual})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    list(REMOVE_ITEM missing ${actual})
    string(REPLACE ";" "\n  " extra "${extra}")
    string(REPLACE ";" "\n  " missing "${missing}")
    message(FATAL_ERROR "exported symbols differ from ${EXPECTED}\nexported but not listed:\n  ${extra}\nlisted but not exported:\n  ${missing}")
endif()
list(LENGTH actual count)
message(STATUS "${count} exported symbols, as listed")
