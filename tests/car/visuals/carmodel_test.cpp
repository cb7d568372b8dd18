// carmodel_test.cpp -- the model-id table over the generated sets: every fixed entry and every
// part found in its own car's set, the mine look, missing names and rims, the headlights' size,
// and the car selection's empty part entries; the cars built from it: the track's brake lights
// and trim, the police bar, refreshes for the hulk and the camera modes, missing parts and full
// tables; and the effect slots that drive them: brake lights, wheels, the body and its light,
// sparks and the shadow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "car/core/area.h"
#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/inst.h"
#include "car/core/math.h"
#include "car/core/mode.h"
#include "car/core/obj.h"
#include "car/core/model.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/tex.h"
#include "car/core/view.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/attach.h"
#include "car/visuals/carfx.h"
#include "car/visuals/carmodel.h"
#include "car/visuals/particle.h"
#include "car/visuals/shadow.h"
#include "car/visuals/wheelfx.h"
#include "tests/support/car/port_disc.h"
#include "tools/mkcarsets/set_builder.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
// Rows of the game's file table, counted from the first front-end row. SetUp loads both before the
// car sets, because the fixed entries are looked up by name in loaded sets.
constexpr int WINGS = RES_FIRST_FRONT_END + 16, VEHICLES = RES_FIRST_FRONT_END + 17;

// Puts the bytes on the test disc under the name the file table gives the row, so a later res_Load
// of the same row finds them.
void AddFile(int fileIndex, const carset::Bytes& bytes)
{
  fake_server::AddFile(std::string("ps2all\\") + g_gameFileTable.name[fileIndex], bytes, false);
}

// Copies the name into one static buffer, a byte longer than the name field so that a name filling
// it still ends in a zero. Each call overwrites the last result, so compare or copy it before
// asking for another. MODEL_ID_NONE and an id without a record give "".
const char* ModelName(uint16_t id)
{
  static char name[RES_NAME_SIZE + 1];
  const ModelRecord* m = id == MODEL_ID_NONE ? nullptr : model_Get(id);
  std::memset(name, 0, sizeof name);
  if (m)
    std::memcpy(name, m->name, RES_NAME_SIZE);
  return name;
}

class CarModelIds : public ::testing::Test
{
protected:
  // Runs once for CarModelIds and again for CarModels, which inherits it. Each row first gets an
  // empty file; the rows the tests read are then added a second time with content, so the later
  // file has to win. The image is opened after the files are in place.
  static void SetUpTestSuite()
  {
    car_test::StartPortDisc();
    for (int i = 0; i < RES_FILE_COUNT; ++i)
      AddFile(i, carset::Empty());
    // The car sets and paint jobs with their textures, so that paint can be linked.
    for (int i = RES_FIRST_CAR; i < RES_FIRST_TRACK; ++i)
    {
      AddFile(i, kesh_content::FileBytes(i));
      const carset::TexturePair pair = carset::BuildTextures(kesh_content::SetTextures(i));
      // The texture pair shares the object file's base name, so the name is cut at its first dot
      // before .tdd and .tdi are added.
      std::string base = g_gameFileTable.name[i];
      base = "ps2all\\" + base.substr(0, base.find('.'));
      fake_server::AddFile(base + ".tdd", pair.tdd, false);
      fake_server::AddFile(base + ".tdi", pair.tdi, false);
    }
    AddFile(WINGS, kesh_content::FileBytes(WINGS));
    AddFile(VEHICLES, kesh_content::FileBytes(VEHICLES));
    ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
  }
  // Leaves the weapon, wing and car sets loaded and g_carSlotDataSet filled, which
  // carmodel_ResolveModels needs to look up a racer's parts in his own set.
  void SetUp() override
  {
    g_gameMode = MODE_RACE_LOADING;
    g_hiddenMineOption1 = g_hiddenMineOption2 = 0;
    ASSERT_GE(res_Load(WINGS, 0, 0, 0, nullptr), 0);
    ASSERT_GE(res_Load(VEHICLES, 0, 0, 0, nullptr), 0);
    // Racers 0-5 drive car types 3, 0, 12, 7, 3, 9; racer 4 has no set of its own.
    const int types[RACE_SLOTS] = {3, 0, 12, 7, 3, 9};
    for (int s = 0; s < RACE_SLOTS; ++s)
    {
      g_raceSetup[s] = {0, static_cast<int8_t>(types[s]), 0, 0, 0xB0, RACE_KIND_COMPUTER};
      // A set already loaded is shared and not loaded twice. Slot 4 drives type 3 like slot 0 but
      // is kept at -1 on purpose, as the case of a racer without a data set.
      const int set = s == 4 ? -1 : res_Find(RES_FIRST_CAR + types[s]);
      g_carSlotDataSet[s] = static_cast<int8_t>(
          s == 4 || set >= 0 ? set : res_Load(RES_FIRST_CAR + types[s], 0, 0, 0, nullptr));
    }
  }
  // Loaded sets are global; left in place they would change the set numbers and the name lookups
  // of the next test.
  void TearDown() override { res_UnloadAll(); }
};
} // namespace

TEST_F(CarModelIds, EveryFixedEntryAndEveryRacersPartsAreFoundByName)
{
  carmodel_ResolveWeaponModels();
  carmodel_ResolveModels(1);
  // Starts at the wheel because the entries before it hold the racers' car parts, and those of
  // racer 4 are rightly empty.
  for (int e = MODEL_ENTRY_WHEEL; e < MODEL_ID_COUNT; ++e)
  {
    ASSERT_NE(g_modelIds[e], MODEL_ID_NONE) << e << " " << carmodel_EntryName(e);
    EXPECT_STREQ(ModelName(g_modelIds[e]), carmodel_EntryName(e)) << e;
  }
  // Entries the other modules name by number.
  EXPECT_STREQ(ModelName(g_modelIds[MODEL_ENTRY_SPARK]), "SPARKG1");
  EXPECT_STREQ(ModelName(g_modelIds[MODEL_ENTRY_SPLASH + 7]), "SPLASHG19");
  EXPECT_STREQ(ModelName(g_modelIds[MODEL_ENTRY_WING + 3]), "WINGSFLAME1R");
  EXPECT_STREQ(ModelName(g_modelIds[563]), "SHATPANEG2");
  EXPECT_STREQ(ModelName(g_modelIds[596]), "FLAG2G13");
  EXPECT_STREQ(ModelName(g_modelIds[653]), "RATCONEG1");
  EXPECT_STREQ(ModelName(g_modelIds[672]), "WEPICON_QUESL1_");
  EXPECT_STREQ(ModelName(g_modelIds[700]), "COIN_GLOWL3_LOD");
  // Car types count from 0 and the names from 1: racer 0 drives type 3 and gets CAR4, racer 2
  // drives type 12 and gets CAR13.
  const char* own[RACE_SLOTS][2] = {{"CAR4FRAME1", "CAR4TRIM"},
                                    {"CAR1FRAME1", "CAR1TRIM"},
                                    {"CAR13FRAME1", "CAR13TRIM"},
                                    {"CAR8FRAME1", "CAR8TRIM"},
                                    {"", ""},
                                    {"CAR10FRAME1", "CAR10TRIM"}};
  for (int s = 0; s < RACE_SLOTS; ++s)
  {
    const uint16_t frame = g_modelIds[s * CAR_PART_COUNT + PART_FRAME];
    const uint16_t trim = g_modelIds[s * CAR_PART_COUNT + PART_TRIM];
    if (s == 4)
    {
      EXPECT_EQ(frame, MODEL_ID_NONE) << "no data set: no parts";
      continue;
    }
    EXPECT_STREQ(ModelName(frame), own[s][0]) << s;
    EXPECT_STREQ(ModelName(trim), own[s][1]) << s;
    // A model id holds its data set above the low ten bits: ids 2048 to 3071 belong to set 2. A
    // part found in another car's set would show here even if its name were right.
    EXPECT_EQ(frame >> 10, g_carSlotDataSet[s]) << "found in the slot's own set";
  }
  // Slots past the racers have no car in a race, so their frame entry must be empty.
  for (int s = RACE_SLOTS; s < CAR_TYPES; ++s)
    EXPECT_EQ(g_modelIds[s * CAR_PART_COUNT], MODEL_ID_NONE) << s;
  for (int r = 0; r < RIM_COUNT; ++r)
    ASSERT_NE(g_rimPictures[r], nullptr);
  EXPECT_EQ(std::string(g_rimPictures[0]->name, 5), "RIMB1");
  // The rim table has two halves, the blurred pictures first and the sharp ones from 24 on. Index
  // 24 + 17 = 41 is RIM18, as the names count from 1.
  EXPECT_EQ(std::string(g_rimPictures[24 + 17]->name, 5), "RIM18");
  EXPECT_EQ(std::string(model_GetPicture(g_fxPictureIds[FX_PICTURE_SHADOW])->name, 8), "SHADBLUR");
}

