// worldcoll_test.cpp -- the collision queries on the loop fixture's grid with pieces added at
// place 0 (x 100-120 about z 0): two stacked floors, a thin wall, and four pads of classes 0-3
// along the ring; and the set-up's refusals of a grid whose indices leave their tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldcoll.h"

namespace
{
uint8_t s_heap[1 << 21];

using mktrucktrack::Slab;

// A flat square at height y about (x, z).
Slab Pad(float x, float z, float half, float y, uint8_t cls)
{
  return {{{{x - half, y, z - half},
            {x + half, y, z - half},
            {x + half, y, z + half},
            {x - half, y, z + half}}},
          0,
          cls};
}

mktrucktrack::Track Fixture()
{
  mktrucktrack::Track t = mktrucktrack::LoopFixture();
  t.slabs = {Pad(106, 2, 2, 4, 0), Pad(106, 2, 2, 8, 0)}; // stacked floors
  // A thin wall across x = 114 facing -x, from z 0 to 4, 6 ft high.
  t.slabs.push_back({{{{114, 0, 4}, {114, 0, 0}, {114, 6, 0}, {114, 6, 4}}}, 0, 0});
  for (uint8_t c = 0; c < 4; ++c) // pads 1 ft up along the ring's first places
    t.slabs.push_back(Pad(110, 10.0f + 6.0f * c, 1.5f, 1, c));
  t.collisionCell = 5.0f;
  return t;
}

class TruckWorldColl : public ::testing::Test
{
protected:
  void SetUp() override
  {
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    worldcoll_ModuleReset();
    worldcoll_SetMaxClass(3);
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(Fixture())), nullptr)
        << truck_support::TakeDebugLog();
    worldcoll_ClearHits();
  }
  void TearDown() override
  {
    worldcoll_ModuleReset();
    sector_UnloadCache();
  }

  // The sphere at (x, y, z) having moved by d.
  static bool Sweep(float x, float y, float z, float r, float dx, float dy, float dz)
  {
    const float p[3] = {x, y, z}, d[3] = {dx, dy, dz};
    return worldcoll_SweepSphere(p, d, nullptr, r);
  }
};

TEST_F(TruckWorldColl, ARestingSphereHasNoPenetration)
{
  const struct
  {
    float y;
    bool hit;
    float penetration;
  } cases[] = {{1.0f, true, 0.0f},
               {0.9995f, true, 0.0f},
               {0.5f, true, -0.5f},
               {1.0005f, false, 0},
               {1.5f, false, 0}};
  for (const auto& c : cases)
  {
    worldcoll_ClearHits();
    // On the road of place 0.5 (x about 110, z about 15 is a pad; z = -10 is plain road).
    EXPECT_EQ(Sweep(110, c.y, -10, 1.0f, 0, -0.01f, 0), c.hit) << c.y;
    if (!c.hit)
      continue;
    ASSERT_NE(worldcoll_Nearest, nullptr);
    EXPECT_FLOAT_EQ(worldcoll_Nearest->penetration, c.penetration) << c.y;
    EXPECT_EQ(worldcoll_Nearest->tag, 0xFF);
    EXPECT_NEAR(worldcoll_Nearest->point[1], c.y - 1.0f, 1e-5f) << "centre minus r n";
  }
}

TEST_F(TruckWorldColl, OneHitPerPolygonKeepsTheSmallerPenetration)
{
  worldcoll_SetOneHitPerPolygon(1);
  Sweep(110, 0.8f, -10, 1.0f, 0, -0.01f, 0);
  Sweep(110, 0.3f, -10, 1.0f, 0, -0.01f, 0);
  Sweep(110, 0.6f, -10, 1.0f, 0, -0.01f, 0);
  ASSERT_EQ(worldcoll_HitCount, 1);
  EXPECT_FLOAT_EQ(worldcoll_Hits[0].penetration, -0.7f);
  EXPECT_EQ(worldcoll_Nearest, &worldcoll_Hits[0]);
  worldcoll_SetOneHitPerPolygon(0);
  worldcoll_ClearHits();
  Sweep(110, 0.8f, -10, 1.0f, 0, -0.01f, 0);
  Sweep(110, 0.3f, -10, 1.0f, 0, -0.01f, 0);
  EXPECT_EQ(worldcoll_HitCount, 2) << "without the switch every test appends";
}

float s_rise = 0;
void Rising(float* out, const float*, uint32_t)
{
  out[0] = out[2] = 0;
  out[1] = s_rise;
}

TEST_F(TruckWorldColl, SweepsPassOverPolygonsTheyLeaveFasterThanATenth)
{
  // A sweep skips what its displacement moves away from; the step its callback gives is held
  // to the 0.1 check.
  EXPECT_FALSE(Sweep(110, 0.5f, -10, 1.0f, 0, 0.05f, 0)) << "facing away from the motion";
  const float p[3] = {110, 0.5f, -10}, still[3] = {0, 0, 0};
  for (const auto& [rise, hit] : {std::pair{0.2f, false}, std::pair{0.1f, true},
                                  std::pair{0.05f, true}, std::pair{-0.3f, true}})
  {
    s_rise = rise;
    worldcoll_ClearHits();
    EXPECT_EQ(worldcoll_SweepSphere(p, still, Rising, 1.0f), hit) << rise;
  }
}

