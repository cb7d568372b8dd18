// menu_world.cpp -- the world data file opened again, refused when damaged.
#include "boat/engine/r2.h"
#include "boat/game/menu.h"
#include "console/base/lifecycle.h"

void menu_OpenWorld()
{
  if (r2_Open("zq.r2") != 1 || r2_EntryCount() == 0)
    console::StopProgram("the world data \"zq.r2\" is missing or damaged");
}
