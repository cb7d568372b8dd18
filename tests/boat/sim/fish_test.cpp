// fish_test.cpp -- fish schools: which records each track and the high-score scene spawn, a
// missing mesh skipping its schools, the loop's waypoints, the speed decay and gain, the sharp
// turn for a waypoint behind, and the culling radius by school size.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "boat/engine/list.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "boat/engine/worldob.h"
#include "boat/sim/fish.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tools/mkboatassets/env_assets.h"

namespace
{
void Load(bool withSecondFish = true)
{
  r2test::Reset(2u << 20);
  boat_game::Reset();
  std::vector<r2build::Entry> entries;
  for (r2build::Entry& e : boatassets::EnvironmentEntries())
    if (withSecondFish || e.name != "GPXFISH_AH0")
      entries.push_back(std::move(e));
  r2test::WriteR2("fish.r2", entries);
  ASSERT_EQ(r2_Open("fish.r2"), 1);
  obsys_Init();
}

// The records of the schools in the world, in the order they were added.
std::vector<int> Spawned()
{
  std::vector<int> out;
  for (auto* ob = static_cast<WorldOb*>(list_First(&worldob_Active)); ob;
       ob = static_cast<WorldOb*>(list_Next(&worldob_Active, ob)))
    if (ob->update.get() == &fish_UpdateSchool)
      out.push_back(int(reinterpret_cast<FishSchool*>(ob->racer.get())->record - fish_Schools));
  return out;
}

FishSchool* School(WorldOb* ob)
{
  return reinterpret_cast<FishSchool*>(ob->racer.get());
}
} // namespace

TEST(BoatFish, SchoolsByTrackAndScene)
{
  struct Case
  {
    int number;
    std::vector<int> records;
  };
  for (const Case& c : {Case{1, {0, 1, 2, 7, 8}}, Case{3, {3, 4}}, Case{69, {5, 6}}, Case{0, {}},
                        Case{2, {}}, Case{5, {}}, Case{12, {}}})
  {
    Load();
    EXPECT_EQ(fish_SpawnForTrack(c.number), int(c.records.size())) << c.number;
    EXPECT_EQ(Spawned(), c.records) << c.number;
  }
}

TEST(BoatFish, AMissingMeshSkipsOnlyItsSchools)
{
  Load(false);
  void* mark = level_GetMark();
  testing::internal::CaptureStdout();
  EXPECT_EQ(fish_SpawnForTrack(3), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(level_GetMark(), mark);
  EXPECT_EQ(fish_SpawnForTrack(69), 1);
  EXPECT_EQ(Spawned(), std::vector<int>{5});
}

TEST(BoatFish, SpawnedOnItsLoopWithItsCullingVolume)
{
  Load();
  WorldOb* big = fish_SpawnSchool(&fish_Schools[0]);   // 9 fish
  WorldOb* small = fish_SpawnSchool(&fish_Schools[7]); // 5 fish
  ASSERT_TRUE(big && small);
  const FishSchool* s = School(big);
  EXPECT_EQ(big->orient.pos[0], 50.0f);
  EXPECT_EQ(big->orient.pos[1], -16.0f);
  EXPECT_EQ(big->orient.pos[2], -800.0f);
  EXPECT_FLOAT_EQ(big->scale, 1.85f);
  EXPECT_EQ(s->speed, 7.75f);
  EXPECT_EQ(s->heading[0], 0.0f);
  EXPECT_EQ(s->heading[1], 1.0f);
  // C2, C4, mid C1-C2, C3, C1, mid C3-C4, mid C2-C3, mid C4-C1.
  const float want[8][2] = {{150, -1125}, {-110, -650}, {65, -1100},    {150, -750},
                            {-20, -1075}, {20, -700},   {150, -937.5f}, {-65, -862.5f}};
  for (int i = 0; i < 8; ++i)
  {
    EXPECT_FLOAT_EQ(s->waypoints[i][0], want[i][0]) << i;
    EXPECT_FLOAT_EQ(s->waypoints[i][1], want[i][1]) << i;
  }
  auto* mesh = static_cast<Mesh3dObject*>(big->mesh.get());
  const float r = mesh->bounds.radius;
  EXPECT_FLOAT_EQ(s->volume[3], 9.0f * r + 4.0f * std::sqrt(3.5f * 3.5f + 0.85f * 0.85f));
  EXPECT_FLOAT_EQ(School(small)->volume[3],
                  5.0f * r + 2.0f * std::sqrt(3.75f * 3.75f + 0.85f * 0.85f));
  // The box holds every fish of the formation (all sixteen places, whatever the count).
  for (int k = 0; k < FISH_FORMATION; ++k)
  {
    const float x = s->sx * fish_Formation[k][0], z = s->sz * fish_Formation[k][2];
    EXPECT_GE(x, s->volume[5 + 0]);
    EXPECT_LE(x, s->volume[5 + 3 * 7 + 0]);
    EXPECT_GE(z, s->volume[5 + 2]);
    EXPECT_LE(z, s->volume[5 + 3 * 7 + 2]);
  }
}

TEST(BoatFish, SpeedDecaysBetweenWaypointsAndJumpsAtEach)
{
  Load();
  WorldOb* ob = fish_SpawnSchool(&fish_Schools[0]);
  FishSchool* s = School(ob);
  float speed = s->speed;
  int waypoint = 0;
  int reached = 0;
  for (int frame = 0; frame < 3000 && reached < 3; ++frame)
  {
    fish_UpdateSchool(ob);
    if (s->waypoint != waypoint)
    {
      ++reached;
      EXPECT_FLOAT_EQ(s->speed, std::fmin(speed + 5.5f, 8.75f)) << frame;
      waypoint = s->waypoint;
    }
    else
      EXPECT_FLOAT_EQ(s->speed, std::fmax(speed * 0.9824f, 1.25f)) << frame;
    speed = s->speed;
    EXPECT_NEAR(std::hypot(s->heading[0], s->heading[1]), 1.0f, 1e-5f);
  }
  EXPECT_EQ(reached, 3);
}

// A waypoint almost straight behind: a quarter turn and on to the next waypoint.
TEST(BoatFish, WaypointBehindTurnsAQuarterAndSkipsIt)
{
  Load();
  WorldOb* ob = fish_SpawnSchool(&fish_Schools[0]);
  FishSchool* s = School(ob);
  s->waypoints[0][0] = ob->orient.pos[0];
  s->waypoints[0][1] = ob->orient.pos[2] - 100.0f; // behind a school heading +z
  s->speed = 1.5f;
  fish_UpdateSchool(ob);
  EXPECT_FLOAT_EQ(s->heading[0], 1.0f);
  EXPECT_NEAR(s->heading[1], 0.0f, 1e-6f);
  EXPECT_EQ(s->waypoint, 1);
  EXPECT_FLOAT_EQ(s->speed, 1.5f * 0.9824f + 5.5f);
}
