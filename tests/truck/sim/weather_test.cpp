// weather_test.cpp -- the weather: the levels' setters and the error ring, the storm's
// lightning timing, gusts, the storm dimming's timing, and the wind at a point from the field
// wind and the local sources by sector. Over the loop fixture's sectors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/fog.h"
#include "truck/engine/genanim.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/light.h"
#include "truck/engine/rand.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldob.h"
#include "truck/sim/camera.h"
#include "truck/sim/weather.h"

namespace
{
// Static storage, like the objects below: the records keep 32-bit addresses, so what they point at
// has to lie in the static image.
alignas(64) uint8_t s_heap[1 << 20];
WorldOb s_obs[3];
int s_called = 0;

// Given to weather_AddWindSource as a source's callback, so that s_called shows how often the
// update ran it.
void Count(WorldOb*)
{
  ++s_called;
}

class TruckWeather : public ::testing::Test
{
protected:
  // Runs before each test. The old sectors are dropped and the heap started afresh before the
  // track loads, and the module inits follow the track. A failed load ends the set-up here and the
  // test body is skipped.
  void SetUp() override
  {
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::LoopFixture())), nullptr);
    light_Init();
    genanim_ModuleInit();
    weather_ModuleInit();
    camera_State.current = &camera_State.defaultRecord; // a view: the update runs
    rand_GameSeed(1);
    // The objects are static, so positions and sectors left by the test before would otherwise
    // carry over.
    for (WorldOb& ob : s_obs)
      ob = WorldOb{};
    s_called = 0;
    // Drops what the inits logged, so that a test reads its own messages alone.
    truck_support::TakeDebugLog();
  }
  void TearDown() override
  {
    camera_State.current = nullptr;
    sector_UnloadCache();
  }
  // Sector k's centre at height 0.
  static std::vector<float> Centre(int k)
  {
    // SectorCentre gives x and z; the height goes between them so that data() can serve as a
    // point.
    const auto c = mktrucktrack::SectorCentre(mktrucktrack::LoopFixture(), k);
    return {c[0], 0.0f, c[1]};
  }
  // A copy of the ring in slot order, not by age. It does not follow later errors, so each check
  // calls it again.
  static std::vector<uint32_t> Ring()
  {
    return {weather_State.errors, weather_State.errors + WEATHER_ERRORS};
  }
};

TEST_F(TruckWeather, TheResetLeavesCalmWeatherAndMissesTheRainTexture)
{
  // Bound to the live module, so the checks after the reset below read the new values.
  const WeatherModule& w = weather_State;
  EXPECT_EQ(w.wind, 1.0f);
  EXPECT_EQ(w.gust, 0.0f);
  EXPECT_EQ(w.localWind, 1.0f);
  EXPECT_EQ(w.fog, 1.0f);
  EXPECT_EQ(w.cloudCover, 0.0f);
  EXPECT_EQ(w.tint[0], 0.5f);
  EXPECT_EQ(w.tint[3], 0.0f);
  EXPECT_EQ(w.dimCountdown, 100);
  EXPECT_EQ(w.falloff, 1.0f);
  EXPECT_EQ(w.fieldWind, 1u);
  // No world is open here: the texture is missing, recorded as 11 in the cleared ring.
  weather_ModuleReset();
  EXPECT_EQ(w.errors[0], 11u);
  EXPECT_EQ(w.errorIndex, 1u);
  EXPECT_NE(
      truck_support::TakeDebugLog().find("Weather: Error 11\nWeather: Couldn't load rain texture"),
      std::string::npos);
}