// Each car type's set draws its own car: the body spans the physics' body box along the car and
// fits inside its width, and no two types share a body. Between them the car sets hold every
// kind of mesh the object reader and the renderer take (a strip over several batches, a list,
// plain colour, see-through glass, a mesh of size 0), and the reader accepts every pair.
TEST(CarSets, EachCarTypeHasItsOwnBodyAndTheSetsHoldEveryKindOfMesh)
{
  struct Extent
  {
    // Limits start inverted so that the first vertex sets them; x starts at 0 because it collects
    // absolute values, the half width. Two bodies count as alike only if all four limits and the
    // vertex count agree exactly.
    float x = 0, y = -1e9f, z0 = 1e9f, z1 = -1e9f;
    size_t vertices = 0;
    bool operator==(const Extent&) const = default;
  };
  std::vector<Extent> bodies;
  bool longStrip = false, list = false, plain = false, glass = false, empty = false;
  for (int t = 0; t < CAR_TYPES; ++t)
  {
    SCOPED_TRACE(t);
    const int row = RES_FIRST_CAR + t;
    const carset::ObjectSet objects = kesh_content::SetObjects(row);
    const carset::ObjectPair pair = carset::BuildObjects(objects);
    // Null means the reader accepts the pair.
    EXPECT_EQ(obj_CheckFiles(pair.odi.data(), uint32_t(pair.odi.size()), pair.odd.data(),
                             uint32_t(pair.odd.size()), row),
              nullptr);
    const std::string frame = std::string(carmodel_CarPrefix(t)) + carmodel_PartSuffix(PART_FRAME);
    const carset::Object* body = nullptr;
    for (const carset::Object& o : objects.objects)
    {
      if (!body && o.name == frame)
        body = &o;
      // A match at position 0 is a starts-with test: objects in the set that do not carry the
      // car's prefix do not count towards the mesh kinds.
      if (o.name.rfind(carmodel_CarPrefix(t), 0) != 0)
        continue;
      for (const carset::Mesh& m : o.meshes)
      {
        // More vertices than one full batch holds, so the strip has to be split. The flags gather
        // over all car types: each kind must occur somewhere, not in every set.
        longStrip |= m.strip && m.vertices.size() > OBJ_VERTS_FULL;
        list |= !m.strip && !m.empty;
        plain |= m.texture.empty() && !m.empty;
        glass |= m.texture == "glass";
        empty |= m.empty;
      }
    }
    ASSERT_NE(body, nullptr) << frame;
    Extent e;
    for (const carset::Mesh& m : body->meshes)
      for (const carset::MeshVertex& v : m.vertices)
      {
        e.x = std::max(e.x, std::fabs(v.pos[0]));
        e.y = std::max(e.y, v.pos[1]);
        e.z0 = std::min(e.z0, v.pos[2]);
        e.z1 = std::max(e.z1, v.pos[2]);
        ++e.vertices;
      }
    // The belt stands 0.1 ft proud of the hull's ends, the body box's front and rear.
    EXPECT_NEAR(e.z1, g_carBodyBox[t][0], 0.15f);
    // The body box stores the rear as a positive distance while the mesh has it at negative z,
    // hence the sign. Entry 2 is the half width and entry 3 the height limit.
    EXPECT_NEAR(-e.z0, g_carBodyBox[t][1], 0.15f);
    EXPECT_LT(e.x, g_carBodyBox[t][2] + 0.2f);
    EXPECT_LT(e.y, g_carBodyBox[t][3]);
    // Compares with every earlier type, so each pair is checked once.
    for (int u = 0; u < t; ++u)
      EXPECT_FALSE(bodies[size_t(u)] == e) << "car types " << u << " and " << t << " alike";
    bodies.push_back(e);
  }
  EXPECT_TRUE(longStrip);
  EXPECT_TRUE(list);
  EXPECT_TRUE(plain);
  EXPECT_TRUE(glass);
  EXPECT_TRUE(empty);
}

TEST_F(CarModelIds, TheMineOptionsSwapTheConeForTheMine)
{
  const struct
  {
    uint8_t first, second;
    const char* model;
  } cases[] = {{0, 0, "CONE1G1"}, {1, 0, "MINEG1"}, {0, 1, "MINEG1"}, {1, 1, "MINEG1"}};
  for (const auto& c : cases)
  {
    // Resolved again for each case: the options are read while the names are looked up, so
    // changing them later does nothing to g_modelIds by itself.
    g_hiddenMineOption1 = c.first;
    g_hiddenMineOption2 = c.second;
    carmodel_ResolveWeaponModels();
    EXPECT_STREQ(ModelName(g_modelIds[MODEL_ENTRY_CONE]), c.model) << int(c.first) << c.second;
  }
}

TEST_F(CarModelIds, MissingNamesStoreNoneAndMissingRimsTakeTheFirstPicture)
{
  // With no set loaded every lookup fails, which brings out the two fallbacks: model entries store
  // MODEL_ID_NONE, which users must test for, while rim entries fall back to picture 0.
  res_UnloadAll();
  carmodel_ResolveWeaponModels();
  carmodel_ResolveModels(1);
  for (int e : {0, int(MODEL_ENTRY_WHEEL), int(MODEL_ENTRY_SPARK), int(MODEL_ENTRY_CONE), 700})
    EXPECT_EQ(g_modelIds[e], MODEL_ID_NONE) << e;
  for (int r : {0, 47})
    EXPECT_EQ(g_rimPictures[r], model_GetPicture(0)) << r;
}

TEST_F(CarModelIds, TheHeadlightsAreSizedAndTheSelectionEmptiesThePartEntries)
{
  carmodel_ResolveWeaponModels();
  for (int e : {int(MODEL_ENTRY_HEADLIGHT_F), int(MODEL_ENTRY_HEADLIGHT_S)})
    EXPECT_EQ(model_Get(g_modelIds[e])->radius, 100.0f) << e;
  // The bar is the counter-check: the radius of 100 goes to the headlights and not to each fixed
  // model.
  EXPECT_NE(model_Get(g_modelIds[MODEL_ENTRY_POLICE_BAR])->radius, 100.0f);
  carmodel_ResolveModels(1);
  ASSERT_NE(g_modelIds[0], MODEL_ID_NONE);
  g_gameMode = MODE_CARSEL;
  carmodel_ResolveModels(1);
  // In the car selection the empty value is 0, not the MODEL_ID_NONE a race stores for a missing
  // part, so a check against MODEL_ID_NONE does not recognise these entries as empty.
  for (int e = 0; e < CAR_MODEL_SLOTS * CAR_PART_COUNT; ++e)
    ASSERT_EQ(g_modelIds[e], 0) << e;
  for (const CarModelSlot& s : g_carModelSlots)
    EXPECT_EQ(s.body, -1);
  // A marker value: with argument 0 the part entries must come through untouched.
  g_modelIds[0] = 77;
  carmodel_ResolveModels(0);
  EXPECT_EQ(g_modelIds[0], 77) << "only the rims, the wheel and the pictures";
}

