// course_test.cpp -- the generated courses through the engine's track set-up and the race
// start's path set-up: distances of every edge against sums of the centreline, laps, sectors
// along the course and round the island, the waterfall edge and the sector flags of the
// sprint, and the engine's start placement on the path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/racer.h"
#include "boat/sim/waterfall.h"
#include "boat/sim/water.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboattrack/boattrack_builder.h"

// The engine's recording stand-ins (sim_fakes.h would bring the engine's view of the racer
// record along, which the simulation's own replaces here).
namespace boat_fakes
{
void ResetSim();
std::vector<std::string>& SimLog();
} // namespace boat_fakes

namespace
{
// The track entry placed as the loader would (header, data, internal references filled).
void Start(const boattrack::Course& course)
{
  boat_fakes::Init(8u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  water_Init();
  waterfall_Startup();
  path_Startup();
  race_State.looped = course.loop ? 1 : 0;
  race_State.laps = course.loop ? 3 : 1;
  TrackRecord* track = boat_fakes::PlaceTrack(boattrack::TrackEntry(course));
  const int loaded = sector_LoadCache(track, 0);
  const int path = path_SetUpTrack();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(loaded, 1) << out;
  ASSERT_EQ(path, 1) << out;
  EXPECT_EQ(out.find(">>>"), std::string::npos) << out;
  EXPECT_EQ(out.find("R2H"), std::string::npos) << out;
}

float Dist(float ax, float az, float bx, float bz)
{
  return std::sqrt((ax - bx) * (ax - bx) + (az - bz) * (az - bz));
}

void EdgeCentre(const PathEdge* e, float* x, float* z)
{
  const float d = e->bandOffset + e->bandWidth / 2.0f;
  *x = e->x + e->acrossX * d;
  *z = e->z + e->acrossZ * d;
}

const PathEdge* PathEdges()
{
  return console::ee::HostPtr<PathEdge>(sector_Track->w87_93[3]);
}
} // namespace

TEST(BoatCourse, LoopDistancesLapsAndSectors)
{
  const boattrack::Course c = boattrack::LoopCourse();
  Start(c);
  const int n = static_cast<int>(c.lines.size());
  const PathEdge* e = PathEdges();
  // Backwards from the finish (the closing edge at line 0) along the centreline to the merge.
  std::vector<float> expect(static_cast<size_t>(n) + 1, 0.0f);
  auto centre = [&](int line, float* x, float* z) { boattrack::BandCentre(c, line % n, x, z); };
  for (int line = n - 1; line >= c.forkTo; --line)
  {
    float ax, az, bx, bz;
    centre(line, &ax, &az);
    centre(line + 1, &bx, &bz);
    expect[static_cast<size_t>(line)] =
        Dist(ax, az, bx, bz) + expect[static_cast<size_t>(line) + 1];
  }
  for (int line = c.forkTo; line < n; ++line)
    EXPECT_NEAR(e[line].distanceToEnd, expect[static_cast<size_t>(line)], 0.01f) << "line " << line;
  EXPECT_EQ(e[n].distanceToEnd, 0.0f); // the closing edge is the finish
  // The branches from the merge sector's exit, back to the fork; the fork takes the longer.
  const int half = c.forkTo - c.forkFrom + 1;
  float branch[2] = {0, 0};
  for (int side = 0; side < 2; ++side)
  {
    const PathEdge* h = e + n + 1 + side * half;
    float d = 0, px, pz, qx, qz;
    EdgeCentre(&h[half - 1], &px, &pz);
    centre(c.forkTo + 1, &qx, &qz);
    d = Dist(px, pz, qx, qz) + expect[static_cast<size_t>(c.forkTo) + 1];
    EXPECT_NEAR(h[half - 1].distanceToEnd, d, 0.01f);
    for (int k = half - 2; k >= 0; --k)
    {
      EdgeCentre(&h[k], &px, &pz);
      EdgeCentre(&h[k + 1], &qx, &qz);
      d += Dist(px, pz, qx, qz);
      EXPECT_NEAR(h[k].distanceToEnd, d, 0.01f) << "side " << side << " half " << k;
    }
    branch[side] = d;
  }
  float back = std::fmax(branch[0], branch[1]);
  EXPECT_NEAR(e[c.forkFrom].distanceToEnd, back, 0.01f);
  for (int line = c.forkFrom - 1; line >= 0; --line)
  {
    float ax, az, bx, bz;
    centre(line, &ax, &az);
    centre(line + 1, &bx, &bz);
    back += Dist(ax, az, bx, bz);
    EXPECT_NEAR(e[line].distanceToEnd, back, 0.02f) << "line " << line;
  }
  EXPECT_NEAR(path_GetEndDistance(), back, 0.02f);
  EXPECT_EQ(path_GetFinishDistance(), 0.0f);
  // Laps: a tracker mid-way on the first lap has two more laps to go.
  PathTracker t{};
  float mx, mz, m2x, m2z;
  centre(20, &mx, &mz);
  centre(21, &m2x, &m2z);
  const float mid[3] = {0.5f * (mx + m2x), 0, 0.5f * (mz + m2z)};
  PathSector* s = nullptr;
  ASSERT_EQ(path_FindSector(&s, mid[0], mid[2], nullptr), 1);
  path_InitTracker(s, mid, &t);
  EXPECT_NEAR(t.distanceToGo, t.lapDistanceToGo + 2 * path_GetEndDistance(), 0.1f);
  // Every line's mid-point lies in its sector; the island (between the halves) in none.
  for (int k = 0; k < n; ++k)
  {
    float ax, az, bx, bz;
    centre(k, &ax, &az);
    centre(k + 1, &bx, &bz);
    PathSector* found = nullptr;
    const bool island = k >= c.forkFrom && k < c.forkTo;
    EXPECT_EQ(path_FindSector(&found, 0.5f * (ax + bx), 0.5f * (az + bz), s), island ? 0 : 1) << k;
    if (!island && found)
    {
      EXPECT_EQ(found->entry.get(), &e[k]) << k;
    }
  }
  // Branch choice at the fork by style: masks {1, 6}.
  const PathSector* fork = nullptr;
  for (uint32_t i = 0; i < pathSectorCount; ++i)
    if (pathSectors[i].flags & PATH_NEXT_LIST)
      fork = &pathSectors[i];
  ASSERT_NE(fork, nullptr);
  EXPECT_EQ(path_GetNextSector(fork, 1)->entry.get(), e + n + 1);
  EXPECT_EQ(path_GetNextSector(fork, 2)->entry.get(), e + n + 1 + half);
  // Into the hairpin: from line 9 to line 13 the course turns by about 75 degrees (13,650
  // units), over edges no wider than the hairpin's 260; past the sprint's end it answers 0.
  const PathSector* straight = nullptr;
  for (uint32_t i = 0; i < pathSectorCount; ++i)
    if (pathSectors[i].entry.get() == &e[9])
      straight = &pathSectors[i];
  ASSERT_NE(straight, nullptr);
  float narrowest = 0;
  const float span = e[9].distanceToEnd - e[13].distanceToEnd;
  const float turn = path_GetTurnAhead(&narrowest, straight, 0.0f, 1, 0.0f, span);
  EXPECT_GT(std::fabs(turn), 12000.0f) << turn;
  EXPECT_LT(std::fabs(turn), 15500.0f) << turn;
  EXPECT_EQ(narrowest, 260.0f);
  // Circlers from the track.
  uint32_t count = 0;
  const PathCircler* circlers = path_TrackCirclers(&count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(circlers[1].pattern, 1u);
  EXPECT_EQ(circlers[1].angle, 8192);
}

TEST(BoatCourse, SprintWaterfallFlagsAndStartPlacement)
{
  const boattrack::Course c = boattrack::SprintCourse();
  boat_fakes::ResetSim();
  Start(c);
  // The waterfall edge at line 8: the sector before falls 40 onto the next.
  const WaterSectorRecord* r = water_Record(&sector_Sectors[7]);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->flags & WATER_END_FALLS, WATER_END_FALLS);
  EXPECT_EQ(water_Record(&sector_Sectors[8])->flags & WATER_END_FALLS, 0u);
  bool added = false;
  for (int i = 0; i < WATERFALL_MAX; ++i)
  {
    const Waterfall* w = waterfall_Record(i);
    added |=
        w->inUse && std::fabs(w->width - 176.0f) < 0.01f && std::fabs(w->height - 40.0f) < 0.01f;
  }
  EXPECT_TRUE(added);
  EXPECT_EQ(pathSectors[4].flags & PATH_NO_STUCK_TEST, PATH_NO_STUCK_TEST);
  EXPECT_EQ(pathSectors[11].flags & PATH_NO_RECOVERY, PATH_NO_RECOVERY);
  // The finish: the entry of the sector before the run-out (sector 14, lines 14-15).
  EXPECT_FLOAT_EQ(path_GetFinishDistance(), PathEdges()[13].distanceToEnd);

  // The race start: the engine's start placement finds the path sector and sets the tracker.
  boat_game::SetupGame({0});
  testing::internal::CaptureStdout();
  boat_game::StartRace();
  testing::internal::GetCapturedStdout();
  // Every boat on a start of the course after the first update, and the sixteen places handed
  // out once each.
  std::vector<int> places(17, 0);
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    EXPECT_NE(racerList[i]->physBoat.path.sector.get(), nullptr) << i;
    ASSERT_LE(racerList[i]->place, 16u);
    ++places[racerList[i]->place];
  }
  for (int p = 1; p <= 16; ++p)
    EXPECT_EQ(places[static_cast<size_t>(p)], 1) << p;
  RacerRecord* me = &racer_Table[0];
  me->gridPosition = 1;
  testing::internal::CaptureStdout();
  track_PlaceAtStart(me, 0, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "");
  EXPECT_EQ(me->physBoat.path.sector.get(), &pathSectors[0]);
  EXPECT_GT(me->physBoat.path.distanceToGo, 3000.0f);
  EXPECT_EQ(me->physBoat.path.startDistanceToGo, me->physBoat.path.distanceToGo);

