// path_test.cpp -- the track path over generated paths: a point-to-point course with a fork
// and a merge, and a looped course; measured distances, sectors, fractions, branch choice,
// trackers and laps, places, stuck and lost boats put back, look-ahead and circling patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/racer.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
using console::ee::AddrOf;

// An edge across the course at z from x0 to x0 + width, its band and channel as given.
PathEdge Edge(float x0, float z, float width, float band0, float bandWidth)
{
  PathEdge e{};
  e.x = x0;
  e.z = z;
  e.acrossX = 1;
  e.acrossZ = 0;
  e.width = width;
  e.bandOffset = band0;
  e.bandWidth = bandWidth;
  e.channelOffset = 0;
  e.channelWidth = width;
  return e;
}

struct Built
{
  PathEdge* edges;
  PathSector* sectors;
  uint32_t count;
};

template <typename T> T* Take(size_t n)
{
  auto* p = static_cast<T*>(level_AllocClear(static_cast<uint32_t>(sizeof(T) * n)));
  EXPECT_NE(p, nullptr);
  return p;
}

PathBranchList* BranchList(std::vector<PathSector*> sectors, std::vector<uint8_t> masks)
{
  auto* l = Take<PathBranchList>(1);
  l->count = static_cast<uint32_t>(sectors.size());
  auto* m = Take<uint8_t>(masks.size());
  auto* s = Take<console::ee::Ptr32<PathSector>>(sectors.size());
  for (size_t i = 0; i < sectors.size(); ++i)
  {
    m[i] = masks[i];
    s[i] = sectors[i];
  }
  l->masks = m;
  l->sectors = s;
  return l;
}

void Start()
{
  boat_fakes::Init(4u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  testing::internal::GetCapturedStdout();
  path_Startup();
}

// s0 E0(z 0) -> E1(100); s1 E1 -> E2(200), forking into s2 (left, x -50..-10) and s3 (right,
// x 10..50) to z 300 with masks {m0, m1}; they merge into s4 E3(300) -> E4(400); s5 E4 -> E5
// (500), the end. Full edges run x -50..50 with the band 10..90 (centre x 0); the branches'
// bands are 5..35 of their 40 (centres -30 and 30).
Built ForkCourse(uint8_t m0 = 1, uint8_t m1 = 6)
{
  Built b;
  b.edges = Take<PathEdge>(10);
  for (int i = 0; i < 6; ++i)
    b.edges[i] = Edge(-50, 100.0f * static_cast<float>(i), 100, 10, 80);
  b.edges[6] = Edge(-50, 200, 40, 5, 30); // L2
  b.edges[7] = Edge(-50, 300, 40, 5, 30); // L3
  b.edges[8] = Edge(10, 200, 40, 5, 30);  // R2
  b.edges[9] = Edge(10, 300, 40, 5, 30);  // R3
  b.count = 6;
  b.sectors = Take<PathSector>(6);
  PathSector* s = b.sectors;
  const int entry[6] = {0, 1, 6, 8, 3, 4}, exit[6] = {1, 2, 7, 9, 4, 5};
  for (int i = 0; i < 6; ++i)
  {
    s[i].entry = &b.edges[entry[i]];
    s[i].exit = &b.edges[exit[i]];
  }
  s[0].next = AddrOf(&s[1]);
  s[1].prev = AddrOf(&s[0]);
  s[1].flags = PATH_NEXT_LIST;
  s[1].next = AddrOf(BranchList({&s[2], &s[3]}, {m0, m1}));
  for (int i : {2, 3})
  {
    s[i].flags = PATH_BRANCH;
    s[i].prev = AddrOf(&s[1]);
    s[i].next = AddrOf(&s[4]);
  }
  s[4].flags = PATH_PREV_LIST;
  s[4].prev = AddrOf(BranchList({&s[2], &s[3]}, {0, 0}));
  s[4].next = AddrOf(&s[5]);
  s[5].prev = AddrOf(&s[4]);
  return b;
}

// Four sectors straight along z (0 .. 400), finish line at z 0: a loop of 400 by its links.
Built LoopCourse()
{
  Built b;
  b.edges = Take<PathEdge>(5);
  for (int i = 0; i < 5; ++i)
    b.edges[i] = Edge(-50, 100.0f * static_cast<float>(i), 100, 10, 80);
  b.count = 4;
  b.sectors = Take<PathSector>(4);
  for (int i = 0; i < 4; ++i)
  {
    b.sectors[i].entry = &b.edges[i];
    b.sectors[i].exit = &b.edges[i + 1];
    if (i > 0)
      b.sectors[i].prev = AddrOf(&b.sectors[i - 1]);
    if (i < 3)
      b.sectors[i].next = AddrOf(&b.sectors[i + 1]);
  }
  return b;
}

void Put(RacerRecord* r, float x, float z)
{
  WorldOb* ob = r->worldOb.get();
  ob->orient.pos[0] = ob->tws.x = x;
  ob->orient.pos[2] = ob->tws.z = z;
}
} // namespace

