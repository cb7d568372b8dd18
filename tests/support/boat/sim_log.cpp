// sim_log.cpp -- the boat stand-ins' call log, each call a line, and the reset of the game flow's
// flags that the engine core's and the simulation's tests run on (the stand-ins of the modules
// that own them are flow/*.cpp).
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
std::vector<std::string>* s_gameLog;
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

void SetGameLog(std::vector<std::string>* log)
{
  s_gameLog = log;
}

void GameLog(bool orHere, const char* fmt, ...)
{
  if (!s_gameLog && (!orHere || s_quiet))
    return;
  va_list args;
  va_start(args, fmt);
  test_support::CallLog(s_gameLog ? s_gameLog : &s_log).Write(fmt, args);
  va_end(args);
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
