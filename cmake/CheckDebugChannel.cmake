# Runs the debug-channel probe and checks that the three strings of one
# allocation-failure report reach the debug channel, in order, and nothing
# else. Under Wine the channel is OutputDebugStringA, which Wine traces with
# WINEDEBUG=+debugstr (the rest of Wine's environment is the test's, from
# the toolchain file); elsewhere it is standard error.
#   cmake -DPROBE=... [-DEMULATOR=wine] -P CheckDebugChannel.cmake
if(EMULATOR)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEDEBUG=+debugstr ${EMULATOR} ${PROBE}
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
else()
    execute_process(COMMAND ${PROBE} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0 OR NOT out STREQUAL "caught bad_alloc: bad allocation\n")
    message(FATAL_ERROR "probe failed (${status}): ${out}")
endif()

set(strings "")
if(EMULATOR)
    string(REPLACE "\n" ";" lines "${err}")
    foreach(line IN LISTS lines)
        if(line MATCHES "OutputDebugStringA \"(.*)\"$")
            list(APPEND strings "${CMAKE_MATCH_1}")
        endif()
    endforeach()
else()
    if(NOT err MATCHES "\n$")
        message(FATAL_ERROR "debug channel output does not end with a newline: [${err}]")
    endif()
    string(REGEX REPLACE "\n$" "" err "${err}")
    string(REPLACE "\n" ";" strings "${err}")
endif()

list(LENGTH strings count)
if(NOT count EQUAL 3)
    message(FATAL_ERROR "expected three debug strings, got ${count}: [${strings}]\n${err}")
endif()
list(GET strings 0 first)
list(GET strings 1 second)
list(GET strings 2 third)
if(NOT first STREQUAL "mem alloc failure")
    message(FATAL_ERROR "first string is [${first}]")
endif()
if(NOT second MATCHES "source[/\\\\]+dravik3_math\\.cpp$")
    message(FATAL_ERROR "second string is [${second}], not the source path")
endif()
if(NOT third MATCHES "^[0-9]+$")
    message(FATAL_ERROR "third string is [${third}], not a line number")
endif()
message(STATUS "debug channel: [${first}] [${second}] [${third}]")
