// objframe_fixture.h -- the world set-up shared by the object-frame and temple tests and fuzz
// targets: every subsystem a course's objects touch reset to its start, and a dispatch collector
// that keeps the objects the registry accepted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/particle.h"
#include "boat/engine/render_standins.h"
#include "boat/engine/sector.h"
#include "boat/engine/steam.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/anim.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/dispgroup.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"

// Declared here rather than through its header, which carries the engine's own view of the
// racer record that the sim's racer header also defines.
int objectid_Dispatch(WorldOb* ob);

namespace boat_fakes
{
// The engine stand-ins' call log (tests/support/boat/sim_fakes.h, whose racer record this
// header cannot take beside the simulation's).
std::vector<std::string>& SimLog();
} // namespace boat_fakes

namespace objframe_fixture
{
// The host folder, the stand-ins and every world subsystem back at their start; the course's
// world file is opened next.
inline void ResetWorld()
{
  r2test::Reset(24u << 20);
  standins_Log().recordOnly = false;
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  coll_Init();
  worldcoll_InitList();
  worldlight_InitHook();
  worldob_InitList();
  particle_Init();
  steam_Init();
  anim_Init();
  scenery_InitGlowOffsets();
  worldfx_Init();
  latedraw_Init();
}

// Empties the stand-ins' call logs when it goes out of scope. A fuzz input holds one, so that
// its log lines are freed within it: an input that ends with more heap blocks than it began
// with costs libFuzzer a second run and a heap scan.
struct LogsFreedAtEnd
{
  ~LogsFreedAtEnd()
  {
    standins_Log().calls.clear();
    boat_fakes::SimLog().clear();
    boat_game::Log().clear();
  }
};

// The objects the registry accepted (dispatch result 0), in load order; cleared by the caller.
inline std::vector<WorldOb*>& Collected()
{
  static std::vector<WorldOb*> objects;
  return objects;
}

// A track_LoadObjects dispatcher: dispatches through the registry and keeps the accepted objects.
inline int Collect(WorldOb* ob)
{
  const int r = objectid_Dispatch(ob);
  if (r == 0)
    Collected().push_back(ob);
  return r;
}
} // namespace objframe_fixture
