// fuzz_target.h -- the entry points a fuzz target defines, declared once: libFuzzer and the
// bounded driver (fuzz_driver.cpp) call them.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
