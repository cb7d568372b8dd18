// The radar: map objects checked against their size, the window cut along the tile grid, the
// blip radius, and the static ramps and bursts the tripwires drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "boat/engine/worldob.h"
#include "boat/game/radar.h"
#include "boat/sim/racer.h"

namespace
{
// A map of tw x th tiles; tile k's pixels hold k + 1, entries listed in `empty` are -1.
std::vector<int32_t> Map(int32_t tw, int32_t th, std::vector<int> empty = {})
{
  const int32_t n = tw * th;
  std::vector<int32_t> words(3 + 256 + n + n * 256, 0);
  words[0] = n;
  words[1] = tw;
  words[2] = th;
  int32_t offset = 0;
  for (int32_t k = 0; k < n; ++k)
  {
    bool gone = false;
    for (int e : empty)
      gone = gone || e == k;
    words[259 + k] = gone ? -1 : offset;
    std::memset(reinterpret_cast<uint8_t*>(&words[259 + n]) + offset, k + 1, 1024);
    offset += 1024;
  }
  return words;
}

WorldOb s_local, s_other;
RacerRecord s_localRacer, s_otherRacer;

void Start(float level)
{
  radar_On = 1;
  radar_Static = RadarStatic{};
  radar_Static.level = level;
  s_localRacer.flags = 0x3;
  s_otherRacer.flags = 0x1;
  s_local.racer = &s_localRacer;
  s_other.racer = &s_otherRacer;
}
} // namespace

TEST(BoatRadar, MapObjectsAreCheckedAgainstTheirSize)
{
  std::vector<int32_t> good = Map(3, 2);
  RadarMap map{};
  ASSERT_TRUE(radar_ParseMap(good.data(), good.size() * 4, &map));
  EXPECT_EQ(map.width, 96);
  EXPECT_EQ(map.height, 64);
  struct Case
  {
    const char* what;
    int word; // word to change, or -1
    int32_t value;
    size_t cut; // bytes cut from the end
  };
  const Case cases[] = {
      {"a count past the object", 0, 1000000, 0},
      {"a negative count", 0, -1, 0},
      {"a grid larger than the count", 1, 4, 0},
      {"a zero width", 1, 0, 0},
      {"a tile offset past the pixel area", 259 + 5, 5 * 1024 + 1, 0},
      {"a negative tile offset other than -1", 259 + 2, -2, 0},
      {"the last tile cut short", -1, 0, 1},
      {"only a header", -1, 0, good.size() * 4 - 1035},
  };
  for (const Case& c : cases)
  {
    std::vector<int32_t> bad = good;
    if (c.word >= 0)
      bad[static_cast<size_t>(c.word)] = c.value;
    RadarMap out{};
    EXPECT_FALSE(radar_ParseMap(bad.data(), bad.size() * 4 - c.cut, &out)) << c.what;
    EXPECT_EQ(out.tiles, nullptr) << c.what;
  }
  std::vector<int32_t> holes = Map(3, 2, {1});
  EXPECT_TRUE(radar_ParseMap(holes.data(), holes.size() * 4, &map)) << "-1 marks an empty tile";
}