TEST(BoatPath, MeasuresTheForkedCourse)
{
  Start();
  EXPECT_EQ(path_GetEndDistance(), 1000000000.0f);
  EXPECT_EQ(path_GetFinishDistance(), 0.0f);
  Built b = ForkCourse();
  path_ComputeHeadings(b.edges, 10);
  path_RepairLinks(b.sectors, b.count);
  path_FindTrackEnd(b.sectors, b.count, nullptr);
  EXPECT_EQ(trackEndSector, &b.sectors[5]);
  // The merge's branches are measured from the merge sector's exit edge, the fork from its
  // longest branch (equal here: the first counts).
  const float merge = std::sqrt(30.0f * 30.0f + 100.0f * 100.0f) + 100.0f;
  const struct
  {
    int edge;
    float distance;
  } rows[] = {{5, 0},     {4, 100},         {3, 200},         {7, merge},       {6, merge + 100},
              {9, merge}, {8, merge + 100}, {2, merge + 100}, {1, merge + 200}, {0, merge + 300}};
  for (const auto& r : rows)
    EXPECT_FLOAT_EQ(b.edges[r.edge].distanceToEnd, r.distance) << "edge " << r.edge;
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(b.sectors[i].flags & PATH_MEASURED) << i;
  EXPECT_FLOAT_EQ(path_GetEndDistance(), merge + 300);
  EXPECT_FLOAT_EQ(path_GetFinishDistance(), 200.0f);
  EXPECT_EQ(b.edges[0].heading, 0); // across +x: the angle of (acrossZ 0, acrossX 1)
}

TEST(BoatPath, RepairsAndBoundedWalks)
{
  Start();
  Built b = LoopCourse();
  b.sectors[0].next = 0; // sector 1 points back at 0, 0 forgot it
  b.sectors[3].prev = 0; // 3 forgot 2
  testing::internal::CaptureStdout();
  path_RepairLinks(b.sectors, b.count);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            ">>> A Path Sector pNext was NULL and required correction.\n"
            ">>> A Path Sector pPrev was NULL and required correction.\n");
  EXPECT_EQ(b.sectors[0].next, AddrOf(&b.sectors[1]));
  EXPECT_EQ(b.sectors[3].prev, AddrOf(&b.sectors[2]));
  // Links that already loop have no end: the course is refused instead of walked for ever.
  b.sectors[3].next = AddrOf(&b.sectors[0]);
  b.sectors[0].prev = AddrOf(&b.sectors[3]);
  testing::internal::CaptureStdout();
  path_FindTrackEnd(b.sectors, b.count, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            ">>> The path's links loop without an end; the course is not measured.\n");
  EXPECT_EQ(pathSectors, nullptr);
  // A backward walk that loops (an end whose predecessors circle) is cut at the sector count.
  b.sectors[3].next = 0;
  b.sectors[1].prev = AddrOf(&b.sectors[2]);
  testing::internal::CaptureStdout();
  path_FindTrackEnd(b.sectors, b.count, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            ">>> The path could not be measured to its start; distances are partial.\n");
  EXPECT_EQ(pathSectors, b.sectors);
  // A sector without its exit edge, or linking outside the path, refuses the whole path.
  const struct
  {
    const char* what;
    void (*damage)(Built&);
  } broken[] = {
      {"null edge", [](Built& c) { c.sectors[2].exit = nullptr; }},
      {"link outside", [](Built& c) { c.sectors[1].next = AddrOf(&c.edges[0]); }},
      {"empty list",
       [](Built& c)
       {
         c.sectors[1].flags |= PATH_NEXT_LIST;
         c.sectors[1].next = AddrOf(BranchList({}, {}));
       }},
  };
  for (const auto& d : broken)
  {
    SCOPED_TRACE(d.what);
    Start();
    Built c = LoopCourse();
    d.damage(c);
    testing::internal::CaptureStdout();
    path_RepairLinks(c.sectors, c.count);
    path_FindTrackEnd(c.sectors, c.count, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("has an edge or a link outside the path; no path."), std::string::npos)
        << out;
    EXPECT_EQ(pathSectors, nullptr);
    PathSector* found = nullptr;
    EXPECT_EQ(path_FindSector(&found, 0, 50, nullptr), 0);
  }
}

