// sim_log.cpp -- the boat stand-ins' call log, and the game flow's handlers and flags that the
// engine core's and the simulation's tests call without the game flow: each call is a line.
#include "tests/support/boat/sim_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "tests/support/boat/sim_fakes.h"
#include "tests/support/call_log.h"

namespace
{
std::vector<std::string> s_log;
bool s_echo;
bool s_quiet;

std::vector<void (*)()>& Resets()
{
  static std::vector<void (*)()> resets;
  return resets;
}
} // namespace

namespace boat_fakes
{
void Log(const char* fmt, ...)
{
  if (s_quiet)
    return;
  va_list args;
  va_start(args, fmt);
  test_support::CallLog(&s_log).Write(fmt, args);
  va_end(args);
  if (s_echo)
    std::printf("  %s\n", s_log.back().c_str());
}

int Number(const WorldOb* ob)
{
  return ob ? static_cast<int>(ob->collisionId) : -1;
}

int SectorNumber(const Sector* s)
{
  return s && sector_Sectors ? static_cast<int>(sector_Index(s)) : -1;
}

OnReset::OnReset(void (*reset)())
{
  Resets().push_back(reset);
}

void ResetSim()
{
  s_log.clear();
  s_echo = false;
  s_quiet = false;
  statemgr_GameState = 5;
  race_Type = 3;
  race_ActiveAreaMode = 0;
  attract_Instancing = 0;
  race_Running = 0;
  hiscore_TerrainOff = 0;
  gameloop_FrameTime = 1.0f / 60.0f;
  gameloop_FrameRate = 60.0f;
  controls_CurrentPlayer = 0;
  for (void (*reset)() : Resets())
    reset();
}

void LogLine(const std::string& line)
{
  Log("%s", line.c_str());
}

std::vector<std::string>& SimLog()
{
  return s_log;
}
void SetSimQuiet(bool on)
{
  s_quiet = on;
}
void SetSimEcho(bool on)
{
  s_echo = on;
}
} // namespace boat_fakes

using boat_fakes::Log;
using boat_fakes::Number;
// Weak for now: the game flow's modules define the same, and the tests that link some of them
// still link this file.

[[gnu::weak]] int32_t statemgr_GameState;
[[gnu::weak]] int32_t race_Type;
[[gnu::weak]] int32_t race_ActiveAreaMode;
[[gnu::weak]] int32_t attract_Instancing;
[[gnu::weak]] int32_t race_Running;
[[gnu::weak]] int32_t hiscore_TerrainOff;
[[gnu::weak]] float gameloop_FrameTime = 1.0f / 60.0f;
[[gnu::weak]] float gameloop_FrameRate = 60.0f;
[[gnu::weak]] uint32_t gameloop_DrawCounter;
[[gnu::weak]] uint32_t gameloop_PauseCounter;
[[gnu::weak]] uint32_t gameloop_PauseFlags[2];
[[gnu::weak]] int32_t controls_CurrentPlayer;
[[gnu::weak]] void hud_OnCheckpoint(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnCheckpoint ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
[[gnu::weak]] void hud_OnFinishLine(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnFinishLine ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
[[gnu::weak]] void sky_OnSwitch(WorldOb* ob, int argument, int forward)
{
  Log("sky_OnSwitch ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
[[gnu::weak]] void hud_OnLapLine(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnLapLine ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
[[gnu::weak]] void sky_OnDarken(WorldOb* ob, int argument, int forward)
{
  Log("sky_OnDarken ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
[[gnu::weak]] void sky_OnBrighten(WorldOb* ob, int argument, int forward)
{
  Log("sky_OnBrighten ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
[[gnu::weak]] void hud_OnRadarBurst(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnRadarBurst ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
[[gnu::weak]] void hud_OnRadarStaticZone(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnRadarStaticZone ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}
[[gnu::weak]] void hud_OnRadarClearZone(WorldOb* ob, int argument, int forward)
{
  Log("hud_OnRadarClearZone ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}
[[gnu::weak]] void sky_OnTunnel(WorldOb* ob, int argument, int forward)
{
  Log("sky_OnTunnel ob %d arg %d %s", Number(ob), argument, forward ? "forwards" : "backwards");
}
[[gnu::weak]] void audio_OnZoneTripwireA(WorldOb* ob, int argument, int forward)
{
  Log("audio_OnZoneTripwireA ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}
[[gnu::weak]] void audio_OnZoneTripwireB(WorldOb* ob, int argument, int forward)
{
  Log("audio_OnZoneTripwireB ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}
[[gnu::weak]] void audio_OnAnnouncerTripwire(WorldOb* ob, int argument, int forward)
{
  Log("audio_OnAnnouncerTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}
[[gnu::weak]] void audio_OnSoundTripwire(WorldOb* ob, int argument, int forward)
{
  Log("audio_OnSoundTripwire ob %d arg %d %s", Number(ob), argument,
      forward ? "forwards" : "backwards");
}
[[gnu::weak]] int audio_ClearBanks(int kind)
{
  Log("audio_ClearBanks %d", kind);
  return 1;
}
[[gnu::weak]] void hiscore_ResetState()
{
  Log("hiscore_ResetState");
}
[[gnu::weak]] void audio_AttachObjectSound(WorldOb* ob, int argument)
{
  Log("audio_AttachObjectSound ob %d %d", Number(ob), argument);
}
[[gnu::weak]] int controls_ReadPadUnlock()
{
  Log("controls_ReadPadUnlock");
  return 1;
}
[[gnu::weak]] void audio_RemoveObjectSounds(void* sounds)
{
  (void)sounds;
  Log("audio_RemoveObjectSounds");
}
// The HUD's and the sky's entries the simulation and the engine call (boat/sim/game.h declares
// them over the simulation's racer record).
void hud_ShowMessage(int on, uint32_t bits);
void sky_SetTrackHeight();
void sky_SetViewAngles(int yaw, int pitch, int roll);
void sky_SetFade(float fade);
void nvram_AddRaceTime();
[[gnu::weak]] int32_t hudRacePhase;
[[gnu::weak]] void hud_ShowMessage(int on, uint32_t bits)
{
  Log("hud_ShowMessage %d 0x%x", on, bits);
}
[[gnu::weak]] void sky_SetTrackHeight() {}
[[gnu::weak]] void sky_SetViewAngles(int, int, int) {}
[[gnu::weak]] void sky_SetFade(float) {}
[[gnu::weak]] void nvram_AddRaceTime() {}
