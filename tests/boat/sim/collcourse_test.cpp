// collcourse_test.cpp -- the boats' collision responses on the generated collision course,
// through the engine's own collision pass: its surfaces and objects as loaded, graded walls,
// class 99, ramps by speed and airtime, the guide along a graded wall, the pickups, buoys and a
// breakaway piling, and two humans' bump and knock-off with the flash it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "boat/engine/gamecoll.h"
#include "boat/engine/math.h"
#include "boat/engine/coll.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/r2.h"
#include "boat/engine/rbody.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/view.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/sim/collflash.h"
#include "boat/sim/game.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/physdata.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboatassets/collcourse.h"

namespace
{
constexpr float MPH = 0.6818182f;
constexpr float PI = 3.14159265f;
constexpr float SPHERE = 10.0f;

PhysData* s_data;
Xform s_view;

// The course and its objects loaded from a world file, as a race start does.
void LoadCourse()
{
  static bool written = false;
  static uint8_t surfaces[256];
  boat_fakes::Init(24u << 20);
  standins_Reset();
  boat_game::Reset();
  worldob_InitList();
  file_Init();
  r2_Init();
  if (!written)
  {
    std::vector<r2build::Entry> entries = boatassets::RaceEffectEntries();
    const std::vector<r2build::Entry> course = boatassets::CollisionCourseEntries();
    entries.insert(entries.end(), course.begin(), course.end());
    r2test::WriteR2("collcourse.r2", entries);
    written = true;
  }
  ASSERT_EQ(r2_Open("collcourse.r2"), 1);
  obsys_Init();
  sector_Init();
  coll_Init();
  worldcoll_InitList();
  for (int i = 0; i < 256; ++i)
    surfaces[i] = i >= 1 && i <= 9 ? 1 : 0;
  worldcoll_Init(gamecoll_PairFilter, gamecoll_CollideObjects, gamecoll_CollideWorld, surfaces,
                 256);
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  water_Init();
  auto* t = static_cast<TrackRecord*>(obsys_Load(boatassets::COLLISION_COURSE));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(sector_LoadCache(t, 0), 1);
  race_Type = 3;
  // The pickups' class goes to their handler; every other object stays as loaded.
  track_LoadObjects([](WorldOb* ob) { return ob->obClass == 1 ? pickup_Create(ob) : 0; });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find(">>>"), std::string::npos) << out;
  physcoll_Load();
  physcoll_Reset();
  s_data = static_cast<PhysData*>(level_AllocClear(sizeof(PhysData)));
  physdata_MakeDefaultRecord(s_data, 0);
  xform_Identity(&s_view);
  view_SetXform(&s_view);
  gameloop_FrameCounter = 100;
  boat_game::Log().clear();
}

// Racer `slot`'s boat at pos facing along heading (x, z), moving at mph along it.
PhysBoat* AddBoat(uint32_t slot, bool human, const float* pos, float hx, float hz, float mph)
{
  RacerRecord* r = &racer_Table[slot];
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  auto* rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
  worldob_Init(ob);
  ob->scale = 1.0f;
  ob->sphere[3] = SPHERE;
  orient_SetRotationY(&ob->orient, math_Atan2(hx, hz));
  std::memcpy(ob->orient.pos, pos, 3 * sizeof(float));
  const float lo[3] = {-3, -1, -8}, hi[3] = {3, 1, 8};
  float inv[9];
  rbody_CalcInertiaTensor(inv, lo, hi, 2 * s_data->MASS * 0.6f, 2 * s_data->MASS * 0.4f);
  rbody_Init(rb, &ob->orient, inv, 0, s_data->MASS, 0.0f);
  ob->body = rb;
  const float l = std::hypot(hx, hz);
  rb->LinearVelocity_WS[0] = hx / l * mph / MPH;
  rb->LinearVelocity_WS[2] = hz / l * mph / MPH;
  r->slot = static_cast<uint16_t>(slot);
  r->flags = human ? (RACER_FLAG_HUMAN | RACER_FLAG_LOCAL) : 0;
  r->worldOb = ob;
  ob->racer = r;
  PhysBoat* b = &r->physBoat;
  b->body = rb;
  b->worldOb = ob;
  b->data = s_data;
  b->useKind = human ? 0 : 1;
  b->controlFlags = human ? PHYS_CTRL_HUMAN : PHYS_CTRL_COMPUTER;
  b->gravityScale = 1.0f;
  b->status = 0x4; // wet
  phys_UpdateSector(b);
  b->collInvMass = rb->InvMass;
  std::memcpy(b->collInvInertia, rb->InvInertia_BS, sizeof(b->collInvInertia));
  worldob_Add(ob);
  auto* spheres = static_cast<CollSphereList*>(level_AllocClear(sizeof(CollSphereList)));
  auto* s = static_cast<float*>(level_AllocClear(4 * sizeof(float)));
  s[0] = SPHERE; // radius, then the centre
  spheres->count = 1;
  spheres->spheres = s;
  EXPECT_EQ(gamecoll_AddBoat(r, spheres), 1);
  worldob_UpdateBounds(ob, 0);
  return b;
}