TEST(BoatRadar, WindowCutsAlongTheTileGrid)
{
  std::vector<int32_t> words = Map(8, 8, {9});
  RadarMap map{};
  ASSERT_TRUE(radar_ParseMap(words.data(), words.size() * 4, &map));
  struct Case
  {
    const char* what;
    int mx, my; // the boat's map pixel; heading 0 looks 10 pixels up the map
    int32_t cutLeft, cutTop, cutRight, cutBottom, columns, rows, firstWidth;
    bool empty;
  };
  // The window's top-left is (mx - 64, my - 74) on a 256 x 256 map.
  const Case cases[] = {
      {"inside, on the grid", 128, 138, 0, 0, 0, 0, 4, 4, 32, false},
      {"inside, off the grid", 140, 138, 0, 0, 0, 0, 5, 4, 20, false},
      {"beyond the left edge", 20, 138, 44, 0, 0, 0, 3, 4, 32, false},
      {"beyond the top edge", 128, 46, 0, 28, 0, 0, 4, 4, 32, false},
      {"beyond the right and bottom edges", 250, 230, 0, 0, 58, 28, 3, 4, 6, false},
      {"wholly off the map", -500, 138, 0, 0, 0, 0, 0, 0, 0, true},
  };
  // Origin (0, 256): map pixel (0.0426 x, 256 - 0.0426 z); half a pixel in, so truncation is exact.
  const float s = 1.0f / RADAR_MAP_SCALE;
  auto world = [s](int mx, int my)
  {
    return std::pair<float, float>{(static_cast<float>(mx) + 0.5f) * s,
                                   (255.5f - static_cast<float>(my)) * s};
  };
  for (const Case& c : cases)
  {
    RadarWindow w{};
    float centre[2];
    const auto [x, z] = world(c.mx, c.my);
    hud_ComputeRadarTiles(map, x, z, 0, 0.0f, 256.0f, &w, centre);
    EXPECT_EQ(w.empty, c.empty ? 1 : 0) << c.what;
    if (c.empty)
      continue;
    EXPECT_EQ(w.cutLeft, c.cutLeft) << c.what;
    EXPECT_EQ(w.cutTop, c.cutTop) << c.what;
    EXPECT_EQ(w.cutRight, c.cutRight) << c.what;
    EXPECT_EQ(w.cutBottom, c.cutBottom) << c.what;
    EXPECT_EQ(w.columns, c.columns) << c.what;
    EXPECT_EQ(w.rows, c.rows) << c.what;
    EXPECT_EQ(w.pieces[0][0].width, c.firstWidth) << c.what;
    int width = 0, height = 0;
    for (int i = 0; i < w.columns; ++i)
      width += w.pieces[0][i].width;
    for (int i = 0; i < w.rows; ++i)
      height += w.pieces[i][0].height;
    EXPECT_EQ(width, 128 - c.cutLeft - c.cutRight) << c.what;
    EXPECT_EQ(height, 128 - c.cutTop - c.cutBottom) << c.what;
    // Every piece's lower-left byte is in its own tile (or none for the empty one).
    const uint8_t* area = map.pixels;
    for (int r = 0; r < w.rows; ++r)
      for (int col = 0; col < w.columns; ++col)
      {
        const RadarPiece& p = w.pieces[r][col];
        if (p.offset < 0)
          continue;
        EXPECT_EQ(area[p.offset], area[p.offset + p.width - 1]) << c.what;
      }
  }
  // The look-ahead: the centre lies 10 pixels ahead along the heading.
  RadarWindow w{};
  float centre[2];
  const auto [x, z] = world(128, 138);
  hud_ComputeRadarTiles(map, x, z, 0, 0.0f, 256.0f, &w, centre);
  EXPECT_NEAR(centre[0], 128.5f, 1e-3f);
  EXPECT_NEAR(centre[1], 128.5f, 1e-3f);
}

TEST(BoatRadar, BlipRadiusIsFiftyThreeAndAHalfPixels)
{
  const float centre[2] = {100.0f, 100.0f};
  const struct
  {
    float x, y;
    bool shown;
  } cases[] = {{153.5f, 100.0f, true},   {100.0f, 46.5f, true},   {153.6f, 100.0f, false},
               {137.83f, 137.83f, true}, {138.0f, 138.0f, false}, {1e20f, 0.0f, false}};
  for (const auto& c : cases)
  {
    const float p[2] = {c.x, c.y};
    EXPECT_EQ(radar_BlipVisible(centre, p), c.shown) << c.x << " " << c.y;
  }
}

