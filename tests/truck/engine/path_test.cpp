// path_test.cpp -- the track path as the loader sets it up from a track object: the demo
// track's network (a branch and merge, a bridging sector, shadow-receiving road) and small
// paths on the loop fixture's ring (100 ft inside, 20 ft of road, 22 places).
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/path.h"
#include "truck/engine/sector.h"

namespace
{
uint8_t s_heap[1 << 23];

mktrucktrack::Track Ring()
{
  mktrucktrack::Track t = mktrucktrack::LoopFixture();
  mktrucktrack::RingPath(t, 22, 100.0f, 20.0f);
  return t;
}

// The ring's first n sectors as a path of their own, the last one its end.
mktrucktrack::Track Stretch(int n)
{
  mktrucktrack::Track t = Ring();
  t.pathSectors.resize(static_cast<size_t>(n));
  t.pathSectors.back().next = -1;
  return t;
}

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

  static PathSector* At(int i) { return &path_GetFirstSector(0)[i]; }

  // The middle of a sector at lateral t (x, y, z).
  static void Middle(float* p, const PathSector* s, float t, float y)
  {
    float a[2], b[2];
    pathpoint_GetLateralPoint(a, s->farEdge.get(), t);
    pathpoint_GetLateralPoint(b, s->nearEdge.get(), t);
    p[0] = 0.5f * (a[0] + b[0]);
    p[1] = y;
    p[2] = 0.5f * (a[1] + b[1]);
  }
};

TEST_F(TruckPath, TheDemoNetworkIsClosedMeasuredAndBridged)
{
  Load(mktrucktrack::DemoLoop());
  ASSERT_EQ(path_GetSectorCount(0), 62u);
  PathSector* end = path_GetTrackEnd(0);
  ASSERT_EQ(end, At(59));
  EXPECT_EQ(end->nearEdge->distance, 0.0f);
  // The lap closed: the track end's near edge lies where the first sector's far edge does.
  EXPECT_EQ(end->nearEdge->x, At(0)->farEdge->x);
  EXPECT_EQ(end->nearEdge->z, At(0)->farEdge->z);
  // A ring of 6,000 ft measured by range midpoints 30 ft out, chord by chord, and a little
  // more where the outer lane swings out.
  const double ring = 60 * 2 * 6030 * std::sin(3.14159265 / 60);
  EXPECT_GT(path_GetLength(0), ring);
  EXPECT_LT(path_GetLength(0), ring + 10.0);
  EXPECT_EQ(path_GetLength(0), At(0)->farEdge->distance);
  // Before the branch the distances follow the longer (outer) lane.
  EXPECT_EQ(At(9)->nearEdge->distance, At(60)->farEdge->distance);
  EXPECT_GT(At(60)->farEdge->distance, At(10)->farEdge->distance);
  // Sector 30 ends short of the next: it leads into a copy of sector 31 that starts there and
  // goes on to sector 32.
  ASSERT_EQ(path_BridgeCount, 1u);
  PathSector* next = nullptr;
  pathsector_GetNext(&next, At(30), nullptr);
  ASSERT_EQ(next, &path_Bridges[0]);
  EXPECT_EQ(next->farEdge.get(), At(30)->nearEdge.get());
  EXPECT_EQ(next->nearEdge.get(), At(31)->nearEdge.get());
  pathsector_GetNext(&next, next, nullptr);
  EXPECT_EQ(next, At(32));
  // Every edge carries surface data: a surface a sector, the bridge's last; places 16-23 and
  // the bridge's 46-48 receive shadows, and terrain meshes overlap them.
  EXPECT_EQ(path_SurfaceCount, 63u);
  EXPECT_EQ(path_Surfaces[62].sector.get(), &path_Bridges[0]);
  EXPECT_EQ(path_ShadowSurfaceCount, 11u);
  EXPECT_EQ(path_ShadowSurfaces[0].sector.get(), At(16));
  EXPECT_GT(path_ShadowLinkCount, 0u);
  for (uint32_t i = 0; i < path_ShadowLinkCount; ++i)
    EXPECT_GT(path_ShadowLinks[i].count, 0) << i << " of " << path_ShadowLinkCount;
  // The drones' hint words reach their sectors, a stretch of each kind; the fork's outer lane
  // takes its places'.
  const struct
  {
    int sector, truck;
    uint32_t hint;
  } hints[] = {{0, 0, 0},
               {15, 3, 0x4002},
               {25, 0, 0x1 | 25u << 9},
               {25, 12, 0x1 | 21u << 9},
               {33, 5, 0x4 | 20u << 3},
               {40, 5, 0x4 | 20u << 3 | 0x100},
               {47, 0, 0},
               {55, 15, 29u << 9 | 0x4000},
               {60, 2, 0x4002}};
  for (const auto& h : hints)
    EXPECT_EQ(At(h.sector)->driveHints[h.truck], h.hint) << h.sector << " " << h.truck;

  // A track without shadow-receiving road loaded after it has neither shadow records.
  path_Reset();
  sector_UnloadCache();
  levelheap_Init(s_heap, sizeof(s_heap), 0);
  Load(Ring());
  EXPECT_EQ(path_ShadowSurfaceCount, 0u);
  EXPECT_EQ(path_ShadowLinkCount, 0u);
  EXPECT_EQ(path_BridgeCount, 0u);
}

