// collflash.h -- drawing the collision flash: the growing, spinning sprite of the flash slots
// (physcoll.h), stuck to the boat of a hard hit, once per drawn view.
#pragma once

#include <cstdint>

#include "boat/sim/physcoll.h"

// Flashes drawn so far (for the tests and the overlay).
extern uint32_t physcoll_FlashesDrawn;

// Per drawn view: draws every active flash, then grows it or frees it after its fading frame.
// Nothing without the mesh.
void physcoll_Update();
// Draws one flash; 1 when it was in front of the camera and nearer than 700.
int physcoll_DrawFlash(PhysFlash* slot);