namespace
{
// Bit 8 + view hides an instance in one view, 0x400 for view 2, and the top bit hides it in all of
// them. Both count as hidden.
bool HiddenIn(int32_t inst, int view)
{
  const uint32_t f = inst_GetFlags(static_cast<int16_t>(inst));
  return (f & (0x100u << view)) || (f & 0x80000000u);
}
bool HiddenEverywhere(int32_t inst)
{
  return HiddenIn(inst, 0) && HiddenIn(inst, 1) && HiddenIn(inst, 2) && HiddenIn(inst, 3);
}
// Not the opposite of HiddenEverywhere: an instance hidden in only some views fails both, so a
// test has to ask for the one it means.
bool ShownEverywhere(int32_t inst)
{
  return !HiddenIn(inst, 0) && !HiddenIn(inst, 1) && !HiddenIn(inst, 2) && !HiddenIn(inst, 3);
}

// The race's cars built over the generated sets: racer 0 car type 3 (the police paint on request),
// racer 1 car type 0, both computer cars seen from outside.
class CarModels : public CarModelIds
{
protected:
  // The base set-up comes first because the cars take their types from g_raceSetup. Clearing the
  // part slots keeps instance numbers from an earlier test out of the new tables.
  void SetUp() override
  {
    CarModelIds::SetUp();
    inst_ResetTables();
    g_trackIndex = 0;
    g_gameType = 0;
    for (int s = 0; s < CAR_SLOTS; ++s)
    {
      g_cars[s] = {};
      g_carRacers[s] = {};
      // No view of its own; together with camera mode 2, the car seen from outside, this makes the
      // wheels and not the hood the visible parts.
      g_carRacers[s].flow.view = -1;
      g_carRacers[s].cameraMode = 2;
      carmodel_ClearPartSlots(s);
    }
    for (int s = 0; s < 2; ++s)
    {
      g_cars[s].inUse = 1;
      g_cars[s].carType = static_cast<uint8_t>(g_raceSetup[s].carType);
      g_cars[s].typeParams = g_carTypeParams[g_cars[s].carType];
      g_cars[s].driverKind = CAR_DRIVER_COMPUTER;
    }
  }
  // Names are resolved before the cars are built, since building reads g_modelIds. Track, paint
  // and driver kind are read on the way, so a test sets them before calling this.
  void Build()
  {
    carmodel_ResolveWeaponModels();
    carmodel_ResolveModels(1);
    carmodel_BuildRaceCars();
  }
  static const CarModelSlot& Slot(int s) { return g_carModelSlots[s]; }
  // Gives "" for a part that was left out, so a name check fails readably instead of indexing
  // g_instances with -1.
  static const char* Shown(int32_t inst)
  {
    return inst < 0 ? "" : ModelName(g_instances[inst].modelId);
  }
};
} // namespace

TEST_F(CarModels, TracksThreeAndFiveShowTheSecondBrakeLightsAndTheTrim)
{
  const struct
  {
    int track;
    const char* brake;
    bool trim;
  } cases[] = {{0, "CAR4BRAKE", false},
               {3, "CAR4BRAKE2", true},
               {5, "CAR4BRAKE2", true},
               {4, "CAR4BRAKE", false}};
  for (const auto& c : cases)
  {
    // Each pass builds two whole cars again; without the reset the instances of the passes would
    // pile up in the table.
    inst_ResetTables();
    g_trackIndex = c.track;
    Build();
    EXPECT_STREQ(Shown(Slot(0).brake), c.brake) << c.track;
    ASSERT_EQ(Slot(0).trim >= 0, c.trim) << c.track;
    if (c.trim)
    {
      EXPECT_STREQ(Shown(Slot(0).trim), "CAR4TRIM");
      EXPECT_TRUE(ShownEverywhere(Slot(0).trim));
    }
    EXPECT_TRUE(HiddenEverywhere(Slot(0).brake)) << "dark until the car brakes";
    EXPECT_STREQ(Shown(Slot(1).body), "CAR1FRAME1");
    for (int32_t w : Slot(1).wheel)
      EXPECT_STREQ(Shown(w), "WHEEL_DCWHEEL1_");
    for (int32_t s : Slot(1).spark)
      EXPECT_TRUE(HiddenEverywhere(s));
  }
}

TEST_F(CarModels, ThePoliceBarComesWithPaintFiveOfCarTypeThreeAndEveryPreview)
{
  g_raceSetup[0].paint = 0;
  g_cars[0].paint = 0;
  Build();
  EXPECT_EQ(Slot(0).extra, -1) << "absent is -1, never instance 0";
  inst_ResetTables();
  // The paint is held in both the race set-up and the car, and the test keeps the two in step.
  g_raceSetup[0].paint = 5;
  g_cars[0].paint = 5;
  Build();
  ASSERT_GE(Slot(0).extra, 0);
  EXPECT_STREQ(Shown(Slot(0).extra), "CAR4_PLCCAR");
  EXPECT_EQ(g_instances[Slot(0).extra].transform.get() != nullptr, true);
  // The preview: every car type 3 slot, hidden.
  carmodel_FindPartModels(13 + 3, 3, g_carSlotDataSet[0]);
  // Preview slot 16 is 13 + car type 3. The preview gets the bar whatever the paint, but hidden,
  // and it gets no spark instances at all.
  carmodel_Build(13 + 3, 2, 0);
  ASSERT_GE(Slot(16).extra, 0);
  EXPECT_TRUE(HiddenEverywhere(Slot(16).extra));
  for (int32_t s : Slot(16).spark)
    EXPECT_EQ(s, -1);
}

TEST_F(CarModels, TheHulkAndBackAndTheCameraModes)
{
  Build();
  // The hulk is passed in place of a car type; passing the car's own type, 0 for racer 1, puts the
  // normal body back.
  carmodel_Refresh(1, CAR_TYPE_HULK, 1);
  EXPECT_STREQ(Shown(Slot(1).body), "CAR1HULK1");
  EXPECT_TRUE(HiddenEverywhere(Slot(1).hood));
  for (int32_t w : Slot(1).wheel)
    EXPECT_TRUE(HiddenEverywhere(w));
  // The wreck bit 0x10 is kept in two places, the racer's flags and the car's, and a refresh must
  // change both.
  EXPECT_TRUE(g_carRacers[1].effectFlags & 0x10);
  EXPECT_TRUE(g_cars[1].effectFlags & 0x10);
  carmodel_Refresh(1, 0, 1);
  EXPECT_STREQ(Shown(Slot(1).body), "CAR1FRAME1");
  EXPECT_FALSE(g_carRacers[1].effectFlags & 0x10) << "a computer car leaves its wreck";
  // A human with car-select option 1 keeps the wreck bit; option 2 clears the fire bits.
  const struct
  {
    uint8_t option;
    uint32_t kept;
  } humans[] = {{1, 0x70}, {2, 0x10}, {0, 0x60}};
  for (const auto& h : humans)
  {
    g_cars[1].driverKind = CAR_DRIVER_HUMAN;
    g_carSelectOption[1] = h.option;
    // 0x70 is the wreck bit 0x10 plus the fire bits 0x20 and 0x40. Option 1 keeps all three,
    // option 2 drops the fire and leaves 0x10, and option 0 drops the wreck and leaves 0x60.
    g_carRacers[1].effectFlags = g_cars[1].effectFlags = 0x70;
    carmodel_Refresh(1, 0, 1);
    EXPECT_EQ(g_carRacers[1].effectFlags, h.kept) << int(h.option);
  }
  // Cleared so that no bit left by the last case can influence which parts the camera modes show.
  g_carRacers[1].effectFlags = g_cars[1].effectFlags = 0;
  const struct
  {
    int8_t mode;
    bool hood, wheels;
  } modes[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, false, true}};
  // Mode 0 shows neither hood nor wheels, mode 1 the hood alone, modes 2 and 3 the wheels alone:
  // the hood and the wheels are never up together.
  for (const auto& m : modes)
  {
    g_carRacers[1].cameraMode = m.mode;
    carmodel_Refresh(1, 0, 1);
    EXPECT_EQ(ShownEverywhere(Slot(1).hood), m.hood) << int(m.mode);
    for (int32_t w : Slot(1).wheel)
      EXPECT_EQ(ShownEverywhere(w), m.wheels) << int(m.mode);
  }
}

