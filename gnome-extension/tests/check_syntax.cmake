# Parses a built extension.js without running it:
# cmake -DNODE=node -DINPUT_TYPE=commonjs|module -DFILE=extension.js -P check_syntax.cmake
execute_process(COMMAND "${NODE}" --input-type=${INPUT_TYPE} --check
                INPUT_FILE "${FILE}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FILE} does not parse as ${INPUT_TYPE}")
endif()
