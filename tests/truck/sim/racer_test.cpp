// racer_test.cpp -- racers made from set-up entries over the generated world: the flags each
// entry's bits give the racer and its physics, the power-up capacities, the truck's body, its
// animation records, the wheel layout measured from them, the shadow and level of detail of the
// local player and the others, the lamps taken from the mesh, all or nothing on a short heap; the
// truck put into the world with its controllers and wind source; tags, chrome and the module's
// reset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tests/truck/engine/draw_fixture.h"
#include "tests/truck/engine/world_fixture.h"
#include "tools/mktruckdata/truck_assets.h"
#include "tools/mktruckdata/truck_body.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/shadow.h"
#include "truck/engine/tmu.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldlight.h"
#include "truck/sim/physdata.h"
#include "truck/sim/carai.h"
#include "truck/sim/racecam.h"
#include "truck/sim/deform.h"
#include "truck/sim/racer.h"
#include "truck/sim/rsound.h"
#include "truck/sim/racer_calls.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"
#include "truck/sim/trucks.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
Mesh s_top, s_lower;
LightDef s_lights[8];
uint32_t s_spheres[4];

// Lights of kinds 100 (five), 200 (two) and another, interleaved.
void MakeMesh()
{
  s_top = Mesh{}, s_lower = Mesh{};
  const uint8_t kinds[8] = {100, 200, 100, 7, 100, 100, 200, 100};
  for (int i = 0; i < 8; ++i)
  {
    s_lights[i] = LightDef{};
    s_lights[i].kind = kinds[i];
    s_lights[i].range = 10.0f + static_cast<float>(i);
    s_lights[i].intensity = 0.5f;
    s_lights[i].colour[0] = static_cast<float>(i);
  }
  s_top.lights = s_lights;
  s_top.lightCount = 8;
  s_top.bounds.centre[1] = 3.0f;
  s_top.bounds.radius = 9.0f;
  s_top.attachments = s_spheres;
  s_top.nextLod = &s_lower;
}

int LevelsOf(const TruckAnimRecord* r)
{
  int n = 0;
  for (; r != nullptr; r = r->next.get())
    ++n;
  return n;
}

class Racers : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_test::OpenWorld("racer", truck_test::Demo());
    truckanim_ModuleReset();
    shadow_ModuleInit();
    shadow_ModuleReset();
    surface_ModuleInit();
    physdata_ModuleInit();
    racer_ModuleInit();
    truck_support::Racers() = truck_support::RacerStandins{};
    truck_support::TakeCalls();
    truck_support::TakeDebugLog();
  }

  // Truck 12 has four paint schemes: the entry's colour is one of them.
  static RacerRecord* Make(uint16_t flags, uint8_t truck = 12, uint8_t slot = 5, uint8_t colour = 2)
  {
    static RacerSetupEntry entry;
    entry = RacerSetupEntry{flags, colour, truck, slot, {}, nullptr};
    entry.racer = racer_Create(&entry);
    return entry.racer.get();
  }
};