TEST_F(TruckWeather, SettersTakeZeroToOneAndRecordTheRest)
{
  // Puts the first refusal in slot 0. Seven setters refusing three values each make 21 codes,
  // fewer than the 32 slots, so slot 0 still holds the first one at the end.
  weather_State.errorIndex = 0;
  truck_support::TakeDebugLog();
  struct Case
  {
    int (*set)(float);
    float* level;
  };
  for (const Case& c :
       {Case{weather_SetWind, &weather_State.wind}, Case{weather_SetGust, &weather_State.gust},
        Case{weather_SetLocalWind, &weather_State.localWind},
        Case{weather_SetRain, &weather_State.rain}, Case{weather_SetFog, &weather_State.fog},
        Case{weather_SetDebrisLevel, &weather_State.debris},
        Case{weather_SetCloudCover, &weather_State.cloudCover}})
  {
    EXPECT_EQ(c.set(0.25f), 1);
    EXPECT_EQ(*c.level, 0.25f);
    // NAN fails both range comparisons, so a setter that tested only for v < 0 or v > 1 would let
    // it through. After each refusal the level must still be the 0.25 set above.
    for (float bad : {1.5f, -0.01f, NAN})
    {
      EXPECT_EQ(c.set(bad), 0) << bad;
      EXPECT_EQ(*c.level, 0.25f) << bad << ": kept";
    }
    // Both ends of the range are valid levels.
    EXPECT_EQ(c.set(1.0f), 1);
    EXPECT_EQ(c.set(0.0f), 1);
  }
  EXPECT_EQ(weather_State.errors[0], 9u);
  EXPECT_NE(truck_support::TakeDebugLog().find("Weather: Error 9\n"), std::string::npos);
  // The tint refuses quietly.
  EXPECT_EQ(weather_SetTint(4, 0.5f), 0);
  EXPECT_EQ(weather_SetTint(0, 1.5f), 0);
  // Needs the log emptied by the check on Error 9 above, or the setters' messages would still be
  // in it.
  EXPECT_EQ(truck_support::TakeDebugLog(), "");
  EXPECT_EQ(weather_SetTint(3, 0.75f), 1);
  EXPECT_EQ(weather_State.tint[3], 0.75f);
}

TEST_F(TruckWeather, TheRingRecordsCodesAndWrapsAt32)
{
  weather_State.errorIndex = 0;
  // Codes from 12 up are stored and returned as 3, while 11, the highest real code, stays itself.
  EXPECT_EQ(weather_Error(20), 3u);
  EXPECT_EQ(truck_support::TakeDebugLog(), "Weather: Error 3\n");
  EXPECT_EQ(weather_Error(12), 3u);
  EXPECT_EQ(weather_Error(11), 11u);
  // Slots 0 to 2 are filled above; these 29 calls fill slots 3 to 31 and bring the index round to
  // 0.
  for (uint32_t i = 3; i < 32; ++i)
    weather_Error(i % 12);
  EXPECT_EQ(weather_State.errorIndex, 0u) << "32 codes: back at slot 0";
  weather_Error(6);
  // The new code overwrote the oldest, and slot 1 still has the 3 that came from
  // weather_Error(12). The refusals below then go into slots 1 to 4 in turn: 2 for an unknown
  // parameter, 8 for no source, 5 for no object, 4 for no point.
  EXPECT_EQ(Ring()[0], 6u);
  EXPECT_EQ(Ring()[1], 3u);
  EXPECT_EQ(weather_SetWindParam(4, 0), 0);
  EXPECT_EQ(Ring()[1], 2u);
  EXPECT_EQ(weather_SetWindSource(nullptr, nullptr, 1, 1), 0);
  EXPECT_EQ(Ring()[2], 8u);
  EXPECT_EQ(weather_AddWindSource(nullptr, WIND_RADIAL, nullptr, 1, 1), nullptr);
  EXPECT_EQ(Ring()[3], 5u);
  EXPECT_EQ(weather_GetWind(nullptr, nullptr), nullptr);
  EXPECT_EQ(Ring()[4], 4u);
}

TEST_F(TruckWeather, TheStormLevelSetsTheLightningTiming)
{
  struct Case
  {
    float storm;
    int timing[4];
  };
  // Each timing runs linearly between its values at storm 0 and 1 and is cut to a whole number. At
  // 0.5 the second is 400 - 0.5 x 325 = 237.5, giving 237, and the third is 10 + 0.5 x 7 = 13.5,
  // giving 13. The 0.5 case comes last because the refusal after the loop must leave that level in
  // place.
  for (const Case& c : {Case{1.0f, {75, 75, 17, 37}}, Case{0.0f, {150, 400, 10, 10}},
                        Case{0.5f, {112, 237, 13, 23}}})
  {
    ASSERT_EQ(weather_Setup(c.storm), 1);
    int t[4];
    light_GetLightningTiming(t);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(t[k], c.timing[k]) << c.storm << " " << k;
  }
  EXPECT_EQ(weather_Setup(1.01f), 0);
  EXPECT_EQ(weather_State.storm, 0.5f);
}

