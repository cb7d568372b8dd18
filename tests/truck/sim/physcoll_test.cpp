// physcoll_test.cpp -- a truck against the world's polygons and its game-collision type: the
// wall contact's sequence of impact, sparks and scrape, the severity threshold, the silent wall,
// the branch into the wall, the hazards, the speed clamp, the roof's launch back onto the
// wheels, and the type table with the racers' records. The generated world's trucks on the demo
// loop, each hit given by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/truck/engine/world_fixture.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/physcoll.h"
#include "truck/sim/physdata.h"
#include "truck/sim/racer.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"

namespace
{
constexpr int WALL = 5, SILENT_WALL = 6, SPEED_HAZARD = 7;
constexpr uint32_t PT_ROLLING = 0x1000;
const float UP[3] = {0, 1, 0};

std::vector<std::string> Sounds()
{
  std::vector<std::string> out;
  for (const std::string& c : truck_support::TakeCalls())
    if (c.rfind("sound_", 0) == 0)
      out.push_back(c);
  return out;
}

class PhysColl : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_test::OpenWorld("physcoll", truck_test::Demo());
    truckanim_ModuleReset();
    sector_UnloadCache();
    worldcoll_ModuleReset();
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::DemoLoop())), nullptr)
        << truck_support::TakeDebugLog();
    rbody_InitPool();
    surface_ModuleInit();
    physdata_ModuleInit();
    physics_LoadSurfaceFlags();
    racer_ModuleInit();
    physcoll_ModuleReset();
    gameloop_SetTickRate(2);
    gameloop_ResetFrameTiming();
    gameloop_AdvanceFrame(1, 0);
    truck_support::Racers() = truck_support::RacerStandins{};
  }
  void TearDown() override
  {
    for (RacerRecord* r : m_racers)
      tws_Clear(&r->truck->membership);
    worldcoll_ModuleReset();
    sector_UnloadCache();
  }
  // A racer at the origin facing +z, level and still.
  RacerRecord* Make(uint16_t flags)
  {
    static RacerSetupEntry entries[4];
    RacerSetupEntry& entry = entries[m_racers.size()];
    entry = RacerSetupEntry{flags, 0, 3, static_cast<uint8_t>(m_racers.size()), {}, nullptr};
    RacerRecord* r = racer_Create(&entry);
    EXPECT_NE(r, nullptr);
    m_racers.push_back(r);
    WorldOb* ob = r->truck.get();
    const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(ob->orient.rot, rot, sizeof(rot));
    ob->orient.pos[0] = ob->orient.pos[2] = 0.0f, ob->orient.pos[1] = 5.0f;
    racer_InitWorldObject(r);
    Still(r, 0.0f);
    truck_support::TakeCalls();
    truck_support::TakeDebugLog();
    return r;
  }
  // Moving along +z at v ft/s, not turning.
  static void Still(RacerRecord* r, float v)
  {
    const float linear[3] = {0, 0, v}, angular[3] = {0, 0, 0};
    rbody_SetVelocities(&r->physics->body, linear, angular);
    r->physics->horizontalSpeed = std::fabs(v);
  }
  static float Top(const RacerRecord* r) { return 1.4666667f * r->physics->data->TOP_SPEED_MPH[0]; }
  // A hit at the truck's nose on the given surface, the wall's normal facing back at it.
  static int Hit(RacerRecord* r, int surface, const float* normal)
  {
    const float* p = r->truck->orient.pos;
    const float point[3] = {p[0], p[1], p[2] + 8.0f};
    const float push[3] = {0.1f * normal[0], 0.1f * normal[1], 0.1f * normal[2]};
    return physcoll_TruckHitsPolygon(r, point, push, normal, static_cast<uint32_t>(surface));
  }
  std::vector<RacerRecord*> m_racers;
};

const float FACING[3] = {0, 0, -1};

