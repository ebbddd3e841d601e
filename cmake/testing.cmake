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

# quillane_add_system_test(NAME SCRIPT path.py [LABELS l] [TIMEOUT s])
# The tests share one lock because the program binds a fixed loopback port.
# Runs a Python test script in an isolated session: a fresh HOME and XDG
# folders, a private D-Bus session bus, no accessibility bus.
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
  set_tests_properties(${name} PROPERTIES
    LABELS "system;${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    RESOURCE_LOCK quillane_program
    ENVIRONMENT "QUILLANE_BUILD_DIR=${PROJECT_BINARY_DIR};QUILLANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support;PYTHONDONTWRITEBYTECODE=1")
endfunction()
