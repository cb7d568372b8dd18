// hudtiming.cpp -- STAND-IN of the HUD's timing lines (boat/game/hudtiming.cpp) for programs
// without it: each crossing recorded.
#include "boat/engine/sim.h"
#include "tests/support/boat/sim_log.h"

using boat_fakes::Log;
using boat_fakes::Number;

void hud_OnCheckpoint(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnCheckpoint ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
void hud_OnFinishLine(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnFinishLine ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
void hud_OnLapLine(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnLapLine ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