// Five frames against the wall: the impact on the first, sparks (no sound) on the second and
// third, the scrape started on the fourth and kept, not started again, on the fifth.
TEST_F(PhysColl, AFiveFrameWallContactSoundsTheImpactThenScrapesOnce)
{
  RacerRecord* r = Make(SETUP_HUMAN | SETUP_LOCAL);
  const SurfaceType* wall = surface_GetType(WALL);
  std::vector<std::vector<std::string>> heard;
  for (int f = 0; f < 5; ++f)
  {
    Still(r, 200.0f);
    Hit(r, WALL, FACING);
    heard.push_back(Sounds());
    physics_UpdateImpactEffect(r->physics.get());
  }
  ASSERT_EQ(heard[0].size(), 1u);
  // 200 ft/s against the truck's top speed picks the entry whose threshold is passed last.
  int expect = -1;
  for (int i = 0; i < 4 && wall->impacts[i].argument < 200.0f / Top(r); ++i)
    expect = i;
  ASSERT_GE(expect, 0);
  EXPECT_EQ(heard[0][0].substr(0, heard[0][0].find(' ', 12)),
            "sound_Spawn " + std::to_string(wall->impacts[expect].id));
  EXPECT_EQ(heard[0][0].substr(heard[0][0].rfind(' ') - 3), "254 1") << "own player, once";
  EXPECT_TRUE(heard[1].empty());
  EXPECT_TRUE(heard[2].empty());
  ASSERT_EQ(heard[3].size(), 1u);
  EXPECT_EQ(heard[3][0].substr(0, heard[3][0].find(' ', 12)),
            "sound_Spawn " + std::to_string(wall->scrape.id));
  EXPECT_EQ(heard[3][0].back(), '0') << "the scrape loops";
  EXPECT_TRUE(heard[4].empty()) << "started once";
  EXPECT_EQ(r->physics->wallContacts, 5);
  // Four frames without a contact end it and fade the scrape out.
  for (int f = 0; f < 4; ++f)
    physics_UpdateImpactEffect(r->physics.get());
  EXPECT_EQ(r->physics->wallContacts, 0);
  EXPECT_EQ(r->physics->scrapeSound.get(), nullptr);
  const std::vector<std::string> end = Sounds();
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0], "sound_FadeVolume " + std::to_string(wall->scrape.id) + " 0 30");
}

// The impact needs a severity above the entry's threshold: equal is silent.
TEST_F(PhysColl, ASeverityEqualToTheFirstThresholdIsSilent)
{
  RacerRecord* r = Make(SETUP_HUMAN);
  SurfaceType* wall = surface_GetType(WALL);
  const struct
  {
    float threshold;
    size_t sounds;
  } cases[] = {{100.0f / Top(r), 0}, {std::nextafter(100.0f / Top(r), 0.0f), 1}};
  for (const auto& c : cases)
  {
    wall->impacts[0].argument = c.threshold;
    r->physics->wallContacts = 0;
    Still(r, 100.0f);
    Hit(r, WALL, FACING);
    EXPECT_EQ(Sounds().size(), c.sounds) << c.threshold;
  }
}

// The silent wall neither sounds nor counts, but pushes the truck back all the same.
TEST_F(PhysColl, ASilentWallPushesWithoutCountingOrSound)
{
  RacerRecord* r = Make(SETUP_HUMAN);
  Still(r, 200.0f);
  const float z = r->truck->orient.pos[2];
  Hit(r, SILENT_WALL, FACING);
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(r->physics->wallContacts, 0);
  EXPECT_EQ(r->physics->wallTimer, 0);
  EXPECT_LT(r->physics->body.LinearVelocity_WS[2], 50.0f) << "stopped by the wall";
  EXPECT_FLOAT_EQ(r->truck->orient.pos[2], z - 0.1f) << "moved out by the separation";
}

// A hit whose normal meets the forward axis at -0.09 or less drives into the wall: the yaw kick
// turns the truck along it and, on the ground, leaves the recovery spin; above, a glance.
TEST_F(PhysColl, MinusPointZeroNineTakesTheIntoTheWallBranch)
{
  RacerRecord* r = Make(SETUP_HUMAN);
  const struct
  {
    float f;
    bool into;
  } cases[] = {{-0.09f, true}, {-0.0899f, false}, {-0.5f, true}, {0.3f, false}};
  for (const auto& c : cases)
  {
    const float n[3] = {std::sqrt(1.0f - c.f * c.f), 0.0f, c.f};
    Still(r, 200.0f);
    r->physics->groundMask = 0xf;
    r->physics->recoverySpin = 0.0f;
    Hit(r, SILENT_WALL, n);
    EXPECT_EQ(r->physics->recoverySpin != 0.0f, c.into) << c.f;
  }
}