TEST_F(TruckWorldColl, ACrossingOfAThinWallPushesBackToTheEntrySide)
{
  // From x 112 to 116 in one step, through the wall at 114 (radius 0.5).
  worldcoll_SetCrossingContacts(1);
  ASSERT_TRUE(Sweep(116, 3, 2, 0.5f, 4, 0, 0));
  const CollHit* wall = nullptr;
  for (int i = 0; i < worldcoll_HitCount; ++i)
    if (worldcoll_Hits[i].crossing)
      wall = &worldcoll_Hits[i];
  ASSERT_NE(wall, nullptr);
  EXPECT_LT(wall->push[0], -2.0f) << "back toward x 112";
  EXPECT_FLOAT_EQ(wall->penetration, -std::fabs(wall->push[0]));
  worldcoll_SetCrossingContacts(0);
  worldcoll_ClearHits();
  EXPECT_TRUE(Sweep(116, 3, 2, 0.5f, 4, 0, 0)) << "still met, measured at the centre";
  EXPECT_EQ(worldcoll_Nearest->crossing, 0);
}

TEST_F(TruckWorldColl, TheGroundUnderStackedFloorsIsTheUpperOne)
{
  const struct
  {
    float x, z, ground;
  } cases[] = {{106, 2, 8}, {110, -10, 0}, {110, 28, 1}};
  for (const auto& c : cases)
  {
    float p[3] = {c.x, 50, c.z};
    ASSERT_TRUE(worldcoll_FindGroundHeight(p, 1.0f)) << c.x << " " << c.z;
    EXPECT_NEAR(p[1], c.ground, 1e-4f) << c.x << " " << c.z;
  }
  float off[3] = {5000, 7, 5000};
  EXPECT_FALSE(worldcoll_FindGroundHeight(off, 1.0f));
  EXPECT_EQ(off[1], 7) << "off the grid the height stays";
  // Lifted: a sphere sunk into the lower floor comes up onto it, not onto the floor above.
  float sunk[3] = {106, 4.5f, 2};
  ASSERT_TRUE(worldcoll_LiftSphere(sunk, 1.0f));
  EXPECT_NEAR(sunk[1], 4.0f, 1e-4f);
}

TEST_F(TruckWorldColl, TheClassFilterAndTheHighestClassChooseThePolygons)
{
  // Pads of classes 0-3 at z 10, 16, 22, 28, 1 ft over the road.
  const uint32_t filter[3] = {1, 0, 1};
  worldcoll_SetClassFilter(filter, 3);
  for (uint8_t highest : {3, 2})
  {
    worldcoll_SetMaxClass(highest);
    for (int c = 0; c < 4; ++c)
    {
      float p[3] = {110, 20, 10.0f + 6.0f * static_cast<float>(c)};
      ASSERT_TRUE(worldcoll_FindGroundHeight(p, 0.5f));
      const bool kept = c != 1 && c <= highest;
      EXPECT_NEAR(p[1], kept ? 1.0f : 0.0f, 1e-4f) << "class " << c << " highest " << +highest;
    }
  }
  EXPECT_EQ(worldcoll_SetMaxClass(0), 2);
}

TEST_F(TruckWorldColl, LongSweepsVisitAboutThirtyCells)
{
  uint32_t cells[WORLDCOLL_CELLS];
  const float a[3] = {110, 0, -10}, far[3] = {-110, 0, 10}, near[3] = {112, 0, -8};
  const int n = worldcoll_CellRange(a, far, 1.0f, cells);
  EXPECT_GT(n, 0);
  EXPECT_LE(n, 30);
  EXPECT_GE(worldcoll_CellRange(a, near, 1.0f, cells), 1);
}

class TruckWorldCollRefusal : public ::testing::Test
{
protected:
  void SetUp() override
  {
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    truck_support::TakeDebugLog();
  }
  void TearDown() override { sector_UnloadCache(); }
};

TEST_F(TruckWorldCollRefusal, AGridWhoseIndicesLeaveTheirTablesIsRefused)
{
  const std::vector<uint8_t> good = mktrucktrack::Build(Fixture());
  auto word = [&](const std::vector<uint8_t>& b, uint32_t at)
  {
    uint32_t w;
    std::memcpy(&w, &b[at], 4);
    return w;
  };
  const uint32_t polygons = word(good, TRACK_COLL_POLYGONS);
  const uint32_t cells = word(good, TRACK_COLL_CELLS);
  uint32_t firstList = 0;
  for (uint32_t c = 0; firstList == 0; ++c)
    if (word(good, cells + 8 * c) != 0)
      firstList = word(good, cells + 8 * c + 4);
  const struct
  {
    const char* what;
    uint32_t at;
    uint16_t value;
    const char* message;
  } cases[] = {
      {"a vertex index", polygons + 28, 0xFFFF, "a collision polygon's vertex 65535 past"},
      {"a polygon index", firstList, 0xFFFF, "a collision cell's polygon 65535 past"},
  };
  for (const auto& c : cases)
  {
    std::vector<uint8_t> bad = good;
    std::memcpy(&bad[c.at], &c.value, 2);
    EXPECT_EQ(truck_support::LoadTrack(bad), nullptr) << c.what;
    const std::string log = truck_support::TakeDebugLog();
    EXPECT_NE(log.find(std::string(">>> Track refused: ") + c.message), std::string::npos) << log;
  }
  std::vector<uint8_t> cut = good;
  const uint32_t huge = 0x7fffffff;
  std::memcpy(&cut[TRACK_COLL_CELLS_X], &huge, 4);
  EXPECT_EQ(truck_support::LoadTrack(cut), nullptr) << "cell counts past the object";
  EXPECT_NE(truck_support::LoadTrack(good), nullptr) << truck_support::TakeDebugLog();
}
} // namespace
