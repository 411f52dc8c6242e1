# The dynamic symbols that a shared library defines, demangled, from nm:
#   dravik3_dynamic_symbols(<out> <nm> <library>)
# For the export checks, which run in script mode (cmake -P).
function(dravik3_dynamic_symbols out nm library)
    execute_process(COMMAND "${nm}" -D --defined-only -C "${library}"
        OUTPUT_VARIABLE listing RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${nm} failed on ${library}")
    endif()
    string(REPLACE "\n" ";" lines "${listing}")
    set(names "")
    foreach(line IN LISTS lines)
        # "<address> <type> <name>"
        if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
            list(APPEND names "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()
