// physpath_test.cpp -- the truck's own reading of the track path in the step: the way of travel
// blended with the sector before or after by the truck's place along its sector, the branch
// chooser that picks the arm the truck is on, the turn of the path ahead, and the path steer
// factor that says whether the steering and the motion lead off the road's near side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/path.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physics.h"

namespace
{
uint8_t s_heap[1 << 22];
// In the static image: the records hold 32-bit addresses.
WorldOb s_ob;
PhysTruck s_truck;

constexpr float PI = 3.14159265f;
constexpr int PLACES = 60;
constexpr float RADIUS = 2000.0f, ROAD = 20.0f;

class TruckPath : public ::testing::Test
{
protected:
  void SetUp() override
  {
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    truck_support::TakeDebugLog();
  }
  void TearDown() override
  {
    path_Reset();
    sector_UnloadCache();
  }

  static void Load(const mktrucktrack::Track& t)
  {
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(t)), nullptr)
        << truck_support::TakeDebugLog();
  }

  // A wide ring of PLACES sectors, counter-clockwise from above.
  static void LoadRing()
  {
    mktrucktrack::Track t = mktrucktrack::LoopFixture();
    mktrucktrack::RingPath(t, PLACES, RADIUS, ROAD);
    Load(t);
  }

  // The truck in sector s at `along` (0 at its far edge, where travel enters) and `across`.
  static PhysTruck& At(PathSector* s, float along, float across = 0.5f)
  {
    s_truck = PhysTruck{};
    s_ob = WorldOb{};
    s_truck.truckOb = &s_ob;
    float a[2], b[2];
    pathpoint_GetLateralPoint(a, s->farEdge.get(), across);
    pathpoint_GetLateralPoint(b, s->nearEdge.get(), across);
    s_ob.orient.pos[0] = (1.0f - along) * a[0] + along * b[0];
    s_ob.orient.pos[2] = (1.0f - along) * a[1] + along * b[1];
    s_truck.along = along;
    s_truck.across = across;
    physics_SetPathSector(&s_truck, s);
    return s_truck;
  }

  static float Angle(const float* d) { return std::atan2(d[1], d[0]); }
};

// Half-way along its sector the truck goes the sector's way; toward either edge its way turns
// toward the next sector's, evenly at the edge, so the way runs on without a jump from sector to
// sector.
TEST_F(TruckPath, TheWayOfTravelBlendsIntoTheNeighbouringSectorsAtTheEdges)
{
  LoadRing();
  PathSector* first = path_GetFirstSector(0);
  const float step = 2.0f * PI / PLACES;
  for (int k : {1, 7, 30})
  {
    PathSector* s = &first[k];
    PhysTruck& t = At(s, 0.5f);
    physics_TrackPath(&t);
    // Counter-clockwise: sector k runs at the tangent half-way between places k and k + 1.
    const float own = Angle(t.sectorDir);
    EXPECT_NEAR(std::remainder(own - (static_cast<float>(k) + 0.5f) * step - 0.5f * PI, 2 * PI),
                0.0f, 1e-4f)
        << k;
    EXPECT_NEAR(Angle(t.pathDir), own, 1e-5f) << k;
    for (const float along : {0.0f, 0.25f, 0.75f, 1.0f})
    {
      PhysTruck& u = At(s, along);
      physics_TrackPath(&u);
      // The blend's turn: up to half a sector's turn at the edges, back or ahead.
      const float turned = std::remainder(Angle(u.pathDir) - own, 2 * PI);
      EXPECT_NEAR(turned, (along - 0.5f) * step, 0.02f * step) << k << " at " << along;
      EXPECT_EQ((u.flags & PT_PAST_MIDDLE) != 0, along > 0.5f) << k << " at " << along;
    }
    // Leaving sector k and entering sector k + 1, the way is the same.
    PhysTruck& leaving = At(s, 1.0f);
    physics_TrackPath(&leaving);
    const float out = Angle(leaving.pathDir);
    PhysTruck& entering = At(&first[k + 1], 0.0f);
    physics_TrackPath(&entering);
    EXPECT_NEAR(std::remainder(Angle(entering.pathDir) - out, 2 * PI), 0.0f, 1e-4f) << k;
  }
}

// At a branch the chooser takes the arm whose entry edge the truck is on, the nearest its
// middle; the choice holds for the query only.
TEST_F(TruckPath, AtABranchTheWayIsTheArmTheTruckIsOn)
{
  Load(mktrucktrack::DemoLoop());
  PathSector* first = path_GetFirstSector(0);
  PathSector* branch = nullptr;
  for (uint32_t i = 0; i < path_GetSectorCount(0) && branch == nullptr; ++i)
    if (first[i].flags & PATH_NEXT_LIST)
      branch = &first[i];
  ASSERT_NE(branch, nullptr);
  const auto* list = console::ee::HostPtr<PathSectorList>(branch->pNext);
  ASSERT_EQ(list->count, 2);
  for (int arm = 0; arm < 2; ++arm)
  {
    PathSector* want = list->arms.get()[arm].get();
    // Near the branch's exit, across where the arm's entry edge lies.
    const PathPoint* e = want->farEdge.get();
    PhysTruck& t = At(branch, 0.9f);
    s_ob.orient.pos[0] = e->x + 0.5f * e->width * e->dirX;
    s_ob.orient.pos[2] = e->z + 0.5f * e->width * e->dirZ;
    physics_TrackPath(&t);
    EXPECT_EQ(t.nextPathSector.get(), want) << "arm " << arm;
  }
  PathSector* next = nullptr;
  pathsector_GetNext(&next, branch, nullptr);
  EXPECT_EQ(next, list->arms.get()[0].get()) << "no chooser left behind";
}