const boatassets::CourseSpot& SpotOf(int cls)
{
  static const std::vector<boatassets::CourseSpot> spots = boatassets::CollisionCourseSpots();
  for (const auto& s : spots)
    if (s.collisionClass == cls)
      return s;
  ADD_FAILURE() << "no spot of class " << cls;
  return spots.front();
}

// A boat 8 in front of the spot's surface (its sphere 2 into it), driving straight at it.
PhysBoat* AtSpot(int cls, bool human, float mph)
{
  const boatassets::CourseSpot& s = SpotOf(cls);
  const float pos[3] = {s.point[0] + 8.0f * s.normal[0], s.point[1] + 8.0f * s.normal[1],
                        s.point[2] + 8.0f * s.normal[2]};
  return AddBoat(0, human, pos, -s.normal[0], -s.normal[2], mph);
}

// Puts the boat back where it started the frame, at that velocity (for contacts frame after
// frame).
void Hold(PhysBoat* b, const float* pos, const float* velocity)
{
  std::memcpy(b->worldOb->orient.pos, pos, 3 * sizeof(float));
  std::memcpy(b->body->LinearVelocity_WS, velocity, 3 * sizeof(float));
  worldob_UpdateBounds(b->worldOb.get(), 0);
}

int Logged(const std::string& prefix)
{
  int n = 0;
  for (const auto& l : boat_game::Log())
    n += l.rfind(prefix, 0) == 0;
  return n;
}

std::vector<WorldOb*> Objects()
{
  std::vector<WorldOb*> out;
  for (auto* ob = static_cast<WorldOb*>(list_First(&worldob_Active)); ob;
       ob = static_cast<WorldOb*>(list_Next(&worldob_Active, ob)))
    out.push_back(ob);
  return out;
}

WorldOb* ObjectNamed(const char* identifier, uint32_t instanceBits)
{
  const int id = track_FindIdentifier(identifier);
  for (WorldOb* ob : Objects())
    if (ob->collisionId == static_cast<uint32_t>(id) && ob->coll && ob->coll->game &&
        ob->coll->game->ident.instanceBits == instanceBits)
      return ob;
  ADD_FAILURE() << "no " << identifier << " with bits " << instanceBits;
  return nullptr;
}

// The turns of a spin whose rates were chosen for airtime t.
float Turns(const PhysBoat* b, float t)
{
  const float k = 2.0f * PI / 30.0f / t;
  return std::max(std::fabs(b->spinRateA), std::fabs(b->spinRateB)) / k;
}
} // namespace

