// game_standin.cpp -- the simulation's tests over the game flow: its reset and start-up, the game
// seed's and race start's steps.
#include "tests/boat/support/game_standin.h"

#include <cstring>
#include <string>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/padio.h"
#include "boat/engine/rand.h"
#include "boat/engine/worldob.h"
#include "boat/game/controls.h"
#include "boat/game/race.h"
#include "tests/support/boat/standins_audio.h"
#include "tests/support/boat/standins_screens.h"
#include "boat/sim/anim.h"
#include "boat/sim/boats.h"
#include "boat/sim/collflash.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/physdata.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/startup.h"
#include "port/ps2pad.h"
#include "tests/support/boat/sim_log.h"

int32_t StateMgrMode = 0;

namespace
{
boat_game::SeedDifficulty s_difficulty;
std::vector<std::string> s_log;

// The HUD's and the sky's stand-ins (tests/support/boat/flow) record in this log too.
[[maybe_unused]] const bool s_gameLog = (boat_fakes::SetGameLog(&s_log), true);
} // namespace

namespace boat_game
{
void Reset()
{
  gameloop_FrameCounter = 1;
  gameloop_FrameCounterF = 1.0f;
  gameloop_FrameTicks = 2;
  gameloop_OddFrame = 1;
  // The game's clock (boat_game_loop) at two ticks a frame: 1/30 s.
  gameloop_SetTickRate(2);
  gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
  gameinit_SetFPUModeWatch(nullptr);
  gameinit_SetFPUMode(0);
  controls_Init();
  padio_Reset();
  for (PadPort& pad : g_padPorts)
    pad.vibrationTime = 0.0f, pad.vibrationLevel = 0;
  // The game's audio stand-in records into this log.
  standin_audio::SetLog(&s_log);
  standin_audio::Reset();
  s_difficulty = SeedDifficulty{};
  race_State = RaceState{};
  race_SetDroneLevel(1.0f);
  hudRacePhase = 0;
  StateMgrMode = 0;
  s_log.clear();
  // The world objects' list as a track load leaves it (the race start puts the boats on it).
  worldob_InitList();
  // The race's random table as start-up draws it from the seeded generator; the generator's
  // state is left as it was.
  const uint32_t state = rand_State;
  rand_Seed();
  race_InitRandomTable();
  rand_State = state;
}

std::vector<std::string>& Log()
{
  return s_log;
}

void SetFreeSpeakers(int count)
{
  standin_audio::SetFreeSpeakers(count);
}

void SetPlayingId(int id)
{
  standin_audio::SetPlayingId(id);
}

void SetAudioResult(int result)
{
  standin_audio::SetCallResult(result);
}

int RunStartup(int difficulty)
{
  // The simulation's entries of the start-up table, in its order.
  const int ok = sim_RunStartup();
  phys_LoadData(difficulty, 1);
  return ok;
}
void SetupGame(const std::vector<int>& humanBoats, uint32_t seedOptions)
{
  racer_InitAll();
  const auto n = static_cast<uint32_t>(humanBoats.size() < 4 ? humanBoats.size() : 4);
  humanCount = n;
  for (uint32_t i = 0; i < n; ++i)
  {
    RacerRecord& r = racer_Table[i];
    r.flags |= RACER_FLAG_HUMAN;
    if (i == localSlot || (race_State.twoPlayer && i < 2))
      r.flags |= RACER_FLAG_LOCAL;
    r.boat = static_cast<uint16_t>(humanBoats[i]);
    r.place = i + 1;
    r.gridPosition = i + 1;
    humanSlots[i] = i;
  }
  droneCount = (seedOptions & 1) ? 0 : RACER_COUNT - n;
  racerCount = humanCount + droneCount;
  for (int i = 0; i < RACER_COUNT; ++i)
    racerList[i] = static_cast<uint32_t>(i) < racerCount ? &racer_Table[i] : nullptr;
  racer_SetCatchUp(!(seedOptions & 2));
  racer_SetFreeRaceOffer(seedOptions, n);
  const SeedDifficulty& d = s_difficulty;
  racectl_SetupDifficulty(d.percent, d.extraChallenge, d.autoDifficulty, d.targetWinPercent,
                          d.trackWinRate, d.overallWinRate);
}

void SetSeedDifficulty(const SeedDifficulty& difficulty)
{
  s_difficulty = difficulty;
}

void StartRace()
{
  racectl_ClearCraftList();
  racectl_AssignBoats(1, 0);
  racer_ShiftGrid();
  if (race_State.twoPlayer)
    racer_SeparateGrid();
  racer_AddAll();
  racectl_StartRace();
  for (int slot = 0; slot < (race_State.twoPlayer ? 2 : 1); ++slot)
  {
    racer_InitHeadlight(slot);
    if (racer_Table[slot].headlight && (race_State.track == 2 || race_State.track == 11))
      light_Enable(racer_Table[slot].headlight.get(), 1);
  }
  // With a path set up, every tracker starts at the course's start and the places are handed
  // out once.
  if (pathSectors)
  {
    path_InitRacers();
    path_UpdateRacers();
  }
}
} // namespace boat_game
