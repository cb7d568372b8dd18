// caraiwreck_test.cpp -- damage and wrecks: who a hit damages (never two drones, players only
// in the derby, the hitter half), the cap at 1.0, the wreck of a hard enough hit and the three a
// race, the parts shed, the derby's score, the wreck sounds in turn across races, the object
// hook; and on the generated world, a player ramming a worn drone: the wreck prepared from its
// 'D' mesh, thrown, and after 30 frames put in the drone's place while the drone is parked; the
// damage smoke's phases, who smokes, and the placed wreck's one flame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/truck/carai_standin.h"
#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tests/truck/engine/world_fixture.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/particle.h"
#include "truck/engine/path.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/carai.h"
#include "truck/sim/debris.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/obstruct.h"
#include "truck/sim/physcoll.h"
#include "truck/sim/physdata.h"
#include "truck/sim/racer.h"
#include "truck/sim/smoke.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"
#include "truck/sim/trucks.h"

namespace
{
constexpr uint32_t PT_THROWN = 0x400;
const std::string WRECK_SOUNDS[4] = {
    "sound_Spawn 3461635860 255 128 240 1", "sound_Spawn 3139223566 255 128 240 1",
    "sound_Spawn 2789575256 255 128 240 1", "sound_Spawn 1386912924 255 128 240 1"};

bool IsWreckSound(const std::string& call)
{
  for (const std::string& w : WRECK_SOUNDS)
    if (call == w)
      return true;
  return false;
}

std::vector<std::string> Calls(const char* prefix)
{
  std::vector<std::string> out;
  for (const std::string& c : truck_support::TakeCalls())
    if (c.rfind(prefix, 0) == 0)
      out.push_back(c);
  return out;
}

// Racers in the static image, so 32-bit pointers may hold them; a wreck mesh to mark the ones
// that have a wreck.
RacerRecord s_racers[4];
WorldOb s_obs[4];
PhysTruck s_trucks[4];
Mesh s_wreckMesh;

class WreckOnTrack : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_test::OpenWorld("caraiwreck", truck_test::Demo());
    m_racers.clear();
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
    gamecoll_SetHandlers();
    carAI_ModuleReset();
    gameloop_SetTickRate(2);
    gameloop_ResetFrameTiming();
    gameloop_AdvanceFrame(1, 0);
    truck_support::Racers() = truck_support::RacerStandins{};
    truck_support::CarAI() = truck_support::CarAIStandins{};
  }
  void TearDown() override
  {
    for (RacerRecord* r : m_racers)
    {
      tws_Clear(&r->truck->membership);
      tws_Clear(&r->ai.wreck.membership);
    }
    worldcoll_ModuleReset();
    sector_UnloadCache();
  }
  // On the demo road at (6020, z) facing +z, moving at v.
  RacerRecord* Make(uint16_t flags, float z, float v)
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
    ob->orient.pos[0] = 6020.0f, ob->orient.pos[1] = 2.7f, ob->orient.pos[2] = z;
    racer_InitWorldObject(r);
    racer_StartRace(r);
    racer_Update(r);
    std::memcpy(ob->orient.rot, rot, sizeof(rot));
    ob->orient.pos[0] = 6020.0f, ob->orient.pos[1] = 2.7f, ob->orient.pos[2] = z;
    const float linear[3] = {0, 0, v}, angular[3] = {0, 0, 0};
    rbody_SetVelocities(&r->physics->body, linear, angular);
    r->physics->horizontalSpeed = v;
    return r;
  }
  static ObjColl* Rec(RacerRecord* r) { return static_cast<ObjColl*>(r->physics->gameColl.get()); }
  std::vector<RacerRecord*> m_racers;
};

