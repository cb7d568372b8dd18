// math_test.cpp -- angle tables, arc tangent, interpolation, helpers and the generator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/rand.h"

namespace
{
// Checks the engine's angle helpers and random generator against values worked out by hand or by a
// second model. Angles are integers with 65536 to a turn, so 16384 is a quarter. The math cases
// call stateless helpers, apart from the four-step cycle, which reads the global frame counter.
// The generator case runs a local copy of the recurrence beside the engine's single state, so its
// calls must stay in the same order on both sides.
TEST(BoatMath, TablesAreExactOnTheAxesAndRoundedToFloatElsewhere)
{
  float s = -2, c = -2;
  math_SinCos(16384, &s, &c);
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(c, 0.0f);
  math_SinCos(8192, &s, &c);
  EXPECT_EQ(s, 0.70710677f);
  EXPECT_EQ(c, 0.70710677f);
  math_SinCos(32768, &s, nullptr);
  EXPECT_EQ(s, 0.0f);
  // Three whole turns on top of three quarters of a turn: masked to 49152, where the cosine is 0.
  math_SinCos(49152 + 65536 * 3, nullptr, &c);
  EXPECT_EQ(c, 0.0f) << "angles are masked";
  EXPECT_EQ(math_Sin(49152), -1.0f);
  for (int i : {1, 100, 5000, 20000, 40000, 65535})
    EXPECT_FLOAT_EQ(math_SinTable[i], static_cast<float>(std::sin(2 * M_PI * i / 65536.0))) << i;
  EXPECT_EQ(math_SinTable[81919], math_SinTable[16383]) << "the extra quarter repeats the turn";
  EXPECT_EQ(math_AtanTable[0], 0.0f);
  EXPECT_EQ(math_AtanTable[64], 4836.0f);
  EXPECT_EQ(math_AtanTable[128], 8192.0f);
}

TEST(BoatMath, Atan2Octants)
{
  struct Case
  {
    float y, x;
    int32_t want;
  };
  // Results are not masked: the tiny negative y rounds up to a full turn, 65536, and not to 0.
  const Case cases[] = {
      {0, 0, 0},      {1, 1, 8192},    {-1, 1, 57344},  {-1e-9f, 1, 65536},
      {1, 0, 16384},  {0, -1, 32768},  {0, 1, 0},       {-1, 0, 49152},
      {1, -1, 24576}, {-1, -1, 40960}, {0.5f, 1, 4836}, {1, 0.5f, 16384 - 4836},
  };
  for (const Case& c : cases)
    EXPECT_EQ(math_Atan2(c.y, c.x), c.want) << c.y << ", " << c.x;
}

TEST(BoatMath, LerpAngleClampStepRampAndTime)
{
  // The raw difference -64500 wraps to +1036, half of it is 518, and 65000 counts as -536, so the
  // result is -536 + 518 = -18.
  EXPECT_EQ(math_LerpAngle(65000, 500, 0.5f), -18) << "the short way through 0, not masked";
  EXPECT_EQ(math_LerpAngle(65000, 500, 0.5f) & 0xFFFF, 65536 - 18);
  EXPECT_EQ(math_LerpAngle(0, 32768, 1.0f), -32768);
  // A t far outside 0..1 (a path sector of almost no length) gives the angle modulo a turn.
  EXPECT_EQ(math_LerpAngle(0, 16384, 1e6f) & 0xFFFF, 0);
  EXPECT_EQ(math_LerpAngle(100, 16484, -5.0f), 100 - 5 * 16384 + 65536);
  // The product lies far outside int32_t, so it has to be reduced by whole turns before
  // conversion: 4750000128 is 72479 turns plus 16384.
  EXPECT_EQ(math_LerpAngle(0, 1000, -4.75e6f), -16384); // -4,750,000,128 as a float
  EXPECT_EQ(math_LerpAngle(700, 900, std::numeric_limits<float>::infinity()), 700);
  EXPECT_EQ(math_LerpAngle(700, 900, std::numeric_limits<float>::quiet_NaN()), 700);
  EXPECT_EQ(math_Clamp(std::numeric_limits<float>::quiet_NaN(), 0, 5), 5.0f);
  EXPECT_EQ(math_Clamp(-1, 0, 5), 0.0f);
  EXPECT_EQ(math_Clamp(3, 0, 5), 3.0f);
  EXPECT_EQ(math_StepToward(10, 0, 3), 3.0f);
  EXPECT_EQ(math_StepToward(2, 0, 3), 2.0f);
  EXPECT_EQ(math_StepToward(-10, 0, 3), -3.0f);

  // The ramp runs from 2 to 10 with values 100 to 200: at 6 it is half way, 150. Inputs before 2
  // stay at the start value.
  Ramp r{10, 2, 100, 200, 1};
  EXPECT_EQ(math_RampValue(&r, 1), 100.0f);
  EXPECT_EQ(math_RampValue(&r, 10), 200.0f);
  EXPECT_EQ(math_RampValue(&r, 6), 150.0f);
  r.forward = 0;
  EXPECT_EQ(math_RampValue(&r, 2), 200.0f) << "backwards the ends swap";
  EXPECT_EQ(math_RampValue(&r, 4), 175.0f);

  int32_t m = -1, s = -1, h = -1;
  math_SecondsToMinSecHund(&m, &s, &h, 125.678f);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(s, 5);
  EXPECT_EQ(h, 67);

  const float want[4] = {0, 1, 0, -1};
  // Six frames for a cycle of four, so frames 4 and 5 show the wrap back to 0 and 1.
  for (uint32_t f = 0; f < 6; ++f)
  {
    gameloop_FrameCounter = f;
    EXPECT_EQ(math_FrameCycle4(), want[f & 3]);
  }
}

TEST(BoatRand, OneStateSharedByEveryHelper)
{
  EXPECT_EQ(rand_Seed(), 1);
  EXPECT_EQ(rand_Next(), 5u * 0x789ABCDEu + 1u);
  rand_Seed();
  // This model must draw once for each engine call below, in the same order, or later comparisons
  // drift apart.
  uint32_t s = 0x789ABCDE;
  auto next = [&s] { return s = 5u * s + 1u; };
  // The top 20 bits times 2 to the power -20: the largest result is 1048575 / 1048576, still below
  // 1.
  EXPECT_EQ(rand_Float(), static_cast<float>(next() >> 12) * 9.5367431640625e-7f);
  EXPECT_EQ(rand_Below(1000), ((next() & 0xFFFF) * 1000u) >> 16);
  const uint32_t chance = next();
  EXPECT_EQ(rand_Chance(0.5f), static_cast<float>(chance >> 12) * 9.5367431640625e-7f < 0.5f);
  // Both ends count: ten values, so the float is scaled by 10, cut to 0..9 and moved up by 10.
  EXPECT_EQ(rand_Range(10, 19),
            static_cast<int32_t>(10.0f * (static_cast<float>(next() >> 12) * 9.5367431640625e-7f)) +
                10);
  EXPECT_EQ(rand_State, s) << "each call advanced the one state once";
  for (int i = 0; i < 200; ++i)
  {
    EXPECT_EQ(rand_Below(1), 0u);
    EXPECT_EQ(rand_Range(3, 3), 3);
    const float f = rand_Float();
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
    // 65536 is the largest bound that works without overflow here: 65535 * 65536 still fits in 32
    // bits.
    EXPECT_LT(rand_Below(65536), 65536u);
  }
}
} // namespace
