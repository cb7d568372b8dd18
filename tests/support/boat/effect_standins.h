// effect_standins.h -- the knobs of the collision particles' stand-ins (effect_standins.cpp).
#pragma once

#include <cstdint>

namespace boat_fakes
{
// Physics-data flags every object reports (0x2: collision particles allowed).
extern uint32_t PhysFlags;
// The current racer's colour components.
extern float RacerColour[3];
} // namespace boat_fakes