int s_arm = 0;
int Choose(PathSectorList*, PathSector*, void*)
{
  return s_arm;
}

TEST_F(TruckPath, BranchesTakeTheChosenArmAndArmZeroOtherwise)
{
  Load(mktrucktrack::DemoLoop());
  const struct
  {
    bool chooser;
    int arm;
    int next, prev;
  } cases[] = {{false, 0, 10, 11},
               {true, 1, 60, 61},
               {true, 0, 10, 11},
               {true, 2, 10, 11},
               {true, -1, 10, 11}};
  for (const auto& c : cases)
  {
    s_arm = c.arm;
    path_SetNextChooser(c.chooser ? Choose : nullptr);
    path_SetPrevChooser(c.chooser ? Choose : nullptr);
    PathSector *next = nullptr, *prev = nullptr;
    pathsector_GetNext(&next, At(9), nullptr);
    pathsector_GetPrev(&prev, At(12), nullptr);
    EXPECT_EQ(next, At(c.next)) << c.chooser << " " << c.arm;
    EXPECT_EQ(prev, At(c.prev)) << c.chooser << " " << c.arm;
  }
  // The lap's ends wrap both ways.
  PathSector* s = nullptr;
  pathsector_GetNext(&s, path_GetTrackEnd(0), nullptr);
  EXPECT_EQ(s, At(0));
  pathsector_GetPrev(&s, At(0), nullptr);
  EXPECT_EQ(s, path_GetTrackEnd(0));
  // Set-up removes both choosers.
  path_SetNextChooser(Choose);
  truck_support::SetUpPath(sector_Track);
  EXPECT_EQ(path_SetNextChooser(nullptr), nullptr);
}

TEST_F(TruckPath, SearchesFindTheSectorAndHowFarAcross)
{
  Load(mktrucktrack::DemoLoop());
  float p[3];
  Middle(p, At(40), 0.25f, 0.0f);
  const float xz[2] = {p[0], p[2]};
  PathSector* found = nullptr;
  for (PathSector* hint : {static_cast<PathSector*>(nullptr), At(40), At(37), At(44), At(2)})
  {
    found = nullptr;
    EXPECT_EQ(path_FindSector(&found, xz, hint, 0), 1);
    EXPECT_EQ(found, At(40));
  }
  EXPECT_NEAR(pathsector_GetLateralFraction(At(40), p[0], p[2]), 0.25f, 1e-3f);
  EXPECT_NEAR(pathsector_GetFraction(At(40), p[0], p[2]), 0.5f, 1e-3f);
  // Off the road the nearest by midpoints, and 0.
  const float off[2] = {p[0] * 1.1f, p[2] * 1.1f};
  EXPECT_EQ(path_FindSector(&found, off, At(40), 0), 0);
  EXPECT_EQ(found, At(40));
  // A path not set up leaves out alone.
  found = At(3);
  EXPECT_EQ(path_FindSector(&found, xz, nullptr, 4), 0);
  EXPECT_EQ(found, At(3));
  EXPECT_EQ(path_GetLength(4), 1e9f);
}

TEST_F(TruckPath, WalksAheadStopOnTheEdgeTheyReach)
{
  Load(Ring());
  PathSector* s = At(3);
  const float length = pathsector_GetLength(s);
  float out[2], near[2];
  pathpoint_GetLateralPoint(near, s->nearEdge.get(), 0.5f);
  path_GetPointAhead(out, &s, 0.0f, length, 0.5f);
  EXPECT_EQ(s, At(3)); // ends exactly on the near edge: fraction 1 of the same sector
  EXPECT_NEAR(out[0], near[0], 1e-3f);
  EXPECT_NEAR(out[1], near[1], 1e-3f);
  int steps = -1;
  EXPECT_EQ(path_GetSectorAhead(At(3), 0.0f, length, &steps), At(3));
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(path_GetSectorAhead(At(3), 0.0f, 2.5f * length, &steps), At(5));
  EXPECT_EQ(steps, 2);
  // Across the start line: from the track end on into the first sector.
  EXPECT_EQ(path_GetSectorAhead(At(21), 0.5f, length, &steps), At(0));
  // Turns over more than half a circle are reported in full: 15.5 of 22 places of a ring
  // turning clockwise in 16-bit angles.
  float width = 0.0f;
  const float turn = path_GetTurnAhead(&width, At(0), 0.0f, 0.0f, 15.5f * length);
  EXPECT_NEAR(turn, -15.5f * 65536.0f / 22.0f, 80.0f);
  EXPECT_EQ(width, 20.0f);
  EXPECT_NEAR(path_GetTurnAhead(&width, At(0), 0.0f, 0.0f, 0.5f * length), -0.5f * 65536.0f / 22.0f,
              40.0f);
}

