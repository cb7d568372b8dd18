// powerup_test.cpp -- power-ups: the lap rules per racer slot, the amounts each kind feeds
// (ten times for a racer not human-driven, within the slot's capacity), the off switch, and the
// float kinds' reach. Records in the static image, no world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "truck/engine/actsys.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/orient.h"
#include "truck/engine/worldob.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/physics.h"
#include "truck/sim/powerup.h"
#include "truck/sim/racer.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
PowerupRecord s_record;
RacerRecord s_racer;
WorldOb s_truck, s_powerup;
Mesh s_mesh;
SysColl s_truckSc, s_powerupSc;
ObjColl s_truckRec, s_powerupRec;

class Powerups : public ::testing::Test
{
protected:
  void SetUp() override
  {
    powerup_ModuleInit();
    powerup_SetDroneCollect(0);
    truck_support::Racers() = truck_support::RacerStandins{};
    s_record = PowerupRecord{};
    for (int8_t& l : s_record.lapsTaken)
      l = -1;
    s_racer = RacerRecord{};
    s_racer.flags = RACER_HUMAN | RACER_LOCAL;
    s_racer.lap = 1;
    s_racer.nitro = PowerupSlot{0, 0, POWERUP_EMPTY, 0.0f, 20.0f};
    s_racer.second = PowerupSlot{1, 0, POWERUP_EMPTY, 0.0f, 50.0f};
    s_truck = WorldOb{};
    s_truck.owner = &s_racer;
    s_truck.mesh = &s_mesh;
    s_powerup = WorldOb{};
    s_powerup.owner = &s_record;
    s_record.object = &s_powerup;
    truck_support::TakeCalls();
  }
  // A truck record and a power-up record of the type, as the pass pairs them.
  static void Pair(uint32_t type, uint8_t truckClass)
  {
    s_truckSc = SysColl{};
    s_truckSc.descriptor = *gamecoll_GetType(truckClass == 2 ? 19 : 20);
    s_truckSc.record = &s_truckRec;
    s_truckRec = ObjColl{};
    s_truckRec.object = &s_truck;
    s_truckRec.sphereRecord = &s_truckSc;
    s_powerupSc = SysColl{};
    s_powerupSc.descriptor = *gamecoll_GetType(type);
    s_powerupSc.record = &s_powerupRec;
    s_powerupRec = ObjColl{};
    s_powerupRec.object = &s_powerup;
    s_powerupRec.sphereRecord = &s_powerupSc;
  }
};

// A power-up taken on lap 2 comes again on lap 3, never twice on one lap; a single-lap one
// with appearance lap 2 is there only on lap 2; one from lap 2 on is not there on lap 1.
TEST_F(Powerups, LapRulesPerRacerSlot)
{
  const struct
  {
    uint8_t appearance;
    uint16_t flags;
    int lap;
    int slot;
    int taken; // 0 taken, 1 refused
  } steps[] = {
      {0, 0, 2, 0, 0},
      {0, 0, 2, 0, 1},
      {0, 0, 2, 1, 0},
      {0, 0, 3, 0, 0},
      {0, 0, 3, 0, 1},
      {2, POWERUP_SINGLE_LAP, 1, 0, 1},
      {2, POWERUP_SINGLE_LAP, 2, 0, 0},
      {2, POWERUP_SINGLE_LAP, 2, 0, 1},
      {2, POWERUP_SINGLE_LAP, 3, 0, 1},
      {2, POWERUP_SINGLE_LAP, 3, 5, 1},
      {2, 0, 1, 2, 1},
      {2, 0, 3, 2, 0},
      {2, 0, 4, 2, 0},
  };
  uint8_t appearance = 255;
  uint16_t flags = 0xffff;
  for (const auto& s : steps)
  {
    if (s.appearance != appearance || s.flags != flags)
    {
      SetUp();
      appearance = s.appearance, flags = s.flags;
      s_record.appearanceLap = appearance, s_record.flags = flags;
    }
    EXPECT_EQ(powerup_Take(&s_record, s.lap, s.slot, 1), s.taken)
        << "appearance " << int(s.appearance) << " flags " << s.flags << " lap " << s.lap
        << " slot " << s.slot;
  }
}

