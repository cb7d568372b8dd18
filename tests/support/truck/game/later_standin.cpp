// later_standin.cpp -- the game's later modules until they land: inits answer 1 (one can be
// told to fail), resets do nothing, the sound, pause menu and attract entries record their
// calls, the options menu is done at once and the continue check of the controller-removed
// screen answers from pad 1. Strong definitions, one file: the module that lands deletes its own.
#include "tests/support/truck/game/later_standin.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "port/handoff.h"
#include "truck/engine/flow.h"
#include "truck/game/clock.h"
#include "truck/game/coins.h"
#include "truck/game/controls.h"
#include "truck/game/gameinit.h"
#include "truck/game/later.h"
#include "truck/game/mproc.h"
#include "truck/game/pads.h"
#include "truck/game/sound.h"
#include "truck/engine/render_calls.h"
#include "truck/sim/camera.h"
#include "truck/sim/carai_calls.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer_calls.h"

namespace
{
std::vector<std::string> s_calls;
std::string s_failing;

// Kept for the tests in process, and printed for the boot tests.
void Record(const std::string& call)
{
  s_calls.push_back(call);
  std::printf("later: %s\n", call.c_str());
}

int Init(const char* name)
{
  if (s_failing == name)
  {
    s_failing.clear();
    return 0;
  }
  return 1;
}
} // namespace

namespace truck_later
{
std::vector<std::string> TakeCalls()
{
  std::vector<std::string> out;
  out.swap(s_calls);
  return out;
}

void FailInit(const char* name)
{
  s_failing = name;
}
} // namespace truck_later

int gamenet_ModuleInit()
{
  return Init("GAMENET");
}

int race_ModuleInit()
{
  return Init("RACE");
}

int tracks_ModuleInit()
{
  return Init("TRACKS");
}

int terrain_ModuleInit()
{
  return Init("TERRAIN");
}

int democam_ModuleInit()
{
  return Init("DEMOCAM");
}

int tripwire_ModuleInit()
{
  return Init("TRIPWIRE");
}

int hud_ModuleInit()
{
  return Init("HUD");
}

int attract_ModuleInit()
{
  return Init("ATTRACT");
}

int initials_ModuleInit()
{
  return Init("INITIALS");
}

int wrapper_ModuleInit()
{
  return Init("WRAPPER");
}

int mvplayer_ModuleInit()
{
  return Init("MVPLAYER");
}

int credits_ModuleInit()
{
  return Init("CREDTIS");
}

int zeduvo_ModuleInit()
{
  return Init("ZEDUVO ZAVODA");
}

void hud_ModuleReset() {}

void democam_ModuleReset() {}

void terrain_ModuleReset() {}

void tracks_ModuleReset() {}

void tripwire_ModuleReset() {}

void wrapper_ModuleReset() {}

void mvplayer_ModuleReset() {}

void zeduvo_ModuleReset() {}

// The sound engine's parts that land later: the sample memory, owners and routing.
int sound_InitSampleMemory(void* base, uint32_t size)
{
  return base != nullptr && size != 0;
}

namespace
{
// What ran of the loop, for the trace the continue check prints.
int s_masterRuns = 0, s_gameRuns = 0, s_drawRuns = 0;
} // namespace

// The attract cycle. Its first start puts a counting process on each list in its place.
void attract_Cycle(int mode, int argument)
{
  Record("attract_Cycle " + std::to_string(mode) + " " + std::to_string(argument));
  static bool counting = false;
  if (counting)
    return;
  counting = true;
  mproc_Add(
      &mproc_MasterList, [] { ++s_masterRuns; }, 0);
  mproc_Add(
      &mproc_GameList, [] { ++s_gameRuns; }, 0);
  mproc_Add(
      &mproc_DrawList, [] { ++s_drawRuns; }, 0);
}

void attract_ClearWord() {}

// HUD drawing; the front end's screen state.
void hud_Draw() {}

int wrapper_ScreenState()
{
  return -1;
}

// The pause menu.
int pausemenu_Page()
{
  return 0;
}

int pausemenu_Cursor()
{
  return 0;
}

void pausemenu_Run()
{
  Record("pausemenu_Run");
}

int pausemenu_ContinueCheck()
{
  // Once a frame while the controller-removed screen is up: what of the loop went on. A coin
  // comes in each frame, so the coins' frame update plays its sound each frame it runs.
  if (s_drawRuns > 0)
  {
    // The coin sounds the coins' frame update started since the last look, by their start on
    // the sound engine's clock.
    static float s_coinStarted = -1;
    float newest = s_coinStarted;
    for (const Sound* s = sound_First(); s; s = s->live)
      if (s->id == COINS_SOUND && s->startTime > s_coinStarted)
      {
        ++truck_later::g_state.coinSounds;
        newest = std::max(newest, s->startTime);
      }
    s_coinStarted = newest;
    std::printf("later: removed screen: master %d game %d draw %d coins %d clock %d controls "
                "0x%x\n",
                s_masterRuns, s_gameRuns, s_drawRuns, truck_later::g_state.coinSounds, Clock_nTicks,
                Controls.word);
    coins_CoinIn(0);
  }
  // Pad 1 back and CROSS let go.
  const PadsPort& pad = pads_Port(0);
  return (pads_Connected() & 16) && (pad.released & PADS_CROSS) ? 1 : 0;
}