TEST(BoatPath, SectorsFractionsAndBranches)
{
  Start();
  Built b = ForkCourse();
  path_FindTrackEnd(b.sectors, b.count, nullptr);
  struct Case
  {
    float x, z;
    int sector; // -1 none
  } cases[] = {{0, 50, 0},   {0, 150, 1},   {-30, 250, 2}, {30, 250, 3}, {0, 250, -1},
               {20, 350, 4}, {-49, 499, 5}, {0, 600, -1},  {-60, 50, -1}};
  for (const Case& c : cases)
    for (PathSector* hint : {static_cast<PathSector*>(nullptr), &b.sectors[1], &b.sectors[4]})
    {
      PathSector* found = nullptr;
      EXPECT_EQ(path_FindSector(&found, c.x, c.z, hint), c.sector >= 0 ? 1 : 0)
          << c.x << " " << c.z;
      if (c.sector >= 0)
      {
        EXPECT_EQ(found, &b.sectors[c.sector]) << c.x << " " << c.z;
      }
    }
  const PathSector* s0 = &b.sectors[0];
  EXPECT_EQ(pathsector_GetFraction(s0, 0, 0), 0.0f);
  EXPECT_EQ(pathsector_GetFraction(s0, 0, 100), 1.0f);
  EXPECT_EQ(pathsector_GetFraction(s0, 7, 25), 0.25f);
  EXPECT_EQ(pathsector_GetFraction(s0, 0, -40), 0.0f);
  EXPECT_EQ(pathsector_GetFraction(s0, 0, 900), 1.0f);
  EXPECT_EQ(pathsector_GetLateral(s0, -50, 30), 0.0f);
  EXPECT_EQ(pathsector_GetLateral(s0, 25, 30), 0.75f);
  EXPECT_EQ(pathsector_GetLateral(s0, 80, 30), 1.0f);
  float d[2];
  path_GetDirectionAt(s0, 0.5f, d);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_EQ(d[1], 1.0f);

  // Branch choice.
  struct Choice
  {
    uint8_t m0, m1;
    uint32_t style;
    int branch;
  } choices[] = {{1, 6, 2, 1},       {1, 6, 1, 0},         {1, 6, 4, 1},
                 {0x9, 0x2, 0, 1},   {0x9, 0x2, 0x100, 1}, {0x1, 0x8, 0x200, 1},
                 {0x1, 0x2, 0x8, 0}, {0x1, 0x1, 6, 0},     {0xF8, 0xF8, 0, 0}};
  for (const Choice& c : choices)
  {
    Start();
    Built f = ForkCourse(c.m0, c.m1);
    EXPECT_EQ(path_GetNextSector(&f.sectors[1], c.style), &f.sectors[2 + c.branch])
        << int(c.m0) << " " << int(c.m1) << " style " << c.style;
  }
}

TEST(BoatPath, LanePointsAndTurnsAhead)
{
  Start();
  Built b = ForkCourse();
  path_ComputeHeadings(b.edges, 10);
  path_FindTrackEnd(b.sectors, b.count, nullptr);
  float p[2];
  // Half-way through sector 0, 30 ahead: lane 0.5 at z 80.
  path_GetLanePointAhead(p, &b.sectors[0], 0.5f, 1, 30, 0.5f);
  EXPECT_FLOAT_EQ(p[0], 0.0f);
  EXPECT_FLOAT_EQ(p[1], 80.0f);
  // Past the course's end: the track end's entry lane point.
  path_GetLanePointAhead(p, &b.sectors[0], 0.5f, 1, 5000, 0.5f);
  EXPECT_FLOAT_EQ(p[1], 400.0f);
  // A straight course turns nothing; past its end the answer is 0 with narrowest 1000.
  float narrowest = 0;
  EXPECT_EQ(path_GetTurnAhead(&narrowest, &b.sectors[4], 0.0f, 1, 50, 100), 0.0f);
  EXPECT_EQ(narrowest, 100.0f);
  EXPECT_EQ(path_GetTurnAhead(&narrowest, &b.sectors[4], 0.0f, 1, 150, 100), 0.0f);
  EXPECT_EQ(narrowest, 1000.0f);
}

