// water_test.cpp -- the water net over small generated tracks: records, flumes, opacity,
// invalid types, split checks, waterfalls, chain order, heights, waves and currents.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/sector.h"
#include "boat/sim/water.h"
#include "boat/sim/waterfall.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/track_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{
constexpr float LENGTH = 100.0f, HALF_WIDTH = 100.0f;

// The water fields of one edge, in the words the track data keeps them in.
struct Water
{
  int32_t type = 0;
  float current[3] = {0, 0, 0}; // x, z, strength
  float scale = 1;
  int32_t orientation = 0;
  float span[2] = {0, 1};
  uint32_t fallFlags = 0;
};

// Sectors along +z, sector i from edge i to edge i + 1; heights per edge, links as given
// (default a chain 0 -> 1 -> ...), every sector sees every sector.
struct Straight
{
  std::vector<float> heights;
  std::vector<Water> water;              // per edge
  std::vector<float> amplitude, opacity; // per sector
  std::vector<std::pair<int, int>> links;
  std::vector<std::vector<int>> visible;        // per sector; empty: all
  std::vector<float> edgeZ;                     // per edge; default 100 i
  std::vector<std::pair<int, int>> sectorEdges; // per sector; default (i, i + 1)
};

void SetWords(void* record, uint32_t word, const void* from, size_t bytes)
{
  std::memcpy(static_cast<uint8_t*>(record) + 4 * word, from, bytes);
}

std::string Load(const Straight& s)
{
  boat_fakes::Init(4u << 20);
  boat_fakes::ResetSim();
  boat_game::Reset();
  sector_Init();
  water_Init();
  waterfall_Startup();
  r2build::Track t;
  const int n = s.sectorEdges.empty() ? static_cast<int>(s.heights.size()) - 1
                                      : static_cast<int>(s.sectorEdges.size());
  for (size_t i = 0; i < s.heights.size(); ++i)
  {
    r2build::TrackEdge e;
    e.x = -HALF_WIDTH;
    e.z = i < s.edgeZ.size() ? s.edgeZ[i] : LENGTH * static_cast<float>(i);
    e.dx = 2 * HALF_WIDTH;
    e.dz = 0;
    e.height = s.heights[i];
    t.edges.push_back(e);
  }
  for (int i = 0; i < n; ++i)
  {
    r2build::TrackSector sec;
    sec.nearEdge = s.sectorEdges.empty() ? i : s.sectorEdges[static_cast<size_t>(i)].first;
    sec.farEdge = s.sectorEdges.empty() ? i + 1 : s.sectorEdges[static_cast<size_t>(i)].second;
    if (static_cast<size_t>(i) < s.visible.size() && !s.visible[static_cast<size_t>(i)].empty())
      sec.visible = s.visible[static_cast<size_t>(i)];
    else
      for (int k = 0; k < n; ++k)
        sec.visible.push_back(k);
    t.sectors.push_back(sec);
  }
  if (s.links.empty())
    for (int i = 0; i + 1 < n; ++i)
      t.links.push_back({i, i + 1, {}});
  else
    for (const auto& l : s.links)
      t.links.push_back({l.first, l.second, {}});
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HSTRAIGHT__", t));
  EXPECT_NE(track, nullptr);
  for (size_t i = 0; i < s.water.size(); ++i)
  {
    SectorEdge* e = &track->edges.get()[i];
    const Water& w = s.water[i];
    SetWords(e, 4, &w.type, 4);
    SetWords(e, 7, w.current, 12);
    SetWords(e, 10, &w.scale, 4);
    SetWords(e, 11, &w.orientation, 4);
    SetWords(e, 12, w.span, 8);
    SetWords(e, 14, &w.fallFlags, 4);
  }
  for (int i = 0; i < n; ++i)
  {
    Sector* sec = &track->sectors.get()[i];
    const float a =
        static_cast<size_t>(i) < s.amplitude.size() ? s.amplitude[static_cast<size_t>(i)] : 0.5f;
    const float o =
        static_cast<size_t>(i) < s.opacity.size() ? s.opacity[static_cast<size_t>(i)] : 0.4f;
    SetWords(sec, 2, &a, 4);
    SetWords(sec, 3, &o, 4);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(sector_LoadCache(track, 0), 1);
  std::string out = testing::internal::GetCapturedStdout();
  // The engine's own lines are not the water's.
  std::string water;
  size_t at = 0;
  while (at < out.size())
  {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at + 1);
    if (line.rfind("R2H", 0) == 0 || line.rfind(">>> A visible", 0) == 0)
      water += line;
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return water;
}

const WaterSectorRecord& Rec(int i)
{
  const WaterSectorRecord* r = water_Record(&sector_Sectors[i]);
  EXPECT_NE(r, nullptr);
  static WaterSectorRecord none{};
  return r ? *r : none;
}

Sector* Sec(int i)
{
  return &sector_Sectors[i];
}

float Mid(int i)
{
  return LENGTH * (static_cast<float>(i) + 0.5f);
}

std::vector<uint32_t> Visible(int i)
{
  const Sector* s = Sec(i);
  return std::vector<uint32_t>(s->visible.get(), s->visible.get() + s->visibleCount);
}

uint32_t A(int i)
{
  return console::ee::AddrOf(Sec(i));
}
} // namespace

