# Test, benchmark and fuzz programs of a tree without CONSOLE_TEST_DEBUG_INFO (the ci preset)
# leave the libraries' debug information out: each program would carry its own copy, a third of
# a sanitized test's size, and a tree of 400 of them fills a build machine's disk. A sanitizer
# report still names the functions; a dev tree keeps the lines.
option(CONSOLE_TEST_DEBUG_INFO "Keep debug information in test and benchmark programs" ON)
function(console_test_debug_info name)
  if(NOT CONSOLE_TEST_DEBUG_INFO)
    target_link_options(${name} PRIVATE LINKER:--strip-debug)
  endif()
endfunction()

# The threaded suites the tsan preset builds (tsan_suites) and runs (label tsan).
add_custom_target(tsan_suites)

# console_add_test(NAME SOURCES ... [LIBS ...] [ARGS ...] [TIMEOUT s] [CASES Suite.Case ...] [TSAN])
#   A GoogleTest executable registered with ctest; runs headless on the virtual clock. CASES
#   registers one ctest entry per named case (NAME.Suite.Case), so a program's long boots run
#   in parallel instead of one after another; NAME.unlisted fails when the program holds a case
#   no entry names (a filter's part after ":-" aside), which ctest would otherwise never run.
#   TSAN makes it one of the threaded suites that run under ThreadSanitizer
#   (console_tsan_suite).
function(console_add_test name)
  cmake_parse_arguments(T "TSAN" "TIMEOUT" "SOURCES;LIBS;ARGS;CASES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # The C++ library straight after the framework: the framework's string calls resolve there,
  # not against a copy a project archive happens to carry (clang emits some), which would drag
  # that archive's whole program into a test that never calls it.
  target_link_libraries(${name} PRIVATE console_flags ${T_LIBS} GTest::gtest GTest::gtest_main stdc++)
  console_test_debug_info(${name})
  console_gtest_entries(${name} tests ARGS ${T_ARGS} CASES ${T_CASES})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${tests} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "CONSOLE_VIDEO=headless;CONSOLE_AUDIO=headless;CONSOLE_CLOCK=virtual;CONSOLE_BUILD_DIR=${PROJECT_BINARY_DIR}")
  if(T_TSAN)
    console_tsan_suite(${name} ${tests})
  endif()
endfunction()