TEST_F(TruckWeather, WithoutGustsTheWindAndFogStandStill)
{
  weather_SetWind(0.6f);
  weather_SetFog(0.8f);
  const uint32_t phase = weather_State.windPhase;
  for (int f = 0; f < 50; ++f)
  {
    weather_Update();
    ASSERT_EQ(weather_State.windPhase, phase);
    ASSERT_EQ(weather_State.windStrength, 0.6f);
    ASSERT_EQ(weather_State.fogScale, 0.8f);
    ASSERT_EQ(weather_State.windDirection[0], 1.0f);
  }
  // Gusts swing them, within their bounds: strength from W (1 - G) to W, fog within 0.1 G F.
  weather_SetGust(1.0f);
  // The lows start high and the highs low, so that the first frames replace them.
  float low = 1, high = 0, fogLow = 1, fogHigh = 0, speedLow = 9, speedHigh = 0;
  for (int f = 0; f < 600; ++f)
  {
    weather_Update();
    low = std::min(low, weather_State.windStrength);
    high = std::max(high, weather_State.windStrength);
    fogLow = std::min(fogLow, weather_State.fogScale);
    fogHigh = std::max(fogHigh, weather_State.fogScale);
    speedLow = std::min(speedLow, weather_State.windSpeed);
    speedHigh = std::max(speedHigh, weather_State.windSpeed);
    // The cosine of 15 degrees is 0.9659, just over this bound.
    ASSERT_GE(weather_State.windDirection[0], 0.965f) << "within 15 degrees of angle 0";
  }
  EXPECT_GE(low, 0.0f);
  EXPECT_LT(low, 0.1f);
  EXPECT_LE(high, 0.6f);
  EXPECT_GT(high, 0.5f);
  // With F 0.8 and G 1 the fog swings 0.08 either side of 0.72, from 0.64 to 0.8. The 1e-5 allows
  // for float rounding.
  EXPECT_GE(fogLow, 0.8f * 0.8f - 1e-5f);
  EXPECT_LE(fogHigh, 0.8f + 1e-5f);
  EXPECT_LT(speedLow, 1.0f);
  EXPECT_GT(speedHigh, 3.0f);
}

TEST_F(TruckWeather, UnderFullCloudTheDimmingsKeepTheirTiming)
{
  weather_SetWind(0.0f);
  weather_SetCloudCover(1.0f);
  // A full tint makes colour[0] show the dimming itself, from 1 down towards 0.
  for (int k = 0; k < 4; ++k)
    weather_SetTint(k, 1.0f);
  // (start frame, frames dimmed) of each dimming over 2,000 frames.
  std::vector<std::pair<int, int>> dims;
  float darkest = 1;
  for (int f = 1; f <= 2000; ++f)
  {
    const bool before = weather_State.dimSpeed != 0;
    weather_Update();
    const bool now = weather_State.dimSpeed != 0;
    if (now && !before)
      dims.push_back({f, 0});
    // Counts the updates entered while dimmed, including the one that ends the dimming, so start
    // plus count is the frame it ended on. One that starts at 102 and counts 111 ends at 213, and
    // the next must start at 295.
    if (before)
      ++dims.back().second;
    darkest = std::min(darkest, weather_State.colour[0]);
  }
  ASSERT_GE(dims.size(), 5u);
  EXPECT_EQ(dims[0].first, 102) << "the countdown of 100 runs out first";
  // The last dimming is left out, as frame 2,000 may cut it short.
  for (size_t i = 0; i + 1 < dims.size(); ++i)
  {
    EXPECT_GE(dims[i].second, 111) << i;
    EXPECT_LE(dims[i].second, 190) << i;
    EXPECT_EQ(dims[i + 1].first - (dims[i].first + dims[i].second), 82) << i;
  }
  EXPECT_LT(darkest, 0.01f) << "full cloud darkens all the way";
  // Without cloud the world is never dimmed.
  weather_ModuleReset();
  weather_SetWind(0.0f);
  for (int f = 0; f < 1000; ++f)
  {
    weather_Update();
    ASSERT_EQ(weather_State.dimSpeed, 0u);
    ASSERT_EQ(weather_State.colour[0], 0.5f);
  }
}

