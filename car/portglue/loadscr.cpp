// loadscr.cpp -- the starters of the loading screens.
#include "car/portglue/loadscr.h"

#include "console/ee/gs_lib.h"
#include "port/ps2LoadEffect.h"

namespace
{
void Begin(int command, const void* parameters = nullptr)
{
  while (loadEffectGetCommand() != 0)
    sceGsSyncV(0);
  loadEffectLock();
  loadscr_Content(command, parameters);
  loadEffectUnlock();
}
} // namespace

void loadscr_Begin()
{
  Begin(LOADSCR_BOOT);
}

void loadscr_BeginGame()
{
  Begin(LOADSCR_GAME);
}

void loadscr_BeginRace(int track, int boat, const char* hint)
{
  const LoadscrRaceParams parameters{track, boat, hint};
  Begin(LOADSCR_RACE, &parameters);
}

int loadscr_IsActive()
{
  return loadEffectGetCommand() == LOADSCR_GAME ? 1 : 0;
}

int loadscr_IsIdle()
{
  return loadEffectIsIdle();
}
