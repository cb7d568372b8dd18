// maxpath_test.cpp -- the drones' path sets: the generated area as the game reads it, the
// checks and their messages, the links, the dealing of sets, the weight table and the
// recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/sim/maxpath.h"
#include "tests/arcade/sim/sim_fixture.h"

namespace
{
std::vector<std::string> g_said, g_shown;

void Said(const char* line)
{
  g_said.emplace_back(line);
}
void Shown(int32_t row, int32_t column, uint32_t, const char* line)
{
  g_shown.push_back(std::to_string(row) + ":" + std::to_string(column) + " " + line);
}

bool Has(const std::vector<std::string>& lines, const std::string& text)
{
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos)
      return true;
  return false;
}

// An area held 4-byte aligned as the game's arena holds it.
struct Area
{
  std::vector<uint32_t> words = std::vector<uint32_t>(sim::MP_AREA_BYTES / 4, 0);
  sim::Maxpaths mp{};

  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
  sim::MpSet& set(int i) { return *mp.set[i]; }

  // Set i: n points along x every `step` ft, looped whole, at priority `prio`.
  void Line(int i, int32_t n, float step, uint8_t prio = 8, float y = 0)
  {
    sim::MpSet& s = *reinterpret_cast<sim::MpSet*>(bytes() + i * sim::MP_SET_BYTES);
    s.h.count = n;
    s.h.active = 1;
    s.h.priority = prio;
    s.h.loop_start = 0;
    s.h.loop_end = int16_t(n - 1);
    s.h.loop_length = int16_t(n);
    for (int32_t k = 0; k < n; k++)
      s.p[k] = {float(k) * step, y, 0, 100, sim::HINT_STAY_ON, {-1, -1}};
  }
  void Attach(uint32_t n = sim::MP_AREA_BYTES) { sim::mp_attach(mp, bytes(), n); }
};

class MaxpathTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_said.clear();
    g_shown.clear();
    sim::g_mp_hooks = {Said, Shown};
  }
  void TearDown() override { sim::g_mp_hooks = {}; }
};

TEST_F(MaxpathTest, TheGeneratedAreaPassesItsChecksAndLinksToItsOwnIndices)
{
  const std::vector<uint8_t> file = ReadContent("tracks/loop_dpath.rom");
  ASSERT_EQ(file.size(), sim::MP_AREA_BYTES);
  Area a;
  std::memcpy(a.bytes(), file.data(), file.size());
  a.Attach();
  ASSERT_EQ(a.mp.active_count, 5);
  EXPECT_TRUE(sim::mp_link(a.mp)) << (g_said.empty() ? "" : g_said[0]);
  EXPECT_TRUE(g_said.empty());
  const int32_t n = a.set(0).h.count;
  ASSERT_GT(n, 100);
  for (int s = 0; s < 5; s++)
  {
    EXPECT_EQ(a.set(s).h.count, n);
    // The tool writes point i beside base point i; Link agrees but for the base's loop end,
    // which it never offers.
    for (int32_t j = 0; j + 1 < n; j++)
    {
      ASSERT_EQ(a.set(s).p[j].link[1], j) << "set " << s << " point " << j;
      ASSERT_EQ(a.set(s).p[j].link[0], j) << "set " << s << " entry " << j;
    }
    for (int32_t j = 0; j < n; j++)
    {
      ASSERT_GE(a.set(s).p[j].speed, 15.0f);
      ASSERT_LE(a.set(s).p[j].speed, 150.0f);
    }
  }
  // The weights: every drone of every track has its row.
  const std::vector<uint8_t> w = ReadContent("tracks/loop_temp0.rom");
  ASSERT_EQ(w.size(), sim::MP_WEIGHT_BYTES);
  sim::mp_weights_take(a.mp, w.data(), uint32_t(w.size()));
  for (int t = 0; t < 3; t++)
    for (int d = 0; d < 8; d++)
      EXPECT_GT(sim::mp_weights(a.mp, t, d).own_path, 0.0f);
}