TEST_F(TruckWeather, TheLightningFlashWhitensTheWorldOnlyInAStorm)
{
  // Stands in for a flash in progress. The value stays put through both updates, so the storm
  // level alone makes the difference between them.
  light_AnimColor[LIGHT_TYPE_LIGHTNING][3] = 0.7f;
  weather_Update();
  EXPECT_EQ(weather_State.colour[3], 0.0f) << "storm level 0: the tint";
  weather_Setup(0.2f);
  weather_Update();
  EXPECT_EQ(weather_State.colour[0], 1.0f);
  EXPECT_EQ(weather_State.colour[3], 0.7f);
}

TEST_F(TruckWeather, TheWindAtAPointAddsTheSourcesOfItsSectorAndNeighbours)
{
  for (uint32_t i = 0; i < sector_Count; ++i)
    sector_Array[i].wind[0] = 0.5f, sector_Array[i].wind[1] = -1.0f;
  // Set directly, in place of what an update would work out. The field wind is the sector's wind
  // times this: 0.5 x 2 = 1 along x and -1 x 2 = -2 along z.
  weather_State.windStrength = 2.0f;
  const std::vector<float> at5 = Centre(5);
  float out[3];
  ASSERT_NE(weather_GetWind(out, at5.data()), nullptr);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], -2.0f);
  // A radial source of radius 10 and strength 4 in sector 5, 6 ft west of the point; D 10.
  ASSERT_EQ(weather_SetWindParam(1, 10), 1);
  s_obs[0].orient.pos[0] = at5[0] - 6.0f, s_obs[0].orient.pos[2] = at5[2];
  // Sources are picked by the sector their object is filed in, not by its position, so the test
  // files it by hand. Moving the object later leaves this as it is.
  s_obs[0].membership.sector = sector_Find(nullptr, s_obs[0].orient.pos[0], at5[2]);
  WindSource* radial = weather_AddWindSource(&s_obs[0], WIND_RADIAL, Count, 10.0f, 4.0f);
  ASSERT_NE(radial, nullptr);
  // The radius squared plus D squared, 100 + 100; the inverse reach is 1 / (10 + 10).
  EXPECT_EQ(radial->reach2, 200.0f);
  EXPECT_EQ(radial->invReach, 0.05f);
  weather_GetWind(out, at5.data());
  // The push fades with the squared distance q: 36 of 200 leaves 0.82 of the strength 4, so k is
  // 3.28 and the wind along x 4.28.
  const float k = 4.0f * (1.0f - 36.0f / 200.0f);
  EXPECT_NEAR(out[0], 1.0f + k, 1e-5f) << "pushed away from the centre";
  EXPECT_NEAR(out[2], -2.0f, 1e-5f);
  weather_SetLocalWind(0.5f);
  weather_GetWind(out, at5.data());
  EXPECT_NEAR(out[0], 1.0f + 0.5f * k, 1e-5f);
  weather_SetLocalWind(1.0f);
  // Past the reach (radius 1 and D 10: q must be under 101): the field wind alone.
  weather_SetWindSource(radial, nullptr, 1.0f, WEATHER_KEEP);
  EXPECT_EQ(radial->strength, 4.0f);
  EXPECT_EQ(radial->reach2, 101.0f);
  // 10.5 squared is 110.25, past the reach of 101.
  s_obs[0].orient.pos[0] = at5[0] - 10.5f;
  weather_GetWind(out, at5.data());
  EXPECT_EQ(out[0], 1.0f);
  s_obs[0].orient.pos[0] = at5[0] - 6.0f;
  weather_SetWindSource(radial, nullptr, 10.0f, WEATHER_KEEP);
  // The same source filed in a sector neither the point's nor a neighbour's adds nothing.
  s_obs[0].membership.sector = &sector_Array[12];
  weather_GetWind(out, at5.data());
  EXPECT_EQ(out[0], 1.0f);
  s_obs[0].membership.sector = &sector_Array[6]; // the next one along
  weather_GetWind(out, at5.data());
  EXPECT_NEAR(out[0], 1.0f + k, 1e-5f);
  // The update calls each source's callback.
  weather_Update();
  EXPECT_EQ(s_called, 1);
  // Local sources off: the field wind.
  weather_SetWindParam(2, 0);
  weather_GetWind(out, at5.data());
  // Read from the module rather than taken as 2, because the update above has worked the strength
  // out again from the wind level.
  EXPECT_EQ(out[0], weather_State.windStrength * 0.5f);
}