// Race, attract and pause-menu state the controls read: settable from the tests.
namespace truck_later
{
LaterState g_state;
}

int race_Running()
{
  return truck_later::g_state.raceRunning;
}

int race_HoldsPauseLock()
{
  return truck_later::g_state.raceLock;
}

int attract_HoldsPauseLock()
{
  return truck_later::g_state.attractLock;
}

int pausemenu_Locked()
{
  return truck_later::g_state.pauseLocked;
}

void pausemenu_Opened()
{
  Record("pausemenu_Opened");
}

void pausemenu_ApplyScreenSize()
{
  Record("pausemenu_ApplyScreenSize");
}

int camera_InputFrozen()
{
  return 0;
}

void save_SetAutosave(int on)
{
  Record("save_SetAutosave " + std::to_string(on));
}

// What the simulation and the engine call in the race flow, the link, the bookkeeping, the HUD,
// the announcer and the sound engine: no race runs before the front end lands.
void announce_TruckCollision(RacerRecord*, RacerRecord*, const float*, const float*, int, int,
                             float, float)
{
}

int audit_Enabled()
{
  return 0;
}

uint32_t audit_GameCounter(int)
{
  return 0;
}

uint32_t audit_GamesWon()
{
  return 0;
}

void feedback_ObjectHit(RacerRecord*, WorldOb*, float, float) {}

int gamenet_GetSlotUnit(int)
{
  return 0;
}

void gamenet_GetUnitStats(int, float*) {}

int gamenet_LinkActive()
{
  return 0;
}

void gamenet_SetLocalStats(const float*) {}

uint32_t gamenet_UnitMask(int)
{
  return 0;
}

int hud_SetTagScale(float)
{
  return 0;
}

void hud_SetTagTexture(Ptr32<void>*, int) {}

int link_ReadControls(int, RacerControls*)
{
  return 0;
}

void link_WriteControls(int, const RacerControls*) {}

uint32_t operator_TargetWinPercent()
{
  return 0;
}

uint32_t operator_TrackDifficulty(int)
{
  return 0;
}

int powerup_Count()
{
  return 0;
}

void powerup_Position(int, float*) {}

void powerup_SetActive(int) {}

void ps2view_SetCamera(const float*) {}

void race_AddPoints(int) {}

float race_CatchUpBoost()
{
  return 0;
}

float race_CatchUpFactor()
{
  return 0;
}

int race_CountdownFrame()
{
  return 0;
}

int race_CountdownPhase()
{
  return 0;
}

RacerRecord* race_FlagCarrier()
{
  return nullptr;
}

RacerRecord* race_FollowedRacer()
{
  return nullptr;
}

int race_GameMode()
{
  return 0;
}

int race_GetCameraRank(const RacerRecord*, int32_t*)
{
  return -1;
}

uint32_t race_GetGameFlags()
{
  return 0;
}

int race_IsAttract()
{
  return 0;
}

int race_IsConvertingMode()
{
  return 0;
}

int race_IsDemo()
{
  return 0;
}

int race_LapCount()
{
  return 0;
}

int race_ModeByte()
{
  return 0;
}

void race_MsgNitro(int) {}

void race_SetBombHolder(RacerRecord*) {}

void race_SetFlagCarrier(RacerRecord*) {}

uint32_t race_StartFrame()
{
  return 0;
}

void raceflow_EnteredMarked(RacerRecord*) {}

void raceflow_ItemMoved(RacerRecord*) {}

int raceflow_LampIndex(const RacerRecord*)
{
  return 0;
}

void raceflow_LatchPad(RacerControls*) {}

void raceflow_NitroLamp(RacerRecord*, int) {}

void raceflow_PickupSound() {}

void raceflow_SetLamps(uint32_t, int) {}

void raceflow_UnitDropped() {}

void* sound_GetOwner(void*)
{
  return nullptr;
}

void sound_SetOwner(void*, void*, void (*)(void* sound)) {}

void sound_SetPositionCallback(void*, void (*)(void* sound)) {}

void sound_SetReferenceDistance(void*, float) {}

void sound_SetRoutingMask(uint32_t) {}

void* weather_NewWindgen(WorldOb*, const float*, int, WindgenCallback, float, float)
{
  return nullptr;
}

int weather_SetWindgen(void*, const float*, float, float)
{
  return 0;
}

int race_TrackNumber()
{
  return 0;
}

RacerRecord* race_GetRacer(int)
{
  return nullptr;
}

void sound_LoadBanks(int, const char*) {}
