# Compiles one-line probes with a library's include flags: each header in
# REACHED must compile, each in HIDDEN must be missing. Arguments: CXX, FLAGS,
# SOURCE_DIR, WORK_DIR, REACHED and HIDDEN (comma-separated header paths).
string(REPLACE "," ";" reached "${REACHED}")
string(REPLACE "," ";" hidden "${HIDDEN}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures "")

function(compile_probe header out_rc out_text)
  string(MAKE_C_IDENTIFIER "${header}" stem)
  set(probe "${WORK_DIR}/${stem}.cpp")
  file(WRITE "${probe}" "#include \"${header}\"\n")
  execute_process(COMMAND "${CXX}" -std=c++20 -fsyntax-only "@${FLAGS}" "${probe}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${out_rc} "${rc}" PARENT_SCOPE)
  set(${out_text} "${out}" PARENT_SCOPE)
endfunction()

foreach(header IN LISTS reached)
  compile_probe("${header}" rc out)
  if(NOT rc EQUAL 0)
    string(APPEND failures "  ${header} should be reachable but does not compile:\n${out}\n")
  endif()
endforeach()

foreach(header IN LISTS hidden)
  # A header that no longer exists would make the check pass for nothing.
  if(NOT EXISTS "${SOURCE_DIR}/${header}")
    string(APPEND failures "  ${header} is listed as hidden but is not in the source tree\n")
    continue()
  endif()
  compile_probe("${header}" rc out)
  string(FIND "${out}" "${header}: No such file or directory" missing)
  if(rc EQUAL 0 OR missing EQUAL -1)
    string(APPEND failures "  ${header} should not be reachable:\n${out}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Layer check failed:\n${failures}")
endif()
