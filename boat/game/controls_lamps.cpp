// controls_lamps.cpp -- the cabinet lamps, which the console does not have: both do nothing.
// Apart from the controls, so that a test that records the lamps links its own with the controls.
#include "boat/game/controls.h"

void lamp_On(uint32_t) {}
void lamp_Off(uint32_t) {}