TEST(BoatPath, LoopedLapsAndPlaces)
{
  Start();
  race_State.looped = 1;
  race_State.laps = 3;
  boat_game::SetupGame({0});
  boat_game::StartRace();
  Built b = LoopCourse();
  const float finish[5] = {-50, 0, 1, 0, 100};
  path_FindTrackEnd(b.sectors, b.count, finish);
  EXPECT_EQ(b.sectors[3].next, AddrOf(&b.sectors[0]));
  EXPECT_EQ(b.sectors[0].prev, AddrOf(&b.sectors[3]));
  const float lap = path_GetEndDistance();
  // The finish line (z 0) is the last sector's exit now: 300 back to it, then 100 a sector.
  EXPECT_FLOAT_EQ(lap, 600.0f);
  path_InitRacers();
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    EXPECT_EQ(racerList[i]->physBoat.path.distanceToGo, 3 * lap);
    EXPECT_EQ(racerList[i]->physBoat.path.lapDistanceToGo, lap);
  }
  // On the last lap the distance to go is the lap's.
  PathTracker t{};
  t.lapsDone = 2;
  const float at[3] = {0, 0, 150};
  path_InitTracker(&b.sectors[1], at, &t);
  EXPECT_EQ(t.distanceToGo, t.lapDistanceToGo);
  t.lapsDone = 0;
  path_InitTracker(&b.sectors[1], at, &t);
  EXPECT_EQ(t.distanceToGo, t.lapDistanceToGo + 2 * lap);

  // Places: trackers set by hand, no path lookups (every boat sits on its sector).
  race_State.phase = 2;
  for (uint32_t i = 0; i < racerCount; ++i)
    Put(racerList[i], 0, 150);
  path_UpdateRacers();
  // All equal: list order.
  for (uint32_t i = 0; i < racerCount; ++i)
    EXPECT_EQ(racerList[i]->place, i + 1);
  Put(racerList[7], 0, 290);
  Put(racerList[3], 0, 290);
  Put(racerList[9], 0, 20);
  racerList[12]->finishTime = 61.5f;
  racerList[12]->place = 1;
  path_UpdateRacers();
  EXPECT_EQ(racerList[12]->place, 1u);
  EXPECT_EQ(racerList[3]->place, 2u);
  EXPECT_EQ(racerList[7]->place, 3u);
  EXPECT_EQ(racerList[9]->place, 16u);
  EXPECT_EQ(leaderSlot, 12u);
  EXPECT_EQ(placeCount, 16);
  EXPECT_EQ(placeOrder[0], 12);
  EXPECT_EQ(placeOrder[1], 3);
  // The human racer (slot 0) is the first and only human: place 4 among all.
  EXPECT_EQ(racer_Table[0].place, 4u);
  EXPECT_EQ(leadingHumanSlot, 0u);
  EXPECT_EQ(localHumanPlace, 1u);
}

TEST(BoatPath, StuckAndLostBoatsPutBack)
{
  Start();
  boat_game::SetupGame({0});
  boat_game::StartRace();
  Built b = ForkCourse();
  path_FindTrackEnd(b.sectors, b.count, nullptr);
  path_InitRacers();
  race_State.phase = 3;
  RacerRecord* human = &racer_Table[0];
  RacerRecord* drone = &racer_Table[5];
  for (RacerRecord* r : {human, drone})
  {
    Put(r, 0, 450);
    r->physBoat.path.sector = &b.sectors[5];
    std::memcpy(r->physBoat.path.checkPosition, r->worldOb->orient.pos, 12);
  }
  // Still and colliding for 35 frames: after a second both are stuck; only the computer racer
  // is put back, at the recovery point (sector 5 is the end: 5 past its entry edge).
  for (int frame = 0; frame < 35; ++frame)
    for (RacerRecord* r : {human, drone})
    {
      r->physBoat.collisionRate = 0.5f;
      r->physBoat.status |= PHYS_STATUS_COLLIDED_NOW;
      path_UpdateRacer(r);
    }
  EXPECT_EQ(drone->worldOb->orient.pos[2], 405.0f);
  EXPECT_EQ(drone->worldOb->orient.pos[0], 0.0f);
  EXPECT_EQ(drone->physBoat.path.justPlaced, 1u);
  EXPECT_EQ(human->worldOb->orient.pos[2], 450.0f);
  // The human asks to be put back (the physics' own recovery ended): next frame it is.
  human->physBoat.status |= 0x8000;
  path_UpdateRacer(human); // the request restarts the timing
  for (int frame = 0; frame < 35 && human->worldOb->orient.pos[2] == 450.0f; ++frame)
    path_UpdateRacer(human);
  EXPECT_EQ(human->worldOb->orient.pos[2], 405.0f);
  EXPECT_EQ(human->physBoat.path.recoverRequested, 0u);
  // Off the path: put back at once, lifted 30 above the water.
  Put(drone, 500, 120);
  drone->physBoat.path.sector = &b.sectors[1];
  path_UpdateRacer(drone);
  EXPECT_EQ(drone->worldOb->orient.pos[2], 195.0f); // sector 1's exit lane point, 5 back
  // 30 above the water for the hull's bottom, 2 under the stand-in box's origin.
  EXPECT_EQ(drone->worldOb->orient.pos[1], 32.0f);
  EXPECT_EQ(drone->physBoat.path.sector.get(), &b.sectors[1]);
  // A sector that is no recovery sector passes the recovery on (along the racer's route style,
  // which race control chose at the start).
  drone->droneControl.routeStyle = 1;
  b.sectors[1].flags |= PATH_NO_RECOVERY;
  Put(drone, 500, 120);
  drone->physBoat.path.sector = &b.sectors[1];
  path_UpdateRacer(drone);
  EXPECT_EQ(drone->worldOb->orient.pos[2], 295.0f); // the chosen branch (style 1: sector 2)
  EXPECT_EQ(drone->worldOb->orient.pos[0], -30.0f);
}

