// hud_test.cpp -- the race HUD's rules: the speed in its units, the place, the wrong way and
// its warning's move, the notices' fading, the needle, the gear, the map and the radar.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cabinet/game/ghud.h"

namespace
{
using namespace game;

TEST(HudSpeed, TruncatedThenInTheUnits)
{
  struct Case
  {
    float mph;
    int units;
    int32_t shown;
  } cases[] = {{100.0f, 1, 161}, {100.0f, 0, 100}, {99.9f, 0, 99},  {99.9f, 1, 159},
               {0.4f, 1, 0},     {150.0f, 1, 241}, {-12.5f, 0, -12}};
  for (const Case& c : cases)
    EXPECT_EQ(hud_speed(c.mph, c.units), c.shown) << c.mph << " " << c.units;
  uint8_t d[3];
  hud_speed_digits(-127, d);
  EXPECT_EQ(d[0] * 100 + d[1] * 10 + d[2], 127) << "the digits of |speed|";
  hud_speed_digits(1234, d);
  EXPECT_EQ(d[0], 2);
}

TEST(HudPlace, ClampedToOneToEight)
{
  const int32_t places[][2] = {{0, 1}, {7, 8}, {9, 8}, {-3, 1}, {3, 4}};
  for (const auto& p : places)
    EXPECT_EQ(hud_place(p[0]), p[1]) << p[0];
}

TEST(HudWrongWay, HalfTheHeadingErrorBeyondThreeEighthsOfPi)
{
  const float edge = 2 * 1.1780972f;
  EXPECT_FALSE(hud_wrong_way(0));
  EXPECT_FALSE(hud_wrong_way(edge - 0.01f));
  EXPECT_TRUE(hud_wrong_way(edge + 0.01f));
  EXPECT_TRUE(hud_wrong_way(-edge - 0.01f));
  EXPECT_FALSE(hud_wrong_way(-edge + 0.01f));
  // Still for 3 s, then over half a second to half size, 224 lower.
  struct Case
  {
    int32_t ms;
    float scale, y;
  } cases[] = {
      {0, 1, 123}, {3000, 1, 123}, {3250, 0.75f, 235}, {3500, 0.5f, 347}, {9000, 0.5f, 347}};
  for (const Case& c : cases)
  {
    const WrongWayLook l = hud_wrong_way_look(c.ms);
    EXPECT_FLOAT_EQ(l.scale, c.scale) << c.ms;
    EXPECT_FLOAT_EQ(l.y, c.y) << c.ms;
  }
}

TEST(HudNotices, FadeInTheirLastSecond)
{
  struct Case
  {
    int32_t left, span, fade;
  } cases[] = {{3000, 1000, 0}, {1000, 1000, 0}, {500, 1000, 127},
               {0, 1000, 255},  {500, 3000, 42}, {0, 3000, 85}};
  for (const Case& c : cases)
    EXPECT_EQ(hud_notice_fade(c.left, c.span), c.fade) << c.left << " " << c.span;
}

TEST(HudGauge, TheNeedleOnItsCircleAndTheGear)
{
  float x = 0, y = 0;
  hud_needle(0, x, y);
  EXPECT_NEAR(x, 304, 1e-3);
  EXPECT_NEAR(y, -26, 1e-3);
  hud_needle(float(M_PI / 2), x, y);
  EXPECT_NEAR(x, 244, 1e-3);
  EXPECT_NEAR(y, -86, 1e-3);
  EXPECT_EQ(hud_gear_state(true, false, false, 3), 1);
  EXPECT_EQ(hud_gear_state(true, true, false, 3), 2);
  EXPECT_EQ(hud_gear_state(true, true, true, 3), 1) << "not during the countdown";
  EXPECT_EQ(hud_gear_state(false, true, false, 3), 3);
}

TEST(HudMap, TheRoadsRectangleFillsTheMap)
{
  // Road units (40 a foot): x from -4000 to 12000, z from 2000 to 6000, on a 96 x 64 map at
  // (406, 87), seen from above: x to the right, z up.
  const float rect[4] = {-4000, 2000, 12000, 6000};
  const MapMapping m = hud_map_mapping(rect, 406, 87, 96, 64);
  struct Case
  {
    float x, z; // feet
    float mx, my;
  } cases[] = {{-100, 50, 406, 151}, {300, 150, 502, 87}, {100, 100, 454, 119}};
  for (const Case& c : cases)
  {
    EXPECT_NEAR(c.x * 40 * m.sx + m.ox, c.mx, 1e-3) << c.x;
    EXPECT_NEAR(c.z * 40 * m.sz + m.oz, c.my, 1e-3) << c.z;
  }
  // A road with no width or depth (a straight) sits in the map's middle, never divided by 0.
  const float flat[4] = {500, 700, 500, 700};
  const MapMapping f = hud_map_mapping(flat, 406, 87, 96, 64);
  EXPECT_FLOAT_EQ(123 * 40 * f.sx + f.ox, 454);
  EXPECT_FLOAT_EQ(-9 * 40 * f.sz + f.oz, 119);
}

TEST(HudRadar, OtherCarsInTheViewedCarsFrameAheadUp)
{
  constexpr float XS = 58 / (78.75f + 103.12f), ZS = 250 / 1600.0f;
  struct Case
  {
    float dx, dz, fx, fz; // the other car from the viewed one, the viewed car's heading
    float x, y;
  } cases[] = {
      {0, 0, 1, 0, 33.5f, 103},              // itself at the centre
      {0, 100, 0, 1, 33.5f, 103 - 100 * ZS}, // ahead, heading +z
      {0, -100, 0, 1, 33.5f, 103 + 100 * ZS},
      {100, 0, 0, 1, 33.5f + 100 * XS, 103}, // to the right of a car heading +z
      {100, 0, 1, 0, 33.5f, 103 - 100 * ZS}, // the same car ahead of one heading +x
      {0, 100, 1, 0, 33.5f - 100 * XS, 103}, // and on its left
  };
  for (const Case& c : cases)
  {
    float x = 0, y = 0;
    hud_radar(c.dx, c.dz, c.fx, c.fz, x, y);
    EXPECT_NEAR(x, c.x, 1e-3) << c.dx << " " << c.dz << " " << c.fx;
    EXPECT_NEAR(y, c.y, 1e-3) << c.dx << " " << c.dz << " " << c.fx;
  }
}
} // namespace

namespace
{
TEST(Hud, TheMarkersDrawTheDronesThenTheOtherHumansFarthestFirstAndTheViewedCarLast)
{
  // Cars 0 and 3 human (0 viewed), the rest drones, at these depths.
  const float depth[6] = {5, 40, 90, 70, 10, 90};
  const bool human[6] = {true, false, false, true, false, false};
  int8_t order[6];
  hud_marker_order(depth, human, 6, 0, order);
  // Equal depths keep the cars' order.
  const int8_t want[6] = {2, 5, 1, 4, 3, 0};
  EXPECT_EQ(std::vector<int8_t>(order, order + 6), std::vector<int8_t>(want, want + 6));
  // Viewing a drone: it goes last, both humans before it.
  hud_marker_order(depth, human, 6, 2, order);
  const int8_t drone[6] = {5, 1, 4, 3, 0, 2};
  EXPECT_EQ(std::vector<int8_t>(order, order + 6), std::vector<int8_t>(drone, drone + 6));
}
} // namespace
