// camera_course.h -- the set-up the camera tests share: a generated loop course placed, cached
// and pathed, a physics record with known camera offsets, and a bare boat on one of its bands.
#pragma once

#include <gtest/gtest.h>

#include "boat/engine/flow.h"
#include "boat/engine/list.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/game.h"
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

namespace camera_course
{
constexpr float NOBOAT_Z = 3.75f, LOW_Y = 8.0f, LOW_Z = -20.0f, HIGH_Y = 12.0f, HIGH_Z = -30.0f;

// A fresh level with a three-lap looped race on a gently rolling loop course, and a default
// physics record whose camera points are the constants above; the chase camera started.
inline void Start(boattrack::Course* course, PhysData** data)
{
  boat_fakes::Init(8u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  water_Init();
  path_Startup();
  *course = boattrack::LoopCourse();
  course->amplitude = 0.5f;
  race_State.looped = 1;
  race_State.laps = 3;
  race_State.phase = 4;
  race_State.twoPlayer = 0;
  TrackRecord* track = boat_fakes::PlaceTrack(boattrack::TrackEntry(*course));
  ASSERT_EQ(sector_LoadCache(track, 0), 1);
  ASSERT_EQ(path_SetUpTrack(), 1);
  testing::internal::GetCapturedStdout();
  *data = static_cast<PhysData*>(level_AllocClear(sizeof(PhysData)));
  physdata_MakeDefaultRecord(*data, 0);
  (*data)->CAMERA_NOBOAT_COORD_Z = NOBOAT_Z;
  (*data)->CAMERA_LOW_COORD_Y = LOW_Y;
  (*data)->CAMERA_LOW_COORD_Z = LOW_Z;
  (*data)->CAMERA_HIGH_COORD_Y = HIGH_Y;
  (*data)->CAMERA_HIGH_COORD_Z = HIGH_Z;
  (*data)->CAMERA_STEER_HEADING_BIAS = 0.0f;
  chasecam_Startup();
}

// A bare boat (no racer) on the course's band 2, facing +z, at the water, in the physics list.
inline PhysBoat* AddBoat(const boattrack::Course& course, PhysData* data)
{
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  auto* rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
  auto* boat = static_cast<PhysBoat*>(level_AllocClear(sizeof(PhysBoat)));
  worldob_Init(ob);
  orient_Identity(&ob->orient);
  ob->scale = 1.0f;
  float x = 0.0f, z = 0.0f;
  boattrack::BandCentre(course, 2, &x, &z);
  ob->orient.pos[0] = x;
  ob->orient.pos[2] = z;
  ob->body = rb;
  rb->OrientRef = &ob->orient;
  boat->body = rb;
  boat->worldOb = ob;
  boat->data = data;
  boat->path.worldSector = sector_Find(nullptr, x, z);
  ob->orient.pos[1] = water_GetHeight(boat->path.worldSector.get(), x, z);
  chasecam_InitBoatState(&boat->viewState);
  list_AddTail(&phys_State.list, boat);
  return boat;
}
// The course and the physics record of a test program: Start() places them, AddBoat() races
// on them.
inline boattrack::Course course;
inline PhysData* data = nullptr;
inline void Start()
{
  Start(&course, &data);
}
inline PhysBoat* AddBoat()
{
  return AddBoat(course, data);
}
} // namespace camera_course