// The hits on racers of the static image, on the generated world (the debris parts' meshes).
class Wreck : public WreckOnTrack
{
protected:
  void SetUp() override
  {
    WreckOnTrack::SetUp();
    Reset();
  }
  static void Reset()
  {
    carAI_ModuleReset();
    truck_support::CarAI() = truck_support::CarAIStandins{};
    truck_support::Racers() = truck_support::RacerStandins{};
    truck_support::TakeCalls();
    truck_support::TakeDebugLog();
  }
  static RacerRecord* Racer(int i, uint32_t flags)
  {
    RacerRecord& r = s_racers[i];
    r = RacerRecord{};
    s_obs[i] = WorldOb{};
    s_trucks[i] = PhysTruck{};
    r.flags = flags;
    r.slot = static_cast<uint8_t>(i);
    r.truck = &s_obs[i];
    r.physics = &s_trucks[i];
    s_trucks[i].truckOb = &s_obs[i];
    s_trucks[i].body.OrientRef = &s_obs[i].orient;
    s_trucks[i].data = const_cast<TruckPhysData*>(&physdata_Default(0));
    s_trucks[i].heading[1] = 1.0f;
    s_obs[i].orient.pos[0] = 100.0f * static_cast<float>(i);
    r.ai.wreck.mesh = &s_wreckMesh;
    return &r;
  }
  // A hit that changed A's velocity by da and B's by db along x.
  static void Hit(RacerRecord* a, RacerRecord* b, float da, float db, int aApproaching,
                  int bApproaching)
  {
    const float va[3] = {da, 0, 0}, vb[3] = {-db, 0, 0};
    std::memset(a->physics->body.LinearVelocity_WS, 0, 12);
    std::memset(b->physics->body.LinearVelocity_WS, 0, 12);
    carAI_OnTruckHit(a, b, va, vb, aApproaching, bApproaching, 2.0f, 3.0f);
  }
};

