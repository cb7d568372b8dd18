// pending_z36state.cpp -- TEMPORARY definition until the credits prompt's stand-in gives it.
#include "boat/game/pending_z36state.h"

#include "car/portglue/launch.h"

void attract_ExitToLauncher()
{
  launch_Program("HUB.ELF");
}
