include_guard(GLOBAL)

# quillane_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l])
function(quillane_add_gtest name)
  if(NOT QUILLANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES LABELS "unit;${T_LABELS}")
endfunction()

# Whether every system test runs in a network of its own: tests/support/
# isolated-session makes one when run as root and unshare works, with a
# folder of X sockets of its own. Then nothing a test starts meets another
# test's processes (the bridge's fixed loopback port, the stand-in service's
# port and the X display numbers are its own; HOME, the XDG folders, the
# session bus, the instance lock and the Wayland sockets are private to every
# test anyway), and the system tests run side by side.
# Elsewhere they share the machine's loopback ports and take turns under one
# lock. Decided each time the build is configured, as the user who runs it;
# -DQUILLANE_SERIAL_SYSTEM_TESTS=ON makes them take turns in any case.
option(QUILLANE_SERIAL_SYSTEM_TESTS "System tests take turns even where each has a network of its own" OFF)
set(QUILLANE_TESTS_PRIVATE_NETWORK OFF)
execute_process(COMMAND id -u OUTPUT_VARIABLE _quillane_uid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(_quillane_uid STREQUAL "0" AND NOT QUILLANE_SERIAL_SYSTEM_TESTS)
  execute_process(COMMAND unshare --net --mount true RESULT_VARIABLE _quillane_unshare OUTPUT_QUIET ERROR_QUIET)
  if(_quillane_unshare EQUAL 0)
    set(QUILLANE_TESTS_PRIVATE_NETWORK ON)
  endif()
endif()

# quillane_add_system_test(NAME SCRIPT path.py [LABELS l] [TIMEOUT s])
# Runs a Python test script in an isolated session: a fresh HOME and XDG
# folders, a private D-Bus session bus, no accessibility bus, and a network
# of its own where one can be made (see above); a test configured for one
# fails rather than run in the shared network.
function(quillane_add_system_test name)
  if(NOT QUILLANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "SCRIPT;TIMEOUT" "LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/support/isolated-session
            /usr/bin/python3 -u ${T_SCRIPT})
  set(_environment "QUILLANE_BUILD_DIR=${PROJECT_BINARY_DIR};QUILLANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support;PYTHONDONTWRITEBYTECODE=1")
  set_tests_properties(${name} PROPERTIES
    LABELS "system;${T_LABELS}"
    TIMEOUT ${T_TIMEOUT})
  if(QUILLANE_TESTS_PRIVATE_NETWORK)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_environment};QUILLANE_NEEDS_PRIVATE_NETWORK=1")
  else()
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK quillane_program ENVIRONMENT "${_environment}")
  endif()
endfunction()
