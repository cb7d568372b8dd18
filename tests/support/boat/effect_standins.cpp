// effect_standins.cpp -- what the collision particles ask of the simulation and the game flow:
// physics-data flags per object (set by tests), the current racer's colour and the tick factor.
#include <cstdint>

#include "boat/engine/collpart.h"
#include "tests/support/boat/effect_standins.h"

namespace boat_fakes
{
uint32_t PhysFlags = 0x2;
float RacerColour[3] = {1.0f, 1.0f, 1.0f};
} // namespace boat_fakes

__attribute__((weak)) float gameloop_TicksPerFrame = 1.0f;

__attribute__((weak)) uint32_t physdata_FlagsOf(const WorldOb* ob)
{
  return ob ? boat_fakes::PhysFlags : 0u;
}

__attribute__((weak)) const float* racer_SteamColour()
{
  return boat_fakes::RacerColour;
}