// Each kind feeds its slot: small and medium nitro alike 3.0 s, large 6.0; the tyres 4, 7, 10;
// a drone (allowed to collect) or a converted racer ten times as much, within the capacity.
TEST_F(Powerups, EachKindFeedsItsSlotWithinItsCapacity)
{
  const struct
  {
    uint32_t flags;
    uint32_t type;
    float nitro, second;
  } cases[] = {
      {RACER_HUMAN, 1, 3.0f, 0.0f},  {RACER_HUMAN, 5, 3.0f, 0.0f},
      {RACER_HUMAN, 9, 6.0f, 0.0f},  {RACER_HUMAN, 10, 0.0f, 4.0f},
      {RACER_HUMAN, 14, 0.0f, 7.0f}, {RACER_HUMAN, 18, 0.0f, 10.0f},
      {0, 12, 0.0f, 50.0f},          {RACER_CONVERTED, 2, 20.0f, 0.0f},
      {RACER_HUMAN, 19, 0.0f, 0.0f},
  };
  powerup_SetDroneCollect(1);
  for (const auto& c : cases)
  {
    SetUp();
    powerup_SetDroneCollect(1);
    s_racer.flags = c.flags;
    EXPECT_EQ(powerup_Collect(c.type, nullptr, &s_truck), c.type <= 18 ? 1 : 0) << c.type;
    EXPECT_FLOAT_EQ(s_racer.nitro.amount, c.nitro) << c.flags << " " << c.type;
    EXPECT_FLOAT_EQ(s_racer.second.amount, c.second) << c.flags << " " << c.type;
  }
  // Without the switch a drone takes nothing.
  SetUp();
  s_racer.flags = 0;
  EXPECT_EQ(powerup_Collect(12, nullptr, &s_truck), 0);
  EXPECT_EQ(s_racer.second.amount, 0.0f);
}

// Through the pass's pair: the power-up's type collected once a lap, this unit's nitro audited
// and announced; switched off, or in a race without power-ups, nothing.
TEST_F(Powerups, ThePairCollectsOnceALapUnlessSwitchedOff)
{
  Pair(3, 2);
  gamecoll_SetHandlers();
  ASSERT_EQ(syscoll_PairHandler(4, 2), &powerup_CollideCallback);
  ASSERT_EQ(syscoll_PairHandler(2, 4), &powerup_CollideCallback);
  const float p[3] = {0, 0, 0};
  powerup_CollideCallback(&s_powerupRec, &s_truckRec, p, p, p);
  EXPECT_FLOAT_EQ(s_racer.nitro.amount, 6.0f);
  const std::vector<std::string> calls = truck_support::TakeCalls();
  EXPECT_EQ(calls, (std::vector<std::string>{"raceflow_PickupSound", "audits_AddPowerups 6",
                                             "race_MsgNitro 2"}));
  powerup_CollideCallback(&s_truckRec, &s_powerupRec, p, p, p);
  EXPECT_FLOAT_EQ(s_racer.nitro.amount, 6.0f) << "not twice on one lap";
  s_racer.lap = 2;
  powerup_SetDisabled(1);
  powerup_CollideCallback(&s_powerupRec, &s_truckRec, p, p, p);
  EXPECT_FLOAT_EQ(s_racer.nitro.amount, 6.0f) << "switched off";
  powerup_SetDisabled(0);
  truck_support::Racers().gameFlags = 0;
  powerup_CollideCallback(&s_powerupRec, &s_truckRec, p, p, p);
  EXPECT_FLOAT_EQ(s_racer.nitro.amount, 6.0f) << "a race without power-ups";
  truck_support::Racers().gameFlags = 1;
  powerup_CollideCallback(&s_powerupRec, &s_truckRec, p, p, p);
  EXPECT_FLOAT_EQ(s_racer.nitro.amount, 12.0f) << "lap 2";
}

// A float kind ("SFLTNTRO") pairs only with a truck that reaches up to it: the power-up's
// height less its radius no more than the truck's height plus its mesh's size; the plain kind
// at any height; nothing but a truck ever.
TEST_F(Powerups, AFloatPowerupIsTakenOnlyByATruckThatReachesIt)
{
  s_mesh.bounds.radius = 5.0f;
  s_powerup.localSphere[3] = 2.0f;
  s_truck.orient.pos[1] = 3.0f;
  const struct
  {
    uint32_t type;
    float height;
    uint8_t otherClass;
    int pairs;
  } cases[] = {
      {4, 10.0f, 2, 1}, {4, 10.01f, 2, 0}, {4, 30.0f, 3, 0}, {1, 30.0f, 2, 1}, {4, 5.0f, 0, 0}};
  for (const auto& c : cases)
  {
    Pair(c.type, 2);
    s_truckSc.descriptor.pairClass = c.otherClass;
    s_powerup.orient.pos[1] = c.height;
    EXPECT_EQ(gamecoll_PowerupPairTest(&s_powerupSc, &s_truckSc), c.pairs)
        << c.type << " at " << c.height << " class " << int(c.otherClass);
  }
}
} // namespace