TEST(BoatWater, RecordsFlumesAndOpacity)
{
  // 0 1 2 ordinary, 3 a flume (edge 3 at 0 to edge 4 at -20), 4 5 6 ordinary at -20.
  Straight s;
  s.heights = {0, 0, 0, 0, -20, -20, -20, -20};
  s.water.resize(8);
  s.water[2].type = 3;
  s.water[2].scale = 0.5f;
  s.amplitude = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
  EXPECT_EQ(Load(s), "");
  for (uint32_t i = 0; i < sector_Count; ++i)
    EXPECT_NE(water_Record(Sec(static_cast<int>(i))), nullptr);
  struct Row
  {
    int sector;
    uint32_t flags;
    int32_t startKind, endKind;
    float startOpacity, endOpacity;
    float startAmplitude, endAmplitude;
    uint8_t endsDiffer;
  } rows[] = {
      {0, 0, 1, 1, 0.4f, 0.4f, 0.1f, 0.2f, 0},
      {1, 0, 1, 4, 0.4f, 1.0f, 0.2f, 0.3f, 1},    // beyond the neighbour: the half facing it
      {2, 0x4, 4, 2, 1.0f, 1.0f, 0.3f, 0.4f, 1},  // before the flume
      {3, 0x10, 2, 2, 1.0f, 1.0f, 0.4f, 0.5f, 0}, // the flume
      {4, 0x8, 2, 1, 1.0f, 1.0f, 0.5f, 0.6f, 1},  // after the flume
      {5, 0, 1, 1, 1.0f, 0.4f, 0.6f, 0.7f, 0},
      {6, 0, 1, 1, 0.4f, 0.4f, 0.7f, 0.7f, 0}, // no next: its own values
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.sector);
    const WaterSectorRecord& w = Rec(r.sector);
    EXPECT_EQ(w.flags, r.flags);
    EXPECT_EQ(w.start.kind, r.startKind);
    EXPECT_EQ(w.end.kind, r.endKind);
    EXPECT_EQ(w.start.opacity, r.startOpacity);
    EXPECT_EQ(w.end.opacity, r.endOpacity);
    EXPECT_EQ(w.start.amplitude, r.startAmplitude);
    EXPECT_EQ(w.end.amplitude, r.endAmplitude);
    EXPECT_EQ(w.endsDiffer, r.endsDiffer);
    EXPECT_EQ(w.combinedKind, w.start.kind | w.end.kind);
    EXPECT_EQ(w.prev.get(), r.sector > 0 ? Sec(r.sector - 1) : nullptr);
    EXPECT_EQ(w.next.get(), r.sector < 6 ? Sec(r.sector + 1) : nullptr);
  }
  EXPECT_EQ(Rec(1).end.scale, 0.5f);
  // The bounding points stand 70 out from the corners and 70 above and below the edges.
  // Corner 0 of a 200 x 100 sector: out along -(200, 0) - (0, 100), not the diagonal.
  const SectorCache* c = Sec(3)->cache.get();
  const float o = 70.0f / std::sqrt(5.0f);
  EXPECT_FLOAT_EQ(c->bounds[0], -HALF_WIDTH - 2 * o);
  EXPECT_FLOAT_EQ(c->bounds[2], 300.0f - o);
  EXPECT_EQ(c->bounds[1], -70.0f);
  EXPECT_EQ(c->bounds[3 * 4 + 1], 70.0f);
  EXPECT_EQ(c->bounds[3 * 1 + 1], -90.0f); // corner 1 on the far edge, height -20
  EXPECT_EQ(c->bounds[3 * 5 + 1], 50.0f);
}

