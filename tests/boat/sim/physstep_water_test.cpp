// physstep_water_test.cpp -- the whole physics step of a boat on a generated course's water:
// reduced test points, a straight run under full throttle, the far/near switch, limits of 0 in
// the data, and the same state from the same inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/list.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/physstep.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboattrack/boattrack_builder.h"

namespace
{
PhysData* s_data = nullptr;
boattrack::Course s_course;

void Start(float waves = 0.5f)
{
  boat_fakes::Init(8u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  water_Init();
  path_Startup();
  s_course = boattrack::LoopCourse();
  s_course.amplitude = waves;
  race_State.looped = 1;
  race_State.laps = 3;
  race_State.phase = 4;
  TrackRecord* track = boat_fakes::PlaceTrack(boattrack::TrackEntry(s_course));
  ASSERT_EQ(sector_LoadCache(track, 0), 1);
  ASSERT_EQ(path_SetUpTrack(), 1);
  testing::internal::GetCapturedStdout();
  s_data = static_cast<PhysData*>(level_AllocClear(sizeof(PhysData)));
  physdata_MakeDefaultRecord(s_data, 0);
}

// A 16 x 6 ft hull of eight test points 1 ft under its origin, on the course's line 2 facing
// along the course, its body set up as the physics set-up does.
PhysBoat* AddBoat(int useKind, uint32_t controlFlags, int grid = 0)
{
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  auto* rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
  auto* boat = static_cast<PhysBoat*>(level_AllocClear(sizeof(PhysBoat)));
  const uint32_t count = grid ? static_cast<uint32_t>(grid * grid) : 8u;
  auto* pts = static_cast<float*>(level_AllocClear(count * 3 * sizeof(float)));
  const float p[8][3] = {{3, -1, 8},  {-3, -1, 8},  {3, -1, 3},  {-3, -1, 3},
                         {3, -1, -3}, {-3, -1, -3}, {3, -1, -8}, {-3, -1, -8}};
  if (!grid)
    std::memcpy(pts, p, sizeof p);
  for (int i = 0; i < grid * grid; ++i)
  {
    pts[3 * i] = -3.0f + 6.0f * static_cast<float>(i % grid) / static_cast<float>(grid - 1);
    pts[3 * i + 1] = -1.0f;
    pts[3 * i + 2] = -8.0f + 16.0f * static_cast<float>(i / grid) / static_cast<float>(grid - 1);
  }
  worldob_Init(ob);
  ob->scale = 1.0f;
  float x0, z0, x1, z1;
  boattrack::BandCentre(s_course, 2, &x0, &z0);
  boattrack::BandCentre(s_course, 3, &x1, &z1);
  orient_SetRotationY(&ob->orient, math_Atan2(x1 - x0, z1 - z0));
  ob->orient.pos[0] = x0;
  ob->orient.pos[1] = 0.0f;
  ob->orient.pos[2] = z0;
  ob->body = rb;
  const float lo[3] = {-3, -1, -8}, hi[3] = {3, 1, 8};
  float inv[9];
  rbody_CalcInertiaTensor(inv, lo, hi, 2 * s_data->MASS * 0.6f, 2 * s_data->MASS * 0.4f);
  rbody_Init(rb, &ob->orient, inv, 0, s_data->MASS, 0.0f);
  boat->body = rb;
  boat->worldOb = ob;
  boat->data = s_data;
  boat->dataChangeCount = s_data->changeCount;
  boat->hullPoints = pts;
  boat->hullPointCount = count;
  boat->hullPointWeight = 1.0f / static_cast<float>(count);
  boat->useKind = useKind;
  boat->controlFlags = controlFlags;
  boat->motorVolume = boat->forwardLevel = boat->gravityScale = 1.0f;
  boat->capsizeTimer = 60;
  phys_UpdateSector(boat);
  PathSector* ps = nullptr;
  if (path_FindSector(&ps, x0, z0, nullptr))
    path_InitTracker(ps, ob->orient.pos, &boat->path);
  list_AddTail(&phys_State.list, boat);
  return boat;
}

uint32_t Hash(const PhysBoat* boat)
{
  uint32_t h = 2166136261u;
  auto mix = [&](const void* p, size_t n)
  {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
      h = (h ^ b[i]) * 16777619u;
  };
  mix(&boat->worldOb->orient, sizeof(Orient));
  mix(boat->body->LinearVelocity_WS, 12);
  mix(&boat->status, 4);
  return h;
}

bool Finite(const PhysBoat* boat)
{
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(boat->body->LinearVelocity_WS[i]) ||
        !std::isfinite(boat->body->AngularVelocity_WS[i]) ||
        !std::isfinite(boat->worldOb->orient.pos[i]))
      return false;
  return true;
}
// Gives the boat a generated hull's test points and the inertia of its bounding box.
void FitGeneratedHull(PhysBoat* boat, const boatassets::HullShape& shape)
{
  const auto pts = boatassets::TestPoints(shape);
  auto* p = static_cast<float*>(level_AllocClear(pts.size() * 3 * sizeof(float)));
  for (size_t i = 0; i < pts.size(); ++i)
    std::memcpy(p + 3 * i, pts[i].data(), 3 * sizeof(float));
  boat->hullPoints = p;
  boat->hullPointCount = static_cast<uint32_t>(pts.size());
  boat->hullPointWeight = 1.0f / static_cast<float>(pts.size());
  const r2build::Mesh hull = boatassets::HullMesh(shape);
  float inv[9];
  rbody_CalcInertiaTensor(inv, hull.corners[0].data(), hull.corners[7].data(),
                          2 * s_data->MASS * 0.6f, 2 * s_data->MASS * 0.4f);
  rbody_Init(boat->body.get(), &boat->worldOb->orient, inv, 0, s_data->MASS, 0.0f);
}

} // namespace

