# tvx_library(NAME SOURCES ... DEPS ...): one static library per folder.
function(tvx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/include)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# tvx_test(NAME SOURCES ... DEPS ... [ENV ...] [LABELS ...]): a GoogleTest
# executable registered with ctest. Tests that run the built programs carry the
# label "e2e".
function(tvx_test name)
  if(NOT TVX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/include)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TVX_SOURCE_DIR=${PROJECT_SOURCE_DIR};TVX_BINARY_DIR=${PROJECT_BINARY_DIR};${A_ENV}")
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# tvx_bench(NAME SOURCES ... DEPS ...): a Google Benchmark executable (never run by ctest).
function(tvx_bench name)
  if(NOT TVX_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()


# tvx_program(TARGET): settings of the two programs that users run. The C++
# runtime is linked in and relative relocations are packed: resolving the
# runtime's thousands of symbols at every start cost more than the rest of a
# short command. The math library is loaded with its first use (see
# base/mathlib), so the programs need libc alone. Sanitizer builds keep the
# runtime shared, as theirs expects.
function(tvx_program target)
  if(NOT TVX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc LINKER:-z,pack-relative-relocs
                        LINKER:--as-needed)
    target_link_libraries(${target} PRIVATE tvx_mathlib)
  endif()
endfunction()
