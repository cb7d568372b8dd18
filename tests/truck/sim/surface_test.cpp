// surface_test.cpp -- surface types: the default table at every reset and the track's at its
// load, reads bounded by the table's 20 records and by the 40 numbers, skid descriptions, the
// formula language, the spawners' switches and masks, and the spawned particles' callback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/truck/engine/world_fixture.h"
#include "tools/mkrecord/record_text.h"
#include "tools/mktruckphys/truck_phys.h"
#include "engine/list.h"
#include "truck/engine/gfx.h"
#include "truck/engine/particle.h"
#include "truck/engine/sector.h"
#include "truck/sim/physics.h"
#include "truck/sim/surface.h"

namespace
{
using truck_test::Entry;

// Parses record text into a world entry of the given name. An empty parse result fails the test
// with the parser's message, but as an EXPECT it does not stop it: the entry is still returned,
// with empty data.
Entry Object(const std::string& name, const std::string& text)
{
  std::string error;
  Entry e;
  e.name = name;
  e.data = mkrecord::Parse(text, &error);
  EXPECT_FALSE(e.data.empty()) << error;
  return e;
}

// Compares raw bytes, so padding counts as well. The reference object is static, and static
// storage is zeroed before anything else happens to it.
bool AllZero(const SurfaceType& t)
{
  static const SurfaceType zero{};
  return std::memcmp(&t, &zero, sizeof(t)) == 0;
}

class TruckSurface : public ::testing::Test
{
protected:
  // An extra entry takes the place of the demo entry of the same name. The old one is erased
  // first, so that a name occurs once in the world, and the move comes last because the erase
  // still reads e.name.
  void Open(std::vector<Entry> extra = {})
  {
    std::vector<Entry> w = truck_test::Demo();
    for (Entry& e : extra)
    {
      std::erase_if(w, [&e](const Entry& d) { return d.name == e.name; });
      w.push_back(std::move(e));
    }
    truck_test::OpenWorld("surface", w);
  }
};

TEST_F(TruckSurface, DefaultTableAtEveryReset)
{
  Open();
  EXPECT_EQ(surface_ModuleInit(), 1);
  EXPECT_EQ(surface_DefaultCount(), 11);
  // Counts nothing until a track load, even though eleven default types have been read.
  EXPECT_EQ(surface_InUse(), 0);
  const SurfaceType& tarmac = *surface_GetType(truckphys::TARMAC);
  EXPECT_STREQ(tarmac.name, "Tarmac");
  EXPECT_EQ(tarmac.flags, 0x2u);
  EXPECT_EQ(tarmac.peakFriction, 1.0f);
  EXPECT_EQ(tarmac.rolling.id, 0x1a2b3c01u);
  EXPECT_EQ(tarmac.rolling.volume, 200);
  EXPECT_EQ(tarmac.rolling.deltaVolume, 20);
  // 300 is 256 + 44, so 44 is what remains of it in the record.
  EXPECT_EQ(tarmac.rolling.deltaPitch, 300 & 0xff) << "the low byte of a 16-bit delta";
  EXPECT_EQ(tarmac.peeloutMinPeelout, 0.3f);
  EXPECT_STREQ(tarmac.skid.textureName, "TSKIDTYRE00");
  EXPECT_EQ(tarmac.skid.cutoff, 0.02f);
  const SurfaceType& dirt = *surface_GetType(truckphys::DIRT);
  EXPECT_EQ(dirt.spawners[0].typeId, 1u);
  EXPECT_EQ(dirt.spawners[0].flags, 0xa);
  EXPECT_STREQ(dirt.spawners[0].size.formula, "r+1");
  EXPECT_EQ(dirt.spawners[0].frameAdvance.value, 2);
  EXPECT_EQ(dirt.spawners[0].lifespan.value, 30);
  EXPECT_EQ(dirt.spawners[2].gravityLimit.value, 0.05f);
  const SurfaceType& wall = *surface_GetType(truckphys::WALL);
  EXPECT_EQ(wall.impacts[3].volume, 220);
  EXPECT_EQ(wall.impacts[3].argument, 0.5f);
  EXPECT_EQ(wall.scrape.id, 0x1a2b3c21u);
  const SurfaceType& low = *surface_GetType(truckphys::LOW_WALL);
  EXPECT_EQ(low.flags, 0x10u) << "a wall that never lifts";
  EXPECT_EQ(low.impacts[0].argument, 0.01f);
  EXPECT_NE(low.scrape.id, wall.scrape.id);
  EXPECT_EQ(surface_GetType(truckphys::FLIP_HAZARD)->flags, 0x4000u);
  // The reset records behind the eleven read.
  EXPECT_STREQ(surface_GetType(11)->name, "Unused");
  // A default record that was reset but not read is not all zero: it carries a name and a wheel
  // scale of 1. The track numbers checked next have not even been reset, and so hold zeros
  // throughout.
  EXPECT_EQ(surface_GetType(11)->ffbWheelScale, 1.0f);
  // Before a track load its numbers are all zero.
  for (int n = 20; n < 40; ++n)
    EXPECT_TRUE(AllZero(*surface_GetType(n))) << n;
  // A reset clears what a track load read.
  surface_LoadTrackTypes(truckphys::GROUND_CHAR);
  // The count starts from the 20 default numbers: 20 plus the two types this track's table holds.
  EXPECT_EQ(surface_InUse(), 22);
  EXPECT_EQ(surface_ModuleReset(), 1);
  EXPECT_EQ(surface_InUse(), 0);
  // The reset zeroes the track half of the table and reads the default half again, so Ice is back
  // while number 20 is blank.
  EXPECT_TRUE(AllZero(*surface_GetType(20)));
  EXPECT_STREQ(surface_GetType(truckphys::ICE)->name, "Ice");
}

TEST_F(TruckSurface, NumbersOutsideTheTables)
{
  Open();
  surface_ModuleInit();
  // The valid numbers are 0 to 39. 40 is the first one past the end, and -1 guards the lower side.
  for (int n : {-1, 40, 41, 1 << 20})
    EXPECT_EQ(surface_GetType(n), nullptr) << n;
  EXPECT_NE(surface_GetType(0), nullptr);
  EXPECT_NE(surface_GetType(39), nullptr);
  EXPECT_EQ(surface_GetSkidDesc(40), nullptr);
}

TEST_F(TruckSurface, TrackTableAndSkidTextures)
{
  Open();
  surface_ModuleInit();
  // The default types are already read here, but their textures are resolved by
  // surface_LoadTrackTypes, so a descriptor asked for before that call is null.
  EXPECT_EQ(surface_GetSkidDesc(truckphys::TARMAC), nullptr) << "looked up at track load";
  surface_LoadTrackTypes(truckphys::GROUND_CHAR);
  EXPECT_EQ(surface_InUse(), 22);
  EXPECT_STREQ(surface_GetType(truckphys::TRACK_GRAVEL)->name, "Gravel");
  EXPECT_EQ(surface_GetType(truckphys::TRACK_BOOSTER)->antiGravity, 0.5f);
  // The track's two types take numbers 20 and 21, which makes 22 the first record that was reset
  // but not read.
  EXPECT_STREQ(surface_GetType(22)->name, "Unused");
  const SkidStyle* skid = surface_GetSkidDesc(truckphys::TARMAC);
  ASSERT_NE(skid, nullptr);
  EXPECT_EQ(skid->tPerUnit, 0.1f);
  ASSERT_NE(surface_GetSkidDesc(truckphys::DIRT), nullptr);
  // The texture pointers are compared, not the descriptors: each surface has its own descriptor,
  // but both must lead to one texture object.
  EXPECT_EQ(surface_GetSkidDesc(truckphys::DIRT)->texture.get(),
            surface_GetSkidDesc(truckphys::MUD)->texture.get())
      << "dirt and mud share their ruts";
  EXPECT_EQ(surface_GetSkidDesc(truckphys::HAZARD), nullptr) << "its texture is not in the world";
  EXPECT_EQ(surface_GetSkidDesc(truckphys::ICE), nullptr) << "no texture named";
  // A track without its own table: every track number reset, nothing read.
  surface_LoadTrackTypes('Q');
  // With no table found the count is the bare 20, and the types of the track loaded before must be
  // gone from the records.
  EXPECT_EQ(surface_InUse(), 20);
  EXPECT_STREQ(surface_GetType(20)->name, "Unused");
  EXPECT_EQ(surface_GetType(20)->peakFriction, 0.0f);
}

TEST_F(TruckSurface, ATableStopsAtTwentyRecords)
{
  std::string text;
  // Writes T0 to T22, three records more than the table takes, so T19 is the last one kept and T20
  // would be the first to spill into the track's numbers.
  for (int i = 0; i < 23; ++i)
    text += "BEGIN_RECORD NO_KEY\nSURFACE_TYPE_NAME str T" + std::to_string(i) + "\n";
  Open({Object("D_TSURFACE0", text)});
  // Empties the log, so that the comparison below sees only what surface_ModuleInit writes.
  truck_support::TakeDebugLog();
  surface_ModuleInit();
  EXPECT_EQ(surface_DefaultCount(), 20);
  EXPECT_STREQ(surface_GetType(19)->name, "T19");
  EXPECT_TRUE(AllZero(*surface_GetType(20))) << "the track table is not written";
  EXPECT_EQ(truck_support::TakeDebugLog(),
            "Surface: D_TSURFACE0 holds more than 20 types, the rest are left out\n");
  // Exactly twenty: no message.
  text.clear();
  // The boundary case: a full table is not an overflow, so the same count of 20 must come without
  // the message.
  for (int i = 0; i < 20; ++i)
    text += "BEGIN_RECORD NO_KEY\nSURFACE_TYPE_NAME str T" + std::to_string(i) + "\n";
  Open({Object("D_TSURFACE0", text)});
  truck_support::TakeDebugLog();
  surface_ModuleInit();
  EXPECT_EQ(surface_DefaultCount(), 20);
  EXPECT_EQ(truck_support::TakeDebugLog(), "");
}

// In the static image: the tables hold 32-bit addresses.
ParticleType s_types[3];
// An index into this table is what a spawner's record names; the entries point at s_types, and
// sector_ParticleTypes is set to it by the tests.
Ptr32<void> s_typeTable[3];
PhysTruck s_truck;

TEST_F(TruckSurface, ParticleTypeIndexBecomesItsId)
{
  Open();
  s_types[0] = ParticleType{}, s_types[1] = ParticleType{};
  s_types[0].id = 1, s_types[1].id = 2;
  s_typeTable[0] = &s_types[0], s_typeTable[1] = &s_types[1];
  // Has to be in place before surface_ModuleInit, because the indexes are turned into ids while
  // the default table is read.
  sector_ParticleTypes = s_typeTable;
  sector_ParticleTypeCount = 2;
  surface_ModuleInit();
  const SurfaceSpawner& smoke = surface_GetType(truckphys::DIRT)->spawners[1];
  // 0xFFFF marks an index that has been converted. The record named index 1, and the type at index
  // 1 has id 2.
  EXPECT_EQ(smoke.typeIndex, 0xFFFF);
  EXPECT_EQ(smoke.typeId, 2u);
  // Index 0 of every spawner that names none is valid too: its id comes from type 0.
  EXPECT_EQ(surface_GetType(truckphys::TARMAC)->spawners[0].typeId, 1u);
  // Without loaded types the index stays for the next load.
  sector_ParticleTypeCount = 0;
  // The count of 0 makes the table count as not loaded, so this reset reads index 1 again and
  // leaves it unconverted.
  surface_ModuleReset();
  EXPECT_EQ(surface_GetType(truckphys::DIRT)->spawners[1].typeIndex, 1);
  // The pointer is a global that outlives the test, so it is cleared for the tests that follow.
  sector_ParticleTypes = nullptr;
}

TEST(TruckSurfaceFormula, Operands)
{
  // Each digit is an operand of its own, a factor unless a sign stands before it: "23" on 1 is 1 x
  // 2 x 3 = 6, and "2+1" on 3 is 3 x 2 + 1 = 7. With o before it, 9 counts as 0, which gives 0 as
  // a factor ("o9") and leaves 3 as a summand ("o+9").
  const struct
  {
    const char* formula;
    float base, want;
  } cases[] = {
      {"", 3.0f, 3.0f},     {"2", 3.0f, 6.0f},   {"23", 1.0f, 6.0f},
      {"+2", 3.0f, 5.0f},   {"-2", 3.0f, 1.0f},  {"2+1", 3.0f, 7.0f},
      {"0", 3.0f, 3.0f},    {"x2", 3.0f, 6.0f},  {"i2", 1.0f, 1.0f / (1e-8f + 2.0f)},
      {"o9", 3.0f, 0.0f},   {"o+9", 3.0f, 3.0f}, {"oi2", 1.0f, 0.5f},
      {"--3", 1.0f, -2.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(surface_EvalFormula(c.formula, c.base), c.want) << "'" << c.formula << "'";
}

class TruckSurfaceSpawn : public TruckSurface
{
protected:
  // The particle types are set up before surface_ModuleInit, which needs them to turn the
  // spawners' indexes into ids 1 to 3. The truck is cleared here because the tests share one
  // static object.
  void SetUp() override
  {
    Open();
    for (ParticleType& t : s_types)
      t = ParticleType{}, t.frameCount = 4;
    s_types[0].id = 1, s_types[1].id = 2, s_types[2].id = 3;
    for (int i = 0; i < 3; ++i)
      s_typeTable[i] = &s_types[i];
    sector_ParticleTypes = s_typeTable;
    sector_ParticleTypeCount = 3;
    surface_ModuleInit();
    particle_ModuleReset();
    m_truck = PhysTruck{};
    for (PhysWheel& w : m_truck.wheels)
    {
      // Puts every wheel on the ground with an identity contact frame: elements 0, 4 and 8 are the
      // diagonal of a 3 x 3 matrix. Spawned velocities and positions can then be read directly
      // along the world's axes.
      w.flags = WHEEL_CONTACT;
      w.contactFrame[0] = w.contactFrame[4] = w.contactFrame[8] = 1.0f;
    }
    m_truck.heading[1] = 1.0f;
    truck_support::TakeDebugLog();
  }
  void TearDown() override
  {
    particle_ModuleReset();
    sector_ParticleTypes = nullptr;
    sector_ParticleTypeCount = 0;
  }
  // Particles emitted by one call on a surface.
  int Spawn(int surface, uint32_t mask, float speed = 1.0f, int wheel = 0)
  {
    particle_ModuleReset(); // forgets the track's types
    sector_ParticleTypes = s_typeTable;
    sector_ParticleTypeCount = 3;
    m_truck.wheels[wheel].surfaceNumber = surface;
    m_truck.speedFraction = speed;
    // The particles are counted by how far the free count drops, so it must be taken after the
    // reset above and right before the call.
    const int before = particle_FreeCount();
    surface_SpawnParticles(&m_truck, wheel, mask);
    return before - particle_FreeCount();
  }
  // A reference to the static truck, not a member object: the truck has to lie in the static image
  // like the tables.
  PhysTruck& m_truck = s_truck;
};

TEST_F(TruckSurfaceSpawn, SwitchesVolumesAndMasks)
{
  // Dirt: spawner 0 (on, 3 x speed), 1 (flags 0x03: off), 2 (on, 2 x (1 - speed)).
  const struct
  {
    // Bit n lets spawner n run; a spawner that is switched off stays silent even with its bit set,
    // as the 0x2 case shows.
    uint32_t mask;
    float speed;
    int emitted;
  } cases[] = {
      {0x0, 1.0f, 0}, {0x1, 1.0f, 3}, {0x2, 1.0f, 0}, {0x4, 1.0f, 0},  {0x5, 1.0f, 3},
      {0x4, 0.0f, 2}, {0x5, 0.5f, 3}, {0x1, 0.1f, 0}, {0x1, 0.17f, 1}, {0xf, 0.0f, 2},
  };
  // Counts are rounded to the nearest whole: 3 x 0.17 = 0.51 gives 1, 3 x 0.1 = 0.3 gives 0. At
  // speed 0.5 with mask 0x5, spawner 0's 1.5 becomes 2 and spawner 2 adds 2 x 0.5 = 1, which makes
  // 3.
  for (const auto& c : cases)
    EXPECT_EQ(Spawn(truckphys::DIRT, c.mask, c.speed), c.emitted)
        << "mask " << c.mask << " speed " << c.speed;
  // Off the ground nothing, whatever the mask.
  m_truck.wheels[1].flags = WHEEL_SECONDARY;
  EXPECT_EQ(Spawn(truckphys::DIRT, 0xf, 1.0f, 1), 0);
}

TEST_F(TruckSurfaceSpawn, TheParticlesAndTheirCallback)
{
  m_truck.wheels[0].contactPoint[0] = 10.0f;
  // Negative on purpose: the upward speed uses the size of the slip, 3 x 0.5 = 1.5.
  m_truck.wheels[0].longSlip = -0.5f;
  m_truck.wheels[0].contactSpeed = 0.5f;
  ASSERT_EQ(Spawn(truckphys::MUD, 0x1), 1);
  Particle* p = nullptr;
  // Walks to the end of the active list. Just one particle was emitted after the reset, so the
  // last is also the only one.
  for (Particle* q = static_cast<Particle*>(list_GetHead(&particle_Active)); q;
       q = static_cast<Particle*>(list_GetNext(&particle_Active, q)))
    p = q;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->flags, 0x20040030u) << "the colour override's";
  EXPECT_EQ(p->color[0], 0.35f);
  EXPECT_EQ(p->life, 25);
  EXPECT_EQ(p->type.get(), &s_types[0]);
  // Upward 3 x |slip| + 1 + 0.5, back off the heading (0, 1) by 2.
  EXPECT_FLOAT_EQ(p->velocity[1], 3.0f);
  EXPECT_FLOAT_EQ(p->velocity[2], -2.0f);
  // 0.75 x (size + delta size) behind and above the contact point.
  EXPECT_FLOAT_EQ(p->orient.pos[0], 10.0f);
  EXPECT_FLOAT_EQ(p->orient.pos[1], 0.75f);
  EXPECT_FLOAT_EQ(p->orient.pos[2], -0.75f);
  // Its gravity falls by 0.02 a frame and stops at -0.1.
  const float gravity[] = {-0.02f, -0.04f, -0.06f, -0.08f, -0.1f, -0.1f};
  for (float g : gravity)
  {
    // A result of 0 keeps the particle and 1 ends it. The sixth call is the one that tests the
    // limit: gravity stays at -0.1 instead of reaching -0.12.
    EXPECT_EQ(surface_ParticleWork(p), 0u);
    EXPECT_NEAR(p->gravity, g, 1e-6f);
  }
  p->alpha = 19.0f;
  EXPECT_EQ(surface_ParticleWork(p), 1u) << "faded out";
  // Alpha is put back up, so that the next result can come from the dying state alone.
  p->alpha = 100.0f;
  p->state |= PS_DYING;
  EXPECT_EQ(surface_ParticleWork(p), 1u);
}

TEST_F(TruckSurfaceSpawn, AMissingParticleTypeIsSkipped)
{
  // 64 is a multiple of 32 and lets the message through; one frame later, at 65, the same missing
  // type is skipped silently.
  gameloop_Clock.frameCounter = 64;
  EXPECT_EQ(Spawn(truckphys::HAZARD, 0xf), 0);
  EXPECT_EQ(truck_support::TakeDebugLog(), "Surface: Particle type not found\n");
  gameloop_Clock.frameCounter = 65;
  EXPECT_EQ(Spawn(truckphys::HAZARD, 0xf), 0);
  EXPECT_EQ(truck_support::TakeDebugLog(), "") << "at most once every 32 frames";
}
} // namespace