TEST(BoatCollisionCourse, CarriesEverySurfaceAndObject)
{
  LoadCourse();
  std::map<int, int> polys;
  const TrackRecord* t = sector_Track;
  ASSERT_NE(t, nullptr);
  const auto* p = reinterpret_cast<const uint8_t*>(t->collPolys.get());
  for (uint32_t i = 0; i < t->collPolyCount; ++i)
    ++polys[p[32 * i + 25]];
  for (int cls : {1, 2, 3, 4, 12, 99, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29})
  {
    EXPECT_GE(polys[cls], 2) << cls;
    const boatassets::CourseSpot& s = SpotOf(cls);
    EXPECT_NEAR(s.normal[0] * s.normal[0] + s.normal[1] * s.normal[1] + s.normal[2] * s.normal[2],
                1.0f, 1e-4f);
  }
  // Every pickup subtype became a pickup; buoys, rafts and the piling collide as their kinds.
  std::vector<int> subtypes;
  std::map<uint32_t, int> kinds;
  for (WorldOb* ob : Objects())
  {
    if (ob->obClass == 1)
    {
      EXPECT_NE(pickup_State(ob), nullptr);
      subtypes.push_back(ob->obSubtype);
    }
    if (ob->coll && ob->coll->game)
      ++kinds[ob->coll->game->ident.type];
  }
  std::sort(subtypes.begin(), subtypes.end());
  EXPECT_EQ(subtypes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(kinds[COLL_PICKUP], 16);
  EXPECT_EQ(kinds[COLL_BUOY], 3);
  EXPECT_EQ(kinds[COLL_FLOATING], 2);
  EXPECT_EQ(kinds[COLL_BREAKAWAY], 1);
  for (uint32_t bits : {0u, 1u, 2u})
    EXPECT_NE(ObjectNamed("BUOYMEDI", bits), nullptr);
  for (uint32_t bits : {0u, 4u})
    EXPECT_NE(ObjectNamed("BOATJUNK", bits), nullptr);
}

TEST(BoatCollisionCourse, WallsThroughTheEnginesPass)
{
  struct Case
  {
    int cls;
    float floor;
    int frames; // contact frames to reach it
  };
  const Case cases[] = {{1, 0.75f, 4}, {2, 0.5f, 8},  {3, 0.25f, 12},
                        {4, 0.0f, 15}, {12, 1.0f, 0}, {99, 1.0f, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.cls);
    LoadCourse();
    PhysBoat* b = AtSpot(c.cls, true, 20);
    b->gravityScale = c.floor < 1.0f ? 1.0f : 0.5f;
    float start[3], velocity[3];
    std::memcpy(start, b->worldOb->orient.pos, sizeof(start));
    std::memcpy(velocity, b->body->LinearVelocity_WS, sizeof(velocity));
    int frames = 0;
    while (frames < 30)
    {
      Hold(b, start, velocity);
      worldcoll_Update();
      ASSERT_TRUE(b->worldOb->coll->frameState & 1) << "frame " << frames;
      ++frames;
      if (b->gravityScale <= c.floor)
        break;
    }
    EXPECT_EQ(b->gravityScale, c.floor);
    if (c.floor < 1.0f)
    {
      EXPECT_EQ(frames, c.frames);
    }
    // The engine pushed the boat out of the wall.
    const boatassets::CourseSpot& s = SpotOf(c.cls);
    float out = 0;
    for (int i = 0; i < 3; ++i)
      out += (b->worldOb->orient.pos[i] - s.point[i]) * s.normal[i];
    EXPECT_NEAR(out, SPHERE, 0.05f);
    // Class 99 is silent: no sound, no collision status; every other wall is heard.
    EXPECT_EQ(Logged("audio_BoatHitObject") == 0, c.cls == 99);
    EXPECT_EQ((b->status & PHYS_STATUS_COLLIDED) == 0, c.cls == 99);
  }
}

TEST(BoatCollisionCourse, RampsBySpeedAndAirtime)
{
  constexpr int BOUNCE = -1, AT_MOST_THREE = 0;
  struct Case
  {
    int cls;
    float mph, gravity;
    int turns; // BOUNCE, AT_MOST_THREE (a flight of 1 s or less) or the turns
  };
  std::vector<Case> cases = {{20, 209, 200, BOUNCE},
                             {21, 209, 200, BOUNCE},
                             {25, 300, 200, 4},
                             {22, 245, 200, 4},
                             {29, 245, 450, AT_MOST_THREE},
                             {23, 300, 2000, AT_MOST_THREE},
                             {24, 245, 1000, AT_MOST_THREE},
                             {27, 300, 450, AT_MOST_THREE}};
  for (int cls = 20; cls <= 29; ++cls)
    cases.push_back({cls, 210, 200, 1});
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message()
                 << "class " << c.cls << " at " << c.mph << " mph, gravity " << c.gravity);
    LoadCourse();
    s_data->GRAVITY_MIN = c.gravity;
    PhysBoat* b = AtSpot(c.cls, false, c.mph);
    // The ramp faces up and back: drive along the water, not into it.
    b->body->LinearVelocity_WS[1] = 0.0f;
    const float speed = std::hypot(b->body->LinearVelocity_WS[0], b->body->LinearVelocity_WS[2]);
    for (int i : {0, 2})
      b->body->LinearVelocity_WS[i] *= c.mph / MPH / speed;
    float before[3];
    std::memcpy(before, b->worldOb->orient.pos, sizeof(before));
    worldcoll_Update();
    ASSERT_TRUE(b->worldOb->coll->frameState & 1);
    const bool moved = std::memcmp(before, b->worldOb->orient.pos, sizeof(before)) != 0;
    if (c.turns == BOUNCE)
    {
      // The engine pushes the boat off the ramp.
      EXPECT_EQ(b->motionState, 0);
      EXPECT_TRUE(moved);
      continue;
    }
    // Thrown: the engine applies no push.
    ASSERT_EQ(b->motionState, 2);
    EXPECT_FALSE(moved);
    const float up = b->body->LinearVelocity_WS[1];
    EXPECT_GE(up, 150.0f);
    EXPECT_LE(up, 200.0f);
    const float t = physcoll_PredictAirtime(&physcoll_Contacts[0]);
    const int turns = static_cast<int>(std::lround(Turns(b, t)));
    if (c.turns == AT_MOST_THREE)
    {
      EXPECT_LE(t, 1.0f);
      EXPECT_GE(turns, 1);
      EXPECT_LE(turns, 3) << "airtime " << t;
      continue;
    }
    if (c.turns == 4)
    {
      EXPECT_GT(t, 1.0f);
    }
    EXPECT_EQ(turns, c.turns) << "airtime " << t;
  }
}

