// carmodel_test.cpp -- the model-id table over the generated sets: every fixed entry and every
// part found in its own car's set, the mine look, missing names and rims, the headlights' size,
// and the car selection's empty part entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "car/core/flow.h"
#include "car/core/mode.h"
#include "car/core/model.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/visuals/carmodel.h"
#include "tests/support/car/port_disc.h"
#include "tools/mkcarsets/set_builder.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
constexpr int WINGS = RES_FIRST_FRONT_END + 16, VEHICLES = RES_FIRST_FRONT_END + 17;

void AddFile(int fileIndex, const carset::Bytes& bytes)
{
  fake_server::AddFile(std::string("ps2all\\") + g_gameFileTable.name[fileIndex], bytes, false);
}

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
  static void SetUpTestSuite()
  {
    car_test::StartPortDisc();
    for (int i = 0; i < RES_FILE_COUNT; ++i)
      AddFile(i, carset::Empty());
    for (int i = RES_FIRST_CAR; i < RES_FIRST_PAINT_JOB; ++i)
      AddFile(i, kesh_content::FileBytes(i));
    AddFile(WINGS, kesh_content::FileBytes(WINGS));
    AddFile(VEHICLES, kesh_content::FileBytes(VEHICLES));
    ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
  }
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
      const int set = s == 4 ? -1 : res_Find(RES_FIRST_CAR + types[s]);
      g_carSlotDataSet[s] = static_cast<int8_t>(
          s == 4 || set >= 0 ? set : res_Load(RES_FIRST_CAR + types[s], 0, 0, 0, nullptr));
    }
  }
  void TearDown() override { res_UnloadAll(); }
};
} // namespace

TEST_F(CarModelIds, EveryFixedEntryAndEveryRacersPartsAreFoundByName)
{
  carmodel_ResolveWeaponModels();
  carmodel_ResolveModels(1);
  for (int e = MODEL_ENTRY_WHEEL; e < MODEL_ID_COUNT; ++e)
  {
    ASSERT_NE(g_modelIds[e], MODEL_ID_NONE) << e << " " << carmodel_EntryName(e);
    EXPECT_STREQ(ModelName(g_modelIds[e]), carmodel_EntryName(e)) << e;
  }
  // Entries the other Parts name by number.
  EXPECT_STREQ(ModelName(g_modelIds[MODEL_ENTRY_SPARK]), "SPARKG1");
  EXPECT_STREQ(ModelName(g_modelIds[MODEL_ENTRY_SPLASH + 7]), "SPLASHG19");
  EXPECT_STREQ(ModelName(g_modelIds[MODEL_ENTRY_WING + 3]), "WINGSFLAME1R");
  EXPECT_STREQ(ModelName(g_modelIds[563]), "SHATPANEG2");
  EXPECT_STREQ(ModelName(g_modelIds[596]), "FLAG2G13");
  EXPECT_STREQ(ModelName(g_modelIds[653]), "RATCONEG1");
  EXPECT_STREQ(ModelName(g_modelIds[672]), "WEPICON_QUESL1_");
  EXPECT_STREQ(ModelName(g_modelIds[700]), "COIN_GLOWL3_LOD");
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
    EXPECT_EQ(frame >> 10, g_carSlotDataSet[s]) << "found in the slot's own set";
  }
  for (int s = RACE_SLOTS; s < CAR_TYPES; ++s)
    EXPECT_EQ(g_modelIds[s * CAR_PART_COUNT], MODEL_ID_NONE) << s;
  for (int r = 0; r < RIM_COUNT; ++r)
    ASSERT_NE(g_rimPictures[r], nullptr);
  EXPECT_EQ(std::string(g_rimPictures[0]->name, 5), "RIMB1");
  EXPECT_EQ(std::string(g_rimPictures[24 + 17]->name, 5), "RIM18");
  EXPECT_EQ(std::string(model_GetPicture(g_fxPictureIds[FX_PICTURE_SHADOW])->name, 8), "SHADBLUR");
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
    g_hiddenMineOption1 = c.first;
    g_hiddenMineOption2 = c.second;
    carmodel_ResolveWeaponModels();
    EXPECT_STREQ(ModelName(g_modelIds[MODEL_ENTRY_CONE]), c.model) << int(c.first) << c.second;
  }
}

TEST_F(CarModelIds, MissingNamesStoreNoneAndMissingRimsTakeTheFirstPicture)
{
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
  EXPECT_NE(model_Get(g_modelIds[MODEL_ENTRY_POLICE_BAR])->radius, 100.0f);
  carmodel_ResolveModels(1);
  ASSERT_NE(g_modelIds[0], MODEL_ID_NONE);
  g_gameMode = MODE_CARSEL;
  carmodel_ResolveModels(1);
  for (int e = 0; e < CAR_MODEL_SLOTS * CAR_PART_COUNT; ++e)
    ASSERT_EQ(g_modelIds[e], 0) << e;
  for (const CarModelSlot& s : g_carModelSlots)
    EXPECT_EQ(s.body, -1);
  g_modelIds[0] = 77;
  carmodel_ResolveModels(0);
  EXPECT_EQ(g_modelIds[0], 77) << "only the rims, the wheel and the pictures";
}
