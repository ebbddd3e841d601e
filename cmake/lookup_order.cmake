# The order the dynamic loader searches the program's libraries in.
#
# The webview's libraries are bound at load time, every symbol at once
# (about 75,000 look-ups before main), and each look-up tries the loaded
# libraries in turn: the program, the libraries it names in the order it
# names them, then theirs, breadth first, about 170 in all. A symbol defined
# far down that list costs a check of every library before it. The most
# looked-up library here is a speech voice the webview pulls in, whose own
# data refers to its own symbols some 31,000 times from place 63; the
# webview's script engine, the C library and GLib follow. On average a
# look-up walked 45 libraries; named first, in this order, about 13.
#
# Only libraries the webview loads anyway are named, so none is added to the
# process, and each is named by its file name as the loader knows it. The
# list is by measured look-ups (LD_DEBUG=bindings), most first. A library
# defines no symbol another defines too, so moving it up the list changes no
# binding, only how long the loader takes to find it.
set(QUILLANE_LOOKUP_FIRST
  libflite_cmu_time_awb.so.1
  libjavascriptcoregtk-4.1.so.0
  libm.so.6
  libc.so.6
  libepoxy.so.0
  libglib-2.0.so.0
  libstdc++.so.6
  libsqlite3.so.0
  libwebkit2gtk-4.1.so.0
  libgobject-2.0.so.0
  libgio-2.0.so.0
  libyuv.so.0
  libicuuc.so.72
  libflite.so.1
  libasound.so.2
  libgstreamer-1.0.so.0)

# Sets `out_var` to those of QUILLANE_LOOKUP_FIRST's libraries that
# `webview_library` (a path) is or loads, in the same order.
function(quillane_lookup_first_found out_var webview_library)
  set(${out_var} "" PARENT_SCOPE)
  execute_process(COMMAND ldd "${webview_library}" OUTPUT_VARIABLE loaded ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    return()
  endif()
  get_filename_component(webview_real "${webview_library}" REALPATH)
  execute_process(COMMAND objdump -p "${webview_real}" OUTPUT_VARIABLE webview_headers ERROR_QUIET)
  string(REGEX MATCH "SONAME +([^\n ]+)" _ "${webview_headers}")
  set(webview_soname "${CMAKE_MATCH_1}")
  set(found "")
  foreach(soname IN LISTS QUILLANE_LOOKUP_FIRST)
    string(FIND "${loaded}" "\t${soname} => /" at)
    if(at GREATER -1 OR soname STREQUAL webview_soname)
      list(APPEND found "${soname}")
    endif()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# Names `libraries` first among `target`'s. A sanitizer's runtime must come
# first itself, so sanitized builds keep the usual order.
function(quillane_lookup_order target libraries)
  if(NOT QUILLANE_SANITIZE STREQUAL "" OR QUILLANE_FUZZ OR NOT libraries)
    return()
  endif()
  list(TRANSFORM libraries PREPEND "-l:")
  target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" ${libraries} "LINKER:--pop-state")
endfunction()