TEST(BoatCollisionCourse, GuideAlongAGradedWallNeverCrossesItsNormal)
{
  int turned = 0;
  for (float effect : {0.5f, 2.0f, 40.0f})
    for (int heading = -80; heading <= 80; heading += 20)
    {
      SCOPED_TRACE(testing::Message() << effect << " at " << heading << " degrees");
      LoadCourse();
      s_data->COLL_RAMP_GUIDE_EFFECT = effect;
      const boatassets::CourseSpot& s = SpotOf(1);
      // Into the wall at `heading` off its normal.
      const float a = static_cast<float>(heading) * PI / 180.0f;
      const float nx = -s.normal[0], nz = -s.normal[2];
      const float hx = nx * std::cos(a) - nz * std::sin(a);
      const float hz = nx * std::sin(a) + nz * std::cos(a);
      PhysBoat* b = AtSpot(1, true, 60);
      b->body->LinearVelocity_WS[0] = hx * 60 / MPH;
      b->body->LinearVelocity_WS[2] = hz * 60 / MPH;
      const float* v = b->body->LinearVelocity_WS;
      const float c0 = s.normal[2] * v[0] - s.normal[0] * v[2];
      const float speed0 = std::hypot(v[0], v[2]);
      worldcoll_Update();
      ASSERT_TRUE(b->worldOb->coll->frameState & 1);
      // The engine's push takes the speed into the wall away; the guide only turns the boat
      // along the wall, never across its normal.
      const float c1 = s.normal[2] * v[0] - s.normal[0] * v[2];
      EXPECT_EQ(c0 >= 0.0f, c1 >= 0.0f);
      EXPECT_LE(std::hypot(v[0], v[2]), speed0 * 1.0001f);
      turned += std::fabs(c1 - c0) > 1e-3f;
    }
  EXPECT_GT(turned, 10);
}

