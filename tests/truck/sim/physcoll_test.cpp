// physcoll_test.cpp -- a truck against the world's polygons and its game-collision type: the
// wall contact's sequence of impact, sparks and scrape, the severity threshold, the silent wall,
// the branch into the wall, the hazards, the speed clamp, the roof's launch back onto the
// wheels, and the type table with the racers' records; trucks against trucks (the push shares,
// ramming, the knock's sound, the facing factors, the wrecks' launches) and against objects.
// The generated world's trucks on the demo loop, each hit given by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/truck/engine/world_fixture.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/actsys.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/rand.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/physcoll.h"
#include "truck/sim/physdata.h"
#include "truck/sim/racer.h"
#include "truck/sim/surface.h"
#include "truck/sim/trucks.h"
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

namespace
{
constexpr uint32_t PT_RAMMING = 0x80, PT_HIGH_LAUNCH = 0x8, PT_THROWN = 0x400;
constexpr float MPH = 1.4666667f;

// Two trucks on the demo road, A at z and B ahead of it along +z, the contact between them.
class TruckPair : public PhysColl
{
protected:
  // On the road at (6020, z), level, facing +z, moving at v; the path found by a first update.
  void OnRoad(RacerRecord* r, float z, float v)
  {
    WorldOb* ob = r->truck.get();
    tws_Clear(&ob->membership);
    const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(ob->orient.rot, rot, sizeof(rot));
    ob->orient.pos[0] = 6020.0f, ob->orient.pos[1] = 2.7f, ob->orient.pos[2] = z;
    racer_InitWorldObject(r);
    racer_StartRace(r);
    racer_Update(r);
    std::memcpy(ob->orient.rot, rot, sizeof(rot));
    ob->orient.pos[0] = 6020.0f, ob->orient.pos[1] = 2.7f, ob->orient.pos[2] = z;
    Moving(r, v);
    truck_support::TakeCalls();
  }
  // Moving along +z at v, having come from v / 60 behind.
  static void Moving(RacerRecord* r, float v)
  {
    Still(r, v);
    PhysTruck* t = r->physics.get();
    t->flags &= ~(PT_STUNTS | PT_LAUNCH | PT_HIGH_LAUNCH);
    const float* p = r->truck->orient.pos;
    t->body.PrevPosition[0] = p[0], t->body.PrevPosition[1] = p[1];
    t->body.PrevPosition[2] = p[2] - v / 60.0f;
    t->velocityDir[0] = 0.0f, t->velocityDir[1] = 1.0f;
    t->pathDir[0] = 0.0f, t->pathDir[1] = 1.0f;
  }
  static ObjColl* Rec(RacerRecord* r) { return static_cast<ObjColl*>(r->physics->gameColl.get()); }
  // The pass's contact of A behind B: the normal from B back to A, the separation moving A out.
  static int Contact(ObjColl* a, ObjColl* b)
  {
    const float* pa = a->object->orient.pos;
    const float point[3] = {pa[0], pa[1], pa[2] + 6.0f};
    const float normal[3] = {0, 0, -1}, push[3] = {0, 0, -0.5f};
    const ObjCollPairHit handler = syscoll_PairHandler(a->sphereRecord->descriptor.pairClass,
                                                       b->sphereRecord->descriptor.pairClass);
    EXPECT_NE(handler, nullptr);
    return handler != nullptr ? handler(a, b, point, normal, push) : -1;
  }
  void SetUp() override
  {
    PhysColl::SetUp();
    gamecoll_SetHandlers();
  }
};

// Two drones that touch make no sound and are pushed apart by the full separation each.
TEST_F(TruckPair, TwoDronesTouchSilentlyAndEachMovesAFullSeparation)
{
  RacerRecord* a = Make(0);
  RacerRecord* b = Make(0);
  OnRoad(a, 0.0f, 200.0f);
  OnRoad(b, 11.0f, 100.0f);
  EXPECT_EQ(Contact(Rec(a), Rec(b)), 0);
  EXPECT_TRUE(Sounds().empty());
  EXPECT_FLOAT_EQ(a->truck->orient.pos[2], -0.5f);
  EXPECT_FLOAT_EQ(b->truck->orient.pos[2], 11.5f);
  EXPECT_LT(a->physics->body.LinearVelocity_WS[2], 200.0f) << "the knock slows the one behind";
  EXPECT_EQ(a->physics->lastTruckRacer, b->slot);
  EXPECT_EQ(b->physics->lastTruckRacer, a->slot);
}

// A player's truck ramming (its nitro's heavy-hit window over) while closing on a drone knocks
// the drone high off the road, keeps its own speed and place; the drone moves one separation.
// Two rammers knock neither over and share the push by mass.
TEST_F(TruckPair, ARammingPlayerKnocksTheDroneOverAndKeepsItsSpeed)
{
  RacerRecord* a = Make(SETUP_HUMAN | SETUP_LOCAL);
  RacerRecord* b = Make(SETUP_HUMAN);
  truck_support::Racers().raceMode = 1;
  const struct
  {
    bool bRams;
    float massA, massB;
    float moveA, moveB; // along z
  } cases[] = {{false, 1.0f, 1.0f, 0.0f, 0.5f}, {true, 2.0f, 1.0f, -2.0f / 3.0f, 1.0f / 3.0f}};
  for (const auto& c : cases)
  {
    OnRoad(a, 0.0f, 300.0f);
    OnRoad(b, 11.0f, 100.0f);
    if (!c.bRams)
      b->flags &= ~(RACER_HUMAN | RACER_CONVERTED);
    const float massA = a->physics->body.Mass, massB = b->physics->body.Mass;
    a->physics->body.Mass *= c.massA, b->physics->body.Mass = massA * c.massB;
    a->physics->flags |= PT_RAMMING;
    if (c.bRams)
    {
      b->physics->flags |= PT_RAMMING;
      b->physics->body.PrevPosition[2] = 11.0f + 1.0f; // B backs into A
    }
    const uint16_t knocks = a->hitCount;
    const int points = truck_support::Racers().points;
    ObjColl* ra = Rec(a);
    ObjColl* rb = Rec(b);
    // A drone against a player comes to the player's handler with the pair turned round.
    if (!c.bRams)
    {
      const float* pa = a->truck->orient.pos;
      const float point[3] = {pa[0], pa[1], pa[2] + 6.0f};
      const float normal[3] = {0, 0, 1}, push[3] = {0, 0, 0.5f};
      EXPECT_EQ(syscoll_PairHandler(3, 2)(rb, ra, point, normal, push), 0);
    }
    else
      Contact(ra, rb);
    const uint32_t launched = b->physics->flags & PT_HIGH_LAUNCH;
    EXPECT_EQ(launched != 0, !c.bRams) << c.bRams;
    EXPECT_FLOAT_EQ(a->truck->orient.pos[2], c.moveA) << c.bRams;
    EXPECT_FLOAT_EQ(b->truck->orient.pos[2], 11.0f + c.moveB) << c.bRams;
    if (!c.bRams)
    {
      EXPECT_FLOAT_EQ(a->physics->body.LinearVelocity_WS[2], 300.0f) << "kept its speed";
      EXPECT_EQ(b->physics->knockedBy.get(), a);
      EXPECT_EQ(a->hitCount, knocks + 1) << "counted in mode 1";
      EXPECT_EQ(truck_support::Racers().points, points + 200) << "this unit's player scores";
    }
    else
    {
      EXPECT_EQ(a->hitCount, knocks);
      EXPECT_LT(a->physics->body.LinearVelocity_WS[2], 300.0f);
    }
    a->physics->body.Mass = massA, b->physics->body.Mass = massB;
    b->flags |= RACER_HUMAN;
    a->physics->flags &= ~PT_RAMMING, b->physics->flags &= ~PT_RAMMING;
  }
}

// Trucks in contact for several frames knock once; again only after more than three frames
// apart, or when both have hit another truck since. The entry is the first whose threshold
// times the top speed the relative speed does not pass.
TEST_F(TruckPair, TrucksInContactSoundOnceThenOnlyAfterAGap)
{
  static TSTableEntry knocks[2] = {{0x1111, 0.5f, 200, 128, 200, 0},
                                   {0x2222, 1.0f, 250, 128, 200, 0}};
  static TruckSoundCategory categories[TRUCK_SOUND_SLOTS];
  categories[3] = TruckSoundCategory{2, 0, knocks};
  RacerRecord* a = Make(SETUP_HUMAN);
  RacerRecord* b = Make(0);
  RacerRecord* c = Make(0);
  trucks_Info[a->truckType].soundCategories = categories;
  const struct
  {
    uint32_t advance; // frames since the last contact
    bool third;       // both hit the third truck just before
    bool sounds;
  } steps[] = {{1, false, true}, {1, false, false}, {1, false, false}, {3, false, false},
               {4, false, true}, {1, true, true},   {1, false, false}};
  for (const auto& s : steps)
  {
    for (uint32_t f = 0; f < s.advance; ++f)
      gameloop_AdvanceFrame(1, 0);
    OnRoad(a, 0.0f, 300.0f);
    OnRoad(b, 11.0f, 100.0f);
    if (s.third)
      a->physics->lastTruckRacer = b->physics->lastTruckRacer = c->slot;
    Contact(Rec(a), Rec(b));
    const std::vector<std::string> heard = Sounds();
    EXPECT_EQ(!heard.empty(), s.sounds) << s.advance << " " << s.third;
    if (!heard.empty())
    {
      EXPECT_EQ(heard[0].rfind("sound_Spawn 4369 200 128", 0), 0u) << heard[0];
    }
  }
  trucks_Info[a->truckType].soundCategories = nullptr;
}

// The facing factors: B straight ahead of A along the track gives A 0.5 and B 0.7, behind the
// other way round, side by side 0.9 each; A's nitro on a player takes 15 % off A's and adds it
// to B's.
TEST_F(TruckPair, FacingFactorsFollowWhereTheOtherTruckLies)
{
  RacerRecord* a = Make(SETUP_HUMAN);
  RacerRecord* b = Make(0);
  const struct
  {
    float bx, bz;
    bool nitro;
    float ka, kb;
  } cases[] = {{0, 12, false, 0.5f, 0.7f},
               {0, -12, false, 0.7f, 0.5f},
               {10, 0, false, 0.9f, 0.9f},
               {-10, 0, false, 0.9f, 0.9f},
               {0, 12, true, 0.5f * 0.85f, 0.7f * 1.1764706f}};
  for (const auto& c : cases)
  {
    OnRoad(a, 0.0f, 0.0f);
    OnRoad(b, 0.0f, 0.0f);
    b->truck->orient.pos[0] += c.bx, b->truck->orient.pos[2] += c.bz;
    a->physics->nitroActive = c.nitro ? 1 : 0;
    float ka, kb;
    physcoll_FacingFactors(a, b, &ka, &kb);
    EXPECT_NEAR(ka, c.ka, 1e-4f) << c.bx << " " << c.bz << " " << c.nitro;
    EXPECT_NEAR(kb, c.kb, 1e-4f) << c.bx << " " << c.bz << " " << c.nitro;
  }
}

// A launch's speed is capped at 880 ft/s before it is split into its vertical and horizontal
// parts: a hitter at 600 mph or at 2000 mph throws the truck alike, a slower one less far.
TEST_F(TruckPair, ALaunchIsCappedAt880BeforeItIsSplit)
{
  RacerRecord* a = Make(0);
  RacerRecord* hitter = Make(SETUP_HUMAN);
  const struct
  {
    float hitterMph;
    bool capped;
  } cases[] = {{600.0f, true}, {2000.0f, true}, {100.0f, false}};
  std::vector<float> h;
  for (const auto& c : cases)
  {
    OnRoad(a, 0.0f, 100.0f);
    OnRoad(hitter, -12.0f, c.hitterMph * MPH);
    rand_LcgSetSeed(1234);
    physcoll_LaunchTruck(a->physics.get(), hitter->physics.get());
    EXPECT_TRUE(a->physics->flags & PT_THROWN);
    h.push_back(a->physics->lastLaunchSpeed);
    const float* v = a->physics->body.LinearVelocity_WS;
    EXPECT_LE(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 880.01f);
    EXPECT_GT(v[1], 0.0f) << "thrown upward";
    if (c.capped)
    {
      EXPECT_GT(h.back(), 880.0f * (1.0f - 0.4f * 0.4f * 0.4f)) << c.hitterMph;
    }
  }
  EXPECT_EQ(h[0], h[1]);
  EXPECT_LT(h[2], h[0]);
  // The body thrown after it takes over its spin, and the truck is no longer thrown.
  static WorldOb wreck;
  static RigidBody body;
  wreck.body = &body;
  body.Flags = 0x20;
  physcoll_ThrowBody(a->physics.get(), &wreck);
  EXPECT_FALSE(a->physics->flags & PT_THROWN);
  EXPECT_FALSE(body.Flags & 0x20) << "rotates freely";
  EXPECT_EQ(body.AngularMomentum_WS[0], a->physics->body.AngularMomentum_WS[0]);
  EXPECT_GT(body.LinearVelocity_WS[1], 0.0f);
}
} // namespace

