# Shared compiler flags. Every target of the project links console_flags.
add_library(console_flags INTERFACE)
target_compile_options(console_flags INTERFACE
  -Wall -Wextra
  -Wshadow
  -Wsign-compare
  -Wformat=2
  -Wmissing-declarations
  -Wno-missing-field-initializers # designated partial initialisers of register records are common
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
# GCC 12 at -O3 sees an overlapping copy inside std::string's inlined replace wherever a string
# is built from a literal and another string, and copies and reads past the end inside
# std::vector's inlined insert of a short range: its false positives (gone in GCC 13), in
# optimised release builds only, where those warnings then say nothing about the code. The ci
# build at -O2 keeps them, and its sanitizers check the copies themselves.
set(gcc12_release $<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>,$<CONFIG:Release>>)
target_compile_options(console_flags INTERFACE
  "$<${gcc12_release}:-Wno-restrict;-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread>")
if(CONSOLE_WERROR)
  target_compile_options(console_flags INTERFACE -Werror)
endif()
if(CONSOLE_SANITIZE)
  target_compile_options(console_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(console_flags INTERFACE -fsanitize=address,undefined)
endif()
if(CONSOLE_TSAN)
  if(CONSOLE_SANITIZE)
    message(FATAL_ERROR "CONSOLE_TSAN and CONSOLE_SANITIZE exclude each other")
  endif()
  target_compile_options(console_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(console_flags INTERFACE -fsanitize=thread)
endif()
# libFuzzer builds: every object carries coverage and comparison hooks, so the fuzzer sees the
# libraries under test; only fuzz targets link the fuzzer's main (console_add_fuzz).
if(CONSOLE_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CONSOLE_LIBFUZZER needs clang (cmake --preset fuzz)")
  endif()
  # The compilers read a copy named by the list's checksum: editing the list changes every
  # compile line, so the build tool rebuilds and the compiler cache misses (neither reads the
  # list itself).
  set(ignore_list ${PROJECT_SOURCE_DIR}/cmake/fuzz_coverage_ignore.txt)
  file(MD5 ${ignore_list} ignore_list_md5)
  set(ignore_copy ${CMAKE_BINARY_DIR}/fuzz_coverage_ignore-${ignore_list_md5}.txt)
  configure_file(${ignore_list} ${ignore_copy} COPYONLY)
  # Named relative to the build tree, where Ninja runs every compile, so the compile line is the
  # same in every tree and the compiler cache shares fuzz objects between them.
  if(NOT CMAKE_GENERATOR MATCHES "Ninja")
    message(FATAL_ERROR "CONSOLE_LIBFUZZER builds with Ninja (cmake --preset fuzz)")
  endif()
  file(RELATIVE_PATH ignore_copy_rel ${CMAKE_BINARY_DIR} ${ignore_copy})
  # A library whose FUZZ_ALL_HOOKS property is set keeps every hook, the ignore list and
  # FUZZ_NO_HOOKS notwithstanding: the copy of the GS its GIF target fuzzes whole.
  set(all_hooks $<BOOL:$<TARGET_PROPERTY:FUZZ_ALL_HOOKS>>)
  target_compile_options(console_flags INTERFACE -fsanitize=fuzzer-no-link
    $<$<NOT:${all_hooks}>:-fsanitize-coverage-ignorelist=${ignore_copy_rel}>)
  # FUZZ_NO_HOOKS (console/base/fuzz_mark.h) marks functions only in this build.
  target_compile_definitions(console_flags INTERFACE CONSOLE_FUZZ_BUILD
    $<${all_hooks}:CONSOLE_FUZZ_ALL_HOOKS>)
endif()
# The odr preset: objects carry only the compiler's intermediate code and the programs are linked
# through the link-time optimiser, whose type merging reports a type that two of a program's
# translation units define differently (-Wodr, an error here). Only the programs are built.
if(CONSOLE_ODR_CHECK)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  target_link_options(console_flags INTERFACE -Wodr -Werror=odr)
endif()
target_link_options(console_flags INTERFACE -no-pie)
# Debug sections compressed in what is linked: the sanitized test programs carry a copy of the
# libraries' debug information each, and uncompressed they fill a build machine's disk.
target_link_options(console_flags INTERFACE LINKER:--compress-debug-sections=zlib)
target_include_directories(console_flags INTERFACE ${PROJECT_SOURCE_DIR})