// The class's objects: the instance's flag word read into the record, the object hidden while
// unavailable to this unit's racer and ghosted while it cannot take it, a bob carrying it about
// its home in its own frame, and the spin advancing once a frame.
class PowerupObjects : public Powerups
{
protected:
  void SetUp() override
  {
    Powerups::SetUp();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    s_object = WorldOb{};
    s_object.scale = 1.0f;
    orient_ResetRotation(&s_object.orient);
    s_object.orient.pos[0] = 100.0f, s_object.orient.pos[2] = -40.0f;
    orient_SetRotationY(&s_object.orient, 16384);
    s_instance = R2Instance{};
    gameloop_Clock.frameSeconds = 1.0f / 30.0f;
  }
  static uint8_t s_heap[1 << 14];
  static WorldOb s_object;
  static R2Instance s_instance;
};
uint8_t PowerupObjects::s_heap[1 << 14];
WorldOb PowerupObjects::s_object;
R2Instance PowerupObjects::s_instance;

TEST_F(PowerupObjects, TheFlagWordGivesTheLapsAndTheBob)
{
  const struct
  {
    uint32_t word;
    uint8_t appearance, bob;
    uint16_t flags;
  } cases[] = {{0, 0, 0, 0},
               {2u << 17, 2, 0, 0},
               {3u << 17 | 1u << 20, 3, 0, POWERUP_SINGLE_LAP},
               {2u << 21, 0, 2, 0},
               {7u << 17 | 1u << 20 | 15u << 21 | 0xFFFFu << 1, 7, 15, POWERUP_SINGLE_LAP}};
  int n = 0;
  for (const auto& c : cases)
  {
    s_instance.value = c.word;
    powerup_Init(&s_object, &s_instance);
    ++n;
    const auto* r = static_cast<const PowerupRecord*>(s_object.owner.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->appearanceLap, c.appearance) << std::hex << c.word;
    EXPECT_EQ(r->bob, c.bob) << std::hex << c.word;
    EXPECT_EQ(r->flags, c.flags) << std::hex << c.word;
    for (int8_t l : r->lapsTaken)
      EXPECT_EQ(l, -1);
    EXPECT_EQ(r->object.get(), &s_object);
    EXPECT_EQ(powerup_First(), r) << "pushed on the list";
  }
  EXPECT_EQ(powerup_ListCount(), n);
  // Disabled, the object is hidden from the start.
  powerup_SetDisabled(1);
  s_object.flags = 0;
  powerup_Init(&s_object, &s_instance);
  EXPECT_TRUE(s_object.flags & WOB_INACTIVE);
}

TEST_F(PowerupObjects, HiddenUnlessAvailableGhostedOnceTaken)
{
  s_instance.value = 2u << 17; // from lap 2 on
  powerup_Init(&s_object, &s_instance);
  auto* r = static_cast<PowerupRecord*>(s_object.owner.get());
  powerup_SetLocalRacer(&s_racer);
  s_racer.lap = 1;
  powerup_Work(&s_object);
  EXPECT_TRUE(s_object.flags & WOB_HIDDEN) << "not yet";
  s_racer.lap = 2;
  powerup_Work(&s_object);
  EXPECT_FALSE(s_object.flags & (WOB_HIDDEN | POWERUP_GHOST));
  r->lapsTaken[s_racer.slot] = 2;
  powerup_Work(&s_object);
  EXPECT_FALSE(s_object.flags & WOB_HIDDEN);
  EXPECT_TRUE(s_object.flags & POWERUP_GHOST) << "taken on this lap";
  s_racer.lap = 3;
  powerup_Work(&s_object);
  EXPECT_FALSE(s_object.flags & POWERUP_GHOST) << "there again on the next";
}