  // A computer racer stuck in the sector without the stuck test stays; in the next it is put
  // back; lost past the no-recovery sector it comes back one sector on.
  race_State.phase = 3;
  RacerRecord* drone = &racer_Table[3];
  auto place = [&](int line, float along)
  {
    float ax, az, bx, bz;
    boattrack::BandCentre(c, line, &ax, &az);
    boattrack::BandCentre(c, line + 1, &bx, &bz);
    WorldOb* ob = drone->worldOb.get();
    ob->orient.pos[0] = ob->tws.x = ax + (bx - ax) * along;
    ob->orient.pos[2] = ob->tws.z = az + (bz - az) * along;
    PathSector* s = nullptr;
    path_FindSector(&s, ob->tws.x, ob->tws.z, nullptr);
    drone->physBoat.path.sector = s;
    std::memcpy(drone->physBoat.path.checkPosition, ob->orient.pos, 12);
    drone->physBoat.path.stuckTime = 0;
    drone->physBoat.path.justPlaced = 0;
  };
  for (int line : {4, 5})
  {
    place(line, 0.5f);
    const float z0 = drone->worldOb->orient.pos[2];
    for (int frame = 0; frame < 40; ++frame)
    {
      drone->physBoat.collisionRate = 0.5f;
      drone->physBoat.status |= PHYS_STATUS_COLLIDED_NOW;
      path_UpdateRacer(drone);
    }
    if (line == 4)
      EXPECT_EQ(drone->worldOb->orient.pos[2], z0);
    else
      EXPECT_NEAR(drone->worldOb->orient.pos[2], 250.0f * 6 - 5.0f, 1.0f);
  }
  place(11, 0.5f);
  drone->worldOb->tws.x = drone->worldOb->orient.pos[0] = 5000.0f; // off the course
  path_UpdateRacer(drone);
  EXPECT_NEAR(drone->worldOb->orient.pos[2], 250.0f * 13 - 5.0f, 1.0f);
}

TEST(BoatCourse, PathOutsideTheEntryIsRefused)
{
  const boattrack::Course c = boattrack::SprintCourse();
  Start(c);
  // The path sector array moved past the entry's end.
  const auto* header = reinterpret_cast<const LoadedObjectHeader*>(sector_Track) - 1;
  sector_Track->w87_93[1] = console::ee::AddrOf(sector_Track) + (header->kindSize & 0x00FFFFFF) - 8;
  testing::internal::CaptureStdout();
  EXPECT_EQ(path_SetUpTrack(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            ">>> The track's path lies outside its entry; no path.\n");
  EXPECT_EQ(pathSectors, nullptr);
  EXPECT_EQ(path_GetEndDistance(), 1000000000.0f);
}
