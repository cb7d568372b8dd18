// loop_race.h -- boats racing the generated loop course for the physics step's fuzz target and
// benchmark: the engine and the game-flow stand-in started, the course placed and its path set
// up, and boats of a 12 x 12 grid of test points (a 6 x 16 ft flat hull 1 ft under its origin)
// on the start lines, computer-driven, in the physics list.
#pragma once

#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/list.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/physstep.h"
#include "boat/sim/water.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboattrack/boattrack_builder.h"

namespace boat_boats
{
// Writes the boats and where each started (for putting them back) into boats[0..count) and
// start[0..count).
inline void StartLoopRace(int count, PhysBoat** boats, Orient* start)
{
  constexpr int GRID = 12;
  boat_fakes::Init(16u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  boat_game::RunStartup();
  water_Init();
  path_Startup();
  const boattrack::Course course = boattrack::LoopCourse();
  race_State.looped = 1;
  race_State.laps = 3;
  race_State.phase = 4;
  sector_LoadCache(boat_fakes::PlaceTrack(boattrack::TrackEntry(course)), 0);
  path_SetUpTrack();
  auto* data = static_cast<PhysData*>(level_AllocClear(sizeof(PhysData)));
  physdata_MakeDefaultRecord(data, 0);
  float x0, z0, x1, z1;
  boattrack::BandCentre(course, 2, &x0, &z0);
  boattrack::BandCentre(course, 3, &x1, &z1);
  for (int b = 0; b < count; ++b)
  {
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    auto* rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
    auto* boat = static_cast<PhysBoat*>(level_AllocClear(sizeof(PhysBoat)));
    auto* pts = static_cast<float*>(level_AllocClear(GRID * GRID * 3 * sizeof(float)));
    for (int i = 0; i < GRID * GRID; ++i)
    {
      pts[3 * i] = -3.0f + 6.0f * static_cast<float>(i % GRID) / (GRID - 1);
      pts[3 * i + 1] = -1.0f;
      pts[3 * i + 2] = -8.0f + 16.0f * static_cast<float>(i / GRID) / (GRID - 1);
    }
    worldob_Init(ob);
    ob->scale = 1.0f;
    orient_SetRotationY(&ob->orient, math_Atan2(x1 - x0, z1 - z0));
    ob->orient.pos[0] = x0 + 12.0f * static_cast<float>(b % 4) - 18.0f;
    ob->orient.pos[2] = z0 + 20.0f * static_cast<float>(b / 4);
    ob->body = rb;
    const float lo[3] = {-3, -1, -8}, hi[3] = {3, 1, 8};
    float inv[9];
    rbody_CalcInertiaTensor(inv, lo, hi, 2 * data->MASS * 0.6f, 2 * data->MASS * 0.4f);
    rbody_Init(rb, &ob->orient, inv, 0, data->MASS, 0.0f);
    boat->body = rb;
    boat->worldOb = ob;
    boat->data = data;
    boat->dataChangeCount = data->changeCount;
    boat->hullPoints = pts;
    boat->hullPointCount = GRID * GRID;
    boat->hullPointWeight = 1.0f / (GRID * GRID);
    boat->useKind = 1;
    boat->controlFlags = PHYS_CTRL_COMPUTER;
    boat->motorVolume = boat->forwardLevel = boat->gravityScale = 1.0f;
    boat->capsizeTimer = 60;
    phys_UpdateSector(boat);
    PathSector* ps = nullptr;
    if (path_FindSector(&ps, ob->orient.pos[0], ob->orient.pos[2], nullptr))
      path_InitTracker(ps, ob->orient.pos, &boat->path);
    list_AddTail(&phys_State.list, boat);
    boats[b] = boat;
    start[b] = ob->orient;
  }
}
} // namespace boat_boats