TEST(BoatCollisionCourse, PickupsBuoysAndThePiling)
{
  // A human through the stationary small pickup takes it once; a drone takes it only in the
  // attract demo.
  struct Taker
  {
    bool human, attract;
    float seconds;
  };
  for (const Taker& t :
       {Taker{true, false, 4.5f}, Taker{false, false, 0.0f}, Taker{false, true, 4.5f}})
  {
    SCOPED_TRACE(testing::Message() << t.human << " " << t.attract);
    const bool human = t.human;
    LoadCourse();
    powerup_SetDronesCollect(t.attract ? 1 : 0);
    WorldOb* pickup = nullptr;
    for (WorldOb* ob : Objects())
      if (ob->obClass == 1 && ob->obSubtype == 3)
        pickup = ob;
    ASSERT_NE(pickup, nullptr);
    // Just behind it and closing, frame after frame.
    const float pos[3] = {pickup->orient.pos[0], pickup->orient.pos[1], pickup->orient.pos[2] - 3};
    PhysBoat* b = AddBoat(0, human, pos, 0, 1, 20);
    const float velocity[3] = {0, 0, 20 / MPH};
    for (int frame = 0; frame < 3; ++frame)
    {
      Hold(b, pos, velocity);
      worldcoll_Update();
    }
    EXPECT_FLOAT_EQ(racer_Table[0].pickupSeconds, t.seconds);
    EXPECT_EQ(Logged("audio_PickupSound"), human ? 1 : 0);
  }
  // The buoy flagged for computer boats throws one at 175 mph, not at 174, and takes the
  // impulse.
  for (float mph : {174.0f, 175.0f})
  {
    SCOPED_TRACE(mph);
    LoadCourse();
    WorldOb* buoy = ObjectNamed("BUOYMEDI", 2);
    ASSERT_NE(buoy, nullptr);
    const float pos[3] = {buoy->orient.pos[0], buoy->orient.pos[1], buoy->orient.pos[2] - 12.0f};
    PhysBoat* b = AddBoat(0, false, pos, 0, 1, mph);
    worldcoll_Update();
    EXPECT_EQ(b->motionState, mph < 175.0f ? 0 : 2);
    if (mph >= 175.0f)
    {
      EXPECT_EQ(static_cast<uint32_t>(b->spinCause), console::ee::AddrOf(buoy->coll.get()));
      EXPECT_GT(buoy->body->LinearVelocity_WS[2], 0.0f);
    }
  }
  // The piling breaks loose from a computer boat and flies off.
  LoadCourse();
  WorldOb* piling = ObjectNamed("PILINGCO", 0);
  ASSERT_NE(piling, nullptr);
  const float pos[3] = {piling->orient.pos[0], 0.0f, piling->orient.pos[2] - 10.0f};
  AddBoat(0, false, pos, 0, 1, 60);
  worldcoll_Update();
  EXPECT_EQ(piling->update.get(), &physcoll_UpdateDebris);
  EXPECT_EQ(piling->flags & 0xA00u, 0xA00u);
}

TEST(BoatCollisionCourse, HumansBumpOrKnockOffWithTheFlash)
{
  for (int charged : {0, 2, 1})
  {
    SCOPED_TRACE(charged);
    LoadCourse();
    // Side by side on the first straight, closing at 60 mph.
    const float a[3] = {-8.0f, 0.0f, 750.0f}, c[3] = {8.0f, 0.0f, 750.0f};
    PhysBoat* ba = AddBoat(0, true, a, 0, 1, 0);
    PhysBoat* bb = AddBoat(1, true, c, 0, 1, 0);
    ba->body->LinearVelocity_WS[0] = 30 / MPH;
    bb->body->LinearVelocity_WS[0] = -30 / MPH;
    if (charged >= 1)
      ba->status |= 0x1000;
    if (charged == 2)
      bb->status |= 0x1000;
    // The camera 50 behind the pair, looking along +z.
    xform_Identity(&s_view);
    s_view.trans[2] = -700.0f;
    view_SetXform(&s_view);
    worldcoll_Update();
    if (charged != 1)
    {
      EXPECT_EQ(ba->motionState, 0);
      EXPECT_EQ(bb->motionState, 0);
      EXPECT_EQ(Logged("audio_HullHit 1.00"), 1);
      EXPECT_FALSE(physcoll_Flashes[0].active);
      continue;
    }
    EXPECT_EQ(ba->motionState, 0);
    EXPECT_EQ(bb->motionState, 2);
    ASSERT_TRUE(physcoll_Flashes[0].active);
    EXPECT_EQ(physcoll_Flashes[0].owner, bb->worldOb.get());
    std::vector<float> sizes;
    std::vector<uint32_t> alphas;
    for (int frame = 0; frame < 6; ++frame)
    {
      const float size = physcoll_Flashes[0].size;
      const uint32_t drawn = physcoll_FlashesDrawn;
      physcoll_Update();
      if (physcoll_FlashesDrawn != drawn)
      {
        sizes.push_back(size);
        alphas.push_back(ps2draw_SpriteColor >> 24);
      }
      ++gameloop_FrameCounter;
    }
    EXPECT_EQ(sizes, (std::vector<float>{15, 20, 25, 30}));
    EXPECT_EQ(alphas, (std::vector<uint32_t>{255, 255, 255, 102}));
  }
}