// The rules of a truck-versus-truck hit on A (B a human unless said), by case: what damage A and
// B are left with, whether A is wrecked, how many parts fly, and the derby's scores.
TEST_F(Wreck, AHitDamagesOnlyWhenAPlayerIsInItAndWrecksPastTheLimit)
{
  const struct
  {
    const char* what;
    uint32_t aFlags, bFlags;
    bool humanDamage, unlimited, hasWreck;
    int wreckedBefore, aCountdown;
    float aDamage, da, db;
    int aApproaching, bApproaching;
    float aAfter, bAfter;
    bool wrecked;
    int parts;
    float derbyB, derbyA; // the derby's scores of each as the hitter
    int hitsB;
  } cases[] = {
      {"two drones", 0, 0, false, false, true,  0, 0, 0.9f, 500,
       500,          0, 0, 0.9f,  0,     false, 0, 0, 0,    0},
      {"two humans, damage off",
       RACER_HUMAN,
       RACER_HUMAN,
       false,
       false,
       true,
       0,
       0,
       0,
       500,
       500,
       0,
       0,
       0,
       0,
       false,
       0,
       0,
       0,
       0},
      {"1600 in one hit",
       0,
       RACER_HUMAN,
       false,
       false,
       true,
       0,
       0,
       0,
       1600,
       0,
       0,
       0,
       1.0f,
       0,
       false,
       1,
       15.0f,
       0,
       0},
      {"0.9 plus 200 wrecks",
       0,
       RACER_HUMAN,
       false,
       false,
       true,
       0,
       0,
       0.9f,
       200,
       0,
       0,
       0,
       0,
       0,
       true,
       3,
       2.5f,
       0,
       1},
      {"the fourth is not wrecked",
       0,
       RACER_HUMAN,
       false,
       false,
       true,
       3,
       0,
       0.9f,
       200,
       0,
       0,
       0,
       1.0f,
       0,
       false,
       1,
       2.5f,
       0,
       0},
      {"the fourth with no limit",
       0,
       RACER_HUMAN,
       false,
       true,
       true,
       3,
       0,
       0.9f,
       200,
       0,
       0,
       0,
       0,
       0,
       true,
       3,
       2.5f,
       0,
       1},
      {"no wreck mesh", 0, RACER_HUMAN, false, false, false, 0, 0, 0.9f, 200, 0, 0, 0, 1.0f, 0,
       false,           1, 2.5f,        0,     0},
      {"a soft hit over the limit",
       0,
       RACER_HUMAN,
       false,
       false,
       true,
       0,
       0,
       0.99f,
       80,
       0,
       0,
       0,
       1.0f,
       0,
       false,
       1,
       1.0f,
       0,
       0},
      {"the drone drove into it: half",
       0,
       RACER_HUMAN,
       false,
       false,
       true,
       0,
       0,
       0,
       400,
       0,
       1,
       0,
       0.125f,
       0,
       false,
       0,
       2.5f,
       0,
       0},
      {"the human drove into it: full",
       0,
       RACER_HUMAN,
       false,
       false,
       true,
       0,
       0,
       0,
       400,
       0,
       0,
       1,
       0.25f,
       0,
       false,
       1,
       5.0f,
       0,
       0},
      {"already wrecked",
       0,
       RACER_HUMAN,
       false,
       false,
       true,
       0,
       5,
       0.5f,
       400,
       0,
       0,
       0,
       0.5f,
       0,
       false,
       0,
       0,
       0,
       0},
      {"two humans in the derby",
       RACER_HUMAN,
       RACER_HUMAN,
       true,
       true,
       true,
       0,
       0,
       0,
       800,
       800,
       0,
       0,
       0.5f,
       0.5f,
       false,
       2,
       10.0f,
       15.0f,
       0},
  };
  for (const auto& c : cases)
  {
    Reset();
    truck_support::Racers().raceMode = 1; // the derby scores every hit
    RacerRecord* a = Racer(0, c.aFlags);
    RacerRecord* b = Racer(1, c.bFlags);
    if (!c.hasWreck)
      a->ai.wreck.mesh = nullptr;
    a->ai.damage = c.aDamage;
    a->ai.wreckCountdown = c.aCountdown;
    carAI_SetHumanDamage(c.humanDamage);
    carAI_SetUnlimitedWrecks(c.unlimited);
    carAI_numWrecked = c.wreckedBefore;
    Hit(a, b, c.da, c.db, c.aApproaching, c.bApproaching);
    debris_Update();
    const std::vector<std::string> calls = truck_support::TakeCalls();
    std::vector<std::string> sounds;
    for (const std::string& call : calls)
      if (IsWreckSound(call))
        sounds.push_back(call);
    EXPECT_FLOAT_EQ(a->ai.damage, c.aAfter) << c.what;
    EXPECT_FLOAT_EQ(b->ai.damage, c.bAfter) << c.what;
    EXPECT_EQ(a->ai.wreckCountdown, c.wrecked ? 1 : c.aCountdown) << c.what;
    EXPECT_EQ((a->physics->flags & PT_THROWN) != 0, c.wrecked) << c.what << ": thrown";
    EXPECT_EQ(carAI_numWrecked, c.wreckedBefore + (c.wrecked ? 1 : 0)) << c.what;
    EXPECT_EQ(debris_LiveCount(), c.parts) << c.what;
    EXPECT_FLOAT_EQ(b->derbyScore, c.derbyB) << c.what;
    EXPECT_FLOAT_EQ(a->derbyScore, c.derbyA) << c.what;
    EXPECT_EQ(b->hitCount, c.hitsB) << c.what;
    EXPECT_EQ(a->hitCount, 0) << c.what;
    EXPECT_EQ(sounds,
              c.wrecked ? std::vector<std::string>{WRECK_SOUNDS[0]} : std::vector<std::string>{})
        << c.what;
    EXPECT_EQ(truck_support::CarAI().announcements, (c.aFlags | c.bFlags) ? 1 : 0) << c.what;
    EXPECT_TRUE(std::isfinite(a->ai.damage) && a->ai.damage <= 1.0f) << c.what;
    carAI_wreckSoundIndex = 0;
  }
}

// The announcer hears each truck's change of velocity, negative for the one the other drove
// into; the damage halves only the hitter's.
TEST_F(Wreck, TheAnnouncerHearsTheChangesSignedByWhoDroveIntoWhom)
{
  const struct
  {
    int aApproaching, bApproaching;
    float announced[2];
  } cases[] = {{0, 0, {300, 100}}, {1, 0, {300, -100}}, {0, 1, {-300, 100}}, {1, 1, {-300, -100}}};
  for (const auto& c : cases)
  {
    Reset();
    Hit(Racer(0, 0), Racer(1, RACER_HUMAN), 300, 100, c.aApproaching, c.bApproaching);
    EXPECT_EQ(truck_support::CarAI().announced[0], c.announced[0]);
    EXPECT_EQ(truck_support::CarAI().announced[1], c.announced[1]);
  }
}