TEST(BoatStepOnWater, ReducedTestPoints)
{
  struct Case
  {
    int reduced, useKind;
    float wetFraction;
    uint32_t half, all;
  };
  const Case cases[] = {{1, 0, 0.5f, 0x8, 0}, {1, 1, 0.25f, 0, 0}, {0, 0, 1.0f, 0x8, 0x10}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.reduced * 10 + c.useKind);
    Start();
    phys_State.reducedPoints = c.reduced;
    PhysBoat* boat = AddBoat(c.useKind, c.useKind ? PHYS_CTRL_COMPUTER : PHYS_CTRL_HUMAN);
    ASSERT_TRUE(boat->path.worldSector);
    PhysStepValues v{};
    physstep_Controls(boat, v);
    physstep_Derived(boat, v);
    physstep_HullPoints(boat, v);
    physstep_Contact(boat, v);
    EXPECT_EQ(v.wetFraction, c.wetFraction);
    EXPECT_GT(v.avgDepth, 0.0f);
    EXPECT_EQ(boat->status & 0x1cu, 0x4u | c.half | c.all);
  }
}

TEST(BoatStepOnWater, FullThrottleOnFlatWater)
{
  // A flat 144-point hull on calm water floats, planes and drives off along its heading.
  Start(0.0f);
  PhysBoat* boat = AddBoat(1, PHYS_CTRL_COMPUTER, 12);
  const float x0 = boat->worldOb->orient.pos[0], z0 = boat->worldOb->orient.pos[2];
  boat->throttle = 1.0f;
  float lowest = 0.0f;
  for (int frame = 0; frame < 45; ++frame)
  {
    phys_UpdateAll();
    gameloop_FrameCounter++;
    ASSERT_TRUE(Finite(boat)) << frame;
    lowest = std::fmin(lowest, boat->worldOb->orient.pos[1]);
  }
  const float dx = boat->worldOb->orient.pos[0] - x0, dz = boat->worldOb->orient.pos[2] - z0;
  EXPECT_GT(std::sqrt(dx * dx + dz * dz), 50.0f);
  EXPECT_GT(boat->speedMph, 60.0f);
  EXPECT_GT(boat->worldOb->orient.rot[4], 0.95f); // upright
  EXPECT_GT(lowest, -1.0f);                       // afloat
  EXPECT_NE(boat->status & 0x4u, 0u);
  EXPECT_EQ(boat->status & PHYS_STATUS_CAPSIZED, 0u);
  EXPECT_GT(boat->engineLoad, 0.0f);
}