TEST(BoatRadar, StaticZonesRampAtTheirRates)
{
  struct Case
  {
    const char* what;
    bool clear;
    int arg, forward;
    float level, target;
    int frames; // to reach it
  };
  const Case cases[] = {
      {"static zone forward", false, 0, 1, 0.0f, 0.33f, 60},
      {"static zone forward, capped at 1", false, 2, 1, 0.5f, 1.0f, 60},
      {"static zone backward: ten times slower", false, 1, 0, 0.8f, 0.3f, 600},
      {"clear zone forward", true, 1, 1, 0.8f, 0.3f, 60},
      {"clear zone backward", true, 0, 0, 0.2f, 0.53f, 60},
  };
  for (const Case& c : cases)
  {
    Start(c.level);
    (c.clear ? hud_OnRadarClearZone : hud_OnRadarStaticZone)(&s_local, c.arg, c.forward);
    EXPECT_FLOAT_EQ(radar_Static.target, c.target) << c.what;
    int frames = 0;
    while (radar_Static.mode != 0 && frames < 2000)
    {
      radar_StepStatic();
      ++frames;
    }
    EXPECT_NEAR(frames, c.frames, 1) << c.what;
    EXPECT_FLOAT_EQ(radar_Static.level, c.target) << c.what;
  }
  // At their limits, zones do nothing; other boats' and an off radar's crossings neither.
  Start(1.0f);
  hud_OnRadarStaticZone(&s_local, 0, 1);
  EXPECT_EQ(radar_Static.mode, 0);
  Start(0.5f);
  hud_OnRadarStaticZone(&s_other, 0, 1);
  EXPECT_EQ(radar_Static.mode, 0) << "not this machine's player";
  radar_On = 0;
  hud_OnRadarStaticZone(&s_local, 0, 1);
  EXPECT_EQ(radar_Static.mode, 0) << "radar off";
}

TEST(BoatRadar, BurstsRiseFallAndRestore)
{
  Start(0.2f);
  radar_Static.mode = 1;
  radar_Static.target = 0.4f;
  radar_Static.rate = 0.0f;
  hud_OnRadarBurst(&s_local, 0, 1);
  const float amp = 0.8f * 0.69f;
  EXPECT_FLOAT_EQ(radar_Static.amplitude, amp);
  std::vector<float> levels;
  for (int f = 0; f < 12; ++f)
  {
    radar_StepStatic();
    levels.push_back(radar_Static.level);
  }
  EXPECT_NEAR(levels[2], 0.2f + 3 * 0.33f * amp, 1e-5f) << "rises on frames 1 to 3";
  EXPECT_NEAR(levels[8], levels[2], 1e-6f) << "holds until frame 10";
  EXPECT_NEAR(levels[10], 0.2f + 0.33f * amp, 1e-5f) << "falls on frames 10 and 11";
  EXPECT_EQ(radar_Static.mode, 1) << "frame 12 restores the saved mode";
  EXPECT_FLOAT_EQ(radar_Static.level, 0.2f) << "and level";
  // A burst during a burst keeps the first one's saved state and restarts the counter.
  Start(0.1f);
  hud_OnRadarBurst(&s_local, 0, 1);
  for (int f = 0; f < 5; ++f)
    radar_StepStatic();
  hud_OnRadarBurst(&s_local, 0, 1);
  EXPECT_EQ(radar_Static.burstCounter, 0);
  EXPECT_FLOAT_EQ(radar_Static.savedLevel, 0.1f);
  EXPECT_EQ(radar_Static.savedMode, 0);
  // A zone crossed during a burst ends it without restoring the saved level.
  hud_OnRadarClearZone(&s_local, 0, 1);
  EXPECT_EQ(radar_Static.mode, -1);
  const float during = radar_Static.level;
  for (int f = 0; f < 100; ++f)
    radar_StepStatic();
  EXPECT_FLOAT_EQ(radar_Static.level, std::max(0.0f, during - 0.33f));
}