// Five wrecks over five races: the four sounds in turn, the index kept over the races' resets.
TEST_F(Wreck, TheFourWreckSoundsPlayInTurnAcrossRaces)
{
  carAI_wreckSoundIndex = 0;
  std::vector<std::string> heard;
  for (int race = 0; race < 5; ++race)
  {
    carAI_ModuleReset();
    RacerRecord* a = Racer(0, 0);
    a->ai.damage = 1.0f;
    Hit(a, Racer(1, RACER_HUMAN), 300, 0, 0, 0);
    ASSERT_EQ(a->ai.wreckCountdown, 1) << race;
    for (const std::string& s : Calls("sound_Spawn"))
      if (IsWreckSound(s))
        heard.push_back(s);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{WRECK_SOUNDS[0], WRECK_SOUNDS[1], WRECK_SOUNDS[2],
                                             WRECK_SOUNDS[3], WRECK_SOUNDS[0]}));
  EXPECT_EQ(truck_support::Racers().soundCategory, 6u);
  carAI_wreckSoundIndex = 0;
}

// A human's truck against an object reaches the feedback with both changes of velocity; a
// drone's does not.
TEST_F(Wreck, AnObjectHitReachesTheFeedbackOnlyForAHuman)
{
  static WorldOb object;
  static RigidBody body;
  object = WorldOb{};
  body = RigidBody{};
  object.body = &body;
  body.LinearVelocity_WS[2] = 30.0f;
  for (uint32_t flags : {RACER_HUMAN, RACER_CONVERTED, 0u})
  {
    Reset();
    RacerRecord* r = Racer(0, flags);
    r->physics->body.LinearVelocity_WS[2] = 120.0f;
    const float truckBefore[3] = {0, 0, 200}, objectBefore[3] = {0, 0, 0};
    carAI_OnObjectHit(r, &object, truckBefore, objectBefore);
    EXPECT_EQ(truck_support::CarAI().objectHits, flags == RACER_HUMAN ? 1 : 0) << flags;
    if (flags == RACER_HUMAN)
    {
      EXPECT_FLOAT_EQ(truck_support::CarAI().objectHit[0], 80.0f);
      EXPECT_FLOAT_EQ(truck_support::CarAI().objectHit[1], 30.0f);
    }
  }
}

// A human's truck counts its wreck to 30 and puffs there once; the racer code recovers it.
TEST_F(Wreck, AHumansWreckCountsToThirtyAndPuffsOnce)
{
  RacerRecord* r = Racer(0, RACER_HUMAN);
  r->ai.wreckCountdown = 1;
  int puffs = 0;
  for (int f = 0; f < 40; ++f)
  {
    carAI_UpdateHumanWreck(r);
    puffs += static_cast<int>(Calls("sound_Spawn 1937170347 255 128 240 1").size());
    if (f == 28)
    {
      EXPECT_EQ(puffs, 1) << "at 30";
    }
  }
  EXPECT_EQ(puffs, 1);
  EXPECT_EQ(r->ai.wreckCountdown, 41);
}
} // namespace

// ---- on the generated world: the wreck, the debris ----