// Each set-up entry's bits: the racer's flags, its physics flags (set after the physics
// set-up clears them), its capacities, its shadow and the level of detail it draws.
TEST_F(Racers, SetupBitsGiveTheRacerAndItsPhysicsTheirFlags)
{
  const struct
  {
    const char* what;
    uint16_t setup;
    uint32_t racer, physicsSet, physicsClear;
    float nitro, second;
    bool shadow, lower;
  } cases[] = {
      {"drone", 0, 0, 0x40040, PT_HUMAN | 0x8000000, 15.6f, 26.0f, true, true},
      {"manual drone", SETUP_MANUAL, RACER_MANUAL, 0x40040, PT_HUMAN, 15.6f, 26.0f, true, true},
      {"local player", SETUP_HUMAN | SETUP_LOCAL, RACER_HUMAN | RACER_LOCAL, PT_HUMAN | 0x8000000,
       0x40040 | 0x4000000, 12.0f, 20.0f, false, false},
      {"linked human", SETUP_HUMAN | SETUP_LINKED, RACER_HUMAN | RACER_LINKED, 0,
       0x40040 | PT_HUMAN, 12.0f, 20.0f, true, true},
      {"parked, converted", SETUP_PARKED | SETUP_CONVERTED, RACER_PARKED | RACER_CONVERTED, 0x40040,
       0, 15.6f, 26.0f, true, true},
  };
  for (const auto& c : cases)
  {
    racer_ModuleReset();
    RacerRecord* r = Make(c.setup);
    ASSERT_NE(r, nullptr) << c.what;
    const PhysTruck* p = r->physics.get();
    EXPECT_EQ(r->flags, c.racer) << c.what;
    EXPECT_EQ(p->flags & c.physicsSet, c.physicsSet) << c.what;
    EXPECT_EQ(p->flags & c.physicsClear, 0u) << c.what;
    EXPECT_FLOAT_EQ(r->nitro.capacity, c.nitro) << c.what;
    EXPECT_FLOAT_EQ(r->second.capacity, c.second) << c.what;
    EXPECT_EQ(r->nitro.state, POWERUP_EMPTY);
    EXPECT_EQ(r->second.kind, 1);
    EXPECT_EQ(r->shadow.get() != nullptr, c.shadow) << c.what;
    // The body's levels, each with its records: the others draw the second, its top level's
    // collision spheres with it; the local player the top.
    const WorldOb* ob = r->truck.get();
    const TruckAnimRecord* records = r->truckTextures.get();
    ASSERT_NE(records, nullptr) << c.what << truck_support::TakeDebugLog();
    Mesh* top = records->mesh.get();
    EXPECT_EQ(top->nextLod.get(), nullptr) << c.what << ": the levels unlinked";
    if (c.lower)
    {
      ASSERT_EQ(LevelsOf(records), truckbody::Levels(12)) << c.what;
      const Mesh* lower = records->next->mesh.get();
      EXPECT_EQ(ob->mesh.get(), lower) << c.what;
      EXPECT_EQ(lower->attachments.get(), top->attachments.get()) << c.what;
    }
    else
      EXPECT_EQ(ob->mesh.get(), top) << c.what;
    EXPECT_EQ(racer_State.local.get() == r, (c.setup & SETUP_LOCAL) != 0) << c.what;
    // The record's own fields.
    EXPECT_EQ(r->slot, 5);
    EXPECT_EQ(r->place, 5);
    EXPECT_EQ(r->truckType, 12);
    EXPECT_EQ(r->colourChar, '2');
    EXPECT_EQ(ob->owner.get(), r);
    EXPECT_EQ(ob->instanceWord, 12);
    EXPECT_EQ(p->controls.get(), &r->controls);
    EXPECT_EQ(p->truckOb.get(), ob);
    EXPECT_EQ(r->offPathCountdown, 10);
    EXPECT_EQ(r->stuckCountdown, 60);
    EXPECT_FLOAT_EQ(r->stuckRadius2, top->bounds.radius * top->bounds.radius);
    EXPECT_FLOAT_EQ(r->stuckCentre[1], top->bounds.centre[1]);
  }
  // In the demo the local player's physics has the other mark.
  truck_support::Racers().demo = true;
  RacerRecord* r = Make(SETUP_HUMAN | SETUP_LOCAL);
  EXPECT_EQ(r->physics->flags & 0xC000000u, 0x4000000u);
}