TEST(BoatStepOnWater, TheRudderTurnsTheBoatTheWayItSteers)
{
  // Under way at full throttle, two thirds of a second of full steering to one side turns the
  // heading that way, well past what the boat turns by with the rudder straight.
  int turned[3];
  const float steer[3] = {-1.0f, 0.0f, 1.0f};
  for (int c = 0; c < 3; ++c)
  {
    Start(0.0f);
    PhysBoat* boat = AddBoat(1, PHYS_CTRL_COMPUTER, 12);
    boat->throttle = 1.0f;
    for (int frame = 0; frame < 20; ++frame)
    {
      phys_UpdateAll();
      gameloop_FrameCounter++;
    }
    const int32_t before = boat->yaw;
    boat->steer = steer[c];
    for (int frame = 0; frame < 20; ++frame)
    {
      phys_UpdateAll();
      gameloop_FrameCounter++;
      ASSERT_TRUE(Finite(boat)) << frame;
    }
    turned[c] = static_cast<int16_t>(static_cast<uint16_t>(boat->yaw - before));
    EXPECT_GT(boat->worldOb->orient.rot[4], 0.9f) << steer[c];
    EXPECT_NE(boat->path.sector.get(), nullptr) << steer[c];
  }
  // 2000 units: 11 degrees.
  EXPECT_GT(turned[2] - turned[1], 2000) << turned[2] << " " << turned[1];
  EXPECT_GT(turned[1] - turned[0], 2000) << turned[1] << " " << turned[0];
}

TEST(BoatStepOnWater, GeneratedHullsRideTheSwells)
{
  // The course's waves of amplitude a rise and fall by up to 32 a feet (the ripple term is 16
  // times two sines): a is 1/64 for half-foot swells, 0.5 for sixteen-foot ones. A generated
  // hull (40 test points across a V bottom) stays upright on both, at rest and under full
  // throttle, for four seconds, and afloat on the small ones; the stand-in's eight flat points
  // cannot carry the boat's weight at any depth and sink even on calm water.
  struct Case
  {
    float waves, throttle;
    bool generated;
  };
  for (const Case c : {Case{1.0f / 64, 0, true}, Case{1.0f / 64, 1, true}, Case{0.5f, 0, true},
                       Case{0.5f, 1, true}, Case{0.0f, 0, false}})
  {
    Start(c.waves);
    PhysBoat* boat = AddBoat(1, PHYS_CTRL_COMPUTER);
    if (c.generated)
      FitGeneratedHull(boat, boatassets::Shapes()[0]);
    Orient& o = boat->worldOb->orient;
    o.pos[1] = water_GetHeight(boat->path.worldSector.get(), o.pos[0], o.pos[2]);
    boat->throttle = c.throttle;
    float lowestUp = 1.0f, deepest = 0.0f;
    for (int frame = 0; frame < 120; ++frame)
    {
      phys_UpdateAll();
      gameloop_FrameCounter++;
      ASSERT_TRUE(Finite(boat)) << frame;
      if (!boat->path.worldSector)
        break; // off the course's water
      lowestUp = std::fmin(lowestUp, o.rot[4]);
      const float h = water_GetHeight(boat->path.worldSector.get(), o.pos[0], o.pos[2]);
      deepest = std::fmax(deepest, h - o.pos[1]);
    }
    if (c.generated)
    {
      EXPECT_GT(lowestUp, 0.9f) << c.waves << " " << c.throttle;
      // Over the big swells a fast boat flies off a crest and dives in.
      if (c.waves < 0.1f)
      {
        EXPECT_LT(deepest, 3.0f) << c.waves << " " << c.throttle;
      }
      EXPECT_EQ(boat->status & PHYS_STATUS_CAPSIZED, 0u) << c.waves << " " << c.throttle;
    }
    else
      EXPECT_GT(deepest, 5.0f);
  }
}