TEST_F(CarModels, SheenValuesOutsideMinusOneToTenChangeNothing)
{
  carmodel_FindPartModels(3, 3, g_carSlotDataSet[0]);
  carmodel_Build(3, 1, 0);
  const int32_t sheen = Slot(3).sheen;
  ASSERT_GE(sheen, 0);
  const uint32_t flags = inst_GetFlags(static_cast<int16_t>(sheen));
  PictureRecord* picture = g_instances[sheen].lodPicture[0].get();
  // One step past each end of the range. Flags and picture must both stay, so the value has to be
  // rejected before either is written.
  for (int v : {11, -2})
  {
    carmodel_SetSheen(3, 0, v);
    EXPECT_EQ(inst_GetFlags(static_cast<int16_t>(sheen)), flags) << v;
    EXPECT_EQ(g_instances[sheen].lodPicture[0].get(), picture) << v;
  }
  carmodel_SetSheen(3, 0, 4);
  EXPECT_EQ(std::string(g_instances[sheen].lodPicture[0]->name, 6), "SHEEN4");
  EXPECT_FALSE(HiddenIn(sheen, 0));
  EXPECT_TRUE(HiddenIn(sheen, 1)) << "only the group's view";
  // -1 is a valid value and means no sheen: it hides the layer, whereas -2 is ignored.
  carmodel_SetSheen(3, 0, -1);
  EXPECT_TRUE(HiddenEverywhere(sheen));
}

namespace
{
// The texture a picture of the racer's car set shows, "" when the picture or its link is missing.
std::string TextureOf(int racer, const char* picture)
{
  const int set = g_carSlotDataSet[racer];
  // The search runs from set up to but not including set + 1, so only the racer's own set is
  // looked at. Another car's picture can never answer for it.
  const PictureRecord* p = model_FindPicture(picture, nullptr, set, set + 1);
  const auto* t = p ? static_cast<const TexRecord*>(p->texture.get()) : nullptr;
  // The length is bounded because a name may fill its whole field without an ending zero.
  return t ? std::string(t->name, strnlen(t->name, sizeof t->name)) : std::string();
}
} // namespace

// A racing car's paintable pictures take the textures of its paint job: picture name and the
// paint's suffix, the car type's own suffixes for paints 5-7; without the paint job's set loaded
// the pictures keep their own textures.
TEST_F(CarModels, PaintLinksTheCarsPicturesToItsPaintJobsTextures)
{
  const struct
  {
    int racer, carType, paint;
    const char* picture;
    const char* texture;
  } cases[] = {{1, 0, 0, "C1_BK_ROOF", "C1_BK_ROOF_BLU"}, {1, 0, 4, "C1_WINSDE", "C1_WINSDE_PUR"},
               {1, 0, 5, "C1_TOP01", "C1_TOP01_TEL"},     {1, 0, 7, "C1_UNDR", "C1_UNDR_CHR"},
               {0, 3, 5, "C4_BF1", "C4_BF1_PLC"},         {0, 3, 6, "C4_WS2", "C4_WS2_CYN"}};
  for (const auto& c : cases)
  {
    inst_ResetTables();
    g_raceSetup[c.racer].paint = static_cast<int8_t>(c.paint);
    g_cars[c.racer].paint = static_cast<uint8_t>(c.paint);
    // Paint jobs lie in one run, grouped by car type: type 3 with paint 5 is row
    // RES_FIRST_PAINT_JOB + 3 x PAINT_SUFFIX_COUNT + 5.
    const int row = RES_FIRST_PAINT_JOB + c.carType * PAINT_SUFFIX_COUNT + c.paint;
    // Loaded before Build, because the pictures are linked to the paint's textures while the cars
    // are built.
    const int set = res_Load(row, 0, 0, 0, nullptr);
    ASSERT_GE(set, 0) << row;
    Build();
    EXPECT_EQ(TextureOf(c.racer, c.picture), c.texture) << c.carType << " " << c.paint;
    EXPECT_EQ(g_texturesLinked[c.racer], 1);
    // Unloaded so that the next case must find its textures in its own paint job.
    res_Unload(set, 1);
  }
  // No paint job loaded: the picture keeps the car set's own texture.
  res_UnloadAll();
  // Unloading took the car sets too, so the set-up runs again to load them and to refresh the set
  // numbers in g_carSlotDataSet; only the paint job stays out.
  SetUp();
  g_cars[1].paint = 2;
  Build();
  EXPECT_EQ(TextureOf(1, "C1_BK_ROOF"), "C1_BK_ROOF");
}

// A part the set lacks, or a table with no room left, leaves the part out: never instance -1
// used as an index, never a part of another car.
TEST_F(CarModels, MissingPartsAndFullTablesAreSkipped)
{
  carmodel_ResolveWeaponModels();
  carmodel_ResolveModels(1);
  // Emptied after resolving, which would otherwise fill the entries again. Car 1 loses one part,
  // car 0 the frame that the others depend on.
  g_modelIds[1 * CAR_PART_COUNT + PART_HOOD] = MODEL_ID_NONE;
  g_modelIds[0 * CAR_PART_COUNT + PART_FRAME] = MODEL_ID_NONE;
  carmodel_BuildRaceCars();
  EXPECT_EQ(Slot(0).body, -1);
  EXPECT_EQ(Slot(0).wheel[0], -1) << "nothing hangs without a body";
  EXPECT_EQ(Slot(1).hood, -1);
  EXPECT_GE(Slot(1).body, 0);
  // Nothing is compared here: the updates just have to get through cars whose part slots hold -1.
  for (int s = 0; s < 2; ++s)
    fx_UpdateCars(s);
  carmodel_FreeAll();
  // The instance table full: every part left out.
  inst_ResetTables();
  Transform* t = inst_AllocTransform();
  // Fills the table until inst_Add answers with a negative number, its sign that no room is left.
  while (inst_Add(g_modelIds[MODEL_ENTRY_WHEEL], t, -1, 0) >= 0)
  {
  }
  // Brings back the two entries emptied above, so that a missing body can now only come from the
  // full table.
  carmodel_ResolveModels(1);
  carmodel_BuildRaceCars();
  EXPECT_EQ(Slot(1).body, -1);
  for (int s = 0; s < 2; ++s)
    fx_UpdateCars(s);
}

// Each of the nine parts missing from both cars' sets in turn, on a track with the trim: the
// cars are built, wrecked and put back, driven with every effect on and freed without the part.
TEST_F(CarModels, EachMissingCarPartIsLeftOutThroughARace)
{
  for (int part = 0; part < CAR_PART_COUNT; ++part)
  {
    inst_ResetTables();
    g_trackIndex = 3;
    carmodel_ResolveWeaponModels();
    carmodel_ResolveModels(1);
    for (int s = 0; s < 2; ++s)
    {
      // Emptied after resolving and before building, the only moment at which the missing entry
      // counts.
      g_modelIds[s * CAR_PART_COUNT + part] = MODEL_ID_NONE;
      carmodel_ClearPartSlots(s);
    }
    carmodel_BuildRaceCars();
    for (int s = 0; s < 2; ++s)
    {
      const CarModelSlot& m = Slot(s);
      // Without the frame there is no car, so each expectation below asks for two things: the
      // frame is there and the part itself is not the missing one.
      EXPECT_EQ(m.body >= 0, part != PART_FRAME) << part;
      EXPECT_EQ(m.hood >= 0, part != PART_FRAME && part != PART_HOOD) << part;
      EXPECT_EQ(m.sheen >= 0, part != PART_FRAME && part != PART_SHEEN) << part;
      EXPECT_EQ(m.brake >= 0, part != PART_FRAME && part != PART_BRAKE2)
          << part << ": track 3 takes the second brake lights";
      EXPECT_EQ(m.trim >= 0, part != PART_FRAME && part != PART_TRIM) << part;
      // Sets, among others, the braking bit 0x1000 and the scrape bit 0x80. With a speed of 120,
      // well above the sparks' limit of 21, the effect callbacks really reach for the missing
      // part.
      g_carRacers[s].effectFlags = 0x1000 | 0x80 | 0x100 | 0x4000 | 0x2000;
      g_cars[s].speed = 120.0f;
    }
    // Frame 0 runs the car as built, frame 1 as a hulk, frame 2 puts the car back and frame 3
    // drives on.
    for (int frame = 0; frame < 4; ++frame)
    {
      g_raceTime += 1.0f / 60.0f;
      for (int s = 0; s < 2; ++s)
      {
        if (frame == 1)
          carmodel_Refresh(s, CAR_TYPE_HULK, 1);
        if (frame == 2)
          carmodel_Refresh(s, g_cars[s].carType, 1);
        fx_UpdateCars(s);
      }
      fire_Update();
      // Empties the draw queue at the end of each frame, so that shadows queued in one frame do
      // not add up over the next.
      fx_ResetDrawList();
    }
    // After wreck and return the racer still points to the slot's body; with the frame missing
    // both must be -1.
    EXPECT_EQ(g_carRacers[0].bodyInstance, Slot(0).body) << part;
    carmodel_FreeAll();
  }
}