// What creation leaves of the truck: its body, records, draw and the physics' wheels as the
// generated body measures them; a truck with no body gets none of them and a wheel layout of
// zeros. The other modules are called in order.
TEST_F(Racers, CreationLeavesTheTrucksBodyRecordsAndWheels)
{
  const std::string letter(1, static_cast<char>(trucks_Info[4].idLetter));
  const struct
  {
    const char* what;
    uint16_t setup;
    uint8_t truck;
    bool body;
    std::vector<std::string> calls;
  } cases[] = {
      {"drone", 0, 4, true, {}},
      {"local player", SETUP_HUMAN | SETUP_LOCAL, 4, true, {}},
      {"no such truck", 0, TRUCKS_COUNT, false, {}},
  };
  rsound_ModuleInit();
  for (const auto& c : cases)
  {
    racecam_ModuleInit();
    RacerRecord* r = Make(c.setup, c.truck, 1, 0);
    ASSERT_NE(r, nullptr) << c.what;
    EXPECT_EQ(truck_support::TakeCalls(), c.calls) << c.what;
    // The racer sounds set up on the truck's own engine layers and the racer's voices.
    const RacerSoundState* sound = rsound_State(r);
    EXPECT_EQ(sound->voiceMask, (c.setup & SETUP_LOCAL) ? 0xFFF7FFFCu : 0xFFF7FFC0u) << c.what;
    EXPECT_EQ(sound->layers[3].sampleId != 0, c.body) << c.what;
    EXPECT_EQ(sound->layers[0].owner.get(), r) << c.what;
    EXPECT_EQ(r->physics->wheels[2].soundSurface, -1) << c.what;
    // The local player's truck cameras are its letter's object's, all but the last.
    const bool local = (c.setup & SETUP_LOCAL) != 0;
    EXPECT_EQ(racecam_State.truckCount, local ? 3 : 0) << c.what << " (truck " << letter << ")";
    if (local)
    {
      EXPECT_STREQ(racecam_State.truckTable[1].name, "OVERHEAD") << c.what;
    }
    const WorldOb* ob = r->truck.get();
    const PhysTruck* p = r->physics.get();
    EXPECT_EQ(ob->mesh.get() != nullptr, c.body) << c.what;
    EXPECT_EQ(r->truckTextures.get() != nullptr, c.body) << c.what;
    EXPECT_EQ(ob->draw.get(), c.body ? reinterpret_cast<void*>(&racer_DrawTruck) : nullptr)
        << c.what;
    // A dent record for each part of the body it drives with, none without one.
    uint32_t records = 0;
    for (auto* d = static_cast<DeformRecord*>(r->deformation.get()); d; d = d->next.get())
    {
      EXPECT_EQ(d->mesh.get(), ob->mesh.get()) << c.what;
      EXPECT_EQ(d->part, records++) << c.what;
    }
    EXPECT_EQ(records, c.body ? static_cast<const Mesh*>(ob->mesh.get())->partCount : 0u) << c.what;
    for (int k = 0; k < 4; ++k)
    {
      const truckbody::Wheel& w = c.body ? truckbody::WHEELS[k] : truckbody::Wheel{};
      // The physics keeps a wheel's attachment point in body space at its rest height.
      EXPECT_FLOAT_EQ(p->wheels[k].attach[0], w.x) << c.what << " wheel " << k;
      EXPECT_FLOAT_EQ(p->wheels[k].attach[2], w.z) << c.what << " wheel " << k;
      EXPECT_FLOAT_EQ(p->wheels[k].radius, w.radius) << c.what << " wheel " << k;
      EXPECT_FLOAT_EQ(p->wheels[k].width, 2.0f * w.halfWidth) << c.what << " wheel " << k;
    }
    // The racer's collision type: a human's or a drone's.
    const auto* coll = static_cast<const ObjColl*>(p->gameColl.get());
    ASSERT_NE(coll, nullptr) << c.what;
    EXPECT_EQ(ob->collision.get(), coll) << c.what;
    EXPECT_EQ(coll->sphereRecord->descriptor.id, (c.setup & SETUP_HUMAN) ? 19 : 20) << c.what;
  }
}

