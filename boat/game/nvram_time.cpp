// nvram_time.cpp -- the bookkeeping's play and race time on two engine timers, and the clock
// those timers run on.
#include "boat/engine/timer.h"
#include "boat/game/nvram.h"
#include "port/ps2Helper.h"

namespace
{
// The play and race timers (engine timer slots, -1 none), the totals stored at start-up and
// whether this game's linked game was counted.
int s_playTimer = -1;
int s_raceTimer = -1;
uint32_t s_storedPlay;
uint32_t s_storedRace;
int32_t s_linkedCounted;

void UpdateTotals()
{
  uint32_t* stats = nvram_LiveStatistics;
  stats[NVRAM_STAT_PLAY_SINCE_START] = timer_GetElapsed(s_playTimer);
  stats[NVRAM_STAT_PLAY_TOTAL] = s_storedPlay + stats[NVRAM_STAT_PLAY_SINCE_START];
  stats[NVRAM_STAT_RACE_TOTAL] = s_storedRace + stats[NVRAM_STAT_RACE_SINCE_START];
}
} // namespace

int nvram_Init()
{
  nvram_LoadStatistics(nvram_LiveStatistics);
  nvram_LiveStatistics[NVRAM_STAT_PLAY_SINCE_START] = 0;
  nvram_LiveStatistics[NVRAM_STAT_RACE_SINCE_START] = 0;
  s_storedPlay = nvram_LiveStatistics[NVRAM_STAT_PLAY_TOTAL];
  s_storedRace = nvram_LiveStatistics[NVRAM_STAT_RACE_TOTAL];
  s_playTimer = timer_Alloc();
  s_raceTimer = timer_Alloc();
  timer_Set(s_playTimer, 0);
  timer_Set(s_raceTimer, 0);
  nvram_ClearGameKind();
  s_linkedCounted = 0;
  return 1;
}

void nvram_Shutdown()
{
  UpdateTotals();
  timer_Free(s_playTimer);
  timer_Free(s_raceTimer);
  s_playTimer = s_raceTimer = -1;
}

void nvram_UpdatePlayTimeAndSave()
{
  UpdateTotals();
  nvram_Save();
}

void nvram_AddRaceTime()
{
  nvram_LiveStatistics[NVRAM_STAT_RACE_SINCE_START] += timer_GetElapsed(s_raceTimer);
  UpdateTotals();
}

void nvram_StartRaceTimer()
{
  timer_Set(s_raceTimer, 0);
  s_linkedCounted = 0;
}

void nvram_CountLinkedGame()
{
  if (s_linkedCounted)
    return;
  s_linkedCounted = 1;
  ++nvram_LiveStatistics[NVRAM_STAT_LINKED_GAMES];
}

uint32_t timer_PlatformTicks()
{
  return static_cast<uint32_t>(ps2GetFrameCount());
}

void timer_PlatformInit() {}

// The engine's names for the two hooks.
uint32_t sys_GetFrameCount()
{
  return timer_PlatformTicks();
}

void sys_ResetTickBase()
{
  timer_PlatformInit();
}
