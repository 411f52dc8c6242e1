# Prints the fingerprint of this build and compares it with the accepted one.
#   cmake -DFINGERPRINT=... -DCOMPARE=... -DGOLDEN=... -DOUTPUT=...
#         [-DEMULATOR=wine] [-DTOLERANCE=ulps] -P CheckFingerprint.cmake
# The comparison is exact unless a tolerance in ulps is given (for a build
# whose C library may round exp, log or pow differently).
execute_process(COMMAND ${EMULATOR} ${FINGERPRINT} OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the fingerprint program failed (${status})")
endif()
set(mode "")
if(TOLERANCE)
    set(mode --within ${TOLERANCE})
endif()
execute_process(COMMAND ${EMULATOR} ${COMPARE} ${mode} "${GOLDEN}" "${OUTPUT}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "this build's results differ from ${GOLDEN}:\n${out}${err}"
        "If the change of results is deliberate, regenerate the file (see its head) in the same commit and give the reason there.")
endif()
message(STATUS "${out}")
