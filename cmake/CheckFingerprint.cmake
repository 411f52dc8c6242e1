# Prints the fingerprint of this build and compares it with the accepted one.
#   cmake -DFINGERPRINT=... -DCOMPARE=... -DGOLDEN=... -DOUTPUT=...
#         [-DEMULATOR=wine] [-DMODE=--report] -P CheckFingerprint.cmake
# MODE --report lists the differences without failing (a build whose C
# library may round exp, log or pow differently); the default is exact.
execute_process(COMMAND ${EMULATOR} ${FINGERPRINT} OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the fingerprint program failed (${status})")
endif()
execute_process(COMMAND ${EMULATOR} ${COMPARE} ${MODE} "${GOLDEN}" "${OUTPUT}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "this build's results differ from ${GOLDEN}:\n${out}${err}"
        "If the change of results is deliberate, regenerate the file (see its head) in the same commit and give the reason there.")
endif()
message(STATUS "${out}")