TEST_F(CarModels, BrakeLightsShowWhileBrakingOutsideTheCarAndNeverOnAWreck)
{
  Build();
  const struct
  {
    uint32_t flags;
    int8_t cameraMode;
    bool lit;
  } cases[] = {{0x1000, 2, true},  {0x1000, 3, true},  {0, 2, false},
               {0x1010, 2, false}, {0x1000, 0, false}, {0x1000, 1, false}};
  // 0x1000 is the braking bit and lights the lamps in the outside modes 2 and 3 only. 0x1010 adds
  // the wreck bit, which wins over braking.
  for (const auto& c : cases)
  {
    g_carRacers[1].effectFlags = c.flags;
    g_carRacers[1].cameraMode = c.cameraMode;
    fx_UpdateCars(1);
    EXPECT_EQ(ShownEverywhere(Slot(1).brake), c.lit) << std::hex << c.flags << " " << c.cameraMode;
  }
}

TEST_F(CarModels, WheelsSpinSmoothlyUpTo64AndBlurAbove)
{
  Build();
  // The wheels' effect slots start at 7, so wheel 2 has slot 9.
  EffectAttachment& slot = g_carRacers[1].effectSlots[7 + 2];
  const int32_t wheel = Slot(1).wheel[2];
  ASSERT_EQ(slot.inst, wheel);
  const int rim = carmodel_DefaultRim(0);
  const struct
  {
    float spin, step;
    bool blurred;
  } cases[] = {{64.0f, 64.0f * 0.05f, false}, {64.1f, 3.7f, true}, {10.0f, 0.5f, false}};
  // The slot's timer holds the time of its last update, here 0.05 s back. A spin of 64 turns the
  // wheel 64 x 0.05 = 3.2 further; at 64.1 the angle moves on by 3.7 instead of 3.205 and the
  // blurred rim appears. The last case shows that the sharp rim returns.
  for (const auto& c : cases)
  {
    g_cars[1].wheels[2].spin = c.spin;
    slot.owner.angle = 1.0f;
    slot.timer = 2.0f;
    g_raceTime = 2.05f;
    slot.update(&slot, 1);
    EXPECT_NEAR(slot.owner.angle, 1.0f + c.step, 1e-4f) << c.spin;
    EXPECT_EQ(slot.timer, 2.05f);
    EXPECT_EQ(g_instances[wheel].lodPicture[0].get(),
              g_rimPictures[c.blurred ? rim : RIM_COUNT / 2 + rim])
        << c.spin;
  }
  // Shut down: hidden, no callback, no instance.
  slot.update(&slot, 0);
  EXPECT_EQ(slot.update, nullptr);
  EXPECT_EQ(slot.inst, -1);
  EXPECT_TRUE(HiddenEverywhere(wheel));
}

TEST_F(CarModels, ComputerWheelsHideFromInsideAndAWreckHidesThem)
{
  Build();
  const struct
  {
    int8_t cameraMode;
    uint32_t flags;
    bool shown;
  } cases[] = {{2, 0, true}, {1, 0, false}, {0, 0, false}, {2, 0x10, false}};
  // Each of the last three cases takes away one condition: the wheels need an outside camera and a
  // car that is not wrecked.
  for (const auto& c : cases)
  {
    g_carRacers[1].cameraMode = c.cameraMode;
    g_carRacers[1].effectFlags = c.flags;
    fx_UpdateCars(1);
    EXPECT_EQ(ShownEverywhere(Slot(1).wheel[0]), c.shown) << int(c.cameraMode);
  }
}

// Row racerIndex + 1 of the wheel scales exists only for the four players: a human-driven car in
// a later slot (a ghost) takes the computer cars' row instead of reading past the table.
TEST_F(CarModels, WheelScaleRowsStopAtTheFourPlayers)
{
  // Changing a racer's car means changing the race set-up, the car's type and parameters and the
  // data set together; with the old set in place the parts would be looked up among another car's
  // names.
  g_raceSetup[1].carType = 10;
  g_cars[1].carType = 10;
  g_cars[1].typeParams = g_carTypeParams[10];
  g_carSlotDataSet[1] = static_cast<int8_t>(res_Load(RES_FIRST_CAR + 10, 0, 0, 0, nullptr));
  Build();
  // Row 2 is racer 1 plus 1, column 10 the car type. The value 2.0 differs from the computer cars'
  // 1.4, so the result tells which row was read.
  g_wheelScaleFront[2][10] = 2.0f;
  const struct
  {
    uint8_t kind;
    float scale;
  } cases[] = {{CAR_DRIVER_COMPUTER, 1.4f}, {CAR_DRIVER_HUMAN, 2.0f}};
  for (const auto& c : cases)
  {
    g_cars[1].driverKind = c.kind;
    g_carRacers[1].effectSlots[7].update(&g_carRacers[1].effectSlots[7], 1);
    const Transform* t = inst_GetTransform(static_cast<int16_t>(Slot(1).wheel[0]));
    // A pure rotation has rows of length 1, so the length of the first row is the wheel's scale,
    // however far the wheel has turned.
    const float rowLength = std::sqrt(t->orientation.m[0] * t->orientation.m[0] +
                                      t->orientation.m[1] * t->orientation.m[1] +
                                      t->orientation.m[2] * t->orientation.m[2]);
    EXPECT_NEAR(rowLength, c.scale, 1e-4f) << int(c.kind);
  }
  // The scale table is global, so the changed entry is put back for later tests.
  g_wheelScaleFront[2][10] = 1.4f;
}

TEST_F(CarModels, TheLightColourTakesTheFallbackPast60FeetUnsmoothed)
{
  const uint16_t grey0[4] = {0, 0, 0, 0};
  uint8_t c[4];
  // Track 0: light 0 is grey 255, the fallback light 3 grey 100.
  const struct
  {
    float distance;
    uint32_t previous;
    uint8_t expect;
  } cases[] = {{0.0f, 0x00000000, 86},   // 0.34 x 255
               {0.0f, 0x00FFFFFF, 255},  // 0.34 x 255 + 0.66 x 255
               {60.0f, 0x00000000, 34},  // the fallback, smoothed
               {60.5f, 0x00000000, 100}, // the fallback at once
               {40.0f, 0x00000000, 60}}; // half way: 177, smoothed
  // Smoothing takes 0.34 of the new light and 0.66 of the previous colour. At 60 ft that gives
  // 0.34 x 100 = 34 from black; just beyond, the previous colour no longer counts and the fallback
  // comes through whole as 100.
  for (const auto& k : cases)
  {
    fx_CarLightColour(c, grey0, k.distance, k.previous, 0);
    EXPECT_EQ(c[0], k.expect) << k.distance;
    EXPECT_EQ(c[3], 255);
  }
  // The top five bits pick the light: entry 10 differs on track 3.
  const uint16_t ten[4] = {10 << 11, 10 << 11, 10 << 11, 10 << 11};
  fx_CarLightColour(c, ten, 0.0f, 0x00FFFFFF, 3);
  // 0.34 x 82 + 0.66 x 255 = 27.88 + 168.3, cut to 196. The casts repeat the cut to a whole
  // number.
  EXPECT_EQ(c[0], static_cast<uint8_t>(static_cast<int>(0.34f * 82 + 0.66f * 255)));
}