// A speed hazard's minimum crash speed below 60 mph is raised to 88 ft/s at the first contact
// and stays there; only a truck faster than that rolls.
TEST_F(PhysColl, TheSpeedHazardIsRaisedTo88AndRollsOnlyAFasterTruck)
{
  RacerRecord* r = Make(SETUP_HUMAN);
  SurfaceType* hazard = surface_GetType(SPEED_HAZARD);
  hazard->minCrashSpeed = 50.0f;
  const struct
  {
    float speed;
    bool rolls;
  } cases[] = {{70.0f, false}, {88.0f, false}, {150.0f, true}};
  for (const auto& c : cases)
  {
    r->physics->flags &= ~PT_STUNTS;
    Still(r, c.speed);
    Hit(r, SPEED_HAZARD, UP);
    EXPECT_EQ(hazard->minCrashSpeed, 88.0f);
    EXPECT_EQ((r->physics->flags & PT_ROLLING) != 0, c.rolls) << c.speed;
  }
}

// A flipping hazard hit above its crash speed launches the truck (the launch sets its flight)
// and leaves it where it was, without the wall's push; slower, it is only pushed.
TEST_F(PhysColl, AFlippingHazardLeavesTheTruckUnpushed)
{
  RacerRecord* r = Make(SETUP_HUMAN);
  SurfaceType* wall = surface_GetType(SILENT_WALL);
  wall->flags |= SURF_FLIP_HAZARD;
  const struct
  {
    float speed;
    bool launched;
  } cases[] = {{10.0f, false}, {200.0f, true}};
  for (const auto& c : cases)
  {
    r->physics->flags &= ~PT_STUNTS;
    Still(r, c.speed);
    const float z = r->truck->orient.pos[2];
    Hit(r, SILENT_WALL, FACING);
    EXPECT_EQ((r->physics->flags & PT_LAUNCH) != 0, c.launched) << c.speed;
    EXPECT_EQ(r->truck->orient.pos[2], c.launched ? z : z - 0.1f) << c.speed;
  }
}

// A truck on its roof meeting the road is launched back onto its wheels, without an impulse.
TEST_F(PhysColl, ATruckOnItsRoofIsLaunchedBackOntoItsWheels)
{
  RacerRecord* r = Make(SETUP_HUMAN);
  WorldOb* ob = r->truck.get();
  const float roof[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  std::memcpy(ob->orient.rot, roof, sizeof(roof));
  r->physics->flags |= PT_UPSIDE_DOWN;
  r->physics->sectorDir[0] = 0.0f, r->physics->sectorDir[1] = 1.0f;
  Still(r, 30.0f);
  Hit(r, 0, UP);
  EXPECT_TRUE(r->physics->flags & PT_LAUNCH);
  // Upright and the roof's flag off: the plain ground response.
  r->physics->flags &= ~(PT_UPSIDE_DOWN | PT_STUNTS);
  Hit(r, 0, UP);
  EXPECT_FALSE(r->physics->flags & PT_LAUNCH);
}

// Faster than 880 ft/s is scaled to exactly 880; a spin of exactly 5 rad/s is left alone, a
// faster one brought to 5.
TEST(PhysCollClamp, SpeedsAreClampedTo880AndSpinsTo5)
{
  const struct
  {
    float v[3], l[3];
    float speed, spin;
  } cases[] = {{{1000, 0, 0}, {3, 4, 0}, 880, 5},
               {{0, 600, 640}, {6, 8, 0}, 877.268f, 5},
               {{0, 0, 100}, {0, 0, 2}, 100, 2}};
  for (const auto& c : cases)
  {
    RigidBody rb{};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(rb.InvInertia_WS, identity, sizeof(identity));
    std::memcpy(rb.LinearVelocity_WS, c.v, 12);
    std::memcpy(rb.AngularMomentum_WS, c.l, 12);
    physcoll_ClampBodySpeeds(&rb);
    const float* v = rb.LinearVelocity_WS;
    const float* w = rb.AngularVelocity_WS;
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), c.speed, 0.01f);
    EXPECT_NEAR(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]), c.spin, 1e-5f);
  }
  RigidBody exact{};
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(exact.InvInertia_WS, identity, sizeof(identity));
  exact.AngularMomentum_WS[0] = 3.0f, exact.AngularMomentum_WS[1] = 4.0f;
  physcoll_ClampBodySpeeds(&exact);
  EXPECT_EQ(exact.AngularMomentum_WS[0], 3.0f) << "exactly 5 is not scaled";
  EXPECT_EQ(exact.AngularMomentum_WS[1], 4.0f);
}

