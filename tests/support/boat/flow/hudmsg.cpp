// hudmsg.cpp -- STAND-IN of the HUD's messages (boat/game/hudmsg.cpp) for programs without it:
// each recorded, in the game flow's stand-in's log where that is linked.
#include <cstdint>

#include "tests/support/boat/sim_log.h"

// The simulation and the engine call it (boat/sim/game.h declares it over the simulation's
// racer record).
void hud_ShowMessage(int on, uint32_t bits);

void hud_ShowMessage(int on, uint32_t bits)
{
  boat_fakes::GameLog(true, "hud_ShowMessage %d 0x%x", on, bits);
}
