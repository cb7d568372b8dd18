// pending_z36state.cpp -- TEMPORARY definition until the front end's stand-ins give it.
#include "boat/game/pending_z36state.h"

#include "boat/game/standins_race.h"
#include "car/portglue/launch.h"

void menu_ApplySavedSettings() {}

void race_End(int, int)
{
  race_End();
}

void attract_ExitToLauncher()
{
  launch_Program("HUB.ELF");
}