namespace
{
// A general object on the road ahead of a truck: a world object with the truck's body for its
// mesh and a rigid body of its own when it has motion data.
class TruckObject : public TruckPair
{
protected:
  WorldOb* Object(float z, bool motion)
  {
    WorldOb* ob = worldob_Alloc();
    EXPECT_NE(ob, nullptr);
    worldob_InitWithMesh(
        ob, static_cast<Mesh*>(m_racers.empty() ? nullptr : m_racers[0]->truck->mesh.get()));
    ob->orient.pos[0] = 6020.0f, ob->orient.pos[1] = 3.0f, ob->orient.pos[2] = z;
    if (motion)
    {
      auto* body = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
      const float inv[9] = {0.01f, 0, 0, 0, 0.01f, 0, 0, 0, 0.01f};
      rbody_Init(body, &ob->orient, inv, 0, 50.0f, -32.0f);
      ob->body = body;
    }
    m_objects.push_back(ob);
    return ob;
  }
  void TearDown() override
  {
    for (WorldOb* ob : m_objects)
      tws_Clear(&ob->membership);
    TruckPair::TearDown();
  }
  std::vector<WorldOb*> m_objects;
};

// By number: a world object needs motion data, the racer and unknown kinds are refused, each
// with its message; 30 and beyond read the default type.
TEST_F(TruckObject, TypesByNumberNeedMotionDataAndAKnownKind)
{
  Make(0);
  const struct
  {
    uint32_t number;
    bool motion;
    const char* message; // null: a record
  } cases[] = {
      {23, false, "General collision object type 23 requires motion data, removing collision\n"},
      {19, true, "Missing or unknown game collision type 19, removing collision\n"},
      {0, true, "Missing or unknown game collision type 0, removing collision\n"},
      {23, true, nullptr},
      {30, true, nullptr},
  };
  for (const auto& c : cases)
  {
    truck_support::TakeDebugLog();
    WorldOb* ob = Object(20.0f, c.motion);
    void* before = level_GetMark();
    SysColl* sc = gamecoll_InitById(c.number, ob, 0);
    const std::string log = truck_support::TakeDebugLog();
    if (c.message != nullptr)
    {
      EXPECT_EQ(sc, nullptr) << c.number;
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
      EXPECT_EQ(ob->collision.get(), nullptr);
      EXPECT_EQ(level_GetMark(), before) << "the level heap back at its mark";
    }
    else
    {
      ASSERT_NE(sc, nullptr) << c.number << log;
      EXPECT_EQ(ob->collision.get(), sc->record.get());
      EXPECT_FLOAT_EQ(sc->descriptor.response, gamecoll_GetType(c.number)->response);
      EXPECT_GT(sc->record->local->count, 0u) << "spheres from its box";
    }
  }
}

// By the instance's type: the same refusals with the type's name; a world object starts at rest
// and off the world's contacts until something wakes it, and the instance's flag 0x8 adds the
// kick-up.
TEST_F(TruckObject, TrackObjectsTakeTheTypeTheirInstanceNames)
{
  Make(0);
  static R2Instance instance;
  const struct
  {
    uint16_t gameColl; // type + 1
    uint16_t flags;
    bool motion;
    const char* message; // null: a record
  } cases[] = {
      {24, 0, false,
       "General collision object type BARREL__ requires motion data, removing "
       "collision\n"},
      {0, 0, true, "Missing or unknown game collision type NONE____, removing collision\n"},
      {20, 0, true, "Missing or unknown game collision type HUMRACER, removing collision\n"},
      {25, 0, true, nullptr},
      {24, 0x8, true, nullptr},
  };
  for (const auto& c : cases)
  {
    truck_support::TakeDebugLog();
    instance = R2Instance{};
    instance.gameColl = c.gameColl, instance.flags = c.flags;
    WorldOb* ob = Object(20.0f, c.motion);
    SysColl* sc = gamecoll_InitObject(ob, &instance, 0);
    const std::string log = truck_support::TakeDebugLog();
    if (c.message != nullptr)
    {
      EXPECT_EQ(sc, nullptr) << c.gameColl;
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
      continue;
    }
    ASSERT_NE(sc, nullptr) << c.gameColl << log;
    EXPECT_EQ(sc->descriptor.id, c.gameColl - 1);
    EXPECT_TRUE(ob->flags & 0x10) << "at rest";
    EXPECT_FALSE(sc->record->flags & OBJCOLL_WORLD);
    EXPECT_EQ((sc->descriptor.flags & 0x8) != 0, (c.flags & 0x8) != 0);
    objcoll_Release(ob->collision.get());
    ob->collision = nullptr;
  }
}

// A truck into an object: pushed by their masses; the kick-up never throws it more than 140
// ft/s up; an object that racers plough through (flag 0x2) lets a player's truck through only
// above 70 mph of closing speed, exactly 70 does not.
TEST_F(TruckObject, PloughingNeedsMoreThan70MphAndTheKickUpStopsAt140)
{
  RacerRecord* r = Make(SETUP_HUMAN);
  const struct
  {
    float closing;  // ft/s
    uint16_t flags; // the object type's
    bool ploughs;
    float kickUp; // the object's upward speed after, at most
  } cases[] = {
      {102.666667f, 0x3, false, 0.0f},
      {110.0f, 0x3, true, 0.0f},
      {1000.0f, 0x9, false, 140.0f},
  };
  for (const auto& c : cases)
  {
    OnRoad(r, 0.0f, c.closing);
    r->physics->horizontalSpeed = c.closing;
    WorldOb* ob = Object(11.0f, true);
    SysColl* sc = gamecoll_InitById(28, ob, 0);
    ASSERT_NE(sc, nullptr) << truck_support::TakeDebugLog();
    sc->descriptor.flags = c.flags;
    const float truckZ = r->truck->orient.pos[2], obZ = ob->orient.pos[2];
    EXPECT_EQ(Contact(Rec(r), sc->record.get()), 0);
    EXPECT_EQ((r->physics->flags & PT_LAUNCH) != 0, c.ploughs) << c.closing;
    const float vy = ob->body->LinearVelocity_WS[1];
    if (c.kickUp > 0.0f)
      EXPECT_NEAR(vy, c.kickUp, 1.0f);
    else
      EXPECT_LT(vy, 1.0f);
    // The shares of the one separation by mass: the truck's 2 m_o / (m_o + m_t).
    const float mt = r->physics->body.Mass, mo = ob->body->Mass;
    const float w = 2.0f * mo / (mo + mt);
    EXPECT_NEAR(r->truck->orient.pos[2] - truckZ, -0.5f * w, 1e-4f);
    EXPECT_NEAR(ob->orient.pos[2] - obZ, 0.5f * (2.0f - w), 1e-4f);
    EXPECT_EQ(r->physics->lastObjectClass, -1) << "no track instance";
    objcoll_Release(ob->collision.get());
    ob->collision = nullptr;
  }
}
// The world objects knock by their type's sounds. A truck into a barrel: the soft sample up to
// the split (a fraction of the top speed, entry 1's volume just at it), the hard one above, at
// its loudest from the top speed on; a type without sounds is silent. An object into the world
// sounds only above 20 mph (equal is silent); two objects only while closing, both of them.
TEST_F(TruckObject, ObjectsKnockWithTheSoundsOfTheirType)
{
  RacerRecord* r = Make(SETUP_HUMAN);
  const GamecollSoundSet* barrel = gamecoll_SoundSet(23);
  ASSERT_NE(barrel, nullptr);
  EXPECT_EQ(gamecoll_SoundSet(0), nullptr);
  EXPECT_EQ(gamecoll_SoundSet(19), nullptr) << "the trucks sound by their own tables";
  EXPECT_EQ(gamecoll_SoundSet(30), nullptr);
  const float top = 1.4666667f * r->physics->data->TOP_SPEED_MPH[0];
  const float split = barrel->truck[1].split;
  ASSERT_GT(split, 0.0f);
  ASSERT_LT(split, 1.0f);
  const struct
  {
    uint32_t type;
    float closing; // a fraction of the top speed
    uint32_t id;   // 0: silent
    int volume;    // -1: between the range's two
  } cases[] = {
      {23, 0.5f * split, barrel->truck[0].id, -1},
      {23, split, barrel->truck[0].id, barrel->truck[1].volume},
      {23, 0.5f * (1.0f + split), barrel->truck[2].id, -1},
      {23, 1.2f, barrel->truck[2].id, barrel->truck[3].volume},
      {30, 0.5f, 0, 0},
  };
  for (const auto& c : cases)
  {
    OnRoad(r, 0.0f, c.closing * top);
    WorldOb* ob = Object(11.0f, true);
    SysColl* sc = gamecoll_InitById(c.type, ob, 0);
    ASSERT_NE(sc, nullptr) << truck_support::TakeDebugLog();
    Contact(Rec(r), sc->record.get());
    std::vector<std::string> heard;
    for (const std::string& call : truck_support::TakeCalls())
      if (call.rfind("sound_Spawn ", 0) == 0)
        heard.push_back(call);
    if (c.id == 0)
      EXPECT_TRUE(heard.empty()) << heard[0];
    else
    {
      ASSERT_EQ(heard.size(), 1u) << c.closing;
      unsigned id = 0;
      int volume = -1;
      ASSERT_EQ(std::sscanf(heard[0].c_str(), "sound_Spawn %u %d", &id, &volume), 2);
      EXPECT_EQ(id, c.id) << c.closing;
      if (c.volume >= 0)
        EXPECT_EQ(volume, c.volume) << c.closing;
      else
      {
        const GamecollHitEntry* e = &barrel->truck[id == barrel->truck[0].id ? 0 : 2];
        EXPECT_GT(volume, e[0].volume) << c.closing;
        EXPECT_LT(volume, e[1].volume) << c.closing;
      }
    }
    objcoll_Release(ob->collision.get());
    ob->collision = nullptr;
  }

  // Into the world: a barrel falling onto the road.
  WorldOb* ob = Object(11.0f, true);
  SysColl* sc = gamecoll_InitById(23, ob, 0);
  ASSERT_NE(sc, nullptr);
  const float up[3] = {0, 1, 0}, none[3] = {0, 0, 0};
  CollHit hit{};
  hit.point[0] = ob->orient.pos[0], hit.point[2] = ob->orient.pos[2];
  const struct
  {
    float falling; // ft/s
    int volume;    // -1 silent
  } drops[] = {{29.333332f, -1}, {29.4f, barrel->world.low[0]}, {700.0f, barrel->world.high[0]}};
  for (const auto& d : drops)
  {
    ob->body->LinearVelocity_WS[0] = ob->body->LinearVelocity_WS[2] = 0.0f;
    ob->body->LinearVelocity_WS[1] = -d.falling;
    truck_support::TakeCalls();
    gamecoll_CollideStatic(sc->record.get(), &hit, none, up, 0);
    const std::vector<std::string> calls = truck_support::TakeCalls();
    const auto spawn =
        std::find_if(calls.begin(), calls.end(),
                     [](const std::string& call) { return call.rfind("sound_Spawn ", 0) == 0; });
    if (d.volume < 0)
    {
      EXPECT_EQ(spawn, calls.end()) << d.falling;
      continue;
    }
    ASSERT_NE(spawn, calls.end()) << d.falling;
    unsigned id = 0;
    int volume = -1;
    ASSERT_EQ(std::sscanf(spawn->c_str(), "sound_Spawn %u %d", &id, &volume), 2);
    EXPECT_EQ(id, barrel->world.id);
    EXPECT_EQ(volume, d.volume) << d.falling;
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "sound_SetFlags " + std::to_string(barrel->world.id) + " " +
                            std::to_string(0x800)),
              calls.end())
        << "placed by its fall-off radius, not its order";
  }

  // Two objects: a barrel and a pylon meeting, then drawing apart.
  WorldOb* other = Object(14.0f, true);
  SysColl* pylon = gamecoll_InitById(24, other, 0);
  ASSERT_NE(pylon, nullptr);
  const float normal[3] = {0, 0, -1}, push[3] = {0, 0, 0};
  for (const float closing : {100.0f, -100.0f})
  {
    ob->body->LinearVelocity_WS[1] = 0.0f;
    ob->body->LinearVelocity_WS[2] = closing;
    other->body->LinearVelocity_WS[2] = 0.0f;
    truck_support::TakeCalls();
    gamecoll_CollideObjects(sc->record.get(), pylon->record.get(), hit.point, normal, push);
    std::vector<std::string> heard;
    for (const std::string& call : truck_support::TakeCalls())
      if (call.rfind("sound_Spawn ", 0) == 0)
        heard.push_back(call.substr(0, call.find(' ', 12)));
    if (closing < 0.0f)
      EXPECT_TRUE(heard.empty()) << "drawing apart";
    else
      EXPECT_EQ(heard, (std::vector<std::string>{
                           "sound_Spawn " + std::to_string(barrel->object.id),
                           "sound_Spawn " + std::to_string(gamecoll_SoundSet(24)->object.id)}));
  }
}
} // namespace
