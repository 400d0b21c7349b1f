# Runs the host's report on the module and compares it with the expected one.
execute_process(COMMAND "${HOST}" info "${MODULE}"
                OUTPUT_FILE "${ACTUAL}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the host could not load ${MODULE} (exit ${result})")
endif()

file(READ "${EXPECTED}" expected)
file(READ "${ACTUAL}" actual)
if(NOT expected STREQUAL actual)
    execute_process(COMMAND diff -u "${EXPECTED}" "${ACTUAL}")
    message(FATAL_ERROR "the module reports differ from ${EXPECTED}")
endif()