// The draw poses the wheels from the physics' display values: the front pair steered by the
// controls (7281 units at full lock), the spin angle's low 16 bits, each wheel's suspension;
// the axles between them. The poses match the truck animation's own for those values.
TEST_F(Racers, TheDrawPosesTheWheelsFromThePhysicsDisplay)
{
  const struct
  {
    const char* what;
    float steering;
    uint32_t spin[4];
    float suspension[4];
  } cases[] = {
      {"straight, at rest", 0.0f, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"full lock left, turning", -1.0f, {0x14000, 0x2000, 0xFFFF8000, 0x30000}, {-1, 1, 0.5f, 0}},
      {"half right", 0.5f, {0x800, 0x800, 0x800, 0x800}, {0.25f, 0.25f, -0.5f, -0.5f}},
  };
  // The frame packet begun as the frame's start leaves it, the camera behind the truck.
  truck_test::BeginFramePacket();
  static View view;
  gfx_SetProjection(16384, 100000.0f);
  truck_support::LookAt(&view, 0, 12, -30, 0, 0, 0);
  RacerRecord* r = Make(0);
  ASSERT_NE(r->truckTextures.get(), nullptr);
  WorldOb* ob = r->truck.get();
  for (const auto& c : cases)
  {
    r->controls.steering = c.steering;
    for (int k = 0; k < 4; ++k)
    {
      r->physics->wheels[k].displaySpin = c.spin[k];
      r->physics->wheels[k].displaySuspension = c.suspension[k];
    }
    truck_support::TakeCalls();
    const uint32_t before = dmaPktCount();
    racer_DrawTruck(ob);
    EXPECT_GT(dmaPktCount(), before) << c.what << ": the truck drawn";
    EXPECT_TRUE(truck_support::TakeCalls().empty()) << c.what;
    std::vector<TruckPartSlot> drawn(truckanim_Slots, truckanim_Slots + TRUCKANIM_SLOTS);
    // The same level posed by hand.
    auto* level = static_cast<Mesh*>(ob->mesh.get());
    TruckAnimRecord* records = r->truckTextures.get();
    truckanim_ResetPartSlots(level);
    const auto steer = static_cast<int32_t>(7281.0f * c.steering);
    float centres[4][3], m[16];
    for (int k = 0; k < 4; ++k)
      truckanim_PoseWheel(records, k, k < 2 ? steer : 0, static_cast<int32_t>(c.spin[k] & 0xFFFF),
                          level, centres[k], m, c.suspension[k]);
    truckanim_PoseAxles(records, centres[0], centres[1], centres[2], centres[3], level);
    for (uint32_t i = 0; i < level->partCount && i < TRUCKANIM_SLOTS; ++i)
      EXPECT_EQ(std::memcmp(drawn[i].m, truckanim_Slots[i].m, sizeof(drawn[i].m)), 0)
          << c.what << ": part " << level->parts[i].id;
  }
  // The steered pose differs from the straight one: the front wheels took the steering.
  const TruckAnimRecord* lr = r->truckTextures.get();
  while (lr != nullptr && lr->mesh.get() != ob->mesh.get())
    lr = lr->next.get();
  ASSERT_NE(lr, nullptr);
  ASSERT_TRUE(lr->steerable);
  r->controls.steering = 0.0f;
  racer_DrawTruck(ob);
  const TruckPartSlot straight = truckanim_Slots[lr->wheelParts[0]];
  r->controls.steering = 1.0f;
  racer_DrawTruck(ob);
  EXPECT_NE(std::memcmp(straight.m, truckanim_Slots[lr->wheelParts[0]].m, sizeof(straight.m)), 0);
  // A truck without records (no body) draws nothing.
  RacerRecord* none = Make(0, TRUCKS_COUNT);
  truck_support::TakeCalls();
  const uint32_t before = dmaPktCount();
  racer_DrawTruck(none->truck.get());
  EXPECT_EQ(dmaPktCount(), before);
  EXPECT_TRUE(truck_support::TakeCalls().empty());
}

// The racer's record, its truck's object and its physics together, or nothing.
TEST_F(Racers, AShortHeapMakesNoRacerAndTakesNothing)
{
  for (uint32_t shortBy : {1u, RACER_CREATE_BYTES / 2, RACER_CREATE_BYTES})
  {
    void* mark = level_GetMark();
    const uint32_t keep = level_BytesFree() - (RACER_CREATE_BYTES - shortBy);
    ASSERT_NE(level_Alloc(keep), nullptr);
    const uint32_t before = level_BytesFree();
    EXPECT_EQ(Make(0), nullptr) << shortBy;
    EXPECT_EQ(level_BytesFree(), before) << shortBy;
    EXPECT_TRUE(truck_support::TakeCalls().empty()) << shortBy;
    level_Release(mark);
  }
  // The entry keeps no racer; the placement and the lights pass it by.
  racer_InitWorldObject(nullptr);
  racer_SetHeadlights(nullptr, 1);
  EXPECT_EQ(racer_State.lightsOn, 0);
  ASSERT_NE(level_Alloc(level_BytesFree() - RACER_CREATE_BYTES), nullptr);
  EXPECT_NE(Make(0), nullptr) << "exactly enough";
}

