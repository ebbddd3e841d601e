# Joins source files into one script: cmake -DOUTPUT=file -DPARTS=a|b|c -P assemble.cmake
# GNOME Shell loads an extension's code from the single file extension.js in
# either format, so the shared sources are joined between a format's head and
# tail instead of being imported.
string(REPLACE "|" ";" PARTS "${PARTS}")
set(text "// Generated at build time from the clipboard bridge's sources; edit those instead.\n")
foreach(part IN LISTS PARTS)
  file(READ "${part}" content)
  get_filename_component(name "${part}" NAME)
  string(APPEND text "\n// ---- ${name}\n${content}")
endforeach()
# Written only when changed, so an unchanged bundle keeps its time stamp.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
