// ground_test.cpp -- the trucks on the generated test ground: each lane's ground is where its
// layout says, at the height the drivers place trucks by and of the surface a wheel reads; and a
// scripted drive over the runway, the surface patches and the ramp steps alike twice in one
// process, to the hash held here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/surface.h"

namespace
{
namespace ground = mktrucktrack::ground;

constexpr int TRUCKS = 3;
uint8_t s_heap[1 << 21];
// In the static image: the records hold 32-bit addresses.
WorldOb s_obs[TRUCKS];
PhysTruck s_trucks[TRUCKS];
PhysControls s_controls[TRUCKS];

const float LAYOUT[WHEEL_LAYOUT_FLOATS] = {-4, 0,  7,    4,    0,    7,    4,    0,    -6, -4,
                                           0,  -6, 2.0f, 2.2f, 1.5f, 1.8f, 0.5f, 0.5f, 2,  2};

// The ground loaded afresh, every surface gripping as tarmac does.
bool LoadGround()
{
  for (WorldOb& ob : s_obs)
    tws_Clear(&ob.membership);
  sector_UnloadCache();
  levelheap_Init(s_heap, sizeof(s_heap), 0);
  worldcoll_ModuleReset();
  const bool loaded =
      truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::TestGround())) != nullptr;
  rbody_InitPool();
  surface_ModuleInit();
  physdata_ModuleInit();
  for (int n = 0; n < 40; ++n)
    if (SurfaceType* s = surface_GetType(n))
      s->peakFriction = 1.0f, s->slipFriction = 0.8f;
  physics_LoadSurfaceFlags();
  gameloop_SetTickRate(2);
  gameloop_ResetFrameTiming();
  return loaded;
}

// Truck k on `lane` at z facing +z, dropped onto the ground there.
PhysTruck& Place(int k, int lane, float z)
{
  WorldOb& ob = s_obs[k];
  tws_Clear(&ob.membership);
  worldob_Init(&ob);
  ob.instanceWord = 0;
  ob.localSphere[3] = 10.0f;
  const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(ob.orient.rot, rot, sizeof(rot));
  ob.orient.pos[0] = ground::LaneX(lane);
  ob.orient.pos[1] = ground::Height(lane, z) + 6.0f;
  ob.orient.pos[2] = z;
  float layout[WHEEL_LAYOUT_FLOATS];
  std::memcpy(layout, LAYOUT, sizeof(layout));
  PhysTruck& t = s_trucks[k];
  physics_InitTruck(&t, &ob, layout);
  s_controls[k] = PhysControls{};
  t.controls = &s_controls[k];
  physics_PlaceOnGround(&t);
  physics_ResetWheelHistory(&t);
  physics_FindGround(&t);
  return t;
}

class TruckGround : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(LoadGround()) << truck_support::TakeDebugLog(); }
  void TearDown() override
  {
    for (WorldOb& ob : s_obs)
      tws_Clear(&ob.membership);
    worldcoll_ModuleReset();
    sector_UnloadCache();
  }
};

TEST_F(TruckGround, EachLaneIsWhereItsLayoutSays)
{
  const struct
  {
    int lane;
    float z;
    int surface;
  } cases[] = {
      {ground::RUNWAY, 3000.0f, ground::TARMAC},   {ground::SLOPE, 100.0f, ground::TARMAC},
      {ground::SLOPE, 300.0f, ground::TARMAC},     {ground::ICE_SLOPE, 100.0f, ground::ICE_SURFACE},
      {ground::ICE, 1000.0f, ground::ICE_SURFACE}, {ground::BOOSTER, 250.0f, ground::BOOST},
      {ground::BOOSTER, 1000.0f, ground::TARMAC},  {ground::RAMP, 340.0f, ground::TARMAC},
      {ground::PATCHES, 100.0f, ground::DIRT},     {ground::PATCHES, 300.0f, ground::MUD},
      {ground::PATCHES, 500.0f, ground::HAZARD},   {ground::PATCHES, 700.0f, ground::SPLASH},
      {ground::PATCHES, 900.0f, ground::GRAVEL},   {ground::PATCHES, 1100.0f, ground::GRAVITY_PAD},
      {ground::PATCHES, 1500.0f, ground::TARMAC},
  };
  for (const auto& c : cases)
  {
    // Dropped there, every wheel meets the ground at the layout's height under it.
    const PhysTruck& t = Place(0, c.lane, c.z);
    EXPECT_EQ(t.groundMask, 15) << "lane " << c.lane << " z " << c.z;
    for (const PhysWheel& w : t.wheels)
    {
      EXPECT_EQ(w.surfaceNumber, c.surface) << "lane " << c.lane << " z " << c.z;
      EXPECT_NEAR(w.contactPoint[1], ground::Height(c.lane, w.contactPoint[2]), 0.05f)
          << "lane " << c.lane << " z " << c.z;
    }
  }
}