// The first four lamps of each kind, with their ranges, intensities and colours; each taken
// entry marked; the lower level lit alike.
TEST_F(Racers, TheMeshsFirstFourLampsOfEachKindAreTaken)
{
  RacerRecord* r = Make(0);
  // The generated bodies carry no lamps: a mesh of two levels with its own.
  MakeMesh();
  r->truck->mesh = &s_top;
  racer_CollectMeshLights(r);
  const int heads[4] = {0, 2, 4, 5}, brakes[2] = {1, 6};
  for (int k = 0; k < 4; ++k)
  {
    EXPECT_EQ(r->headLamps[k].light.get(), &s_lights[heads[k]]) << k;
    EXPECT_FLOAT_EQ(r->headLamps[k].range, 10.0f + static_cast<float>(heads[k]));
  }
  for (int k = 0; k < 2; ++k)
  {
    EXPECT_EQ(r->brakeLamps[k].light.get(), &s_lights[brakes[k]]) << k;
    EXPECT_FLOAT_EQ(r->brakeLamps[k].colour[0], static_cast<float>(brakes[k]));
  }
  EXPECT_EQ(r->brakeLamps[2].light.get(), nullptr);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ((s_lights[i].flags & LAMP_TAKEN) != 0, i != 3 && i != 7) << i;
  EXPECT_EQ(s_lower.lights.get(), s_lights);
  EXPECT_EQ(s_lower.lightCount, 8u);
}

// The two power-up slots' part animations follow their state words.
TEST_F(Racers, PartAnimationsFollowTheSlotsStates)
{
  RacerRecord* r = Make(0);
  auto* channels = static_cast<TruckAnimChannel*>(r->partAnims.get());
  ASSERT_NE(channels, nullptr);
  const uint32_t triggers[7] = {2, 4, 8, 16, 32, 64, 1};
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 7; ++i)
    {
      const TruckAnimChannel* c = trucks_GetChannel(channels, i, s);
      EXPECT_EQ(c->flagWord.get(), s == 0 ? &r->nitro.state : &r->second.state) << s << i;
      EXPECT_EQ(c->triggerMask, triggers[i]);
      const bool played = triggers[i] != 1 && triggers[i] != 4;
      EXPECT_EQ(c->endBits, played ? POWERUP_PLAYED : 0u) << triggers[i];
    }
  EXPECT_EQ(trucks_GetChannel(channels, 6, 0)->active, 1) << "the empty state's, refreshed";
}

class RacerWorld : public Racers
{
protected:
  void SetUp() override
  {
    Racers::SetUp();
    sector_UnloadCache();
    worldcoll_ModuleReset();
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::LoopFixture())), nullptr)
        << truck_support::TakeDebugLog();
  }
  void TearDown() override
  {
    worldcoll_ModuleReset();
    sector_UnloadCache();
  }
};