TEST_F(TruckWeather, ASwirlBlowsOnOneSideOfItsAxisAndADirectionalAlongIt)
{
  // With no field wind, what comes out is the source's alone.
  for (uint32_t i = 0; i < sector_Count; ++i)
    sector_Array[i].wind[0] = sector_Array[i].wind[1] = 0.0f;
  const std::vector<float> p = Centre(5);
  s_obs[0].orient.pos[0] = p[0], s_obs[0].orient.pos[1] = 5.0f, s_obs[0].orient.pos[2] = p[2];
  WindSource* swirl = weather_AddWindSource(&s_obs[0], WIND_SWIRL, nullptr, 20.0f, 2.0f);
  ASSERT_NE(swirl, nullptr);
  EXPECT_EQ(swirl->axis[1], 1.0f) << "up when added";
  struct Case
  {
    float dx, dy;
    bool blows;
  };
  // d . axis = dy: below the source (dy < 0) it swirls, level with it or above nothing.
  for (const Case& c : {Case{3, -5, true}, Case{3, 0, false}, Case{3, 2, false}})
  {
    const float at[3] = {p[0] + c.dx, 5.0f + c.dy, p[2]};
    float out[3];
    weather_GetWind(out, at);
    const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    EXPECT_EQ(len > 0.0f, c.blows) << c.dx << " " << c.dy;
    // The offset (3, -5, 0) crossed with the upward axis lies along z, so nothing may show along
    // x.
    EXPECT_EQ(out[0], 0.0f) << "round the axis, not out from it";
  }
  const float dir[3] = {0, 0, 1};
  weather_SetWindSource(swirl, dir, WEATHER_KEEP, WEATHER_KEEP);
  // weather_SetWindSource takes no kind, so the record is changed directly. The point below is
  // level with the source, where the swirl gave nothing, yet a directional source blows there.
  swirl->kind = WIND_DIRECTIONAL;
  const float at[3] = {p[0] + 1, 5.0f, p[2]};
  float out[3];
  weather_GetWind(out, at);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_GT(out[2], 0.0f);
  // A falloff of 0 is refused; the reach stays finite.
  EXPECT_EQ(weather_SetWindParam(1, 0), 0);
  // errorIndex is the next slot to write, so the newest code is one behind it. Adding 31 modulo 32
  // steps back without going below zero: index 0 gives slot 31.
  EXPECT_EQ(weather_State.errors[(weather_State.errorIndex + 31) % 32], 10u);
  EXPECT_TRUE(std::isfinite(swirl->invReach));
  // Generators off: nothing blows, nothing is added.
  weather_State.generators = 0;
  EXPECT_EQ(weather_GetWind(out, at), nullptr);
  EXPECT_EQ(weather_AddWindSource(&s_obs[1], WIND_RADIAL, nullptr, 1, 1), nullptr);
  EXPECT_EQ(weather_State.errors[(weather_State.errorIndex + 31) % 32], 1u);
}

TEST_F(TruckWeather, The65thSourceIsRefused)
{
  // All the sources sit on one object, so the limit is on the pool and not on the objects.
  for (int i = 0; i < WEATHER_SOURCES; ++i)
    ASSERT_NE(weather_AddWindSource(&s_obs[0], WIND_RADIAL, nullptr, 1, 1), nullptr) << i;
  EXPECT_EQ(weather_AddWindSource(&s_obs[0], WIND_RADIAL, nullptr, 1, 1), nullptr);
  EXPECT_EQ(weather_State.errors[(weather_State.errorIndex + 31) % 32], 6u);
  weather_ModuleReset();
  EXPECT_NE(weather_AddWindSource(&s_obs[0], WIND_RADIAL, nullptr, 1, 1), nullptr)
      << "the reset refills the pool";
}
} // namespace
