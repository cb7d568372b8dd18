// spark_test.cpp -- spark showers seen from a camera at the origin looking along +z: their
// ends, their scatter about the throw, culling behind the view, and the colour ramps.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_view.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/mstack.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/spark.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"

namespace
{
uint8_t s_heap[1 << 20]; // static image: 32-bit addresses
View s_view;

class TruckSpark : public ::testing::Test
{
protected:
  void SetUp() override
  {
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    spark_EngineInit();
    ASSERT_EQ(spark_InitPool(8), 1);
    gfx_SetProjection(16384, 100000.0f);
    truck_support::LookAt(&s_view, 0, 0, 0, 0, 0, 100);
  }

  static SparkShower* Throw(const float* at, const float* velocity, int16_t life, float spread)
  {
    const float none[3] = {0, 0, 0};
    return spark_Emit(nullptr, at, velocity, none, nullptr, life, 0, spread, 0.0f, 1.0f, 0.0f);
  }

  static int Updates(SparkShower* s)
  {
    int n = 0;
    do
    {
      gameloop_AdvanceFrame(1, 0);
      ++n;
    } while (!spark_Update(s) && n < 100);
    return n;
  }
};

TEST_F(TruckSpark, AShowerOfLifeSixEndsAtItsSeventhUpdate)
{
  const float at[3] = {0, 0, 60}, up[3] = {0, 1, 0};
  EXPECT_EQ(Updates(Throw(at, up, 6, 0.3f)), 7);
  // A second call in the same frame counts down but does not move it.
  SparkShower* s = Throw(at, up, 6, 0.3f);
  gameloop_AdvanceFrame(1, 0);
  spark_Update(s);
  const float y = s->sparks[0].position[1];
  spark_Update(s);
  EXPECT_EQ(s->sparks[0].position[1], y);
  EXPECT_EQ(s->left, 4);
}

TEST_F(TruckSpark, ScatterStaysOffTheThrowsOwnAxis)
{
  const float at[3] = {0, 0, 60}, along[3] = {20, 0, 0};
  SparkShower* s = Throw(at, along, 10, 0.4f);
  ASSERT_NE(s, nullptr);
  bool scattered = false;
  for (const Spark& k : s->sparks)
  {
    const float speed = std::sqrt(k.velocity[0] * k.velocity[0] + k.velocity[1] * k.velocity[1] +
                                  k.velocity[2] * k.velocity[2]);
    EXPECT_NEAR(speed, 20.0f, 1e-3f);
    scattered = scattered || std::fabs(k.velocity[1]) > 0.5f || std::fabs(k.velocity[2]) > 0.5f;
  }
  EXPECT_TRUE(scattered) << "spread across y and z";
}

TEST_F(TruckSpark, AShowerBehindTheViewEndsAtOnce)
{
  const float behind[3] = {0, 0, -80}, up[3] = {0, 1, 0};
  EXPECT_EQ(Updates(Throw(behind, up, 30, 0.3f)), 1);
  for (int i = 0; i < 8; ++i)
    Throw(behind, up, 30, 0.3f);
  EXPECT_EQ(spark_FreeCount(), 0u);
  EXPECT_EQ(Throw(behind, up, 30, 0.3f), nullptr) << "an empty pool";
}

TEST_F(TruckSpark, RampsMixTheirKeys)
{
  const struct
  {
    int ramp;
    float t;
    float rgb[3];
  } cases[] = {
      // Ramp 0 at 0.65: keys 2 and 3 at 0.6.
      {0, 0.65f, {255, 0.4f * 192 + 0.6f * 96, 0}},
      {0, 1.0f, {255, 64, 0}},
      {1, 0.0f, {228, 244, 255}},
      {4, 0.5f, {0, 0.5f * 112 + 0.5f * 212, 255}},
  };
  for (const auto& c : cases)
  {
    float out[4];
    spark_RampColour(c.ramp, c.t, out);
    EXPECT_NEAR(out[2], c.rgb[0], 0.01f) << c.ramp << " " << c.t;
    EXPECT_NEAR(out[1], c.rgb[1], 0.01f) << c.ramp << " " << c.t;
    EXPECT_NEAR(out[0], c.rgb[2], 0.01f) << c.ramp << " " << c.t;
    EXPECT_EQ(out[3], 255.0f);
  }
}
// The streaks are drawn through the triangle path, which samples whatever texture is bound:
// the pass binds the white picture so they keep their ramp colours.
TEST_F(TruckSpark, ThePassBindsTheWhitePicture)
{
  TmuTexture white{}, other{};
  TmuTexture* const saved = ps2draw_WhiteTexture;
  ps2draw_WhiteTexture = &white;
  tex_Bind(&other);
  spark_BeginDraw();
  EXPECT_EQ(tex_GetCurrent(), &white);
  spark_EndDraw();
  ps2draw_WhiteTexture = saved;
}
} // namespace