# console_gtest_entries(NAME OUT_VAR [ARGS ...] [CASES Suite.Case ...]): the ctest entries of a
#   GoogleTest program, their names in OUT_VAR: the whole program as NAME, or with CASES one
#   entry per case and NAME.unlisted (see console_add_test).
function(console_gtest_entries name out)
  cmake_parse_arguments(T "" "" "ARGS;CASES" ${ARGN})
  set(tests)
  if(T_CASES)
    set(covered)
    foreach(case ${T_CASES})
      add_test(NAME ${name}.${case} COMMAND ${name} --gtest_filter=${case} ${T_ARGS}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
      list(APPEND tests ${name}.${case})
      string(REGEX REPLACE ":-.*" "" positive "${case}")
      list(APPEND covered ${positive})
    endforeach()
    string(REPLACE ";" ":" covered "${covered}")
    add_test(NAME ${name}.unlisted COMMAND ${name} --gtest_list_tests --gtest_filter=-${covered}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    # The listing names each case it would run on a line of its own, indented under its suite.
    set_tests_properties(${name}.unlisted PROPERTIES TIMEOUT 60
      FAIL_REGULAR_EXPRESSION "(^|\n)  [A-Za-z_]")
  else()
    add_test(NAME ${name} COMMAND ${name} ${T_ARGS} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set(tests ${name})
  endif()
  set(${out} ${tests} PARENT_SCOPE)
endfunction()

# console_tsan_suite(TARGET TEST ...): the tests run the target under ThreadSanitizer in the
# tsan preset, which builds only such targets. A report fails the test.
function(console_tsan_suite target)
  add_dependencies(tsan_suites ${target})
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS tsan)
  if(CONSOLE_TSAN)
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1")
  endif()
endfunction()

# console_add_vector_test(NAME SOURCES ... LIBS ... CASES Suite.Case ...): a harness of the CPU
#   state-test vectors read from ../shared/testdata. Each case is its own ctest entry and reports
#   skipped when it skips; NAME.absent runs the harness where the vectors are not and passes
#   only when it says why it skipped and nothing fails, so a harness without its vectors never
#   passes having run nothing (NAME.unlisted, as for every CASES suite, fails when the program
#   holds a case CASES leaves out).
function(console_add_vector_test name)
  cmake_parse_arguments(V "" "" "SOURCES;LIBS;CASES" ${ARGN})
  console_add_test(${name} SOURCES ${V_SOURCES} LIBS ${V_LIBS} CASES ${V_CASES})
  foreach(case ${V_CASES})
    set_tests_properties(${name}.${case} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  endforeach()
  add_test(NAME ${name}.absent COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name}.absent PROPERTIES TIMEOUT 300
    PASS_REGULAR_EXPRESSION "no vectors at \\.\\./shared/testdata/[a-z0-9]+ \\(relative to the project root\\)"
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
endfunction()

# console_add_bench(NAME SOURCES ... [LIBS ...]): a Google Benchmark program, not run by ctest.
function(console_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE console_flags ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  console_test_debug_info(${name})
endfunction()

# console_add_fuzz(NAME SOURCES ... [LIBS ...] [CORPUS dir ...] [DICT file] [CAMPAIGN flag ...])
#   A fuzz target defining LLVMFuzzerTestOneInput. CORPUS folders (relative to the project root)
#   hold kept inputs: hand-made seeds and the reproducers of faults found. Seeds made at build
#   time (console_fuzz_seeds) go to ${CMAKE_BINARY_DIR}/fuzz/NAME/seeds. DICT is a libFuzzer
#   dictionary for formats with magic words (used by scripts/fuzz.sh). With the gcc presets the
#   target links the project's bounded driver and ctest replays every corpus, then runs random
#   and mutated inputs for CONSOLE_FUZZ_SECONDS; with CONSOLE_LIBFUZZER (preset fuzz) it links
#   libFuzzer and ctest replays the corpora only (-runs=0). CAMPAIGN flags are libFuzzer flags
#   scripts/fuzz.sh adds for this target (docs/fuzzing.md says when a target needs them).
#   BOARD: the target runs on the arcade board (board_core): built without AddressSanitizer.
function(console_add_fuzz name)
  cmake_parse_arguments(F "BOARD" "DICT" "SOURCES;LIBS;CORPUS;CAMPAIGN" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  if(F_BOARD)
    # On the arcade board, whose RAM lies where AddressSanitizer keeps its shadow: built with
    # board_flags, the driver compiled with them.
    target_link_libraries(${name} PRIVATE board_flags ${F_LIBS})
  else()
    target_link_libraries(${name} PRIVATE console_flags ${F_LIBS} fuzz_quiet)
  endif()
  console_test_debug_info(${name})
  if(CONSOLE_LIBFUZZER)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(budget -runs=0)
  elseif(F_BOARD)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/fuzz_driver.cpp)
    set(budget -max_total_time=${CONSOLE_FUZZ_SECONDS})
  else()
    target_link_libraries(${name} PRIVATE fuzz_driver)
    set(budget -max_total_time=${CONSOLE_FUZZ_SECONDS})
  endif()
  set(seeds ${CMAKE_BINARY_DIR}/fuzz/${name}/seeds)
  file(MAKE_DIRECTORY ${seeds})
  set(corpora ${seeds})
  foreach(dir IN LISTS F_CORPUS)
    list(APPEND corpora ${PROJECT_SOURCE_DIR}/${dir})
  endforeach()
  set(dict "")
  if(F_DICT)
    set(dict ${PROJECT_SOURCE_DIR}/${F_DICT})
  endif()
  # Read by scripts/fuzz.sh: one line per target (name, binary, dictionary, corpora, flags).
  list(JOIN F_CAMPAIGN " " flags)
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz/targets.txt.in
    "${name}\t$<TARGET_FILE:${name}>\t${dict}\t${corpora}\t${flags}\n")
  add_test(NAME ${name} COMMAND ${name} ${budget} ${corpora}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz
    ENVIRONMENT "CONSOLE_VIDEO=headless;CONSOLE_AUDIO=headless;CONSOLE_CLOCK=virtual")
  console_fuzz_group()
  add_dependencies(fuzz_targets ${name})
endfunction()

# The target fuzz_targets builds every fuzz target and its seeds, and nothing else: what
# scripts/fuzz.sh runs.
function(console_fuzz_group)
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
endfunction()

# console_fuzz_seeds(NAME (SELF | COMMAND ...) [DEPENDS ...])
#   Makes the seed corpus of fuzz target NAME at build time with the project's own tools: the
#   command runs in the seed folder (${CMAKE_BINARY_DIR}/fuzz/NAME/seeds) whenever a dependency
#   changes. SELF runs the target itself with FUZZ_WRITE_SEEDS set (tests/support/fuzz_seeds.h).
#   The target NAME_seeds is part of the default build and of fuzz_targets.
# console_link_map(NAME): NAME links with a link map beside it, named to the program by
#   MODULE_STATE_MAP (tests/support/module_state.h reads the modules' static data from it).
function(console_link_map name)
  target_link_options(${name} PRIVATE "LINKER:-Map=$<TARGET_FILE:${name}>.map")
  target_compile_definitions(${name} PRIVATE "MODULE_STATE_MAP=\"$<TARGET_FILE:${name}>.map\"")
endfunction()

function(console_fuzz_seeds name)
  cmake_parse_arguments(S "SELF" "" "COMMAND;DEPENDS" ${ARGN})
  set(seeds ${CMAKE_BINARY_DIR}/fuzz/${name}/seeds)
  if(S_SELF)
    set(S_COMMAND ${CMAKE_COMMAND} -E env FUZZ_WRITE_SEEDS=${seeds} $<TARGET_FILE:${name}>)
    list(APPEND S_DEPENDS ${name})
  endif()
  set(stamp ${CMAKE_BINARY_DIR}/fuzz/${name}/seeds.stamp)
  # Emptied first (the folder itself stays: the commands run in it), or seeds a target no longer
  # writes would stay in the folder ctest replays.
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds}
    COMMAND ${CMAKE_COMMAND} -DDIR=${seeds} -P ${PROJECT_SOURCE_DIR}/cmake/EmptyFolder.cmake
    COMMAND ${S_COMMAND}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    WORKING_DIRECTORY ${seeds} DEPENDS ${S_DEPENDS} VERBATIM
    COMMENT "Seeds of ${name}")
  add_custom_target(${name}_seeds ALL DEPENDS ${stamp})
  console_fuzz_group()
  add_dependencies(fuzz_targets ${name}_seeds)
endfunction()

# boat_engine_alone(TARGET ...): programs of the boat racer's engine core without the simulation
#   and the game flow above it. The engine calls up into both (boat/engine/sim.h, flow.h); these
#   link the recording stand-ins of tests/support/boat (boat_sim_fakes) in their place, and the
#   real simulation stays off their link line, so a test that reached both would fail to link.
function(boat_engine_alone)
  set_target_properties(${ARGN} PROPERTIES BOAT_ENGINE_ABOVE boat_sim_fakes)
endfunction()

# boat_standins_last(): in every program that links the boat racer's game-flow stand-ins
#   (boat_flow_fakes, boat_game_hud_standins), the game flow's, the simulation's and the engine's
#   own libraries it links, directly or through others, come ahead of the stand-ins on its link
#   line (they are what calls the game flow). A stand-in is one object for
#   each of the modules' objects, with strong definitions, so it is taken only for a name that
#   no module's object linked ahead of it defines, and a program that took both fails the link.
#   The libraries that stand in for a whole module (standins_audio.cpp and the like) come ahead
#   of the modules, and the modules they name in their BOAT_STANDS_FOR property stay where the
#   program's libraries put them. Run once every target is defined.
function(_boat_link_closure target out)
  get_target_property(above ${target} BOAT_ENGINE_ABOVE)
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen "")
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:([^$<>]+)>$" "\\1" item "${item}")
    if(item MATCHES "[$<>]" OR item MATCHES "^::@" OR NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    get_target_property(alias ${item} ALIASED_TARGET)
    if(alias)
      set(item ${alias})
    endif()
    list(APPEND seen ${item})
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
    # The engine names what stands above it through its programs' BOAT_ENGINE_ABOVE.
    if(item STREQUAL "boat_engine")
      if(above)
        list(APPEND queue ${above})
      else()
        list(APPEND queue boat_game_steam boat_sim)
      endif()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_boat_directory_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _boat_directory_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(boat_standins_last)
  set(standins boat_game_hud_standins boat_flow_fakes)
  _boat_directory_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    _boat_link_closure(${target} closure)
    if(NOT "boat_flow_fakes" IN_LIST closure)
      continue()
    endif()
    get_target_property(direct ${target} LINK_LIBRARIES)
    list(REMOVE_ITEM direct ${standins})
    # The whole-module stand-ins (the audio, the state manager's race and screens) stand in for
    # libraries the program reaches too: they come first, then the modules.
    set(whole "")
    set(modules "")
    set(replaced "")
    foreach(item ${closure})
      get_target_property(stands ${item} BOAT_STANDS_FOR)
      if(stands)
        list(APPEND replaced ${stands})
      endif()
    endforeach()
    foreach(item ${closure})
      get_target_property(type ${item} TYPE)
      if(item IN_LIST direct OR item IN_LIST standins OR item IN_LIST replaced OR
         NOT item MATCHES "^boat_(game|sim|engine)" OR item MATCHES "fakes$" OR
         type STREQUAL "OBJECT_LIBRARY" OR type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      if(item MATCHES "standin|_log$")
        list(APPEND whole ${item})
      else()
        list(APPEND modules ${item})
      endif()
    endforeach()
    list(APPEND direct ${whole} ${modules})
    foreach(standin ${standins})
      if(standin IN_LIST closure)
        list(APPEND direct ${standin})
      endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY LINK_LIBRARIES ${direct})
  endforeach()
endfunction()
