# Runs at install time: writes the menu entry and the autostart entry for the
# prefix of this install and installs them (DESTDIR is honoured by
# file(INSTALL), and both land in the install manifest).

function(_quillane_full_path out relative)
  if(IS_ABSOLUTE "${relative}")
    set(${out} "${relative}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${relative}" PARENT_SCOPE)
  endif()
endfunction()

_quillane_full_path(_bindir "${QUILLANE_INSTALL_BINDIR}")
_quillane_full_path(_datadir "${QUILLANE_INSTALL_DATADIR}")
# As GNU and Debian have it, a /usr install keeps its configuration in /etc,
# which is where sessions look for system-wide autostart entries.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND NOT IS_ABSOLUTE "${QUILLANE_INSTALL_SYSCONFDIR}")
  set(_sysconfdir "/etc")
else()
  _quillane_full_path(_sysconfdir "${QUILLANE_INSTALL_SYSCONFDIR}")
endif()

set(_program "${_bindir}/quillane-desktop")
if(_program MATCHES "[\n\r\t]")
  message(FATAL_ERROR "a desktop entry cannot name a program path with control characters: ${_program}")
endif()
# TryExec is a plain string value; Exec's first word is quoted when it holds
# anything beyond the characters that need no quoting, with the quoted
# characters escaped, and % doubled. Both are then escaped as string values.
string(REPLACE "\\" "\\\\" QUILLANE_TRY_EXEC "${_program}")
set(_exec "${_program}")
if(NOT _exec MATCHES "^[A-Za-z0-9/._+,:@=-]+$")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" _exec "${_exec}")
  set(_exec "\"${_exec}\"")
endif()
string(REPLACE "%" "%%" _exec "${_exec}")
string(REPLACE "\\" "\\\\" QUILLANE_EXEC "${_exec}")

set(QUILLANE_ICON_NAME "${QUILLANE_APP_ID}")
foreach(kind IN ITEMS applications autostart)
  if(kind STREQUAL "applications")
    set(_template "${QUILLANE_APP_ID}.desktop.in")
    set(_destination "${_datadir}/applications")
  else()
    set(_template "${QUILLANE_APP_ID}.autostart.desktop.in")
    set(_destination "${_sysconfdir}/xdg/autostart")
  endif()
  set(_staged "${QUILLANE_ENTRY_STAGE}/${kind}/${QUILLANE_APP_ID}.desktop")
  configure_file("${QUILLANE_ENTRY_SOURCES}/${_template}" "${_staged}" @ONLY)
  file(INSTALL DESTINATION "${_destination}" TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       FILES "${_staged}")
endforeach()