TEST(BoatStepOnWater, FarAndNearChangeTheUnitsAndTheContacts)
{
  Start();
  PhysBoat* boat = AddBoat(1, PHYS_CTRL_COMPUTER | 0x800 | 0x2000);
  // The boat's collision records, colliding with the world and the other objects.
  auto* wc = static_cast<WorldColl*>(level_AllocClear(sizeof(WorldColl)));
  auto* gc = static_cast<GameColl*>(level_AllocClear(sizeof(GameColl)));
  gc->world = wc;
  wc->game = gc;
  wc->owner = boat->worldOb;
  wc->flags = WORLDCOLL_WORLD | WORLDCOLL_OBJECTS;
  boat->worldOb->coll = wc;
  boat->body->LinearVelocity_WS[2] = 30.0f;
  boat->status = 0x84;
  boat->motionState = 1;
  phys_StepBoat(boat);
  EXPECT_EQ(boat->controlFlags & 0x2000u, 0u);
  // Far: the simple step answers no contact, so the boat has none.
  EXPECT_EQ(wc->flags, uint32_t{WORLDCOLL_OFF});
  EXPECT_EQ(boat->status, 0u);
  EXPECT_EQ(boat->motionState, 0);
  // Feet per frame now (30 ft/s is 1 ft a frame), then one simple frame of damping.
  EXPECT_NEAR(boat->body->LinearVelocity_WS[2], 1.0f * 0.94f, 0.05f);
  boat->controlFlags = PHYS_CTRL_COMPUTER | 0x2000;
  const float perFrame = boat->body->LinearVelocity_WS[2];
  boat->body->AngularMomentum_WS[1] = 5.0f;
  boat->body->AngularVelocity_WS[1] = 1.0f;
  phys_StepBoat(boat);
  EXPECT_EQ(boat->controlFlags & 0x2000u, 0u);
  // Back in feet per second, one full frame of forces on top.
  EXPECT_NEAR(boat->body->LinearVelocity_WS[2], perFrame * 30.0f, 3.0f);
  EXPECT_LT(std::fabs(boat->body->AngularVelocity_WS[1]), 0.5f);
  // Near: it collides with the world and the objects again.
  EXPECT_EQ(wc->flags, uint32_t{WORLDCOLL_WORLD | WORLDCOLL_OBJECTS});
  // A step with no change leaves the contacts as they are.
  wc->flags = WORLDCOLL_WORLD;
  phys_StepBoat(boat);
  EXPECT_EQ(wc->flags, uint32_t{WORLDCOLL_WORLD});
}

TEST(BoatStepOnWater, LimitsOfZeroInTheData)
{
  // A boat at rest with full throttle and booster, colliding (air yaw runs) and not turning:
  // limits of 0 must not divide by zero; the state stays finite and the boat still moves.
  struct Case
  {
    float motorForward, motorBackward, booster, flyYaw, throttle;
  };
  const Case cases[] = {{0, 0, 0, 0, 1.0f}, {0, 0, 0, 0, -1.0f}, {10, 10, 10, 1, 1.0f}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.throttle + c.motorForward);
    Start();
    s_data->POWER_MOTOR_LIMIT_FORWARD = c.motorForward;
    s_data->POWER_MOTOR_LIMIT_BACKWARD = c.motorBackward;
    s_data->POWER_BOOSTER_LIMIT = c.booster;
    s_data->FLY_YAW_LIMITER = c.flyYaw;
    PhysBoat* boat = AddBoat(0, PHYS_CTRL_HUMAN);
    boat->throttle = c.throttle;
    boat->boostRequest = 1;
    boat->boosterState = 2;
    for (int frame = 0; frame < 10; ++frame)
    {
      boat->status |= PHYS_STATUS_COLLIDED_NOW;
      phys_StepBoat(boat);
      gameloop_FrameCounter++;
      ASSERT_TRUE(Finite(boat)) << frame;
    }
  }
}

