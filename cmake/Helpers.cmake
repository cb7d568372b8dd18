# console_add_test(NAME SOURCES ... [LIBS ...] [ARGS ...] [TIMEOUT s])
#   A GoogleTest executable registered with ctest; runs headless on the virtual clock.
function(console_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE console_flags ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} ${T_ARGS} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "CONSOLE_VIDEO=headless;CONSOLE_AUDIO=headless;CONSOLE_CLOCK=virtual;CONSOLE_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# console_add_bench(NAME SOURCES ... [LIBS ...]): a Google Benchmark program, not run by ctest.
function(console_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE console_flags ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# console_add_fuzz(NAME SOURCES ... [LIBS ...] [CORPUS dir])
#   A fuzz target defining LLVMFuzzerTestOneInput. Built with the project's own bounded driver
#   (random and mutated inputs for CONSOLE_FUZZ_SECONDS) and run by ctest; under clang with
#   -DCONSOLE_LIBFUZZER=ON it links libFuzzer instead.
function(console_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE console_flags ${F_LIBS})
  if(CONSOLE_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE fuzz_driver)
  endif()
  set(corpus "")
  if(F_CORPUS)
    set(corpus ${F_CORPUS})
  endif()
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${CONSOLE_FUZZ_SECONDS} ${corpus}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz
    ENVIRONMENT "CONSOLE_VIDEO=headless;CONSOLE_AUDIO=headless;CONSOLE_CLOCK=virtual")
endfunction()