TEST(BoatWater, MessagesWaterfallsAndSplits)
{
  struct Case
  {
    const char* what;
    Straight track;
    std::string out;
  };
  std::vector<Case> cases;
  {
    Straight s;
    s.heights = {0, 0, 0};
    s.water.resize(3);
    s.water[0].type = 7;
    cases.push_back({"invalid type", s, "R2H Error: Invalid water type 7.\n"});
  }
  {
    // Sector 0 splits into 1 and 2; 1 is a flume: split-adjacent once.
    Straight s;
    s.heights = {0, 0, -10, -10};
    s.water.resize(4);
    s.links = {{0, 1}, {0, 2}};
    cases.push_back(
        {"split next to a flume", s, "R2H Water Error: Split edge adjacent to flume sector.\n"});
  }
  {
    // Sector 1 is a flume with two ways in: split and flume.
    Straight s;
    s.heights = {0, 0, -10, -10};
    s.water.resize(4);
    s.links = {{0, 1}, {2, 1}};
    cases.push_back({"split flume", s, "R2H Water Error: Split sector is a flume.\n"});
  }
  {
    // Split end side whose end edge falls.
    Straight s;
    s.heights = {0, 0, 0, 0};
    s.water.resize(4);
    s.water[1].type = 1;
    s.links = {{0, 1}, {0, 2}};
    cases.push_back(
        {"split waterfall", s, "R2H Water Error: Split edge is marked as a waterfall.\n"});
  }
  for (Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.track), c.out);
  }
  // A type-7 edge waves like type 0.
  Load(cases[0].track);
  EXPECT_EQ(Rec(0).start.kind, 1);
}

TEST(BoatWater, WaterfallOnAWaterfallEdge)
{
  // Sector 0 ends in a waterfall edge (edge 1 at 10) over sector 1 (from edge 2 at 0 on the same
  // line); sector 2's end edge falls too, with no object. Each sector has its own edges.
  Straight s;
  s.heights = {10, 10, 0, 0, 0, 0, 0};
  s.edgeZ = {0, 100, 100, 200, 200, 300, 300};
  s.sectorEdges = {{0, 1}, {2, 3}, {4, 5}, {6, 6}};
  s.water.resize(7);
  s.water[1].type = 1;
  s.water[1].span[0] = 0.25f;
  s.water[1].span[1] = 0.75f;
  s.water[1].fallFlags = 0x4; // kind bit 2: wide
  s.water[5].type = 1;
  s.water[5].fallFlags = 0x1;
  s.links = {{0, 1}, {1, 2}, {2, 3}};
  EXPECT_EQ(Load(s), "");
  EXPECT_EQ(Rec(0).flags & 1, 1u);
  EXPECT_EQ(Rec(2).flags & 1, 1u);
  std::vector<const Waterfall*> adds;
  for (int i = 0; i < WATERFALL_MAX; ++i)
    if (waterfall_Record(i)->inUse)
      adds.push_back(waterfall_Record(i));
  ASSERT_EQ(adds.size(), 1u);
  // Span from corner 2 (x 100) toward corner 1 (x -100): x 50 to -50 at z 100, width 100,
  // drop 10; the direction points downstream (+z). The kind bit stays where the waterfall keeps
  // it.
  EXPECT_EQ(adds[0]->flags, WATERFALL_WIDE);
  EXPECT_EQ(adds[0]->width, 100.0f);
  EXPECT_EQ(adds[0]->height, 10.0f);
  EXPECT_NEAR(adds[0]->lip[2], 100.0f, 0.05f);
  EXPECT_GT(adds[0]->direction[2], 0.0f);
}