// The turn of the path 500 ft ahead, a = the heading change / 16384 (a quarter turn) eased as
// 2a - a|a|: on the wide ring 500 ft turn by 500 / (2 pi r) of a circle, counter-clockwise;
// nothing without a path sector.
TEST_F(TruckPath, TheTurnAheadIsThePathsOver500Feet)
{
  LoadRing();
  PathSector* first = path_GetFirstSector(0);
  const float a = -500.0f / (2.0f * PI * (RADIUS + 0.5f * ROAD)) * 4.0f;
  for (int k : {2, 20})
    for (const float along : {0.1f, 0.6f})
    {
      PhysTruck& t = At(&first[k], along);
      EXPECT_NEAR(physics_PathTurn(&t), 2.0f * a - a * std::fabs(a), 0.01f) << k << " " << along;
    }
  PhysTruck& none = At(&first[2], 0.5f);
  physics_SetPathSector(&none, nullptr);
  EXPECT_EQ(physics_PathTurn(&none), 0.0f);
}

// The steer factor: on the sector's left half (across below 0.5) a heading and a motion that
// cross the path's way toward that side, on the right half toward the other; 1 for each that
// points backwards, else the cross product's size; 0 when either leads the other way, when the
// steering turns away from the edge by more than 0.05, in the air or off the path.
TEST_F(TruckPath, ThePathSteerFactor)
{
  const struct
  {
    float across, steer, h[2], v[2];
    uint16_t air;
    float factor;
  } cases[] = {
      {0.25f, 0.0f, {-0.6f, 0.8f}, {-0.6f, 0.8f}, 0, 0.36f},
      {0.25f, 0.0f, {-0.6f, 0.8f}, {-0.8f, 0.6f}, 0, 0.48f},
      {0.25f, 0.0f, {-0.6f, -0.8f}, {-0.6f, 0.8f}, 0, 0.6f},
      {0.25f, 0.0f, {-0.6f, -0.8f}, {-0.6f, -0.8f}, 0, 1.0f},
      {0.25f, 0.04f, {-0.6f, 0.8f}, {-0.6f, 0.8f}, 0, 0.36f},
      {0.25f, 0.06f, {-0.6f, 0.8f}, {-0.6f, 0.8f}, 0, 0.0f},
      {0.25f, 0.0f, {0.6f, 0.8f}, {-0.6f, 0.8f}, 0, 0.0f},
      {0.25f, 0.0f, {-0.6f, 0.8f}, {0.6f, 0.8f}, 0, 0.0f},
      {0.25f, 0.0f, {0.0f, 1.0f}, {0.0f, 1.0f}, 0, 0.0f},
      {0.75f, 0.0f, {0.6f, 0.8f}, {0.6f, 0.8f}, 0, 0.36f},
      {0.75f, 0.0f, {-0.6f, 0.8f}, {0.6f, 0.8f}, 0, 0.0f},
      {0.75f, -0.06f, {0.6f, 0.8f}, {0.6f, 0.8f}, 0, 0.0f},
      {0.75f, 0.06f, {0.6f, 0.8f}, {0.6f, 0.8f}, 0, 0.36f},
      {0.25f, 0.0f, {-0.6f, 0.8f}, {-0.6f, 0.8f}, 1, 0.0f},
  };
  static PathSector sector; // only its presence counts
  for (const auto& c : cases)
  {
    s_truck = PhysTruck{};
    s_truck.pathSector = &sector;
    s_truck.across = c.across;
    s_truck.sectorDir[0] = 0.0f, s_truck.sectorDir[1] = 1.0f;
    s_truck.frontFrame[6] = c.h[0], s_truck.frontFrame[8] = c.h[1];
    s_truck.velocityDir[0] = c.v[0], s_truck.velocityDir[1] = c.v[1];
    s_truck.airTicks = c.air;
    EXPECT_NEAR(physics_PathSteerFactor(&s_truck, c.steer), c.factor, 1e-5f)
        << c.across << " " << c.steer << " " << c.h[0] << "," << c.h[1] << " " << c.v[0] << ","
        << c.v[1];
  }
  s_truck.pathSector = nullptr;
  EXPECT_EQ(physics_PathSteerFactor(&s_truck, 0.0f), 0.0f);
}
} // namespace
