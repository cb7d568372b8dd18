// place_test.cpp -- the checkpoints fitted onto a road's points: the nearest point, the way the
// road is driven, the orientations, the table's end; the road distance table, the places and
// the finish event's ranking, and the laps-left marker.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gplace.h"
#include "cabinet/video/txt.h"
#include "tests/arcade/sim/sim_fixture.h"

namespace
{
using namespace game;

// A road of `n` points on a circle of 400 ft in the engine's x-z plane, the loop the whole
// path; a file's 1/40 ft, so that the engine's x is the file's second value, z its first.
struct TestRoad
{
  std::vector<sim::RoadSection> sections;
  sim::Road road{};
  explicit TestRoad(int n, double radius = 400)
  {
    sections.resize(size_t(n));
    for (int i = 0; i < n; i++)
    {
      const double a = 2 * M_PI * i / n;
      Set(i, radius * std::sin(a), radius * std::cos(a));
    }
    road.sections = sections.data();
    road.section_count = n;
    road.path_start = 0;
    road.path_end = uint16_t(n - 1);
    road.path_loop = 0;
  }
  void Set(int i, double x, double z)
  {
    sections[size_t(i)].path_pos[0] = int32_t(std::lround(z * 40));
    sections[size_t(i)].path_pos[1] = int32_t(std::lround(x * 40));
    sections[size_t(i)].path_pos[2] = 0;
  }
  void Point(int i, float out[3]) const { road_point(road, i, out); }
};

// Checkpoints at the given road points, nudged off them so that each must be fitted.
struct Source
{
  std::vector<CheckSource> checks;
  TrackSource track{};
  Source(const TestRoad& r, std::vector<int> at, bool end_mark = true)
  {
    for (size_t k = 0; k < at.size(); k++)
    {
      float p[3];
      r.Point(at[k], p);
      checks.push_back({{p[0] + 3, p[1], p[2] - 2}, 2500, int16_t(k), 8, 6});
    }
    if (end_mark)
      checks.push_back({{0, 0, 0}, 0, -1, 0, 0});
    for (int d = 0; d < 8; d++)
    {
      track.start_s[d] = 40.5f - d;
      track.extra_s[d] = 20;
    }
    track.last_before_finish = int16_t(at.size() - 1);
    track.checks = checks.data();
  }
};

int Count(const TrackData& t)
{
  int n = 0;
  while (n <= MAX_CHECKPOINTS && t.checks[n].field != -1)
    n++;
  return n;
}

TEST(Placement, CheckpointsMoveToTheirNearestPointAndTakeSeconds)
{
  const TestRoad r(24);
  const Source s(r, {0, 5, 11, 17});
  TrackData t;
  place_checkpoints(s.track, r.road, 0, t);
  ASSERT_EQ(Count(t), 4);
  const int want[4] = {0, 5, 11, 17};
  for (int k = 0; k < 4; k++)
  {
    EXPECT_EQ(t.checks[k].road_point, want[k]) << k;
    float p[3];
    r.Point(want[k], p);
    for (int a = 0; a < 3; a++)
      EXPECT_EQ(t.checks[k].pos[a], p[a]) << k;
    EXPECT_FLOAT_EQ(t.checks[k].bonus_first, 8000);
    EXPECT_FLOAT_EQ(t.checks[k].bonus_later, 6000);
    EXPECT_EQ(t.checks[k].radius_sq, 2500);
  }
  EXPECT_FLOAT_EQ(t.record.start_ms[0], 40500);
  EXPECT_FLOAT_EQ(t.record.start_ms[7], 33500);
  EXPECT_FLOAT_EQ(t.record.extra_ms[3], 20000);
  EXPECT_EQ(t.record.last_before_finish, 3);
}

// The generated loop's table on its road: no part of the road between the previous checkpoint
// and a checkpoint, farther from it than the road is wide, lies within its radius past its
// line, so it is taken only once reached (an arc's outer edge may cross the line beside it), and
// each is wide enough that a car flown 150 ft past it by a recovery still takes it.
TEST(Placement, TheLoopsCheckpointsAreTakenOnlyOnceReachedAndFromFarPast)
{
  const LoadedRoad loop(ReadContent("tracks/loop.rom"));
  ASSERT_TRUE(loop.ok) << loop.why;
  TrackData t;
  place_checkpoints(*g_track_sources[0], loop.road, 0, t);
  const int n = Count(t);
  ASSERT_GE(n, 3);
  for (int k = 0; k < n; k++)
  {
    const Checkpoint& c = t.checks[k];
    EXPECT_GE(c.radius_sq, 150 * 150) << k;
    int walked = 0;
    for (int i = t.checks[(k + n - 1) % n].road_point; i != c.road_point && walked < 2000;
         i = road_step(loop.road, i, 1), walked++)
      for (const float side : {-0.5f, 0.0f, 0.5f})
      {
        // Across the road at point i, in the engine's axes (x right, y up, z along).
        const sim::RoadSection& s = loop.road.sections[i];
        float p[3];
        road_point(loop.road, i, p);
        const float w = side * s.width;
        const float d[3] = {p[0] + w * s.lateral[1] - c.pos[0], p[1] - w * s.lateral[2] - c.pos[1],
                            p[2] + w * s.lateral[0] - c.pos[2]};
        const float way = d[0] * c.orient[2][0] + d[1] * c.orient[2][1] + d[2] * c.orient[2][2];
        const float r2 = d[0] * d[0] + d[2] * d[2];
        EXPECT_FALSE(r2 >= s.width * s.width && r2 < float(c.radius_sq) && way > 0)
            << "checkpoint " << k << " taken from road point " << i << " side " << side;
      }
    EXPECT_LT(walked, 2000) << k;
  }
}

TEST(Placement, RoadPointsAreWholeFeetInTheEngineAxes)
{
  TestRoad r(8);
  r.sections[3].path_pos[0] = 41 * 40 + 39; // the file's forward: the engine's z
  r.sections[3].path_pos[1] = -(7 * 40 + 20);
  r.sections[3].path_pos[2] = -(2 * 40 + 1); // the file's down: the engine's -y
  float p[3];
  r.Point(3, p);
  EXPECT_EQ(p[0], -7);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 41);
}