// The bobs at the frame counter's time (768 units a frame), carried from the home's frame: the
// object turned a quarter about y, bob 1's x offset lands along the world's -z.
TEST_F(PowerupObjects, TheBobsFollowTheFrameCounterInTheObjectsOwnFrame)
{
  s_instance.value = 1u << 21;
  powerup_Init(&s_object, &s_instance);
  for (uint32_t frame : {0u, 5u, 21u, 100u})
  {
    gameloop_Clock.frameCounter = frame;
    powerup_AnimateBobs();
    const auto t = static_cast<int32_t>(frame * 768u);
    const float* b1 = powerup_BobOffset(1);
    const float* b2 = powerup_BobOffset(2);
    const float* b3 = powerup_BobOffset(3);
    EXPECT_FLOAT_EQ(b1[0], 96.0f * math_Sin(t)) << frame;
    EXPECT_FLOAT_EQ(b2[0], 128.0f * math_Sin(t >> 1)) << frame;
    EXPECT_FLOAT_EQ(b2[2], 64.0f * math_Sin(t)) << frame;
    EXPECT_FLOAT_EQ(b3[0], 96.0f * math_Sin(t)) << frame;
    EXPECT_FLOAT_EQ(b3[2], 96.0f * math_Cos(t)) << frame;
    powerup_Work(&s_object);
    float expect[3];
    const auto* r = static_cast<const PowerupRecord*>(s_object.owner.get());
    orient_LocalToWorld(expect, b1, &r->home);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(s_object.orient.pos[k], expect[k], 1e-3f) << frame << " " << k;
  }
  EXPECT_EQ(powerup_BobOffset(0), nullptr);
  EXPECT_EQ(powerup_BobOffset(4), nullptr);
}

// The shared spin advances once a frame however many power-ups work in it.
TEST_F(PowerupObjects, TheSpinAdvancesOnceAFrame)
{
  powerup_Init(&s_object, &s_instance);
  WorldOb other = s_object;
  gameloop_Clock.frameCounter = 7;
  powerup_Work(&s_object);
  const float first = s_object.orient.rot[0];
  powerup_Work(&other);
  powerup_Work(&s_object);
  EXPECT_FLOAT_EQ(s_object.orient.rot[0], first) << "the same frame";
  gameloop_Clock.frameCounter = 8;
  powerup_Work(&s_object);
  EXPECT_NE(s_object.orient.rot[0], first);
}

// A lifted truck takes the cans it passes over: within its radius and the can's first sphere's
// (10 + 2 ft) across the ground for the plain and float kinds, a float one only while it hangs
// less than the truck's radius above it, the ext kinds within that in full; never the tyres.
TEST_F(PowerupObjects, ALiftedTruckTakesTheNitroCansUnderIt)
{
  static CollSphere sphere{0, 0, 2.0f, {0, 0, 0}};
  static CollSphereSet set{1, &sphere};
  static Mesh canMesh;
  static PhysTruck physics;
  canMesh = Mesh{};
  canMesh.attachments = &set;
  physics = PhysTruck{};
  physics.gameColl = &s_truckRec;
  const struct
  {
    uint32_t type;
    float dx, dy, dz;
    float nitro, second;
  } cases[] = {
      {1, 11.9f, 50.0f, 0.0f, 3.0f, 0.0f}, {1, 0.0f, 0.0f, 12.1f, 0.0f, 0.0f},
      {4, 8.0f, 9.9f, 8.0f, 3.0f, 0.0f},   {4, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f},
      {5, 1.0f, -30.0f, 1.0f, 3.0f, 0.0f}, {9, 0.0f, 11.9f, 0.0f, 6.0f, 0.0f},
      {7, 8.0f, 8.0f, 8.0f, 0.0f, 0.0f},   {10, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases)
  {
    SetUp();
    s_racer.physics = &physics;
    s_racer.truck = &s_truck;
    s_truck.localSphere[3] = 10.0f;
    s_truck.orient.pos[0] = 5.0f, s_truck.orient.pos[1] = 1.0f, s_truck.orient.pos[2] = 7.0f;
    s_instance.value = 0;
    s_object.mesh = &canMesh;
    powerup_Init(&s_object, &s_instance);
    s_object.orient.pos[0] = 5.0f + c.dx, s_object.orient.pos[1] = 1.0f + c.dy;
    s_object.orient.pos[2] = 7.0f + c.dz;
    Pair(c.type, 2);
    s_powerupRec.object = &s_object;
    s_object.collision = &s_powerupRec;
    s_truck.collision = &s_truckRec;
    // Once a lap however many frames it passes over.
    for (int frame = 0; frame < 2; ++frame)
      powerup_CollectUnder(&s_racer);
    EXPECT_FLOAT_EQ(s_racer.nitro.amount, c.nitro)
        << "type " << c.type << " at " << c.dx << " " << c.dy << " " << c.dz;
    EXPECT_FLOAT_EQ(s_racer.second.amount, c.second) << "type " << c.type;
  }
  // The start line's reward is a large nitro with no can.
  SetUp();
  s_racer.truck = &s_truck;
  powerup_CollectStart(&s_racer);
  EXPECT_FLOAT_EQ(s_racer.nitro.amount, 6.0f);
}