TEST(BoatWater, ChainOrder)
{
  // 0 -> 1 -> 2 -> 3 and 4 -> 5 (apart); visible lists in various orders.
  Straight s;
  s.heights = {0, 0, 0, 0, 0, 0, 0};
  s.water.resize(7);
  s.links = {{0, 1}, {1, 2}, {2, 3}, {4, 5}};
  s.visible = {{4, 1, 2}, {3, 2, 1, 0}, {5, 0, 4, 2}, {3}, {0}, {2, 0}};
  Load(s);
  const uint32_t S = WATER_CHAIN_START, E = WATER_CHAIN_END;
  EXPECT_EQ(Visible(0), (std::vector<uint32_t>{A(4) | E, A(1) | S, A(2) | E}));
  EXPECT_EQ(Visible(1), (std::vector<uint32_t>{A(0) | S, A(1), A(2), A(3) | E}));
  EXPECT_EQ(Visible(2), (std::vector<uint32_t>{A(4) | S, A(5) | E, A(0) | E, A(2) | E}));
  EXPECT_EQ(Visible(3), (std::vector<uint32_t>{A(3) | E}));
  EXPECT_EQ(Visible(5), (std::vector<uint32_t>{A(2) | E, A(0) | E}));
  // Ordering again (a second build) reads through the marks and gives the same lists.
  water_BuildNet(0);
  EXPECT_EQ(Visible(1), (std::vector<uint32_t>{A(0) | S, A(1), A(2), A(3) | E}));
}

TEST(BoatWater, ChainLimits)
{
  // One chain of 120 sectors in one visible list: 100 in the chain, the rest alone, one warning.
  Straight s;
  s.heights.assign(121, 0.0f);
  s.water.resize(121);
  s.visible.assign(120, {});
  for (int i = 119; i >= 0; --i)
    s.visible[0].push_back(i);
  for (int i = 1; i < 120; ++i)
    s.visible[static_cast<size_t>(i)] = {i};
  EXPECT_EQ(Load(s), ">>> A visible list needs more than 16 water chains or a chain of more "
                     "than 100 sectors; the rest stand alone.\n");
  const std::vector<uint32_t> v = Visible(0);
  ASSERT_EQ(v.size(), 120u);
  int starts = 0, ends = 0;
  for (uint32_t e : v)
  {
    starts += (e & WATER_CHAIN_START) ? 1 : 0;
    ends += (e & WATER_CHAIN_END) ? 1 : 0;
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 21);
  // Every sector is still in the list once.
  std::vector<uint32_t> seen;
  for (uint32_t e : v)
    seen.push_back(e & ~(WATER_CHAIN_START | WATER_CHAIN_END));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

TEST(BoatWater, ChainOrderOfTangledLists)
{
  // Branching and looping links, visible lists with repeats, long enough to pass both limits:
  // each list comes out as a plain scan orders it (a chain grows by the first entry left, in
  // list order, that links to its front or that its back links to; front first).
  auto scan = [](const std::vector<uint32_t>& list)
  {
    auto nextOf = [](uint32_t e)
    {
      const WaterSectorRecord* r = water_Record(console::ee::HostPtr<Sector>(e));
      return r ? r->next.addr() : 0u;
    };
    const size_t n = list.size();
    std::vector<bool> placed(n);
    std::vector<std::vector<uint32_t>> chains;
    bool overflow = false;
    for (size_t first = 0; first < n; ++first)
    {
      if (placed[first])
        continue;
      placed[first] = true;
      chains.push_back({list[first]});
      overflow = overflow || chains.size() > WATER_MAX_CHAINS;
      std::vector<uint32_t>& c = chains.back();
      for (size_t i = 0; !overflow && i < n; ++i)
      {
        if (placed[i] || (nextOf(list[i]) != c.front() && nextOf(c.back()) != list[i]))
          continue;
        if (c.size() >= WATER_MAX_CHAIN)
          overflow = true;
        else if (nextOf(list[i]) == c.front())
          c.insert(c.begin(), list[i]);
        else
          c.push_back(list[i]);
        placed[i] = true;
        i = static_cast<size_t>(-1);
      }
    }
    std::vector<uint32_t> out;
    for (const auto& c : chains)
      for (size_t k = 0; k < c.size(); ++k)
        out.push_back(c[k] | (k == 0 && c.size() > 1 ? WATER_CHAIN_START : 0) |
                      (k + 1 == c.size() ? WATER_CHAIN_END : 0));
    return out;
  };
  uint32_t seed = 12345;
  auto draw = [&seed](uint32_t below)
  {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % below);
  };
  for (int round = 0; round < 4; ++round)
  {
    constexpr int N = 150;
    Straight s;
    s.heights.assign(N + 1, 0.0f);
    s.water.resize(N + 1);
    // Mostly runs along the course, with branches, joins and loops between them.
    for (int i = 0; i + 1 < N; ++i)
      if (draw(8) != 0)
        s.links.push_back({i, draw(6) == 0 ? draw(N) : i + 1});
    s.visible.resize(N);
    for (int i = 0; i < N; ++i)
    {
      const int length = 1 + draw(round == 3 ? 400 : 60);
      for (int k = 0; k < length; ++k)
        s.visible[static_cast<size_t>(i)].push_back(draw(4) == 0 ? draw(N) : (i + k) % N);
    }
    Load(s);
    for (int i = 0; i < N; ++i)
    {
      std::vector<uint32_t> list;
      for (int k : s.visible[static_cast<size_t>(i)])
        list.push_back(A(k));
      const std::vector<uint32_t> ordered = scan(list);
      ASSERT_EQ(Visible(i), ordered) << "round " << round << ", sector " << i;
    }
  }
}

