# GoogleTest from Debian's sources, built with the project's own compiler, so the same
# tests build natively and with mingw for Wine.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
if(EXISTS /usr/src/googletest/CMakeLists.txt)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest itself keeps the default execution charset: its sources include <chrono>,
  # whose C++20 unit suffixes hold a character that GBK lacks.
  set_property(TARGET gtest gtest_main PROPERTY COMPILE_OPTIONS "")
else()
  message(FATAL_ERROR "GoogleTest sources not found; run scripts/bootstrap")
endif()

if(CMAKE_CROSSCOMPILING)
  # Each Windows test runs under Wine with a prefix inside the build tree.
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/cmake/wine-run;${CMAKE_BINARY_DIR}/wineprefix")
endif()

# kestrave_add_test(name SOURCES src... LIBS lib...): one GoogleTest program, one ctest entry.
function(kestrave_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  # A program that crashes under Wine can still end with exit code 0 once the debugger has
  # written its backtrace; the backtrace's first line fails the test all the same.
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "wine: Unhandled")
  endif()
endfunction()