TEST(Placement, BackwardStepsDecideTheDirection)
{
  const TestRoad r(24);
  struct Case
  {
    std::vector<int> at;
    int32_t direction;
  } cases[] = {
      {{0, 6, 12, 18}, 1},   // forward all the way
      {{12, 18, 2, 8}, 1},   // one step back: the loop's wrap
      {{18, 12, 6, 0}, -1},  // driven against the points
      {{12, 2, 20, 10}, -1}, // two steps back
  };
  for (const Case& c : cases)
  {
    const Source s(r, c.at);
    TrackData t;
    place_checkpoints(s.track, r.road, 0, t);
    EXPECT_EQ(t.direction, c.direction) << c.at[0] << " " << c.at[1];
    // The way through each checkpoint runs along the road in that direction.
    for (int k = 0; k < Count(t); k++)
    {
      float p[3], q[3];
      const int16_t at = t.checks[k].road_point;
      r.Point(at, p);
      r.Point(road_step(r.road, at, c.direction), q);
      const float* f = t.checks[k].orient[2];
      EXPECT_GT(f[0] * (q[0] - p[0]) + f[2] * (q[2] - p[2]), 0) << k;
      EXPECT_NEAR(std::hypot(f[0], f[2]), 1, 1e-5);
      EXPECT_EQ(f[1], 0);
      // The rows: across the way, up, the way.
      EXPECT_FLOAT_EQ(t.checks[k].orient[0][0], f[2]);
      EXPECT_FLOAT_EQ(t.checks[k].orient[0][2], -f[0]);
      EXPECT_EQ(t.checks[k].orient[1][1], 1);
    }
  }
}

TEST(Placement, ACheckpointWithNoWayAlongTheRoadFacesPlusZ)
{
  // Its neighbours in one place with it (the walk starting there, so it is the point taken),
  // or the road folding back on itself: the two steps cancel.
  for (bool fold : {false, true})
  {
    TestRoad r(12);
    r.sections[4] = r.sections[5];
    r.sections[6] = fold ? r.sections[2] : r.sections[5];
    if (fold)
      r.sections[4] = r.sections[2];
    else
      r.road.path_start = 5;
    const Source s(r, {0, 5});
    TrackData t;
    place_checkpoints(s.track, r.road, 0, t);
    ASSERT_EQ(t.checks[1].road_point, 5) << fold;
    const float want[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++)
        EXPECT_EQ(t.checks[1].orient[i][j], want[i][j]) << fold << " " << i << j;
  }
}

// The text layer's row from `column`, as characters (glyph c + 6, the blank glyph 0).
std::string Row(int row, int column, int length)
{
  std::string out;
  for (int c = column; c < column + length; c++)
  {
    const int glyph = txt_cell(c, row) & 0x3FF;
    out += glyph ? char(glyph - 6) : ' ';
  }
  return out;
}

TEST(Placement, TheDevelopersSeeThePathsFaults)
{
  TestRoad r(12, 2000); // points some 1,000 ft apart: every step too long
  r.sections[3] = r.sections[2];
  const Source s(r, {0, 6});
  TrackData t;
  for (bool held : {false, true})
  {
    txt_clear();
    g_debug.level = held ? 0x8000000 : 0;
    place_checkpoints(s.track, r.road, 1, t);
    EXPECT_EQ(Row(10, 5, 22) == "Shorten path on track:", held) << Row(10, 5, 30);
    EXPECT_EQ(Row(12, 5, 24) == "Repeated path on track:2", held) << Row(12, 5, 30);
  }
  g_debug.level = 0;
}