TEST_F(CarModels, ThroughATunnelTheSheenFadesOutAndComesBackAndTheLampsLightTheCar)
{
  // A lamp of entry 9 (a coloured light on track 0) and, 1000 ft away, a covered area.
  AreaNode tree[2] = {};
  // The two areas form a list, 0 then 1 then the end at -1. Their boxes are relative to the
  // position, so the second one covers x from 900 to 1100.
  for (int a = 0; a < 2; ++a)
  {
    tree[a].transform.position = {1000.0f * float(a), 0, 0};
    tree[a].boxMin = {-100, 0, -100};
    tree[a].boxMax = {100, 40, 100};
    tree[a].next = a ? -1 : 1;
    tree[a].child = -1;
  }
  tree[0].light[0] = 9;
  // It is this value in light[1] that makes the second area count as a tunnel; the first area
  // leaves it at 0.
  tree[1].light[1] = 1;
  // The global now points at a local array, so it must be cleared before the test ends.
  g_areaTree = tree;
  Build();
  CarRacer& r = g_carRacers[1];
  // Moves the wheel points along with the car, so that no part of it is still lit from the old
  // place.
  auto place = [&](float x)
  {
    r.position = {x, 0, 0};
    for (Vec3& w : g_cars[1].wheelPoint)
      w = r.position;
  };
  place(0);
  // Enough frames for the smoothed colour to forget its start: 0.66 to the power of 20 is about
  // 0.0002.
  for (int f = 0; f < 20; ++f)
    fx_UpdateCars(1);
  EXPECT_EQ(r.groundLight[0], 9 << 11);
  EXPECT_EQ(g_cars[1].lightDistance, 0.0f);
  EXPECT_EQ(r.sheenFade, 255);
  uint8_t lit[4];
  // Works out the last frame's colour again from the colour that frame started with, and so checks
  // that the racer's light entries and previous tint were the ones used.
  fx_CarLightColour(lit, r.groundLight, 0.0f, r.tintPrevious, 0);
  EXPECT_EQ(r.tint & 0xFFFFFF, (lit[0] | lit[1] << 8 | lit[2] << 16)) << "lit by the lamp";
  // Inside the tunnel: 25 less a frame, 0 from below 32; the sheen is gone below 17.
  place(1000);
  // From 55 the fade goes to 30, and the next frame straight to 0 instead of 5, because 30 is
  // already below 32. At 30 the sheen is still drawn.
  const uint8_t fading[] = {230, 205, 180, 155, 130, 105, 80, 55, 30, 0, 0};
  for (uint8_t expect : fading)
  {
    fx_UpdateCars(1);
    EXPECT_EQ(r.inTunnel, 1);
    EXPECT_EQ(r.sheenFade, expect);
    EXPECT_EQ(HiddenEverywhere(Slot(1).sheen), expect < 17) << int(expect);
  }
  // Out again: back at 25 a frame, and 255 from 225 on.
  place(0);
  // The last step goes from 225 to 255 and not to 250, so the fade ends exactly at full.
  const uint8_t rising[] = {25, 50, 75, 100, 125, 150, 175, 200, 225, 255};
  for (uint8_t expect : rising)
  {
    fx_UpdateCars(1);
    EXPECT_EQ(r.inTunnel, 0);
    EXPECT_EQ(r.sheenFade, expect);
    EXPECT_TRUE(ShownEverywhere(Slot(1).sheen)) << int(expect);
  }
  // A wreck in the tunnel keeps its sheen layer (the burnt one).
  place(1000);
  // The wreck bit puts the fade back to full at once, without the steps of 25.
  r.effectFlags = 0x10;
  fx_UpdateCars(1);
  EXPECT_EQ(r.sheenFade, 255);
  // Far from every area the fallback light holds, unsmoothed.
  r.effectFlags = 0;
  place(500);
  for (Vec3& w : g_cars[1].wheelPoint)
    w = {500, 0, 400};
  // 400 ft in x and 300 ft in z outside either box, far beyond the 60 ft at which the fallback
  // takes over.
  r.position = {500, 0, 400};
  fx_UpdateCars(1);
  EXPECT_GT(g_cars[1].lightDistance, 60.0f);
  EXPECT_EQ(r.tint & 0xFF, 100u) << "track 0's fallback grey";
  // The array dies with this test; a later lookup through the old pointer would read freed stack.
  g_areaTree = nullptr;
}

TEST_F(CarModels, AWreckShowsTheHulkWithItsBurntLayerAndFreeingShutsEverySlot)
{
  Build();
  // Only the flag is set and carmodel_Refresh is not called: the per-frame update has to notice
  // the change and swap the models, and do the same in reverse once the bit is gone.
  g_carRacers[1].effectFlags = 0x10;
  fx_UpdateCars(1);
  EXPECT_STREQ(Shown(Slot(1).body), "CAR1HULK1");
  EXPECT_STREQ(Shown(Slot(1).sheen), "CAR1DAMAGE1");
  EXPECT_EQ(std::string(g_instances[Slot(1).sheen].lodPicture[0]->name, 9), "SHEENBURN");
  EXPECT_TRUE(HiddenEverywhere(Slot(1).hood));
  g_carRacers[1].effectFlags = 0;
  fx_UpdateCars(1);
  EXPECT_STREQ(Shown(Slot(1).body), "CAR1FRAME1");
  EXPECT_STREQ(Shown(Slot(1).sheen), "CAR1SHEEN");
  // Shuts every effect slot of the car, so no callback is left that could move an instance after
  // the car is gone.
  carmodel_FreeCar(1);
  for (const EffectAttachment& e : g_carRacers[1].effectSlots)
  {
    EXPECT_EQ(e.update, nullptr);
    EXPECT_EQ(e.inst, -1);
  }
  EXPECT_TRUE(HiddenEverywhere(Slot(1).body));
}

TEST_F(CarModels, SparksFlashAtTheCornersFrom21FeetASecondGrowingTo100)
{
  Build();
  EffectAttachment& corner0 = g_carRacers[1].effectSlots[4];
  ASSERT_EQ(corner0.update, fx_SparkCorner0);
  const int32_t spark = corner0.inst;
  // Effect slot 4 works on spark instance 2: the slot numbers and the spark numbers are two apart.
  ASSERT_EQ(spark, Slot(1).spark[2]);
  g_cars[1].velocity = {0, 0, 1};
  const struct
  {
    float speed;
    uint32_t flags;
    bool shown;
    float scale;
  } cases[] = {{20.5f, 0x80, false, 0},
               {21.0f, 0x80, true, 0.21f},
               {150.0f, 0x80, true, 1.0f},
               {50.0f, 0x100, false, 0},
               {99.0f, 0x80, true, 0.99f}};
  // The scale is the speed over 100, held at 1: 21 gives 0.21 and 150 gives 1. Bit 0x80 belongs to
  // this corner; 0x100 alone leaves it dark at any speed tried here.
  for (const auto& c : cases)
  {
    g_cars[1].speed = c.speed;
    g_carRacers[1].effectFlags = c.flags;
    corner0.update(&corner0, 1);
    ASSERT_EQ(ShownEverywhere(spark), c.shown) << c.speed;
    if (!c.shown)
    {
      // A hidden spark stores -1 as its picture counter; a shown one holds 0 to 7.
      EXPECT_EQ(static_cast<int16_t>(corner0.state), -1);
      continue;
    }
    const Transform* t = inst_GetTransform(static_cast<int16_t>(spark));
    EXPECT_NEAR(t->orientation.at(2, 2), c.scale, 1e-5f) << c.speed;
    EXPECT_NEAR(t->position.x, g_cars[1].bodyCorner[0].x + 0.6f, 1e-5f);
    const int16_t counter = static_cast<int16_t>(corner0.state);
    EXPECT_TRUE(counter >= 0 && counter < 8);
    // The flicker changes the picture in the model record, which the spark instances share, and
    // not in the single instance.
    EXPECT_EQ(model_Get(g_modelIds[MODEL_ENTRY_SPARK])->lods[0].pictureId,
              g_fxPictureIds[FX_PICTURE_SPARK + counter]);
  }
}

TEST_F(CarModels, LookingBackFromInsideTheCarHidesItsSparksAndTheDemoHasNone)
{
  // Racer 1 driven by player 1, scraping corner 0.
  Build();
  EffectAttachment& corner0 = g_carRacers[1].effectSlots[4];
  g_cars[1].speed = 40.0f;
  g_carRacers[1].effectFlags = 0x80;
  // Action 9 is looking back. It holds a button mask that is compared with the held buttons, so
  // the test can choose its own bit.
  g_playerControls[1].actions[9] = 0x10;
  const struct
  {
    int8_t cameraMode;
    uint32_t held;
    bool shown;
  } cases[] = {{0, 0x10, false}, {2, 0x10, true}, {0, 0, true}};
  // The sparks vanish only when both hold, the inside camera and the look back; either one alone
  // leaves them visible.
  for (const auto& c : cases)
  {
    g_carRacers[1].cameraMode = c.cameraMode;
    g_playerControls[1].held = c.held;
    corner0.update(&corner0, 1);
    EXPECT_EQ(ShownEverywhere(corner0.inst), c.shown) << int(c.cameraMode) << " " << c.held;
  }
  g_playerControls[1].held = 0;
  inst_ResetTables();
  carmodel_ClearPartSlots(1); // as the field's set-up does
  g_gameMode = MODE_ATTRACT;
  Build();
  // Slots 2 to 6 are the sparks' slots. In the demo they must stay without a callback, not merely
  // hidden.
  for (int k = 2; k <= 6; ++k)
    EXPECT_EQ(g_carRacers[1].effectSlots[k].update, nullptr) << k;
}

