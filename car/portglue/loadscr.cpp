// loadscr.cpp -- the starters of the loading screens.
#include "car/portglue/loadscr.h"

#include <cstdio>

#include "console/ee/gs_lib.h"
#include "port/ps2LoadEffect.h"

namespace
{
// Ten seconds: a page still up after this is never going to end (its thread is gone or stuck),
// and the load goes on without a new page rather than hanging the game.
constexpr int PAGE_WAIT_FIELDS = 600;

void Begin(int command, const void* parameters = nullptr)
{
  for (int field = 0; loadEffectGetCommand() != 0; ++field)
  {
    if (field == PAGE_WAIT_FIELDS)
    {
      std::printf("loadscr: page %d still up after %d fields; page %d not shown\n",
                  static_cast<int>(loadEffectGetCommand()), PAGE_WAIT_FIELDS, command);
      return;
    }
    sceGsSyncV(0);
  }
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
