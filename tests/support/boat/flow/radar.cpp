// radar.cpp -- STAND-IN of the radar (boat/game/radar.cpp) for programs without it: the radar
// off, as a failed radar load leaves it, and its zone handlers recorded.
#include "boat/engine/sim.h"
#include "tests/support/boat/sim_log.h"

using boat_fakes::Log;
using boat_fakes::Number;
#include "boat/game/hud.h"

void hud_LoadRadar() {}
void hud_UnloadRadar() {}
void hud_UpdateRadar(float, float) {}
void hud_DrawRadarPanel(const float*) {}

void hud_OnRadarBurst(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnRadarBurst ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
void hud_OnRadarStaticZone(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnRadarStaticZone ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}
void hud_OnRadarClearZone(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnRadarClearZone ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}
