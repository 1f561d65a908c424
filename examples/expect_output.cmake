# A script: fails unless PROGRAM, a command as a list, succeeds and prints the file EXPECTED.
execute_process(COMMAND ${PROGRAM} OUTPUT_VARIABLE printed COMMAND_ERROR_IS_FATAL ANY)
file(READ ${EXPECTED} expected)
if(NOT printed STREQUAL expected)
  message(NOTICE "${printed}")
  message(FATAL_ERROR "That is not ${EXPECTED}")
endif()
