include(GoogleTest)

# quarn_add_gtest(NAME SOURCES ... LIBS ...)
# Every discovered test runs through tests/isolated.sh, which gives it fresh
# XDG directories, class registry and device directory, and the offscreen
# Qt platform, so tests never touch the user's files and run in parallel.
function(quarn_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    QUARN_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    QUARN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/isolated.sh)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