TEST(BoatStepOnWater, SameInputsSameStates)
{
  std::vector<uint32_t> runs[2];
  for (auto& hashes : runs)
  {
    Start();
    PhysBoat* a = AddBoat(0, PHYS_CTRL_HUMAN);
    PhysBoat* b = AddBoat(1, PHYS_CTRL_COMPUTER);
    b->worldOb->orient.pos[0] += 20.0f;
    phys_UpdateSector(b);
    for (int frame = 0; frame < 90; ++frame)
    {
      a->throttle = 1.0f;
      a->steer = frame < 45 ? 0.5f : -0.5f;
      b->throttle = 0.8f;
      phys_UpdateAll();
      phys_UpdateEngineSound();
      gameloop_FrameCounter++;
      hashes.push_back(Hash(a) ^ (Hash(b) * 3u));
    }
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(BoatStepOnWater, ShadowHiddenWithTheBoat)
{
  struct Case
  {
    uint32_t obFlags;
    uint32_t visible;
  };
  const Case cases[] = {
      {0, 1}, {WORLDOB_HIDDEN, 0}, {WORLDOB_FROZEN, 0}, {WORLDOB_FROZEN | WORLDOB_HIDDEN, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.obFlags);
    Start(0.0f);
    PhysBoat* boat = AddBoat(1, PHYS_CTRL_COMPUTER);
    boat->shadow = shadow_Alloc();
    boat->worldOb->flags = c.obFlags;
    phys_StepBoat(boat);
    const ShadowSlot* s = boat->shadow.get();
    EXPECT_EQ(s->visible, c.visible);
    EXPECT_EQ(s->yaw, boat->yaw);
    // Fading with the hull's depth: between clear and the most opaque.
    EXPECT_GE(s->opacity, 0.0f);
    EXPECT_LE(s->opacity, s_data->SHADOW_MAX_OPAQUENESS);
    shadow_Free(boat->shadow.get());
  }
}

TEST(BoatStepOnWater, AnUpturnedHullSinksUntilItsTestPointsAreWet)
{
  // The race puts a boat back only when it is capsized and wet. A boat upside down has its test
  // points above its origin, out of the water while it floats: with no buoyancy it settles
  // until they are under, so every generated hull with its own data reads both within the
  // capsize delay and a second, and stays so.
  for (int k = 0; k < 13; ++k)
  {
    SCOPED_TRACE(k);
    Start(1.0f / 64);
    physdata_MakeDefaultRecord(s_data, k);
    PhysBoat* boat = AddBoat(0, PHYS_CTRL_HUMAN);
    FitGeneratedHull(boat, boatassets::Shapes()[static_cast<size_t>(k)]);
    // Half a turn about its length: keel up, resting on the water.
    Orient& o = boat->worldOb->orient;
    for (int i = 0; i < 6; ++i)
      o.rot[i] = -o.rot[i];
    o.pos[1] = water_GetHeight(boat->path.worldSector.get(), o.pos[0], o.pos[2]);
    int from = -1;
    for (int frame = 0; frame < 150; ++frame)
    {
      phys_UpdateAll();
      gameloop_FrameCounter++;
      ASSERT_TRUE(Finite(boat)) << frame;
      ASSERT_TRUE(boat->path.worldSector) << frame;
      const bool both = (boat->status & PHYS_STATUS_CAPSIZED) && (boat->status & 0x4u);
      if (both && from < 0)
        from = frame;
      if (from >= 0)
      {
        EXPECT_TRUE(both) << frame;
      }
    }
    EXPECT_GE(from, 0);
    EXPECT_LE(from, 60 + 30); // the fixture's 60-frame delay and a second
    EXPECT_LT(o.rot[4], -0.9f) << "still upside down: nothing rights it but the put-back";
  }
}
