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

const test_support::CallLog Record{&standin_screens::Log()};
standin_screens::AttractKnobs& s_knobs = standin_screens::Knobs();
} // namespace

// ---- attract mode ---------------------------------------------------------------------------
// The program links attract mode itself (boat_game_attract_mode); a test that links it links
// no screens stand-in (library `boat_game_screens_standin`).

int attract_ModuleInit()
{
  s_knobs.stage = 0;
  return 1;
}

void attract_Init()
{
  Record("attract_Init");
}

int attract_Begin()
{
  Record("attract_Begin");
  s_knobs.stage = 0;
  return 1;
}

int attract_StartStage(int stage)
{
  Record("attract_StartStage %d", stage);
  return 1;
}

void attract_SetStage(int stage)
{
  s_knobs.stage = stage % ATTRACT_STAGES;
}

uint8_t attract_GetNextStage()
{
  return static_cast<uint8_t>((s_knobs.stage + 1) % ATTRACT_STAGES);
}

uint16_t attract_GetStageFrames()
{
  return s_knobs.stageTicks;
}

uint32_t attract_GetStageType()
{
  return s_knobs.stageType;
}

int attract_GetStageMusic(int stage)
{
  return stage == 9 ? 351 : 350;
}

void attract_Update() {}
void attract_Draw(float) {}

void attract_Reset()
{
  Record("attract_Reset");
}

void attract_RequestLoadRefresh() {}
