// debug.cpp -- the game modules' diagnostic print: silent in this build.
#include "truck/engine/flow.h"

void debug_Print(const char*, ...) {}
