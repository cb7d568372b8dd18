// fog_test.cpp -- the fog tables: linear with near and far (and the two equal), exponential
// with its density and maximum.
#include <gtest/gtest.h>

#include "board/glide/glide.h"
#include "cabinet/game/gfog.h"

namespace
{
using namespace game;

TEST(FogTable, LinearRisesFromNearToFarAndHoldsTheDensityBeyond)
{
  struct Case
  {
    float near, far, density;
  } cases[] = {{100, 1000, 0.5f}, {100, 100, 0.8f}, {0, 0, 1.0f}, {500, 200, 0.6f}};
  for (const Case& c : cases)
  {
    uint8_t t[FOG_ENTRIES];
    fog_table_linear(c.near, c.far, c.density, t);
    uint8_t before = 0;
    for (int i = 0; i < FOG_ENTRIES; i++)
    {
      const float w = guFogTableIndexToW(i);
      if (w <= c.near)
        EXPECT_EQ(t[i], 0) << c.near << " " << i;
      else if (w >= c.far)
        EXPECT_EQ(t[i], uint8_t(c.density * 255)) << c.near << " " << c.far << " " << i;
      else
      {
        EXPECT_GE(t[i], before) << i;
        EXPECT_LE(t[i], uint8_t(c.density * 255)) << i;
      }
      before = t[i];
    }
  }
  // Half way between near and far in w: half the density.
  uint8_t t[FOG_ENTRIES];
  const float w = guFogTableIndexToW(40);
  fog_table_linear(0, 2 * w, 1.0f, t);
  EXPECT_NEAR(t[40], 127, 1);
}

TEST(FogTable, ExponentialReachesItsMaximumAndDensityZeroClears)
{
  uint8_t t[FOG_ENTRIES];
  fog_table_exp(0.001f, 255, t);
  EXPECT_EQ(t[FOG_ENTRIES - 1], 255);
  for (int i = 1; i < FOG_ENTRIES; i++)
    EXPECT_GE(t[i], t[i - 1]) << i;
  fog_table_exp(0.001f, 200, t);
  for (int i = 0; i < FOG_ENTRIES; i++)
    EXPECT_LE(t[i], 200) << i;
  EXPECT_EQ(t[FOG_ENTRIES - 1], 200);
  // A thick fog: the far entries' exponent is below -50 and counts as 0.
  fog_table_exp(10.0f, 255, t);
  EXPECT_EQ(t[FOG_ENTRIES - 1], 255);
  EXPECT_GT(t[8], 200);
  fog_table_exp(0, 255, t);
  for (int i = 0; i < FOG_ENTRIES; i++)
    EXPECT_EQ(t[i], 0) << i;
}
} // namespace
