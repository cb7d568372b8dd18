// standins_attract.cpp -- weak stand-ins for the attract overlays the script player calls; the
// overlays' own definitions replace them.
#include "boat/game/attract_script.h"

__attribute__((weak)) void attract_StartOverlay(int, int, uint32_t, uint32_t) {}

__attribute__((weak)) void attract_UpdateOverlay() {}