namespace
{
// Car 1 standing level with its corners `gap` ft above the ground, 4 ft either side and 6 ft
// fore and aft.
void Stand(float gap)
{
  CarState& car = g_cars[1];
  const float at[4][2] = {{2, 6}, {-2, 6}, {2, -6}, {-2, -6}};
  for (int k = 0; k < 4; ++k)
  {
    car.cornerPoint[k] = {at[k][0], gap, at[k][1]};
    // With the wheel points at height 0 and a radius of 0 the ground lies at 0, which makes the
    // corner height the gap itself.
    car.wheelPoint[k] = {at[k][0], 0.0f, at[k][1]};
    car.wheels[k].radius = 0.0f;
  }
  // -1 means that the car is not being put back; any test that wants a respawn must set it after
  // calling Stand.
  car.respawnSequence = -1;
  g_carRacers[1].orientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}
} // namespace

TEST_F(CarModels, TheShadowDarkensNearTheGroundAndQueuesOncePerFrame)
{
  Build();
  EffectAttachment& slot = g_carRacers[1].effectSlots[11];
  ASSERT_EQ(slot.update, fx_ShadowUpdate);
  const struct
  {
    float gap;
    int alpha;
  } cases[] = {{0.0f, 192}, {20.0f, 95}, {31.875f, 0}, {40.0f, 0}};
  // The values fit 255 less 8 for each foot, kept between 0 and 192: 20 ft gives 255 - 160 = 95,
  // and 31.875 ft gives exactly 0. At 0 the shadow is still queued.
  for (const auto& c : cases)
  {
    Stand(c.gap);
    fx_ResetDrawList();
    slot.update(&slot, 1);
    EXPECT_EQ(g_shadowColour[3], c.alpha) << c.gap;
    ASSERT_EQ(g_fxDrawCount, 1) << c.gap;
    const Label& label = g_labels[slot.inst];
    EXPECT_TRUE(label.flags & 0x8000) << "the label itself is never drawn";
    // The packet's vertices: the label's corners as a strip, alpha halved.
    const ObjectRecord* queued = g_fxDrawList[0];
    // The queued mesh is a console address and has to be translated for the host. Vertex data
    // starts 80 bytes in, 16 floats to a vertex, with the alpha at float 7.
    const float* words = console::ee::HostPtr<float>(queued->meshes[0] + 80);
    EXPECT_FLOAT_EQ(words[0], label.vertices[0].x);
    // The strip's third vertex is the label's corner 3: the label runs round its corners while a
    // strip goes across.
    EXPECT_FLOAT_EQ(words[16 * 2 + 2], label.vertices[3].z);
    EXPECT_FLOAT_EQ(words[7], float(c.alpha) / 2.0f);
    if (c.gap == 0.0f)
    {
      EXPECT_FLOAT_EQ(label.vertices[0].y, 1.0f) << "1 ft above flat ground";
    }
  }
}

TEST_F(CarModels, TheShadowStretchesOnItsSideAndHidesWhileTheCarFlashes)
{
  Build();
  EffectAttachment& slot = g_carRacers[1].effectSlots[11];
  Stand(0.0f);
  fx_ResetDrawList();
  slot.update(&slot, 1);
  float flat[4];
  for (int n = 0; n < 4; ++n)
    flat[n] = g_labels[slot.inst].vertices[n].x;
  // On its side: up level along -x, right straight up; two vertices stretch 3 ft along up.
  g_carRacers[1].orientation = {{0, 1, 0, -1, 0, 0, 0, 0, 1}};
  slot.update(&slot, 1);
  int moved = 0;
  // Counts the corners that moved more than half a foot towards -x compared with the level car.
  for (int n = 0; n < 4; ++n)
    moved += g_labels[slot.inst].vertices[n].x < flat[n] - 0.5f;
  EXPECT_GE(moved, 2);
  const struct
  {
    const char* what;
    uint32_t flags;
    uint8_t option;
    int16_t respawn;
    uint8_t pending;
  } hidden[] = {{"blinking", 0x8, 0, -1, 0},
                {"the flashing option", 0, 1, -1, 0},
                {"put back", 0, 0, 3, 0},
                {"a reset pending", 0, 0, -1, 1}};
  for (const auto& h : hidden)
  {
    Stand(0.0f);
    fx_ResetDrawList();
    g_carRacers[1].effectFlags = h.flags;
    g_flashCarsOption = h.option;
    // Written after Stand, which sets the respawn number back to -1 and would undo the case.
    g_cars[1].respawnSequence = h.respawn;
    g_cars[1].resetPending = h.pending;
    slot.update(&slot, 1);
    EXPECT_EQ(g_fxDrawCount, 0) << h.what;
  }
  g_cars[1].resetPending = 0;
  g_flashCarsOption = 0;
  g_carRacers[1].effectFlags = 0;
  // A step of more than 20 ft between two corners hides it too.
  Stand(0.0f);
  // The other three corners stay at 0, so this one stands 20.5 ft above them, just over the limit.
  g_cars[1].cornerPoint[3].y = 20.5f;
  fx_ResetDrawList();
  slot.update(&slot, 1);
  EXPECT_EQ(g_fxDrawCount, 0);
  // Freed with the car: the label and the packets.
  carmodel_FreeCar(1);
  EXPECT_EQ(slot.update, nullptr);
  // A packet entry of 0 means that none is held.
  for (uint32_t p : g_shadowPackets[1])
    EXPECT_EQ(p, 0u);
}

namespace
{
// One wing frame 0.016 s of race time after the last; the wing's x.
float WingFrame(EffectAttachment& wing)
{
  // The time has to move on before each update, since the wing steps by race time. Every call is
  // therefore one frame, even where the result is not used.
  g_raceTime += 0.016f;
  wing.update(&wing, 1);
  return inst_GetTransform(wing.inst)->position.x;
}
} // namespace

TEST_F(CarModels, WingsUnfoldAndFoldInSixStepsAndTheRightWingStaysRight)
{
  // Set before Build, which gives wing slots to human drivers only.
  g_cars[1].driverKind = CAR_DRIVER_HUMAN;
  Build();
  EffectAttachment& left = g_carRacers[1].effectSlots[17];
  EffectAttachment& right = g_carRacers[1].effectSlots[18];
  ASSERT_EQ(left.update, fx_WingUpdate);
  ASSERT_EQ(g_carRacers[0].effectSlots[17].update, nullptr) << "computer cars have none";
  EXPECT_TRUE(HiddenEverywhere(left.inst));
  g_raceTime = 10.0f;
  // Three rounds, so that a side bit lost while folding would send the right wing to the wrong
  // side in the next one.
  for (int cycle = 0; cycle < 3; ++cycle)
  {
    g_carRacers[1].wingsOut = 1;
    WingFrame(right); // the unfolding starts
    // Seven frames for steps 0 to 6: x runs 0, 0.667, 1.333 and so on up to 4.
    for (int step = 0; step <= 6; ++step)
      EXPECT_NEAR(WingFrame(right), 4.0f * float(step) / 6.0f, 1e-5f) << cycle << " " << step;
    EXPECT_EQ(right.owner.wing, WING_RIGHT | WING_OUT) << "out and still";
    EXPECT_TRUE(ShownEverywhere(right.inst));
    g_carRacers[1].wingsOut = 0;
    WingFrame(right); // the folding starts
    for (int step = 6; step >= 0; --step)
      EXPECT_NEAR(WingFrame(right), 4.0f * float(step) / 6.0f, 1e-5f) << cycle << " " << step;
    EXPECT_EQ(right.owner.wing, WING_RIGHT) << "folded: only the side is left";
    // The frame that reaches step 0 still draws the wing; hiding it takes this one more.
    WingFrame(right);
    EXPECT_TRUE(HiddenEverywhere(right.inst));
  }
  // The left wing goes to -x; a fold interrupted goes back out from where it is.
  g_carRacers[1].wingsOut = 1;
  WingFrame(left);
  for (int step = 0; step <= 6; ++step)
    WingFrame(left);
  g_carRacers[1].wingsOut = 0;
  WingFrame(left);
  WingFrame(left);
  WingFrame(left);
  // The three frames before this one started the fold and drew steps 6 and 5, so this one draws
  // step 4 at -2.667.
  EXPECT_NEAR(WingFrame(left), -4.0f * 4.0f / 6.0f, 1e-5f);
  g_carRacers[1].wingsOut = 1;
  // The fold had step 3 next. Turning round draws that step at -2 and then counts up again, with
  // no starting frame in between.
  EXPECT_NEAR(WingFrame(left), -4.0f * 3.0f / 6.0f, 1e-5f) << "unfolding at once from step 3";
  EXPECT_NEAR(WingFrame(left), -4.0f * 4.0f / 6.0f, 1e-5f);
}

