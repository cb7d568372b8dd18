// physdata_test.cpp -- the trucks' physics data: the key table, both built-in sets, the demo
// world's objects read over them, and objects that only set MASS, fail half-way or would make
// the step divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/truck/engine/world_fixture.h"
#include "tools/mkrecord/record_text.h"
#include "tools/mktruckphys/truck_phys.h"
#include "truck/sim/physdata.h"

namespace
{
using truck_test::Entry;

// Looks a key up in the module's own table and returns the address of its first float inside d, so
// the tests reach each parameter by name and check the table's offsets at the same time. For a
// three-float key the other two follow the returned one.
const float* Param(const TruckPhysData& d, const char* key)
{
  // The table ends at the entry with an empty name, not at a count.
  for (const RecordField* f = physdata_KeyTable(); f->name[0]; ++f)
    if (std::strcmp(f->name, key) == 0)
      return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(&d) + f->offset);
  ADD_FAILURE() << "no key " << key;
  // NAN compares unequal to everything, itself included, so a misspelt key also fails the caller's
  // own comparison, and the caller still gets an address it can read.
  static const float none = NAN;
  return &none;
}

// The demo world with the object of truck 0 replaced by text (none when empty).
std::vector<Entry> WithTruck0(const std::string& text)
{
  std::vector<Entry> w = truck_test::Demo();
  // erase() invalidates the iterator, so the loop has to stop right after it.
  for (auto it = w.begin(); it != w.end(); ++it)
    if (it->name == "DVPBRUTUSP0")
    {
      w.erase(it);
      break;
    }
  // With empty text nothing is put back, and truck 0 then has no object in the world at all.
  if (!text.empty())
  {
    std::string error;
    Entry e;
    e.name = "DVPBRUTUSP0";
    e.data = mkrecord::Parse(text, &error);
    // Text that does not parse gives empty data. It is reported here, so that a typing mistake in
    // a case is not taken for an object the module refused.
    EXPECT_FALSE(e.data.empty()) << error;
    w.push_back(e);
  }
  return w;
}

