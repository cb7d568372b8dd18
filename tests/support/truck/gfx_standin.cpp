// gfx_standin.cpp -- the gfx module until it lands: its start-up entry (recorded, 1) and the
// frame counter of the frame timing (truck_support::g_frame, set by the tests).
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "truck/engine/render_calls.h"

int gfx_Init()
{
  return truck_support::EntryOk("gfx");
}

namespace truck_support
{
uint32_t g_frame = 1;
}

uint32_t frame_GetCounter()
{
  return truck_support::g_frame;
}
