// game_standin.cpp -- the game-flow stand-in of the simulation's tests.
#include "tests/boat/support/game_standin.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/worldob.h"
#include "boat/game/standins_audio.h"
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

RaceState race_State;
// Weak where the HUD (boat_game_hud) defines the same: a test linking it takes the HUD's.
[[gnu::weak]] int32_t hudRacePhase = 0;
int32_t StateMgrMode = 0;

namespace
{
constexpr int SYNC_VALUES = 500;
constexpr float DEAD_STEER = 0.075f;
constexpr float DEAD_THROTTLE = 0.175f;

int s_fpuMode = 0;
boat_game::SeedDifficulty s_difficulty;
float s_localX = 0.0f, s_localZ = 0.0f;
float s_sync[SYNC_VALUES];
std::vector<std::string> s_log;
uint8_t s_winBlock[728]; // the operator data's win histories: kept across resets, as on a machine

__attribute__((format(printf, 1, 2))) void Record(const char* format, ...)
{
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  s_log.emplace_back(line);
}

float DeadZone(float v, float zone, float scale)
{
  if (v > zone)
    return (v - zone) * scale;
  if (v < -zone)
    return (v + zone) * scale;
  return 0.0f;
}

float* Buffer(const MovingAverage* avg)
{
  return console::ee::HostPtr<float>(avg->buffer);
}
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
  s_fpuMode = 0;
  // The game's audio stand-in records into this log.
  standin_audio::SetLog(&s_log);
  standin_audio::Reset();
  s_difficulty = SeedDifficulty{};
  s_localX = s_localZ = 0.0f;
  race_State = RaceState{};
  hudRacePhase = 0;
  StateMgrMode = 0;
  s_log.clear();
  // The world objects' list as a track load leaves it (the race start puts the boats on it).
  worldob_InitList();
  // The table drawn at start-up, from a fixed seed so that every run (and machine) agrees.
  uint32_t state = 12345;
  for (float& v : s_sync)
  {
    state = state * 1103515245u + 12345u;
    v = static_cast<float>(state >> 8) / 16777216.0f;
  }
}

std::vector<std::string>& Log()
{
  return s_log;
}

void SetLocalPosition(float x, float z)
{
  s_localX = x;
  s_localZ = z;
}

const float* SyncTable()
{
  return s_sync;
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

// ---- floating-point mode (the frame clock is the game's own, boat_game_loop) -------------------

int gameinit_GetFPUMode()
{
  return s_fpuMode;
}

int gameinit_SetFPUMode(int mode)
{
  Record("gameinit_SetFPUMode %d", mode);
  const int previous = s_fpuMode;
  if (mode < 0 || mode > 2)
  {
    std::printf("##### FPU Mode Change DID NOT STICK !!!!!\n");
    return previous;
  }
  s_fpuMode = mode;
  return previous;
}

// ---- controls
// ------------------------------------------------------------------------------------

void controls_SetSteerThrottle(Controls* controls, float steer, float throttle)
{
  controls->steerRaw = steer;
  controls->throttleRaw = throttle;
  controls->steer = DeadZone(steer, DEAD_STEER, 1.081081f);
  controls->throttle = DeadZone(throttle, DEAD_THROTTLE, 1.2121212f);
}

void controls_Clear(Controls* controls)
{
  *controls = Controls{};
}

void controls_SetVibration(float level)
{
  Record("controls_SetVibration %g", static_cast<double>(level));
}

void controls_PadVibrate(int pad, int event)
{
  Record("controls_PadVibrate %d %d", pad, event);
}

// ---- moving averages
// -----------------------------------------------------------------------------

void movavg_Init(MovingAverage* avg, float* buffer, int capacity)
{
  *avg = MovingAverage{capacity > 0 ? capacity : 1, 0, 0, 0.0f, 0.0f, console::ee::AddrOf(buffer)};
}

float movavg_Add(MovingAverage* avg, float sample)
{
  float* buffer = Buffer(avg);
  if (avg->count == avg->capacity)
    avg->sum -= buffer[avg->next];
  else
    ++avg->count;
  buffer[avg->next] = sample;
  avg->sum += sample;
  avg->next = (avg->next + 1) % avg->capacity;
  avg->average = avg->sum / static_cast<float>(avg->count);
  return avg->average;
}

float movavg_Get(const MovingAverage* avg)
{
  return avg->average;
}

float movavg_AddBit(MovingAverage* avg, int bit)
{
  // The buffer holds one bit a sample.
  auto* bits = console::ee::HostPtr<uint8_t>(avg->buffer);
  const int at = avg->next;
  const uint8_t mask = static_cast<uint8_t>(1u << (at & 7));
  if (avg->count == avg->capacity)
    avg->sum -= (bits[at >> 3] & mask) ? 1.0f : 0.0f;
  else
    ++avg->count;
  bits[at >> 3] = static_cast<uint8_t>(bit ? (bits[at >> 3] | mask) : (bits[at >> 3] & ~mask));
  avg->sum += bit ? 1.0f : 0.0f;
  avg->next = (avg->next + 1) % avg->capacity;
  avg->average = avg->sum / static_cast<float>(avg->count);
  return avg->average;
}

void movavg_SaveState(const MovingAverage* avg, void* state)
{
  std::memcpy(state, avg, 20);
}

void movavg_BindState(MovingAverage* avg, const void* state, void* buffer)
{
  std::memcpy(avg, state, 20);
  avg->buffer = console::ee::AddrOf(buffer);
}

// ---- operator data
// -------------------------------------------------------------------------------

uint8_t* opdata_WinHistoryBlock()
{
  return s_winBlock;
}

// ---- race state
// ----------------------------------------------------------------------------------

float race_SyncRandom(int a, int b)
{
  // Position truncated to whole feet, so both machines of a link land on the same entry.
  const auto px = static_cast<uint32_t>(static_cast<int32_t>(s_localX));
  const auto pz = static_cast<uint32_t>(static_cast<int32_t>(s_localZ));
  const uint32_t index = px * 3u + pz * 7u + gameloop_FrameCounter * 11u +
                         static_cast<uint32_t>(a) * 31u + static_cast<uint32_t>(b) * 17u;
  return s_sync[index % SYNC_VALUES];
}

// ---- HUD and sky (the audio is the game's stand-in, boat/game/standins_audio)
// -----------------------------------------------------------------------------

// Weak where the HUD (boat_game_hud) defines the same: a test linking it takes the HUD's.
[[gnu::weak]] void hud_ShowMessage(int on, uint32_t bits)
{
  Record("hud_ShowMessage %d 0x%x", on, bits);
}

// Weak where the sky (boat_game_sky) defines the same.
[[gnu::weak]] void sky_SetViewAngles(int yaw, int pitch, int roll)
{
  Record("sky_SetViewAngles %d %d %d", yaw, pitch, roll);
}

[[gnu::weak]] void sky_SetTrackHeight()
{
  Record("sky_SetTrackHeight");
}
