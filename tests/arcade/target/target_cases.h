// target_cases.h -- the pure helpers' cases, run natively and on the board's processor: each
// prints its lines through `emit`, and the two runs must print the same bytes.
#pragma once

#include <cstddef>

using TargetEmit = void (*)(const char* text, size_t n);
// Runs every case; returns the number that failed.
int RunTargetCases(TargetEmit emit);