TEST_F(CarModels, WingFlamesStretchWithTheStickAndNeverShorterThanTwo)
{
  g_cars[1].driverKind = CAR_DRIVER_HUMAN;
  PlayerControl control{};
  g_carRacers[1].flow.driver = &control;
  Build();
  EffectAttachment& right = g_carRacers[1].effectSlots[18];
  EffectAttachment& flame = g_carRacers[1].effectSlots[20];
  ASSERT_EQ(flame.update, fx_WingFlameUpdate);
  EXPECT_EQ(g_carRacers[0].effectSlots[20].update, nullptr) << "computer cars have none";
  flame.update(&flame, 1);
  EXPECT_TRUE(HiddenEverywhere(flame.inst)) << "no flame beside a folded wing";
  g_carRacers[1].wingsOut = 1;
  g_raceTime = 20.0f;
  // One frame to start, seven for steps 0 to 6 and one with the wing out and still.
  for (int f = 0; f < 9; ++f)
    WingFrame(right);
  const struct
  {
    float stick, length;
  } cases[] = {{0.0f, 2.0f}, {1.0f, 8.0f}, {0.5f, 4.0f}, {-1.0f, 2.0f}};
  // The lengths fit 8 x stick with a lower limit of 2: half stick gives 4, and a centred or
  // opposite stick gives 2.
  for (const auto& c : cases)
  {
    control.stickX = c.stick;
    flame.update(&flame, 1);
    EXPECT_FLOAT_EQ(inst_GetTransform(flame.inst)->orientation.at(1, 1), c.length) << c.stick;
    EXPECT_TRUE(ShownEverywhere(flame.inst));
  }
  // control is local, so the racer must not keep the pointer to it.
  g_carRacers[1].flow.driver = nullptr;
}

// The hood shows only in hood view, with a single view, while the player does not look back.
TEST_F(CarModels, TheHoodShowsInHoodViewWithOneViewUnlessLookingBack)
{
  g_cars[1].driverKind = CAR_DRIVER_HUMAN;
  PlayerControl control{};
  control.actions[9] = 0x40;
  g_carRacers[1].flow.driver = &control;
  g_carRacers[1].flow.view = 0;
  Build();
  const struct
  {
    int8_t cameraMode;
    int16_t views;
    uint32_t held;
    bool shown;
  } cases[] = {{1, 1, 0, true},  {1, 2, 0, false}, {1, 1, 0x40, false},
               {0, 1, 0, false}, {2, 1, 0, false}, {1, 1, 0x80, true}};
  const int16_t views = g_numViews;
  // 0x40 is the look-back button here, and holding it hides the hood; holding 0x80, another
  // button, does not. The second case differs from the first only in its two views.
  for (const auto& c : cases)
  {
    g_carRacers[1].cameraMode = c.cameraMode;
    g_numViews = c.views;
    control.held = c.held;
    fx_UpdateCars(1);
    EXPECT_EQ(!HiddenIn(Slot(1).hood, 0), c.shown)
        << int(c.cameraMode) << " " << c.views << " " << c.held;
  }
  g_numViews = views;
  g_carRacers[1].flow.driver = nullptr;
}

TEST_F(CarModels, CarTypeTwosThrustersFollowTheThrottleAndGoOnAWreck)
{
  g_raceSetup[1].carType = 2;
  g_cars[1].carType = 2;
  g_cars[1].typeParams = g_carTypeParams[2];
  // Type 2 is not among the sets SetUp loads, so its set is loaded here, before Build looks for
  // the thruster's parts.
  g_carSlotDataSet[1] = static_cast<int8_t>(res_Load(RES_FIRST_CAR + 2, 0, 0, 0, nullptr));
  Build();
  const CarModelSlot& m = Slot(1);
  ASSERT_GE(m.extra, 0);
  ASSERT_GE(m.flame2, 0);
  ASSERT_GE(m.flame3, 0);
  EXPECT_STREQ(Shown(m.extra), "ROKTFLAMEG1");
  // Having no parent, this flame does not follow the body by itself. The update must work out its
  // place from the body's transform, which is why the loop sets the body first.
  EXPECT_EQ(inst_FindParent(static_cast<int16_t>(m.flame2)), -1) << "in the root list";
  const Vec3 at{10, 0, 20};
  const Matrix33 level{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  const struct
  {
    float throttle;
    int16_t rpm;
    float lo, hi; // flame 2's stretch
  } cases[] = {{1.0f, 10000, 0.85f, 1.0f}, {1.0f, 0, 0.05f, 0.2f}, {0.0f, 0, 0.1f, 0.28f}};
  // Full throttle alone is not enough: at 0 rpm the flame stays at 0.2 or less, and only with
  // 10000 rpm does it reach 0.85 and more.
  for (const auto& c : cases)
  {
    // The body where the cameras' body pass puts a computer car's.
    inst_SetTransform(static_cast<int16_t>(m.body), &at, &level);
    g_cars[1].throttle = c.throttle;
    g_cars[1].displayRpm = c.rpm;
    fx_UpdateCars(1);
    const Transform* t = inst_GetTransform(static_cast<int16_t>(m.flame2));
    EXPECT_GE(t->orientation.at(2, 2), c.lo) << c.throttle << " " << c.rpm;
    EXPECT_LE(t->orientation.at(2, 2), c.hi) << c.throttle << " " << c.rpm;
    EXPECT_FLOAT_EQ(t->position.y, 2.0f) << "2 ft up";
    EXPECT_FLOAT_EQ(t->position.z, 20.0f - 5.6f) << "5.6 ft back";
    EXPECT_TRUE(ShownEverywhere(m.flame3));
  }
  g_carRacers[1].effectFlags = 0x10;
  fx_UpdateCars(1);
  // The wreck hides the two root flames as well, which hiding the body's children would not reach.
  for (int32_t f : {m.extra, m.flame2, m.flame3})
    EXPECT_TRUE(HiddenEverywhere(f));
}

// The driver's emission: body fire, then at each wheel water (a splash) or, with its fire bit,
// smoke.
TEST_F(CarModels, TheDriverEmitsBodyFireAndSplashesOrSmokeAtEachWheel)
{
  Build();
  fire_Init();
  // 40 miles an hour in feet a second is 58.67; the half foot on top puts the car just above it.
  g_cars[1].speed = 40.0f * 5280.0f / 3600.0f + 0.5f;
  g_cars[1].velocity = {0, 0, 1};
  const struct
  {
    uint16_t material;
    uint32_t flags;
    int particles;
  } cases[] = {{2, 0x60, 1 + 4 * 2}, {0, 0x40000 | 0x10000, 2}, {0, 0x20, 1}, {0, 0, 0}};
  // On material 2 the body fire gives 1 particle and each of the four wheels a splash of 2, in all
  // 9. On material 0 the two wheel bits give one particle each, and 0x20 gives the body fire
  // alone.
  for (const auto& c : cases)
  {
    // Empties the particle pool, so that the count below belongs to this case alone.
    fire_Init();
    for (uint16_t& m : g_cars[1].wheelContactType)
      m = c.material;
    g_carRacers[1].effectFlags = c.flags;
    fx_UpdateCars(1);
    EXPECT_EQ(fire_CountInUse(), c.particles) << c.material << " " << std::hex << c.flags;
  }
}
