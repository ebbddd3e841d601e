# Runs at install time: writes the vendor's description, which names the
# installed vendor by its full path under the prefix of this install, and
# installs it beside the vendor (DESTDIR is honoured by file(INSTALL), and
# the file lands in the install manifest).
if(IS_ABSOLUTE "${QUILLANE_EGL_VENDOR_DIR}")
  set(_dir "${QUILLANE_EGL_VENDOR_DIR}")
else()
  set(_dir "${CMAKE_INSTALL_PREFIX}/${QUILLANE_EGL_VENDOR_DIR}")
endif()
# A JSON string.
set(_path "${_dir}/${QUILLANE_EGL_VENDOR_FILE}")
string(REPLACE "\\" "\\\\" _path "${_path}")
string(REPLACE "\"" "\\\"" _path "${_path}")
file(READ "${QUILLANE_EGL_VENDOR_TEMPLATE}" _text)
string(REPLACE "@QUILLANE_EGL_VENDOR_PATH@" "${_path}" _text "${_text}")
file(WRITE "${QUILLANE_EGL_VENDOR_STAGE}/${QUILLANE_EGL_VENDOR_DESCRIPTION}" "${_text}")
file(INSTALL "${QUILLANE_EGL_VENDOR_STAGE}/${QUILLANE_EGL_VENDOR_DESCRIPTION}" DESTINATION "${_dir}")