namespace
{
// Each racer's wreck comes from its 'D' + colour mesh: a drone's an obstruction of its truck's
// mass, out of every contact until placed; a human's the mesh alone.
TEST_F(WreckOnTrack, EachRacersWreckIsPreparedFromItsWreckMesh)
{
  RacerRecord* human = Make(SETUP_HUMAN | SETUP_LOCAL, 0.0f, 0.0f);
  RacerRecord* drone = Make(0, 40.0f, 0.0f);
  EXPECT_EQ(human->ai.wreck.mesh.get(), obsys_Load("GVVTHRASHD0"));
  EXPECT_EQ(drone->ai.wreck.mesh.get(), obsys_Load("GVVTHRASHD0"));
  EXPECT_EQ(human->ai.wreck.collision.get(), nullptr);
  auto* rec = static_cast<ObjColl*>(drone->ai.wreck.collision.get());
  ASSERT_NE(rec, nullptr) << truck_support::TakeDebugLog();
  EXPECT_TRUE(rec->flags & OBJCOLL_DISABLED);
  ASSERT_NE(drone->ai.wreck.body.get(), nullptr);
  EXPECT_FLOAT_EQ(drone->ai.wreck.body->Mass, drone->physics->data->MASS[0]);
}

// A player rams a worn drone: the drone is thrown, shouts its wreck, and 30 frames on its wreck
// lies where it was, awake and in the world's contacts, while the drone leaves the race.
TEST_F(WreckOnTrack, APlayerRammingAWornDroneWrecksItAndItsWreckTakesItsPlace)
{
  RacerRecord* human = Make(SETUP_HUMAN | SETUP_LOCAL, 0.0f, 300.0f);
  RacerRecord* drone = Make(0, 11.0f, 60.0f);
  carAI_enabled = 1;
  carAI_StartRace();
  drone->ai.damage = 1.0f;
  truck_support::TakeCalls();
  const float* pa = human->truck->orient.pos;
  const float point[3] = {pa[0], pa[1], pa[2] + 6.0f};
  const float normal[3] = {0, 0, -1}, push[3] = {0, 0, -0.5f};
  ObjColl* a = Rec(human);
  ObjColl* b = Rec(drone);
  const ObjCollPairHit handler = syscoll_PairHandler(a->sphereRecord->descriptor.pairClass,
                                                     b->sphereRecord->descriptor.pairClass);
  ASSERT_NE(handler, nullptr);
  handler(a, b, point, normal, push);
  ASSERT_EQ(drone->ai.wreckCountdown, 1) << "wrecked by the hook the race start installed";
  EXPECT_EQ(carAI_numWrecked, 1);
  EXPECT_TRUE(drone->physics->flags & PT_THROWN);
  EXPECT_EQ(Calls("sound_Spawn 34").size(), 1u) << "the first wreck sound";
  EXPECT_EQ(human->ai.damage, 0.0f) << "a drone deals no damage";
  for (int f = 2; f < 30; ++f)
  {
    carAI_Update(drone);
    ASSERT_EQ(drone->ai.wreckCountdown, f);
  }
  EXPECT_TRUE(Calls("sound_Spawn 1937170347").empty()) << "no puff before 30";
  float at[3];
  std::memcpy(at, drone->truck->orient.pos, sizeof(at));
  carAI_Update(drone);
  EXPECT_EQ(drone->ai.wreckCountdown, -1);
  EXPECT_EQ(Calls("sound_Spawn 1937170347 255 128 240 1").size(), 1u) << "the puff";
  EXPECT_TRUE(drone->flags & RACER_PARKED);
  EXPECT_EQ(carAI_numDrones, 0) << "out of the race";
  const WorldOb* wreck = &drone->ai.wreck;
  for (int i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(wreck->orient.pos[i], at[i]);
  EXPECT_FALSE(static_cast<ObjColl*>(wreck->collision.get())->flags & OBJCOLL_DISABLED);
  EXPECT_EQ(wreck->update.get(), reinterpret_cast<void*>(&obstruct_Work));
  bool listed = false;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
    listed = listed || n == wreck;
  EXPECT_TRUE(listed) << "in the world";
  EXPECT_GT(wreck->body->LinearVelocity_WS[1], 0.0f) << "hopping on";
  // The puff particle of type 81 over the wreck, on the side facing the camera.
  ParticleType* puff = particle_FindType(81);
  ASSERT_NE(puff, nullptr);
  const Particle* p = nullptr;
  for (void* n = list_First(&particle_Active); n != nullptr; n = list_Next(&particle_Active, n))
    if (static_cast<Particle*>(n)->type.get() == puff)
      p = static_cast<Particle*>(n);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->userData, Ptr32<RacerRecord>(drone).addr());
  const float r = static_cast<const Mesh*>(drone->truck->mesh.get())->bounds.radius;
  EXPECT_FLOAT_EQ(p->size, 1.75f * r);
  carAI_Update(drone);
  EXPECT_EQ(drone->ai.wreckCountdown, -1) << "placed once";
}

// A 76-part burst throws 75: the kinds in turn from the fan blade, each with its sound, flying
// up 120 ft/s over the truck's velocity and ignoring the truck; one more recycles the oldest.
TEST_F(WreckOnTrack, ABurstOfSeventySixThrowsSeventyFiveAndTheOldestMakesWay)
{
  RacerRecord* drone = Make(0, 40.0f, 100.0f);
  ASSERT_EQ(debris_KindCount(), DEBRIS_KINDS) << "every part mesh generated";
  truck_support::TakeCalls();
  debris_Burst(76, drone);
  EXPECT_EQ(debris_LiveCount(), 0) << "thrown at the upkeep";
  debris_Update();
  EXPECT_EQ(debris_LiveCount(), DEBRIS_POOL);
  EXPECT_EQ(Calls("sound_Spawn").size(), 75u) << "a sound a part";
  std::vector<WorldOb*> parts;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
    if (static_cast<WorldOb*>(n)->draw.get() == reinterpret_cast<void*>(&debris_Draw))
      parts.push_back(static_cast<WorldOb*>(n));
  ASSERT_EQ(parts.size(), 75u);
  const char* names[3] = {"GVXFANBLDHo", "GVXGERWLAHo", "GVXFLYWHLHo"};
  for (int i = 0; i < 12; ++i)
  {
    if (i % 9 < 3)
    {
      EXPECT_EQ(parts[static_cast<size_t>(i)]->mesh.get(), obsys_Load(names[i % 9])) << i;
    }
  }
  const RigidBody* body = parts[0]->body.get();
  ASSERT_NE(body, nullptr);
  EXPECT_FLOAT_EQ(body->LinearVelocity_WS[1], 120.0f);
  EXPECT_FLOAT_EQ(body->LinearVelocity_WS[2], 95.0f);
  EXPECT_EQ(parts[0]->scale, DEBRIS_SCALE);
  EXPECT_EQ(static_cast<ObstructData*>(parts[0]->record.get())->ignored.get(), drone->truck.get());
  gameloop_AdvanceFrame(1, 0);
  debris_Burst(1, drone);
  debris_Update();
  EXPECT_EQ(debris_LiveCount(), DEBRIS_POOL);
  bool first = false;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
    first = first || n == parts[0];
  EXPECT_TRUE(first) << "the oldest's record thrown again, at the list's end";
  EXPECT_EQ(list_GetTail(&worldob_Active), parts[0]);
}

// A part lives 1,061 frames: drawn whole to 1,000, fading over the last 60, removed at 1,061.
TEST_F(WreckOnTrack, APartFadesAfterAThousandFramesAndGoesAt1061)
{
  RacerRecord* drone = Make(0, 40.0f, 0.0f);
  debris_Burst(1, drone);
  debris_Update();
  ASSERT_EQ(debris_LiveCount(), 1);
  gameloop_AdvanceFrame(1060, 0);
  debris_Update();
  EXPECT_EQ(debris_LiveCount(), 1) << "1060 frames old";
  gameloop_AdvanceFrame(1, 0);
  debris_Update();
  EXPECT_EQ(debris_LiveCount(), 0) << "1061 frames old";
  const struct
  {
    uint32_t age;
    float alpha;
  } cases[] = {{0, 1.0f}, {1000, 1.0f}, {1030, 0.5f}, {1059, 1.0f / 60.0f}, {1100, 0.0f}};
  for (const auto& c : cases)
    EXPECT_NEAR(debris_Alpha(c.age), c.alpha, 1e-6f) << c.age;
}
} // namespace

