// standins_screens.cpp -- STAND-INS of attract mode: it keeps the numbers the state manager
// reads and records its calls. The front-end menus are built (menu.h); the state manager's own
// tests link their stand-in (tests/boat/game/menu_standin.cpp).
#include "tests/support/boat/standins_screens.h"

#include "boat/engine/flow.h"
#include "boat/game/statemgr.h"
#include "tests/support/call_log.h"

namespace
{
constexpr int ATTRACT_STAGES = 3;

std::vector<std::string> s_log;
uint16_t s_stageTicks = 600;
uint32_t s_stageType = 0;
int s_stage = 0;

const test_support::CallLog Record{&s_log};
} // namespace

namespace standin_screens
{
void Reset()
{
  s_log.clear();
  s_stageTicks = 600;
  s_stageType = 0;
  s_stage = 0;
}

std::vector<std::string>& Log()
{
  return s_log;
}

void SetAttractStage(uint16_t ticks, uint32_t type)
{
  s_stageTicks = ticks;
  s_stageType = type;
}
} // namespace standin_screens

// ---- attract mode ---------------------------------------------------------------------------
// Weak: the program links attract mode itself (boat_game_attract_mode); the state manager's
// tests keep these.
#define WEAK __attribute__((weak))

WEAK int attract_ModuleInit()
{
  s_stage = 0;
  return 1;
}

WEAK void attract_Init()
{
  Record("attract_Init");
}

WEAK int attract_Begin()
{
  Record("attract_Begin");
  s_stage = 0;
  return 1;
}

WEAK int attract_StartStage(int stage)
{
  Record("attract_StartStage %d", stage);
  return 1;
}

WEAK void attract_SetStage(int stage)
{
  s_stage = stage % ATTRACT_STAGES;
}

WEAK uint8_t attract_GetNextStage()
{
  return static_cast<uint8_t>((s_stage + 1) % ATTRACT_STAGES);
}

WEAK uint16_t attract_GetStageFrames()
{
  return s_stageTicks;
}

WEAK uint32_t attract_GetStageType()
{
  return s_stageType;
}

WEAK int attract_GetStageMusic(int stage)
{
  return stage == 9 ? 351 : 350;
}

WEAK void attract_Update() {}
WEAK void attract_Draw(float) {}

WEAK void attract_Reset()
{
  Record("attract_Reset");
}

WEAK void attract_RequestLoadRefresh() {}
