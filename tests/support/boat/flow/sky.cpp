// sky.cpp -- STAND-IN of the sky (boat/game/sky.cpp) for programs without it: its zone handlers
// recorded, its view and height calls recorded only in the game flow's stand-in's log.
#include "boat/engine/sim.h"
#include "tests/support/boat/sim_log.h"

using boat_fakes::Log;
using boat_fakes::Number;

// The simulation and the engine call these (boat/sim/game.h declares them over the simulation's
// racer record).
void sky_SetTrackHeight();
void sky_SetViewAngles(int yaw, int pitch, int roll);
void sky_SetFade(float fade);

void sky_OnSwitch(WorldOb* ob, int argument, int forward)
{
  Log("sky_OnSwitch ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
void sky_OnDarken(WorldOb* ob, int argument, int forward)
{
  Log("sky_OnDarken ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
void sky_OnBrighten(WorldOb* ob, int argument, int forward)
{
  Log("sky_OnBrighten ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
void sky_OnTunnel(WorldOb* ob, int argument, int forward)
{
  Log("sky_OnTunnel ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
void sky_SetTrackHeight()
{
  boat_fakes::GameLog(false, "sky_SetTrackHeight");
}
void sky_SetViewAngles(int yaw, int pitch, int roll)
{
  boat_fakes::GameLog(false, "sky_SetViewAngles %d %d %d", yaw, pitch, roll);
}
void sky_SetFade(float) {}
