// effect_standins.cpp -- what the collision particles ask of the simulation and the game flow:
// the knobs of the physics-data flags per object and the current racer's colour (which
// sim_fakes.cpp answers with); the tick factor is the game loop's (flow/gameloop.cpp stands in).
#include <cstdint>

#include "boat/engine/collpart.h"
#include "tests/support/boat/effect_standins.h"

namespace boat_fakes
{
uint32_t PhysFlags = 0x2;
float RacerColour[3] = {1.0f, 1.0f, 1.0f};
} // namespace boat_fakes