TEST_F(MaxpathTest, TheChecksClipRefuseAndSay)
{
  struct Case
  {
    const char* name;
    void (*spoil)(Area&);
    bool ok;
    const char* said;
    int32_t active; // sets still active after the check
  };
  const Case cases[] = {
      {"good", [](Area&) {}, true, nullptr, 2},
      {"base of 2000",
       [](Area& a)
       {
         a.Line(0, sim::MP_MAX_POINTS, 10);
         a.set(0).h.count = 2000;
       },
       true, "BaseSet Error: Too many points (clipped).", 2},
      {"set of 2400",
       [](Area& a)
       {
         a.Line(1, sim::MP_MAX_POINTS, 10, 8, 3);
         a.set(1).h.count = 2400;
       },
       true, "Set1 Error: Too many points (clipped).", 2},
      {"base loop end past its count", [](Area& a) { a.set(0).h.loop_end = 50; }, false,
       "BaseSet Error: Bad Loop points.", 2},
      {"base loop backwards", [](Area& a) { a.set(0).h.loop_start = 30; }, false,
       "BaseSet Error: Bad Loop points.", 2},
      // Another set's loop is checked too, and the set is put out of use.
      {"set loop past its count", [](Area& a) { a.set(1).h.loop_end = 40; }, false,
       "Set1 Error: Bad Loop points.", 1},
      {"set loop negative", [](Area& a) { a.set(1).h.loop_start = -3; }, false,
       "Set1 Error: Bad Loop points.", 1},
      {"points 60 apart", [](Area& a) { a.set(1).p[5].x += 50; }, false,
       "Set1 Error: Funky points at 5. 3600.000000", 1},
      {"points on top of each other", [](Area& a) { a.set(1).p[6].x = a.set(1).p[5].x; }, false,
       "Set1 Error: Funky points at 6. 0.000000", 1},
      {"a point not a number", [](Area& a) { a.set(1).p[7].y = std::nanf(""); }, false,
       "Set1 Error: Funky points at 7.", 1},
      {"base points 60 apart", [](Area& a) { a.set(0).p[9].x += 50; }, false,
       "Set0 Error: Funky points at 9.", 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    g_said.clear();
    Area a;
    a.Line(0, 30, 10);
    a.Line(1, 30, 10, 8, 3);
    a.Attach();
    c.spoil(a);
    EXPECT_EQ(sim::mp_check(a.mp), c.ok);
    if (c.said)
      EXPECT_TRUE(Has(g_said, c.said)) << (g_said.empty() ? "(nothing)" : g_said[0]);
    else
      EXPECT_TRUE(g_said.empty());
    EXPECT_EQ(a.mp.active_count, c.active);
    EXPECT_LE(a.set(0).h.count, sim::MP_MAX_POINTS);
    EXPECT_LE(a.set(1).h.count, sim::MP_MAX_POINTS);
  }
}

TEST_F(MaxpathTest, AShortFileLeavesTheRestOfTheAreaZero)
{
  Area a;
  std::memset(a.bytes(), 0xAB, sim::MP_AREA_BYTES); // what the arena held before
  a.Line(0, 20, 10);
  a.Attach(sim::MP_SET_BYTES); // the base set alone was read
  EXPECT_EQ(a.mp.active_count, 1);
  for (uint32_t k = sim::MP_SET_BYTES; k < sim::MP_AREA_BYTES; k++)
    ASSERT_EQ(a.bytes()[k], 0) << k;
  EXPECT_TRUE(sim::mp_check(a.mp));
}

TEST_F(MaxpathTest, LinkMatchesNearbyPointsAndMissesFarOnes)
{
  Area a;
  a.Line(0, 40, 10);
  a.Line(1, 40, 10, 8, 4); // 4 ft across the base set
  a.Attach();
  sim::MpSet& s = a.set(1);
  s.p[10].y = 51; // 51 ft off: no base point within 50
  s.p[11].y = 51;
  ASSERT_TRUE(sim::mp_check(a.mp));
  int fed = 0;
  static int* s_fed;
  s_fed = &fed;
  ASSERT_TRUE(sim::mp_link(a.mp, [] { ++*s_fed; }));
  EXPECT_EQ(fed, 160); // every point of both sets, both ways
  const int16_t nearest[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, 12, 13};
  for (int j = 0; j < 14; j++)
    EXPECT_EQ(s.p[j].link[1], nearest[j]) << j;
  // The base set's loop end is never offered: point 39 takes 38.
  EXPECT_EQ(s.p[39].link[1], 38);
  // The table by base index: base points 10 and 11 take the nearer of set points 9 and 12.
  const int16_t match[] = {0, 1, 8, 9, 9, 12, 12, 13};
  const int b[] = {0, 1, 8, 9, 10, 11, 12, 13};
  for (int k = 0; k < 8; k++)
    EXPECT_EQ(s.p[b[k]].link[0], match[k]) << b[k];
  // A failed check links nothing.
  a.set(0).h.loop_end = 99;
  s.p[0].link[1] = 77;
  EXPECT_FALSE(sim::mp_link(a.mp));
  EXPECT_EQ(s.p[0].link[1], 77);
}

TEST_F(MaxpathTest, SetsAreDealtRoundRobinByPriority)
{
  Area a;
  a.Line(0, 20, 10, 10);
  a.Line(1, 20, 10, 3, 2); // low priority
  a.Line(2, 20, 10, 6, -2);
  a.Line(3, 20, 10, 5, 4); // 5 is not enough
  a.Line(4, 20, 10, 9, -4);
  a.Attach();
  a.set(4).h.active = 0;
  sim::mp_list_active(a.mp);
  const int32_t drones[] = {1, 2, 3, 4, 5, 6, 7};
  int16_t set[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
  sim::mp_assign(a.mp, drones, 7, false, set);
  EXPECT_EQ(set[0], -9); // the human is not dealt a set
  const int16_t dealt[] = {0, 2, 0, 2, 0, 2, 0};
  for (int k = 0; k < 7; k++)
    EXPECT_EQ(set[k + 1], dealt[k]) << k;
  // The developer switch deals every active set, priority 3 among them.
  sim::mp_assign(a.mp, drones, 7, true, set);
  const int16_t all[] = {0, 1, 2, 3, 0, 1, 2};
  for (int k = 0; k < 7; k++)
    EXPECT_EQ(set[k + 1], all[k]) << k;
}

TEST_F(MaxpathTest, WeightRowsForTracksPastTheTable)
{
  sim::Maxpaths mp{};
  std::vector<uint8_t> file(sim::MP_WEIGHT_BYTES);
  for (size_t k = 0; k < file.size() / 4; k++)
  {
    const float v = float(k);
    std::memcpy(&file[k * 4], &v, 4);
  }
  sim::mp_weights_take(mp, file.data(), uint32_t(file.size()));
  EXPECT_EQ(sim::mp_weights(mp, 1, 2).distance, float((8 + 2) * 6));
  // The fourth track and the alternates (5 on) race on the last row.
  for (int32_t t : {2, 3, 5, 9})
    EXPECT_EQ(sim::mp_weights(mp, t, 7).good_hint, float((16 + 7) * 6 + 5)) << t;
  // A short file: the rest of the table zero.
  sim::mp_weights_take(mp, file.data(), 100);
  EXPECT_EQ(sim::mp_weights(mp, 0, 4).distance, 24.0f);
  EXPECT_EQ(sim::mp_weights(mp, 0, 5).distance, 0.0f);
}

TEST_F(MaxpathTest, TheRecorderKeepsAPointEvery20FtUpTo1999)
{
  Area a;
  a.Line(0, 30, 10);
  a.Attach();
  a.set(2).p[1].hint = sim::HINT_EASE_ON;
  std::vector<sim::MpPoint> buffer(2000);
  sim::Recorder r{};
  sim::rec_start(r, buffer.data(), 2, 0);
  EXPECT_TRUE(Has(g_shown, "40:34 Point set 2"));
  EXPECT_TRUE(Has(g_shown, "41:34 MAX PATH RECORD:"));
  const float v[3] = {30, 40, 0};
  int stored = 0;
  for (int k = 0; k < 3000 * 3; k++)
  {
    const float pos[3] = {float(k) * 7.0f, 0, 0}; // a point on every third frame
    stored += sim::rec_step(r, a.mp, pos, v);
  }
  EXPECT_EQ(stored, 1999);
  EXPECT_EQ(r.count, 1999);
  EXPECT_EQ(buffer[1].x, 21.0f);
  EXPECT_EQ(buffer[1].speed, 50.0f);
  EXPECT_EQ(buffer[1].hint, sim::HINT_EASE_ON);
  EXPECT_EQ(buffer[5].link[0], 5);
  EXPECT_EQ(buffer[5].link[1], 1993);
  EXPECT_TRUE(Has(g_shown, "path index = 1998"));
}

TEST_F(MaxpathTest, ASlowerLapIsStoredOnlyWhenForced)
{
  Area a;
  a.Line(0, 30, 10);
  a.Attach();
  std::vector<sim::MpPoint> buffer(2000);
  sim::Recorder r{};
  const float v[3] = {50, 0, 0};
  auto Lap = [&](int points)
  {
    sim::rec_start(r, buffer.data(), 3, 0);
    for (int k = 0; k < points; k++)
    {
      const float pos[3] = {float(k) * 25.0f, 5, 0};
      sim::rec_step(r, a.mp, pos, v);
    }
  };
  struct Step
  {
    int points;
    float lap;
    bool forced, cancelled, stored;
    float best;
    int32_t count; // set 3's count after it
  };
  const Step steps[] = {
      {40, 30.0f, false, false, true, 30.0f, 40},  // the first lap is the best so far
      {50, 31.5f, false, false, false, 30.0f, 40}, // slower: kept out
      {60, 31.5f, true, false, true, 31.5f, 60},   // forced in
      {70, 29.0f, false, true, false, 31.5f, 60},  // cancelled
      {80, 29.0f, false, false, true, 29.0f, 80},  // faster
  };
  for (const Step& s : steps)
  {
    SCOPED_TRACE(s.points);
    g_shown.clear();
    Lap(s.points);
    EXPECT_EQ(sim::rec_lap_end(r, a.mp, s.lap, s.forced, s.cancelled, 1000), s.stored);
    EXPECT_EQ(r.best_s, s.best);
    EXPECT_EQ(a.set(3).h.count, s.count);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.lap_start_ms, 1000);
    if (s.cancelled)
      EXPECT_TRUE(Has(g_shown, "36:1 Cancelled Lap"));
    else
    {
      char cur[64];
      std::snprintf(cur, sizeof cur, "36:1 Cur Lap Time:  %8.3f ", double(s.lap));
      EXPECT_TRUE(Has(g_shown, cur)) << cur;
      EXPECT_TRUE(Has(g_shown, "37:1 Best Lap Time:"));
    }
  }
  EXPECT_EQ(a.set(3).h.active, 1);
  EXPECT_EQ(a.mp.active_count, 2);
  EXPECT_EQ(a.set(3).p[79].x, 79 * 25.0f);
}
} // namespace