TEST(BoatWater, HeightsWavesAndCurrents)
{
  // Pure sectors (both edges of one kind): 0 moving ripples, 2 standing ripples, 4 chop (wave
  // scale 0: every query at the wave origin), 6 both edges waterfall edges, 7 no amplitude,
  // 9 swell; the odd ones mix their neighbours. Water at height 3, amplitude 1.
  Straight s;
  s.heights.assign(11, 3.0f);
  s.water.resize(11);
  const int32_t types[11] = {0, 0, 2, 2, 4, 4, 1, 1, 0, 3, 3};
  for (int e = 0; e < 11; ++e)
  {
    Water& w = s.water[static_cast<size_t>(e)];
    w.type = types[e];
    w.scale = (e == 4 || e == 5) ? 0.0f : 1.0f;
    w.current[0] = 1;
    w.current[1] = 0;
    w.current[2] = 0.5f;
  }
  s.amplitude.assign(10, 1.0f);
  s.amplitude[7] = s.amplitude[8] = 0.0f;
  Load(s);
  EXPECT_EQ(Rec(0).endsDiffer, 0);
  EXPECT_EQ(Rec(4).combinedKind, 8);
  struct Case
  {
    const char* what;
    int sector; // -1: outside
    float x, z;
    uint32_t frame;
    float height;
  } cases[] = {
      // Moving ripples at the wave origin: 16 (S(1024 f) + S(512 f)).
      {"ripples, frame 32", 0, 0, 0, 32, 3 + 16.0f * (0 + 1)},
      {"ripples, frame 64", 0, 0, 0, 64, 3 + 16.0f * (0 + 0)},
      {"ripples, frame 48", 0, 0, 0, 48, 3 + 16.0f * (-1 + math_SinTable[24576])},
      // Chop at frame 16384: the phases are 3, 1 and 0 quarter turns.
      {"chop, frame 16384", 4, 17, 431, 16384, 3 + 8.0f * (9.21f + 3.52f + 0.0f)},
      {"chop, frame 0", 4, 17, 431, 0, 3},
      {"both edges falling", 6, 37, 655, 77, 3},
      {"no amplitude", 7, 12, 760, 99, 3},
      {"outside", -1, 5000, 5000, 5, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    water_Init(); // frame 0 then keeps the phases at 0
    gameloop_FrameCounter = c.frame;
    const Sector* sec = c.sector >= 0 ? Sec(c.sector) : nullptr;
    EXPECT_EQ(water_GetHeight(sec, c.x, c.z), c.height);
    EXPECT_EQ(water_GetHeight(nullptr, c.x, c.z), c.height);
    EXPECT_EQ(water_GetFlatHeight(sec, c.x, c.z), c.sector >= 0 ? 3.0f : 0.0f);
  }
  // Same frame, same point: the same height; the next frame moves every kind but the standing
  // ripples.
  for (int sector : {0, 2, 4, 9})
  {
    SCOPED_TRACE(sector);
    gameloop_FrameCounter = 500;
    const float z = Mid(sector) + 13.0f, x = 21.0f;
    const float h = water_GetHeight(Sec(sector), x, z);
    EXPECT_EQ(water_GetHeight(Sec(sector), x, z), h);
    gameloop_FrameCounter = 501;
    if (sector == 2)
      EXPECT_EQ(water_GetHeight(Sec(sector), x, z), h);
    else
      EXPECT_NE(water_GetHeight(Sec(sector), x, z), h);
  }
  // Long after the start and far out, phase and offset add past 2^31: the angles wrap.
  gameloop_FrameCounter = 1073741;
  EXPECT_TRUE(std::isfinite(water_GetHeight(Sec(9), 100000.0f, 950.0f)));
  EXPECT_TRUE(std::isfinite(water_GetHeight(Sec(4), 100000.0f, 450.0f)));
  // Currents: strength from the halves, the flow (1, 0) laid on the flat water.
  float dir[3];
  EXPECT_EQ(water_GetCurrent(dir, Sec(7), 0, Mid(7)), 0.5f);
  EXPECT_FLOAT_EQ(dir[0], 1.0f);
  EXPECT_FLOAT_EQ(dir[1], 0.0f);
  EXPECT_FLOAT_EQ(dir[2], 0.0f);
  EXPECT_EQ(water_GetCurrent(nullptr, Sec(7), 0, Mid(7)), 0.5f);
  EXPECT_EQ(water_GetCurrent(dir, nullptr, 9000, 9000), 0.0f);
  EXPECT_EQ(dir[0], 0.0f);
  EXPECT_EQ(dir[1], 0.0f);
  EXPECT_EQ(dir[2], 1.0f);
}

TEST(BoatWater, SetSectorOpacity)
{
  // 0 -> 1 -> {2, 3}: the fork's sectors take the opacity together.
  Straight s;
  s.heights = {0, 0, 0, 0, 0};
  s.water.resize(5);
  s.links = {{0, 1}, {1, 2}, {1, 3}};
  Load(s);
  water_SetSectorOpacity(Sec(1), 0, 0.25f);
  EXPECT_EQ(*water_SectorOpacity(Sec(1)), 0.25f);
  EXPECT_EQ(Rec(1).start.opacity, 0.25f);
  EXPECT_EQ(Rec(0).end.opacity, 0.25f);
  water_SetSectorOpacity(Sec(2), 0, 0.75f);
  EXPECT_EQ(Rec(1).end.opacity, 0.75f);
  EXPECT_EQ(*water_SectorOpacity(Sec(3)), 0.75f);
  EXPECT_EQ(Rec(3).start.opacity, 0.75f);
  EXPECT_EQ(Rec(2).start.opacity, 0.75f);
  water_SetSectorOpacity(nullptr, 0, 0.5f);
}

TEST(BoatWater, NoLevelHeapForTheRecordsLeavesFlatWater)
{
  Straight s;
  s.heights = {5, 5, 5};
  s.water.resize(3);
  Load(s);
  water_Unload();
  EXPECT_EQ(water_Record(Sec(0)), nullptr);
  // Fill the level heap but for 64 bytes: not one 104-byte record fits.
  ASSERT_NE(level_Alloc(levelheap_BytesFree() - 64), nullptr);
  testing::internal::CaptureStdout();
  water_BuildNet(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            ">>> Not enough level heap for the water records; those sectors have flat water.\n");
  EXPECT_EQ(water_Record(Sec(0)), nullptr);
  gameloop_FrameCounter = 77;
  EXPECT_EQ(water_GetHeight(Sec(0), 3, 50), 5.0f);
  float dir[3];
  EXPECT_EQ(water_GetCurrent(dir, Sec(1), 3, 150), 0.0f);
}
