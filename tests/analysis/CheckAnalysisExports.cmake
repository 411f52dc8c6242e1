# Fails when the analysis library exports a symbol outside its interface: the
# C++ names in the namespace dravik3 (with their type information and
# vtables) and the C functions dravik3_*. Usage:
#   cmake -DLIBRARY=... -DNM=... -P CheckAnalysisExports.cmake
execute_process(COMMAND "${NM}" -D --defined-only -C "${LIBRARY}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(stray "")
set(count 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
        set(name "${CMAKE_MATCH_1}")
        math(EXPR count "${count} + 1")
        if(NOT name MATCHES "^(dravik3::|typeinfo for dravik3::|typeinfo name for dravik3::|vtable for dravik3::|dravik3_)")
            list(APPEND stray "${name}")
        endif()
    endif()
endforeach()
if(stray)
    string(REPLACE ";" "\n  " stray "${stray}")
    message(FATAL_ERROR "exported outside the interface:\n  ${stray}")
endif()
message(STATUS "${count} exported symbols, all in the interface")
