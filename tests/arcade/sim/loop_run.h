// loop_run.h -- ten seconds at full throttle from the loop's start, no steering, the automatic
// box: speed, gear and rpm every 5 ms tick as CSV. The host's builds and the board's processor
// must print the same bytes, so it uses only the image's own headers and C library.
#pragma once

#include <cstddef>

#include "cabinet/sim/road.h"

using LoopRunEmit = void (*)(const char* text, size_t n, void* user);

// Drives sim::g_cars[0] (the others cleared) and emits the header line and 2000 lines;
// returns the car's gear at the end.
int LoopRunCsv(const sim::Road& road, LoopRunEmit emit, void* user);