// The phases of a point's smoke: after a gap (or at a new highest damage) the truck smokes for
// the next count, after smoking a gap follows; in the range's upper half both are smoking.
TEST(Smoke, HeavierDamageSmokesLongerWithShorterGaps)
{
  const struct
  {
    const char* what;
    bool afterSmoking;
    float x, r;
    int frames;
  } cases[] = {
      // The engine point's range 0.4-1.5: just above 0.4, a long gap and a short puff.
      {"a gap just above the low end", true, 0.01f, 1.0f, -(7 + 238)},
      {"smoking just above the low end", false, 0.01f, 1.0f, 8},
      // Near 1.4 (x 1.0 of 1.1): both phases smoke, the second long.
      {"the first smoking phase near the top", true, 1.0f, 1.0f, -(7 + 44)},
      {"the second smoking phase near the top", false, 1.0f, 1.0f, 7 + 198},
      {"r = 0 is the shortest", true, 0.5f, 0.0f, -7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(smoke_NextPhase(c.afterSmoking, c.x, 1.1f, c.r), c.frames) << c.what;
}

View s_view;

// Racers on the demo road, their particles run for a number of frames: the puffs their points
// give, and a wreck's flame.
class SmokeOnTrack : public WreckOnTrack
{
protected:
  void SetUp() override
  {
    WreckOnTrack::SetUp();
    // The particles run under a camera: one looking at the road from beside it.
    gfx_SetProjection(16384, 100000.0f);
    truck_support::LookAt(&s_view, 5900.0f, 40.0f, 500.0f, 6020.0f, 2.7f, 500.0f);
  }
  // The puffs alive summed over `frames` frames.
  static int Run(int frames)
  {
    int sum = 0;
    for (int f = 0; f < frames; ++f)
    {
      gameloop_AdvanceFrame(1, 0);
      particle_UpdateAll();
      particle_FreeFrameSlots();
      sum += smoke_PuffCount();
    }
    return sum;
  }
  static int Flames() { return smoke_FlameCount(); }
};

TEST_F(SmokeOnTrack, OnlyDamagedTrucksSmokeAndNeverThisUnitsOwn)
{
  const struct
  {
    const char* what;
    uint16_t flags;
    int mode;
    float damage;
    bool smokes;
  } cases[] = {
      {"an undamaged drone", 0, 0, 0.0f, false},
      {"a drone near 1.4", 0, 0, 1.4f, true},
      {"this unit's truck near 1.4", SETUP_HUMAN | SETUP_LOCAL, 1, 1.4f, false},
      {"a linked human near 1.4", SETUP_HUMAN | SETUP_LINKED, 0, 1.4f, false},
      {"a linked human near 1.4 in the derby", SETUP_HUMAN | SETUP_LINKED, 1, 1.4f, true},
  };
  for (const auto& c : cases)
  {
    SetUp();
    truck_support::Racers().raceMode = c.mode;
    RacerRecord* r = Make(c.flags, 500.0f, 0.0f);
    ASSERT_EQ(r->ai.damage, 0.0f) << "the set-up clears it";
    r->ai.damage = c.damage;
    const int puffs = Run(120);
    EXPECT_EQ(puffs > 0, c.smokes) << c.what << ": " << puffs;
    TearDown();
  }
}

// Both damages lie in the front point's range (0-1.4) and the engine point's (0.4-1.5): near
// the bottom of the engine's, near the top of both.
TEST_F(SmokeOnTrack, JustOverFourTenthsPuffsRarelyNearOnePointFourAlmostAlways)
{
  auto puffs = [&](float damage)
  {
    SetUp();
    RacerRecord* r = Make(0, 500.0f, 0.0f);
    r->ai.damage = damage;
    const int n = Run(900);
    TearDown();
    return n;
  };
  const int low = puffs(0.41f), high = puffs(1.39f);
  EXPECT_GT(low, 0);
  EXPECT_GT(high, 2 * low) << low << " " << high;
}

TEST_F(SmokeOnTrack, APlacedWreckBurnsWithOneFlame)
{
  RacerRecord* r = Make(0, 500.0f, 0.0f);
  r->ai.damage = 1.0f;
  Run(10);
  EXPECT_EQ(Flames(), 0) << "no flame before the wreck is placed";
  std::memcpy(&r->ai.wreck.orient, &r->truck->orient, sizeof(Orient));
  r->ai.wreckCountdown = -1;
  Run(2);
  EXPECT_EQ(r->ai.wreckCountdown, -2) << "the flame lit, the point goes on burning";
  Run(60);
  EXPECT_EQ(Flames(), 1);
  // The flame stays 5 over the wreck's point.
  for (void* q = list_First(&particle_Active); q != nullptr; q = list_Next(&particle_Active, q))
    if (auto* f = static_cast<Particle*>(q);
        f->workHook.get() == reinterpret_cast<void*>(&smoke_FlameKeeper))
    {
      const auto* owner = Ptr32<Particle>(f->userData).get();
      EXPECT_FLOAT_EQ(f->xform.trans[1], owner->orient.pos[1] + 5.0f);
      EXPECT_GT(owner->orient.pos[1], r->ai.wreck.orient.pos[1]);
    }
  smoke_Reset();
  EXPECT_EQ(Flames() + smoke_PuffCount(), 0) << "the module reset clears the smoke";
}