// Compares every byte, so the truck index, the flag and the name count as well as the floats.
bool SameRecord(const TruckPhysData& a, const TruckPhysData& b)
{
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(TruckPhysData, KeyTable)
{
  const RecordField* t = physdata_KeyTable();
  EXPECT_STREQ(t[0].name, "TRUCK_ID");
  EXPECT_EQ(t[0].kind, 4);
  EXPECT_EQ(t[0].type, 3) << "three bytes";
  EXPECT_EQ(t[0].offset, 0u);
  EXPECT_EQ(t[PHYSDATA_KEYS].name[0], 0);
  // Every float of the record is some key's, once.
  std::vector<int> cover(sizeof(TruckPhysData) / 4, 0);
  // Entry 0, TRUCK_ID, is bytes and not floats, so the count starts at entry 1.
  for (int i = 1; i < PHYSDATA_KEYS; ++i)
  {
    const int floats = t[i].kind == 4 ? 3 : 1;
    EXPECT_TRUE(t[i].kind == 1 || t[i].kind == 4) << t[i].name;
    EXPECT_EQ(t[i].type, 0) << t[i].name;
    // at() throws when an offset lies past the record's end, so a bad offset fails the test and
    // does not write outside the vector.
    for (int k = 0; k < floats; ++k)
      ++cover.at(t[i].offset / 4 + k);
  }
  // The first four words, 16 bytes, are not covered by float keys. After them a float no key
  // reaches counts 0 and one that two keys share counts 2, and either fails.
  for (size_t w = 4; w < cover.size(); ++w)
    EXPECT_EQ(cover[w], 1) << "float " << w;
  // The table lists the rear shift first; its field lies after the front one's.
  EXPECT_STREQ(t[31].name, "STEER_REAR_SHIFT");
  EXPECT_STREQ(t[32].name, "STEER_FRONT_SHIFT");
  // With the two offsets swapped, each shift would be read into the other's field. The coverage
  // count above would not notice, as both floats would still be covered once.
  EXPECT_EQ(t[31].offset, t[32].offset + 4);
  EXPECT_STREQ(t[3].name, "STABALIZER");
  EXPECT_EQ(t[3].kind, 4);
}

TEST(TruckPhysData, BuiltInSets)
{
  const struct
  {
    const char* key;
    float standard, light;
  } differ[] = {{"MASS", 33000, 28000},
                {"TOP_SPEED_MPH", 385, 415},
                {"FFB_HIGH_STIFFNESS", 1.7f, 1.75f},
                {"FFB_HIGH_DAMPER", 2.6f, 2.8f},
                {"FFB_BUMP_FORCE", 2, 2.15f},
                {"FFB_BUMP_MAX", 0.4f, 0.8f},
                {"FFB_CAR_HIT_FORCE", 1.45f, 1.7f},
                {"FFB_CAR_FORCE_MAX", 0.65f, 0.8f},
                {"FFB_WALL_HIT_FORCE", 1.2f, 1.5f},
                {"WALL_MIN_IMPACT", 150, 200},
                {"WALL_TURN_STRENGTH", 1.5f, 0.75f},
                {"WALL_TURN_DECAY", 0.05f, 0.04f},
                {"CAR_RAMMING_SCALE", 0.7f, 0.6f},
                {"MIN_RAMMING_SCALE", 0.7f, 0.8f},
                {"MIN_IMPACT_RESPONSE", 0.65f, 0.8f},
                {"IMPACT_YAW_DECAY", 0.7f, 0.6f}};
  for (int truck = 0; truck < PHYSDATA_TRUCKS; ++truck)
  {
    const TruckPhysData& d = physdata_Default(truck);
    // Trucks 1 and 13 take the light column, the other trucks the standard one.
    const bool light = truck == 1 || truck == 13;
    EXPECT_EQ(d.truckIndex, truck);
    EXPECT_EQ(d.hasData, 1);
    // Three letters DVP, six for the truck and P0 make eleven, as in DVPBRUTUSP0. The suffix
    // therefore starts at index 9.
    EXPECT_EQ(std::strlen(d.name), 11u);
    EXPECT_EQ(std::string(d.name).substr(0, 3), "DVP");
    EXPECT_EQ(std::string(d.name).substr(9), "P0");
    for (const auto& k : differ)
      EXPECT_EQ(*Param(d, k.key), light ? k.light : k.standard) << truck << " " << k.key;
  }
  // Apart from those sixteen the sets agree.
  TruckPhysData a = physdata_Default(0), b = physdata_Default(1);
  // The sixteen known differences are zeroed in both copies, so the byte comparison below finds
  // only a difference that is not in the list.
  for (const auto& k : differ)
  {
    *const_cast<float*>(Param(a, k.key)) = 0;
    *const_cast<float*>(Param(b, k.key)) = 0;
  }
  // Starts at GRAVITY_FPS because the bytes before it hold the index and the name, which differ
  // from truck to truck.
  EXPECT_EQ(
      std::memcmp(a.GRAVITY_FPS, b.GRAVITY_FPS, sizeof(a) - offsetof(TruckPhysData, GRAVITY_FPS)),
      0);
  const TruckPhysData& d = physdata_Default(5);
  const struct
  {
    const char* key;
    float value;
  } common[] = {{"GRAVITY_FPS", 340},
                {"TOP_SPEED_1ST", 0.3f},
                {"TOP_SPEED_2ND", 0.55f},
                {"TOP_SPEED_3RD", 0.81f},
                {"TOP_SPEED_4TH", 1.0f},
                {"GEAR_RATIO_1ST", 8.85f},
                {"GEAR_RATIO_2ND", 5.65f},
                {"GEAR_RATIO_3RD", 3.85f},
                {"GEAR_RATIO_4TH", 2.75f},
                {"REVERSE_RATIO", 1},
                {"FRONT_SPRING_K", 180000},
                {"REAR_SPRING_K", 225000},
                {"RPM_UNIT_PITCH_0K", 0},
                {"RPM_UNIT_PITCH_05K", 0.05f},
                {"RPM_UNIT_PITCH_55K", 0.55f},
                {"RPM_UNIT_PITCH_10K", 1.0f},
                {"RPM_UNIT_OVERREV_1K", 1},
                {"RPM_UNIT_OVERREV_10K", 1},
                {"NITRO_BONUS_MPH", 15},
                {"NITRO_HEAVYHIT_TICKS", 30},
                {"SMOOTH_LANDING_COS", 0.9659f},
                {"SB_TICKS", 15},
                {"SB_MPH_BONUS", 90},
                {"SB_COST_RATIO", 1.5f}};
  for (const auto& k : common)
    EXPECT_FLOAT_EQ(*Param(d, k.key), k.value) << k.key;
  // STABALIZER and WTSHIFT_MAX_FORCE hold three floats each, so they are checked by element and
  // not through the one-value table above.
  EXPECT_EQ(d.STABALIZER[0], 0.2f);
  EXPECT_EQ(d.STABALIZER[1], 0.001f);
  EXPECT_EQ(d.STABALIZER[2], 0.2f);
  EXPECT_EQ(d.WTSHIFT_MAX_FORCE[0], 575.0f);
  EXPECT_EQ(d.WTSHIFT_MAX_FORCE[1], 125.0f);
  EXPECT_EQ(d.WTSHIFT_MAX_FORCE[2], 450.0f);
}

// Checks that an object replaces just the keys it sets: truck 0's MASS goes from 33000 to 33500,
// while its TOP_SPEED_MPH stays at the default 385.
TEST(TruckPhysData, DemoObjectsOverTheDefaults)
{
  truck_test::OpenWorld("physdata_demo", truck_test::Demo());
  EXPECT_EQ(physdata_ModuleInit(), 1);
  EXPECT_EQ(physdata_Ready, 1);
  EXPECT_EQ(truck_support::TakeDebugLog(), "");
  const TruckPhysData& d = *physdata_Get(0);
  EXPECT_EQ(d.MASS[0], 33500.0f);
  EXPECT_EQ(d.FRONT_SPRING_K[0], 182000.0f);
  EXPECT_EQ(d.truckIndex, 0);
  EXPECT_EQ(d.hasData, 1);
  EXPECT_EQ(d.spare[0], 0) << "TRUCK_ID's third byte";
  EXPECT_EQ(d.TOP_SPEED_MPH[0], 385.0f);
  EXPECT_EQ(physdata_Get(2)->REAR_SPRING_K[0], 230000.0f);
  EXPECT_EQ(physdata_Get(9)->WTSHIFT_MAX_FORCE[0], 560.0f);
  EXPECT_EQ(physdata_Get(9)->WTSHIFT_MAX_FORCE[2], 440.0f);
  // Still the light set's mass: the defaults under the objects are each truck's own set.
  EXPECT_EQ(physdata_Get(13)->MASS[0], 28000.0f);
  // Reading the objects must not disturb the index, whatever they hold in TRUCK_ID.
  for (int i = 0; i < PHYSDATA_TRUCKS; ++i)
    EXPECT_EQ(physdata_Get(i)->truckIndex, i);
}

TEST(TruckPhysData, ObjectsThatFailOrDivide)
{
  const struct
  {
    const char* why;
    std::string text;
    float mass; // of the record read; 0: the whole default stays
    // The whole log expected, compared exactly. A missing object and one that fails half-way leave
    // it empty; only a value that must be above 0 is named.
    const char* message;
  } cases[] = {
      {"MASS only", "BEGIN_RECORD NO_KEY\nMASS one 31000.0\n", 31000.0f, ""},
      {"no object", "", 0, ""},
      {"fails half-way", "BEGIN_RECORD NO_KEY\nMASS one 31000.0\nTOP_SPEED_MPH vec3 1 2 3\n", 0,
       ""},
      {"mass 0", "BEGIN_RECORD NO_KEY\nMASS one 0.0\n", 0,
       "Physics data: DVPBRUTUSP0 refused, MASS must be above 0\n"},
      {"gravity below 0", "BEGIN_RECORD NO_KEY\nGRAVITY_FPS one -340.0\n", 0,
       "Physics data: DVPBRUTUSP0 refused, GRAVITY_FPS must be above 0\n"},
      {"gear top speed 0", "BEGIN_RECORD NO_KEY\nTOP_SPEED_3RD one 0.0\n", 0,
       "Physics data: DVPBRUTUSP0 refused, TOP_SPEED_3RD must be above 0\n"},
      {"spring scale 0", "BEGIN_RECORD NO_KEY\nREAR_SPRING_SCALE one 0.0\n", 0,
       "Physics data: DVPBRUTUSP0 refused, REAR_SPRING_SCALE must be above 0\n"},
  };
  for (const auto& c : cases)
  {
    truck_test::OpenWorld("physdata_bad", WithTruck0(c.text));
    physdata_ModuleInit();
    EXPECT_EQ(truck_support::TakeDebugLog(), c.message) << c.why;
    // Starts from the default and changes MASS alone, so the whole-record comparison also catches
    // stray writes. In the half-way case MASS 31000 is read before the bad line, yet the record
    // must come out as the plain default.
    TruckPhysData want = physdata_Default(0);
    if (c.mass != 0)
      want.MASS[0] = c.mass;
    EXPECT_TRUE(SameRecord(*physdata_Get(0), want)) << c.why;
    EXPECT_EQ(physdata_Get(2)->REAR_SPRING_K[0], 230000.0f) << c.why << ": the others read";
  }
}

TEST(TruckPhysData, GeneratorTable)
{
  std::string error;
  const auto texts = truckphys::PhysicsTexts(truckphys::Table(), &error);
  // ASSERT and not EXPECT, since the loop below indexes sixteen entries.
  ASSERT_EQ(texts.size(), 16u) << error;
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(texts[i].first, physdata_Default(i).name) << "the defaults name each object";
  // An empty result means the table was refused. Each of these rows has one flaw: a truck name of
  // five letters where the object names have six, a key without a value, and two floats for a key
  // that takes three.
  EXPECT_TRUE(truckphys::PhysicsTexts("3 SHORT MASS=1\n", &error).empty());
  EXPECT_TRUE(truckphys::PhysicsTexts("3 RAMROD MASS\n", &error).empty());
  EXPECT_TRUE(truckphys::PhysicsTexts("3 RAMROD STABALIZER=1,2\n", &error).empty());
}
} // namespace