// Into the world: the controllers a human, a drone and a demo racer get; the wind source.
TEST_F(RacerWorld, TheTruckGoesIntoTheWorldWithItsControllers)
{
  const struct
  {
    const char* what;
    uint16_t setup;
    bool demo;
    void *step, *active, *own;
  } cases[] = {
      {"human", SETUP_HUMAN | SETUP_LOCAL, false, reinterpret_cast<void*>(&racer_PhysicsStep),
       reinterpret_cast<void*>(&racer_HumanControl), reinterpret_cast<void*>(&racer_HumanControl)},
      {"drone", 0, false, reinterpret_cast<void*>(&racer_PhysicsStep), nullptr,
       reinterpret_cast<void*>(&carAI_Update)},
      {"demo human", SETUP_HUMAN | SETUP_LOCAL, true, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases)
  {
    racer_ModuleReset();
    carAI_ModuleReset();
    truck_support::Racers().demo = c.demo;
    RacerRecord* r = Make(c.setup);
    ASSERT_NE(r, nullptr);
    truck_support::TakeCalls();
    racer_SetHeadlights(r, 1);
    // On the ring's road: the placement finds its sector.
    r->truck->orient.pos[0] = 110.0f, r->truck->orient.pos[1] = 8.0f;
    racer_InitWorldObject(r);
    EXPECT_NE(r->sector.get(), nullptr) << c.what;
    EXPECT_EQ(r->tripwireSector.get(), r->sector.get());
    EXPECT_EQ(r->step.get(), c.step) << c.what;
    EXPECT_EQ(r->activeController.get(), c.active) << c.what;
    EXPECT_EQ(r->ownController.get(), c.own) << c.what;
    EXPECT_EQ(r->flags & RACER_LIGHTS, 0u) << c.what << ": lights off";
    EXPECT_EQ(racer_State.lightsOn, 0);
    const std::vector<std::string> calls = {"weather_NewWindgen 2 50 0"};
    EXPECT_EQ(truck_support::TakeCalls(), calls) << c.what;
    // The car AI took the racer into its list.
    const bool human = (c.setup & SETUP_HUMAN) != 0;
    EXPECT_EQ(carAI_numHumans, human ? 1 : 0) << c.what;
    EXPECT_EQ(carAI_numDrones, human ? 0 : 1) << c.what;
    EXPECT_EQ(human ? carAI_humans[0] : carAI_drones[0], r) << c.what;
    EXPECT_NE(r->truck->windgen.get(), nullptr);
    // This track has no path: the racer's update finds none and ends there.
    EXPECT_EQ(r->pathSector.get(), nullptr);
    EXPECT_EQ(r->flags & RACER_ON_PATH, 0u);
    tws_Clear(&r->truck->membership);
  }
}

// The truck's light 100 is its headlight: kept off the terrain, switched with the racer's
// lights, the local racer's setting kept by the module.
TEST_F(RacerWorld, TheHeadlightSwitchesWithTheRacersLights)
{
  RacerRecord* r = Make(SETUP_HUMAN | SETUP_LOCAL);
  WorldLight* light = worldlight_Alloc();
  ASSERT_NE(light, nullptr);
  light->id = LAMP_HEAD;
  light->flags = 0;
  worldob_AttachLight(r->truck.get(), light);
  racer_InitWorldObject(r);
  EXPECT_EQ(r->headlight.get(), light);
  EXPECT_EQ(light->flags, WORLDLIGHT_NOT_TERRAIN | WORLDLIGHT_OFF);
  racer_SetHeadlights(r, 1);
  EXPECT_EQ(light->flags, WORLDLIGHT_NOT_TERRAIN);
  EXPECT_EQ(r->flags & RACER_LIGHTS, RACER_LIGHTS);
  EXPECT_EQ(racer_State.lightsOn, 1);
  racer_SetHeadlights(r, 0);
  EXPECT_EQ(light->flags & WORLDLIGHT_OFF, WORLDLIGHT_OFF);
  EXPECT_EQ(racer_State.lightsOn, 0);
  tws_Clear(&r->truck->membership);
}

TEST_F(Racers, TheWindSourceFollowsTheTrucksSpeed)
{
  RacerRecord* r = Make(0);
  truck_support::TakeCalls();
  truck_support::TakeDebugLog(); // the textures' loads
  WorldOb* ob = r->truck.get();
  EXPECT_EQ(racer_WindgenCallback(ob), -1);
  EXPECT_EQ(truck_support::TakeDebugLog(), "Racer: NULL windgen cookie\n");
  static uint32_t source;
  ob->windgen = &source;
  r->physics->speedFraction = 0.5f;
  r->physics->body.LinearVelocity_WS[2] = 40.0f;
  EXPECT_EQ(racer_WindgenCallback(ob), 0);
  EXPECT_EQ(truck_support::TakeCalls(),
            std::vector<std::string>{"weather_SetWindgen 43.750000 40.000000"});
  truck_support::Racers().windgenAnswer = 0;
  EXPECT_EQ(racer_WindgenCallback(ob), -1);
}

TEST_F(RacerWorld, AMissingWindSourceIsReportedAndTheRacerGoesOn)
{
  truck_support::Racers().windgen = false;
  RacerRecord* r = Make(0);
  racer_InitWorldObject(r);
  EXPECT_NE(truck_support::TakeDebugLog().find("Racer: Failed to init windgen object\n"),
            std::string::npos);
  EXPECT_EQ(r->ownController.get(), reinterpret_cast<void*>(&carAI_Update));
  tws_Clear(&r->truck->membership);
}

// The carried item's frames: its template's last character is the highest index in base 36.
TEST(RacerTags, ATemplatesLastCharacterCountsItsFrames)
{
  const struct
  {
    const char* name;
    int highest;
  } cases[] = {{"GGF_FLAG_HB", 11}, {"GGTBOMBERH0", 0},  {"GGF_FLAG_Hz", 35},
               {"GGF_FLAG_HZ", 35}, {"GGF_FLAG_H_", -1}, {"", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(racer_TagFrameHighest(c.name), c.highest) << c.name;
}

// Every game mode's tag texture is in the generated world, the flag's twelve frames and the
// bomb's one with it; each frame handed to the HUD is the object of its own name.
TEST_F(Racers, EachModesTagsAndCarriedFramesLoadFromTheWorld)
{
  const struct
  {
    int mode;
    const char* tag;
    const char* carried;
    int frames;
  } cases[] = {{0, "TGTAGTEAM20", nullptr, 0},
               {1, "TW_RTAG_A20", nullptr, 0},
               {2, "TW_RTAG_A20", nullptr, 0},
               {3, "TW_RTAG_A20", "GGF_FLAG_HB", 12},
               {4, "TW_RTAG_A20", "GGTBOMBERH0", 1}};
  for (const auto& c : cases)
  {
    racer_ModuleReset();
    ASSERT_TRUE(racer_LoadTags(c.mode)) << c.mode;
    EXPECT_EQ(racer_State.tagTexture.get(), obsys_Load(c.tag)) << c.mode;
    const std::vector<std::string> hud = truck_test::Calls("hud_SetTagTexture");
    if (c.carried == nullptr)
    {
      EXPECT_TRUE(hud.empty()) << c.mode;
      EXPECT_EQ(racer_State.carriedFrames.get(), nullptr) << c.mode;
      continue;
    }
    EXPECT_EQ(hud, (std::vector<std::string>{"hud_SetTagTexture " + std::to_string(c.frames)}));
    EXPECT_EQ(racer_State.carriedHighest, c.frames - 1);
    ASSERT_NE(racer_State.carriedFrames.get(), nullptr);
    for (int k = 0; k < c.frames; ++k)
    {
      const std::string name = truckassets::CarriedFrame(c.carried, k);
      EXPECT_EQ(racer_State.carriedFrames.get()[k].get(), obsys_Load(name.c_str())) << name;
      EXPECT_NE(racer_State.carriedFrames.get()[k].get(), nullptr) << name;
    }
  }
}

// A world without the tag textures: every mode is refused and hands the HUD nothing.
TEST(RacerTagsRefused, AnInvalidModeOrAMissingTextureIsRefused)
{
  std::vector<truckworld::Entry> world = truck_test::Demo();
  std::erase_if(world, [](const truckworld::Entry& e)
                { return e.name == "TGTAGTEAM20" || e.name == "TW_RTAG_A20"; });
  truck_test::OpenWorld("racertags", world);
  racer_ModuleInit();
  EXPECT_FALSE(racer_LoadTags(5));
  EXPECT_EQ(truck_support::TakeDebugLog(), "Racer: Invalid altgame\n");
  for (int mode = 0; mode < 5; ++mode)
    EXPECT_FALSE(racer_LoadTags(mode)) << mode;
  EXPECT_TRUE(truck_support::TakeCalls().empty()) << "no frames without the texture";
}

TEST_F(Racers, AMissingChromeTextureIsReportedUnderItsVariantsName)
{
  racer_SetChromeVariant('7');
  EXPECT_EQ(racer_LoadChromeTexture("TXCHROME_01"), nullptr);
  EXPECT_EQ(truck_support::TakeDebugLog(), "Track chrome texture T7CHROME_01 not found in R2!\n");
}

TEST_F(Racers, TheResetClearsTheModulesState)
{
  racer_State.chosenView = 3, racer_State.lightsOn = 1, racer_State.tagAlpha[15] = 1.0f;
  racer_State.lampIndex = 2;
  racer_ModuleReset();
  EXPECT_EQ(racer_State.chosenView, 1);
  EXPECT_EQ(racer_State.currentView, 1);
  EXPECT_EQ(racer_State.lightsOn, 0);
  EXPECT_EQ(racer_State.tagAlpha[15], 0.0f);
  EXPECT_EQ(racer_State.lampIndex, -1);
  EXPECT_EQ(racer_State.stepCallback, &racer_PhysicsStep);
  EXPECT_EQ(racer_State.tagSettings[0], 3);
  EXPECT_EQ(racer_State.tagSettings[1], 1);
  EXPECT_FLOAT_EQ(racer_State.flowDistances[0], 80.0f);
}
} // namespace