TEST(GameCollTypes, NamesNumbersAndTheDefault)
{
  const struct
  {
    const char* name;
    uint32_t number;
  } cases[] = {{"BARREL__", 23}, {"HUMRACER", 19}, {"AI_RACER", 20}, {"SFLTNTRO", 4},
               {"PARTS___", 29}, {"NONE____", 0},  {"CRATE___", 0},  {"BARREL", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(gamecoll_TypeByName(c.name), c.number) << c.name;
  EXPECT_STREQ(gamecoll_TypeName(23), "BARREL__");
  for (uint32_t n : {30u, 31u, 1000u})
  {
    EXPECT_STREQ(gamecoll_TypeName(n), "UNKNOWN");
    const CollDescriptor* d = gamecoll_GetType(n);
    EXPECT_EQ(d->pairClass, 0);
    EXPECT_EQ(d->unused5, 255);
    EXPECT_FLOAT_EQ(d->response, 0.75f);
    EXPECT_FLOAT_EQ(d->restitution, 0.05f);
  }
  EXPECT_EQ(gamecoll_GetType(4)->unused5, 1) << "the float kinds' height test";
  EXPECT_EQ(gamecoll_GetType(19)->level, 5);
  EXPECT_FLOAT_EQ(gamecoll_GetType(20)->friction, 0.2f);
}

// Human and converted racers are type 19, drones 20; the wheels' spheres come last, at the
// wheels, and the body has spheres of its own.
TEST_F(PhysColl, RacersGetTheirTypeAndTheWheelsSpheres)
{
  const struct
  {
    uint16_t flags;
    uint16_t type;
  } cases[] = {{SETUP_HUMAN, 19}, {SETUP_CONVERTED, 19}, {0, 20}};
  for (const auto& c : cases)
  {
    RacerRecord* r = Make(c.flags);
    const auto* rec = static_cast<const ObjColl*>(r->physics->gameColl.get());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(r->truck->collision.get(), rec);
    EXPECT_EQ(rec->sphereRecord->descriptor.id, c.type);
    EXPECT_EQ(r->truck->owner.get(), r);
    const CollSphereSet* set = rec->local.get();
    ASSERT_GT(set->count, 4u) << "body spheres and the wheels'";
    for (uint32_t w = 0; w < 4; ++w)
    {
      const CollSphere& s = set->spheres.get()[set->count - 4 + w];
      EXPECT_EQ(s.index, w);
      EXPECT_EQ(s.radius, r->physics->wheels[w].radius);
      EXPECT_EQ(s.centre[0], r->physics->wheels[w].attach[0]);
    }
  }
}
} // namespace

namespace
{
// Through the collision pass: a truck set on its roof on the road meets it with its body, not
// falling through, is launched back onto its wheels and comes down upright at its ride height.
TEST_F(PhysColl, ATruckOnItsRoofOnTheRoadIsLaunchedBackUpright)
{
  RacerRecord* r = Make(SETUP_HUMAN | SETUP_LOCAL);
  gamecoll_SetHandlers();
  WorldOb* ob = r->truck.get();
  tws_Clear(&ob->membership);
  const float roof[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  std::memcpy(ob->orient.rot, roof, sizeof(roof));
  ob->orient.pos[0] = 6020.0f, ob->orient.pos[1] = 6.0f, ob->orient.pos[2] = 0.0f;
  racer_InitWorldObject(r);
  racer_StartRace(r);
  // The start stands the truck upright: turned over again.
  std::memcpy(ob->orient.rot, roof, sizeof(roof));
  Still(r, 0.0f);
  bool launched = false;
  float lowest = ob->orient.pos[1];
  for (int f = 0; f < 150; ++f)
  {
    gameloop_AdvanceFrame(1, 0);
    racer_Update(r);
    objcoll_Update();
    physics_UpdateWheelEffects(r->physics.get());
    lowest = std::min(lowest, ob->orient.pos[1]);
    launched = launched || (r->physics->flags & PT_LAUNCH) != 0;
  }
  truck_support::TakeCalls();
  EXPECT_TRUE(launched);
  EXPECT_GT(lowest, 2.0f) << "held on the road by its body";
  EXPECT_GT(ob->orient.rot[4], 0.99f) << "upright";
  EXPECT_NEAR(ob->orient.pos[1], 2.7f, 0.3f) << "on its wheels at its ride height";
  EXPECT_FALSE(r->physics->flags & (PT_STUNTS | PT_UPSIDE_DOWN));
}
} // namespace
