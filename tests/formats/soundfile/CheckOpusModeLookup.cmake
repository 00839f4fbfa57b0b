# Fails unless PROGRAM gives libopus the program's opus_custom_mode_create (OpusModeLookup.cpp):
# it must be among the program's dynamic symbols, or libopus keeps its own.
execute_process(COMMAND nm -D --defined-only ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${PROGRAM}")
endif()
if(NOT symbols MATCHES "[0-9a-fA-F]+ T opus_custom_mode_create\n")
    message(FATAL_ERROR "${PROGRAM} does not define opus_custom_mode_create for libopus")
endif()
