// fuzz_mark.h -- the one mark for code the fuzz build leaves without coverage hooks.
//
// FUZZ_NO_HOOKS goes before a function whose loops run over pixels, samples, bytes or time
// rather than an input's structure: with libFuzzer's coverage and comparison hooks they cost
// most of a target's time and lead the fuzzer nowhere. The fuzz build keeps the function out of
// line (inlined, it would take its caller's hooks) and hook-free; it still runs under the
// sanitizers. Every other build sees nothing: product code keeps its own inlining.
// A lambda inside a marked function is a function of its own and keeps its hooks unless it is
// inlined there; one handed to a worker pool or std::function, or kept out of line, carries the
// mark after its parameters. `git grep -n FUZZ_NO_HOOKS` lists the marked functions. A library
// built with every hook (CONSOLE_FUZZ_ALL_HOOKS, cmake/Warnings.cmake) sees nothing either.
#pragma once

#if defined(CONSOLE_FUZZ_BUILD) && !defined(CONSOLE_FUZZ_ALL_HOOKS)
#define FUZZ_NO_HOOKS __attribute__((noinline, no_sanitize("coverage")))
#else
#define FUZZ_NO_HOOKS
#endif