TEST_F(TruckPath, SurfaceSearchesStepAsFarAsTheCountAllows)
{
  // (sectors in the path, maxSteps, sector under the point, result) with sector 0 the hint:
  // the hint and sectors within min(maxSteps, sectors / 2 - 1) steps are found near it (1),
  // the rest among all surfaces (2); a negative maxSteps steps 5. The point lies near the
  // outer side, clear of the track end, which the closed lap lays across the ring's chord.
  const struct
  {
    int sectors, maxSteps, under, result;
  } cases[] = {{4, 3, 1, 1}, {4, 0, 1, 2}, {4, -1, 1, 1}, {6, 5, 2, 1}, {6, 5, 3, 2},
               {8, 2, 3, 2}, {8, 3, 3, 1}, {3, 3, 0, 1},  {3, 3, 1, 2}};
  for (const auto& c : cases)
  {
    path_Reset();
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    Load(Stretch(c.sectors));
    float p[3];
    Middle(p, At(c.under), 0.9f, 3.0f);
    PathSector* found = nullptr;
    float d2 = -1, h = -1, mid = -1;
    EXPECT_EQ(path_FindSurface(&found, p, At(0), 0, c.maxSteps, &d2, &h, &mid), c.result)
        << c.sectors << " " << c.maxSteps;
    EXPECT_EQ(found, At(c.under));
    EXPECT_NEAR(h, 3.0f, 1e-4f);
    EXPECT_NEAR(d2, 9.0f, 1e-3f);
  }
}

TEST_F(TruckPath, TheFirstOfEqualSurfacesKeepsThePlace)
{
  // Sectors 0 and 1 cover the same road (1 on copies of 0's edges), 2 ends the path.
  mktrucktrack::Track t = Stretch(3);
  t.pathPoints.push_back(t.pathPoints[1]);
  t.pathPoints.push_back(t.pathPoints[0]);
  t.pathSectors[1].nearPoint = static_cast<int>(t.pathPoints.size()) - 2;
  t.pathSectors[1].farPoint = static_cast<int>(t.pathPoints.size()) - 1;
  Load(t);
  float p[3];
  Middle(p, At(0), 0.5f, 0.0f);
  PathSector* found = nullptr;
  float d2, h, mid;
  EXPECT_EQ(path_FindSurface(&found, p, nullptr, 0, 5, &d2, &h, &mid), 2);
  EXPECT_EQ(found, At(0));
  EXPECT_EQ(path_FindSurface(&found, p, At(1), 0, 5, &d2, &h, &mid), 1);
  EXPECT_EQ(found, At(1));
  // Away from every surface: the centre lines' nearest, below the point.
  const float above[3] = {p[0], 50.0f, p[2] * 3.0f};
  EXPECT_EQ(path_FindSurface(&found, above, nullptr, 0, 5, &d2, &h, &mid), 0);
  EXPECT_NE(found, nullptr);
  EXPECT_GT(h, 0.0f);
  EXPECT_GT(mid, 0.0f);
}

TEST_F(TruckPath, PathsThatCannotBeSetUpStayEmpty)
{
  // Links that go round without an end.
  mktrucktrack::Track t = Ring();
  t.pathSectors.back().next = 0;
  Load(t);
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("!! Could not find TrackEndPathSector !!"), std::string::npos) << log;
  EXPECT_EQ(path_GetFirstSector(0), nullptr);
  EXPECT_EQ(path_GetLength(0), 1e9f);

  // A level heap too full for the set-up's records.
  path_Reset();
  sector_UnloadCache();
  levelheap_Init(s_heap, sizeof(s_heap), 0);
  Load(mktrucktrack::DemoLoop());
  PathSector* first = path_GetFirstSector(0);
  const uint32_t next30 = first[30].pNext;
  path_Reset();
  void* mark = level_GetMark();
  // Room for the bridging and centre-line records, not for the surfaces after them.
  ASSERT_NE(level_Alloc(level_BytesFree() - (62 * 88 + 63 * 40 + 200)), nullptr);
  truck_support::TakeDebugLog();
  for (PathSector& s : std::span(first, 62))
    s.flags &= ~0x1000u;
  path_Setup(first, 62, 0);
  EXPECT_NE(truck_support::TakeDebugLog().find("cannot hold"), std::string::npos);
  EXPECT_EQ(path_GetFirstSector(0), nullptr);
  EXPECT_EQ(path_SurfaceCount, 0u);
  EXPECT_EQ(first[30].pNext, next30); // no link into released records
  level_Release(mark);
}
} // namespace

