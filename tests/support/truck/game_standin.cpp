// game_standin.cpp -- the game flow's GAME module start-up until it lands: the rigid bodies'
// rest threshold it sets (recorded, 1).
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "truck/engine/rbody.h"

int game_ModuleInit()
{
  rbody_SetRestThreshold(0.0833f);
  return truck_support::EntryOk("game");
}
