// standin_nvram_time.cpp -- STAND-IN of the bookkeeping's clock (boat/game/nvram_time.cpp) for
// programs without it: the vertical-blank count is the knob of flow_fakes.h, and a race adds no
// race time.
#include "boat/engine/flow.h"
#include "tests/support/boat/flow_knobs.h"

void nvram_AddRaceTime();

uint32_t sys_GetFrameCount()
{
  return boat_fakes::knobs::frames;
}

void sys_ResetTickBase() {}

void nvram_AddRaceTime() {}