namespace
{
TEST_F(TruckPath, TracksWhosePathNamesNoRecordOfItsTablesAreRefused)
{
  const struct
  {
    void (*mutate)(mktrucktrack::Track&);
    const char* what;
  } cases[] = {
      {[](mktrucktrack::Track& t) { t.pathSectors[3].nearPoint = 400; },
       "a path sector's near edge"},
      {[](mktrucktrack::Track& t) { t.pathSectors[3].next = 400; }, "a path sector's next link"},
      {[](mktrucktrack::Track& t) { t.pathLists[0][1] = 400; }, "a path sector list's arm"},
      // A branch flag makes its next word name a list: list 5 there is not.
      {[](mktrucktrack::Track& t) { t.pathSectors[20].flags |= 0x1, t.pathSectors[20].next = 5; },
       "a path sector's next link"},
  };
  for (const auto& c : cases)
  {
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    mktrucktrack::Track t = mktrucktrack::DemoLoop();
    c.mutate(t);
    EXPECT_EQ(truck_support::LoadTrack(mktrucktrack::Build(t)), nullptr) << c.what;
    const std::string log = truck_support::TakeDebugLog();
    EXPECT_NE(log.find(std::string(">>> Track refused: ") + c.what), std::string::npos) << log;
  }
}
} // namespace

namespace
{
// Four sectors in a row (0 -> 1 -> 2 -> 3) and a list, reached by 32-bit addresses.
PathSector s_row[4];
PathSectorList s_list;

uint32_t At(int i)
{
  return console::ee::AddrOf(&s_row[i]);
}

void Row()
{
  for (int i = 0; i < 4; ++i)
  {
    s_row[i] = PathSector{};
    s_row[i].pPrev = i > 0 ? At(i - 1) : 0;
    s_row[i].pNext = i < 3 ? At(i + 1) : 0;
  }
}
} // namespace

TEST(TruckPathLinks, AMissingLinkBackIsFilledButNeverAListsOrOneOutside)
{
  const std::string next = ">>> A Path Sector pNext was NULL and required correction.\n";
  const std::string prev = ">>> A Path Sector pPrev was NULL and required correction.\n";
  const struct
  {
    const char* what;
    void (*damage)();
    std::string log;
    uint32_t next0, prev3; // sector 0's next, sector 3's previous afterwards
  } cases[] = {
      {"whole", [] {}, "", At(1), At(2)},
      {"0 forgot 1", [] { s_row[0].pNext = 0; }, next, At(1), At(2)},
      {"3 forgot 2", [] { s_row[3].pPrev = 0; }, prev, At(1), At(2)},
      // A merge's previous link is a list: 0 stays without a next.
      {"merge",
       []
       {
         s_row[0].pNext = 0;
         s_row[1].flags = PATH_PREV_LIST;
       },
       "", 0, At(2)},
      // A branch's next is a list: 3 stays without a previous.
      {"branch",
       []
       {
         s_row[3].pPrev = 0;
         s_row[2].flags = PATH_NEXT_LIST;
       },
       "", At(1), 0},
      // A link to something that is not one of the array's sectors is not followed.
      {"outside",
       []
       {
         s_row[3].pPrev = 0;
         s_row[2].pNext = console::ee::AddrOf(&s_list);
         s_row[1].pNext = At(1) + 4;
       },
       "", At(1), 0},
  };
  for (const auto& c : cases)
  {
    Row();
    s_list = PathSectorList{};
    c.damage();
    truck_support::TakeDebugLog();
    path_RepairLinks(s_row, 4);
    EXPECT_EQ(truck_support::TakeDebugLog(), c.log) << c.what;
    EXPECT_EQ(s_row[0].pNext, c.next0) << c.what;
    EXPECT_EQ(s_row[3].pPrev, c.prev3) << c.what;
    EXPECT_EQ(s_list.count, 0) << c.what;
  }
}