TEST(Placement, AListWithoutAnEndMarkStopsAtTwenty)
{
  const TestRoad r(64);
  std::vector<int> at;
  for (int k = 0; k < 25; k++)
    at.push_back(k * 2);
  const Source s(r, at, false);
  TrackData t;
  place_checkpoints(s.track, r.road, 0, t);
  EXPECT_EQ(Count(t), MAX_CHECKPOINTS);
  EXPECT_EQ(t.checks[MAX_CHECKPOINTS].field, -1);
  EXPECT_EQ(t.checks[19].road_point, 38);
}

TEST(RoadDistance, TheWalkRecordsALapFromTheStartInTheTracksDirection)
{
  // 16 points 100 ft apart on a square's sides.
  TestRoad r(16);
  for (int i = 0; i < 16; i++)
  {
    const int side = i / 4, step = i % 4;
    const double xs[4] = {step * 100.0, 400, 400 - step * 100.0, 0};
    const double zs[4] = {0, step * 100.0, 400, 400 - step * 100.0};
    r.Set(i, xs[side], zs[side]);
  }
  struct Case
  {
    int start, direction, second_point;
    int16_t at_checkpoint_1;
  } cases[] = {{0, 1, 1, 400}, {0, -1, 15, 1200}};
  for (const Case& c : cases)
  {
    Checkpoint checks[2] = {};
    checks[0].road_point = int16_t(c.start);
    checks[1].road_point = 4;
    RoadDistance table;
    road_distance_build(r.road, checks, 2, c.direction, table);
    ASSERT_EQ(table.count, 17) << "round once, back to the loop's start";
    EXPECT_EQ(table.point[1], c.second_point);
    EXPECT_EQ(table.dist[1], 100);
    EXPECT_EQ(road_lap_length(table), 1600);
    EXPECT_EQ(road_distance_of(table, 4), c.at_checkpoint_1);
    EXPECT_EQ(table.dist[table.check_entry[1]], c.at_checkpoint_1);
  }
  // A start away from the loop's start walks on until that is passed twice.
  Checkpoint mid[1] = {};
  mid[0].road_point = 8;
  RoadDistance table;
  road_distance_build(r.road, mid, 1, 1, table);
  EXPECT_EQ(table.count, 8 + 16 + 1);
  EXPECT_EQ(road_lap_length(table), 1600);
}

TEST(Places, FinishedCarsKeepTheirPlacesTheOthersGoByDistance)
{
  RaceCar cars[4] = {};
  const int32_t dist[4] = {500, 900, 700, 100};
  for (int c = 0; c < 4; c++)
    cars[c].distance = dist[c];
  places_update(cars, 4);
  const uint8_t racing[4] = {2, 0, 1, 3};
  for (int c = 0; c < 4; c++)
    EXPECT_EQ(cars[c].place, racing[c]) << c;
  // Car 3 is home first: whatever its distance, the others follow it.
  cars[3].result = 1;
  cars[3].place = 0;
  places_update(cars, 4);
  const uint8_t after[4] = {3, 1, 2, 0};
  for (int c = 0; c < 4; c++)
    EXPECT_EQ(cars[c].place, after[c]) << c;
}

TEST(Places, FinishEventsRankByTimeAndAFlagEndsTheRace)
{
  TrackData t{};
  t.checks[1].field = -1;
  race_setup(t, 0, 1, 0);
  timer_set(60000);
  g_cars[1].human = true;
  race_finish_event(1, 41000, 0);
  EXPECT_EQ(timer_remaining(), 5000) << "a human home leaves 5 s";
  race_finish_event(0, 39000, 0);
  EXPECT_EQ(g_cars[0].place, 0) << "the earlier time first, whatever the order";
  EXPECT_EQ(g_cars[1].place, 1);
  EXPECT_EQ(g_cars[0].result, 1);
  EXPECT_EQ(g_cars[1].finish_ms, 41000u);
  g_state = PLAYGAME;
  race_finish_event(2, 0, 1);
  EXPECT_EQ(g_state, ENDGAME);
  // A developer's forced checkpoint from another cabinet: over for everybody.
  race_setup(t, 0, 1, 0);
  timer_set(10000);
  race_checkpoint_event(1, 0, 1);
  EXPECT_GT(timer_remaining(), 590000);
  EXPECT_EQ(g_cars[0].result, 0xFF);
}

TEST(LapsMarker, ShowsOnlyWithMoreThanALapLeftOutsideDemos)
{
  txt_clear();
  TrackData t{};
  t.checks[1].field = -1;
  race_setup(t, 0, 3, 0);
  struct Case
  {
    int32_t left;
    int16_t demo;
    int32_t shown;
  } cases[] = {{3, 0, 3}, {2, 0, 2}, {1, 0, 0}, {0, 0, 0}, {3, 1, 0}};
  for (const Case& c : cases)
  {
    g_demo = c.demo;
    laps_marker(MARKER_SHOW, c.left);
    EXPECT_EQ(laps_marker_shown(), c.shown) << c.left << " " << c.demo;
  }
  g_demo = 0;
  laps_marker(MARKER_SHOW, 4);
  ASSERT_EQ(laps_marker_shown(), 4);
  laps_marker(MARKER_ERASE, 0);
  EXPECT_EQ(laps_marker_shown(), 0);
}
} // namespace