// The ground height a truck is placed by: on the slopes as on the flat, for a point's sphere and
// for a truck's bounding sphere.
TEST_F(TruckGround, TheGroundHeightIsTheSurfaceUnderThePoint)
{
  const struct
  {
    int lane;
    float z;
  } cases[] = {{ground::RUNWAY, 1000.0f},
               {ground::SLOPE, 60.0f},
               {ground::SLOPE, 100.0f},
               {ground::ICE_SLOPE, 140.0f},
               {ground::SLOPE, 300.0f}};
  for (const auto& c : cases)
    for (float radius : {1.0f, 10.0f})
    {
      const float x = ground::LaneX(c.lane), want = ground::Height(c.lane, c.z);
      float p[3] = {x, want + 30.0f, c.z};
      ASSERT_TRUE(worldcoll_FindGroundHeight(p, radius)) << c.lane << " " << c.z;
      EXPECT_NEAR(p[1], want, 0.01f) << "lane " << c.lane << " z " << c.z << " radius " << radius;
      EXPECT_EQ(p[0], x);
      EXPECT_EQ(p[2], c.z);
    }
}

float s_rampPeak = 0.0f; // the highest the ramp's truck rose
// Forward speeds at frame 110, before the runway's truck, turning, runs off its lane's side.
float s_laneSpeeds[TRUCKS] = {};

// Three trucks in first gear at full throttle, turning a little, over the runway, the surface
// patches and the ramp: each frame's hash of their placements and velocities.
std::vector<uint32_t> Drive()
{
  std::vector<uint32_t> hashes;
  if (!LoadGround())
    return hashes;
  const int lanes[TRUCKS] = {ground::RUNWAY, ground::PATCHES, ground::RAMP};
  for (int k = 0; k < TRUCKS; ++k)
  {
    PhysTruck& t = Place(k, lanes[k], ground::NEAR + 150.0f);
    s_controls[k].throttle = 1.0f, s_controls[k].gear = 1, s_controls[k].steering = 0.05f;
    t.flags |= PT_RELEASED;
    t.body.Flags &= ~(RB_FREEZE_X | RB_FREEZE_Z);
  }
  s_rampPeak = 0.0f;
  for (int f = 0; f < 150; ++f)
  {
    gameloop_AdvanceFrame(1, 0);
    uint32_t h = 2166136261u;
    for (int k = 0; k < TRUCKS; ++k)
    {
      physics_Step(&s_trucks[k]);
      physics_UpdateWheelSpheres(&s_trucks[k]);
      const auto* b = reinterpret_cast<const uint8_t*>(&s_obs[k].orient);
      for (size_t i = 0; i < sizeof(s_obs[k].orient); ++i)
        h = (h ^ b[i]) * 16777619u;
      b = reinterpret_cast<const uint8_t*>(s_trucks[k].body.LinearVelocity_WS);
      for (size_t i = 0; i < 12; ++i)
        h = (h ^ b[i]) * 16777619u;
    }
    hashes.push_back(h);
    if (f == 110)
      for (int k = 0; k < TRUCKS; ++k)
        s_laneSpeeds[k] = s_trucks[k].forwardSpeed;
    s_rampPeak = std::max(s_rampPeak, s_obs[2].orient.pos[1]);
  }
  return hashes;
}

TEST_F(TruckGround, AScriptedDriveStepsAlikeTwiceInOneProcess)
{
  const std::vector<uint32_t> first = Drive(), second = Drive();
  ASSERT_EQ(first.size(), 150u);
  EXPECT_EQ(first, second);
  EXPECT_NE(first.front(), first.back()) << "they moved";
  EXPECT_GT(s_laneSpeeds[0], 50.0f);
  EXPECT_GT(s_laneSpeeds[1], 50.0f);
  EXPECT_GT(s_trucks[1].forwardSpeed, 50.0f);
  EXPECT_GT(s_rampPeak, ground::RAMP_TOP) << "off the ramp's top";
  // As every build steps them.
  EXPECT_EQ(first.back(), 0xcb0c3b00u) << std::hex << first.back();
}
} // namespace