TEST(BoatPath, ACapsizedBoatInTheWaterIsPutBackAtOnce)
{
  // Capsized and wet: put back in that frame, a human without a request too, unless it has
  // finished. Capsized on something dry it runs the stuck test like any other boat (still and
  // not colliding: not stuck, left where it is).
  struct Case
  {
    uint32_t status;
    float finishTime;
    bool putBack;
  };
  const Case cases[] = {{PHYS_STATUS_CAPSIZED | 0x4, 0.0f, true},
                        {PHYS_STATUS_CAPSIZED | 0x2, 0.0f, false},
                        {PHYS_STATUS_CAPSIZED | 0x4, 95.5f, false},
                        {0x4, 0.0f, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.status);
    Start();
    boat_game::SetupGame({0});
    boat_game::StartRace();
    Built b = ForkCourse();
    path_FindTrackEnd(b.sectors, b.count, nullptr);
    path_InitRacers();
    race_State.phase = 3;
    RacerRecord* human = &racer_Table[0];
    Put(human, 0, 450);
    human->physBoat.path.sector = &b.sectors[5];
    std::memcpy(human->physBoat.path.checkPosition, human->worldOb->orient.pos, 12);
    human->finishTime = c.finishTime;
    human->physBoat.status = c.status;
    path_UpdateRacer(human);
    EXPECT_EQ(human->worldOb->orient.pos[2], c.putBack ? 405.0f : 450.0f);
    EXPECT_EQ(human->physBoat.path.justPlaced, c.putBack ? 1u : 0u);
  }
}

TEST(BoatPath, CirclingPatterns)
{
  PathCircler c{};
  c.pattern = 0;
  c.point = 19;
  c.scaleX = 100;
  c.scaleZ = 200;
  c.centreX = 1000;
  c.centreZ = -500;
  float p[2];
  uint32_t index = 99;
  path_GetCirclePoint(p, &index, 19, &c);
  EXPECT_EQ(index, 0u);
  EXPECT_FLOAT_EQ(p[0], 1000.0f);
  EXPECT_FLOAT_EQ(p[1], -500.0f + 100.0f); // -(-0.5 x 200)
  path_GetCirclePointAt(p, &index, &c);
  EXPECT_EQ(index, 19u);
  EXPECT_FLOAT_EQ(p[0], 1000.0f - 15.5f);
  // A quarter turn: x takes the pattern's z.
  c.angle = 16384;
  c.point = 5; // (0.5, 0)
  path_GetCirclePointAt(p, &index, &c);
  EXPECT_FLOAT_EQ(p[0], 1000.0f);
  EXPECT_FLOAT_EQ(p[1], -500.0f - 50.0f);
  PathCircler two[2] = {c, c};
  two[1].centreX = 0;
  EXPECT_EQ(path_FindNearestCircler(two, 2, 10, -550), &two[1]);
  EXPECT_EQ(path_FindNearestCircler(two, 2, 1000, -550), &two[0]);
  two[1] = two[0];
  EXPECT_EQ(path_FindNearestCircler(two, 2, 1000, -550), &two[0]); // ties: the earlier
}
