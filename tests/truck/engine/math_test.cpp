// math_test.cpp -- the truck racer's maths as tables: the quarter-wave sine, the arc-tangent,
// the zero fallbacks of the vector and quaternion functions, the generators' sequences and
// seeds, the strings and byte helpers, and the 64-bit time arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "truck/engine/math.h"
#include "truck/engine/quat.h"
#include "truck/engine/rand.h"
#include "truck/engine/time.h"
#include "truck/engine/util.h"
#include "truck/engine/vec2.h"
#include "truck/engine/vec3.h"

namespace
{
// Angles are fractions of a 65536-unit turn, so 16384 is a quarter. The table divides the quarter
// into 4096 steps of 4 units, and angles between two entries are interpolated linearly.
TEST(TruckMath, SineAndCosineAtTheAxesAndBetweenEntries)
{
  struct Case
  {
    int32_t angle;
    float sine;
  };
  // The sine at the first table entry, pi/8192 radians or angle 4. Angles 1 to 3 take quarters of
  // it, 0.25 * step for angle 1. Angles below 0 or past 65536 wrap into the turn.
  const float step = static_cast<float>(std::sin(3.14159265358979323846 / 8192.0));
  const Case cases[] = {{0, 0.0f},         {16384, 1.0f},         {49152, -1.0f},
                        {1, 0.25f * step}, {2, 0.5f * step},      {4, step},
                        {-16384, -1.0f},   {65536 + 16384, 1.0f}, {3, 0.75f * step}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(math_Sin(c.angle), c.sine) << c.angle;
  EXPECT_EQ(math_Cos(0), 1.0f);
  // -0 compares equal to 0, so the equality check below cannot tell the sign by itself.
  EXPECT_TRUE(std::signbit(math_Sin(32768))) << "the second half turn is negated: -0";
  EXPECT_EQ(math_Sin(32768), 0.0f);
  EXPECT_EQ(math_QuarterSine[4096], 1.0f);
  float s = 0, c = 0;
  EXPECT_EQ(math_SinStoreCos(16384, &c), 1.0f);
  EXPECT_EQ(c, math_Cos(16384));
  // A null cosine pointer is accepted; the sine is still stored.
  math_SinCos(8192, &s, nullptr);
  EXPECT_EQ(s, math_Sin(8192));
}

TEST(TruckMath, Atan2OfTheAxesAndDiagonals)
{
  struct Case
  {
    float y, x;
    int32_t angle;
  };
  // y comes first, as in std::atan2, but these angles count up through the whole turn: y -1 with x
  // 0 gives 49152, not -16384. Two zeros give 0.
  const Case cases[] = {{0, 0, 0}, {1, 0, 16384},   {0, -1, 32768}, {-1, 0, 49152}, {1, 1, 8192},
                        {0, 1, 0}, {-1, -1, 40960}, {1, -1, 24576}, {-1, 1, 57344}};
  for (const Case& c : cases)
    EXPECT_EQ(math_Atan2(c.y, c.x), c.angle) << c.y << "," << c.x;
  // A tiny negative y beside the +x axis: 65536, which is 0 as a 16-bit angle.
  EXPECT_EQ(math_Atan2(-1e-30f, 1.0f) & 0xFFFF, 0);
}

TEST(TruckMath, TableLerpAndMinimum)
{
  // Position 1.5 lies half way from 20 to 40 and gives 30. Positions before the first entry or
  // past the last take the end entry.
  const float t[3] = {10, 20, 40};
  EXPECT_EQ(math_TableLerp(t, 3, -1), 10);
  EXPECT_EQ(math_TableLerp(t, 3, 0.5f), 15);
  EXPECT_EQ(math_TableLerp(t, 3, 1.5f), 30);
  EXPECT_EQ(math_TableLerp(t, 3, 7), 40);
  const float v[4] = {3, 1, 1, 2};
  // Starts at 9, which neither call may leave behind, so a missing write to the index shows.
  int index = 9;
  EXPECT_EQ(math_MinValue(v, 4, &index), 1);
  EXPECT_EQ(index, 1) << "the first of equal values";
  // With no values the minimum is the largest finite float and the index is -1, so a caller must
  // check the index before using it.
  EXPECT_EQ(math_MinValue(v, 0, &index), 3.4028235e38f);
  EXPECT_EQ(index, -1);
}

TEST(TruckVectors, ZeroFallbacks)
{
  float v3[3] = {0, 0, 0}, out[3];
  // The range runs from the returned pointer to v3 + 3, so this also holds the function to
  // returning its own argument.
  EXPECT_EQ(std::vector<float>(vec3_Normalize(v3), v3 + 3), (std::vector<float>{1, 0, 0}));
  const float zero[3] = {0, 0, 0};
  vec3_NormalizeToUp(out, zero);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(vec3_NormalizeToLength(out, zero), 0.0f);
  float z3[3] = {0, 0, 0};
  // The two length functions differ on a zero vector: this one returns 1, vec3_NormalizeToLength
  // returns 0.
  EXPECT_EQ(vec3_NormalizeLength(z3), 1.0f);
  float o[3] = {0, 0, 0};
  vec3_NormalizeOr(o, 0, 0, -1);
  EXPECT_EQ(o[2], -1.0f);
  // The square of 1e-20 is 1e-40, below the smallest normal float. A squared length held in a
  // float keeps few bits there, hence the loose 1e-5 tolerance.
  const float tiny[3] = {1e-20f, 0, 0};
  vec3_NormalizeTo(out, tiny);
  EXPECT_NEAR(out[0], 1.0f, 1e-5) << "a tiny vector is normalised, not replaced";
  EXPECT_EQ(out[1], 0.0f);
  float v2[2] = {0, 0};
  vec2_Normalize(v2);
  EXPECT_EQ(v2[0], 0.0f);
  EXPECT_EQ(v2[1], 1.0f);
  float o2[2];
  const float zero2[2] = {0, 0};
  vec2_NormalizeOr(o2, zero2, 7, 8);
  EXPECT_EQ(o2[0], 7.0f);
  const float three4[3] = {3, 0, 4};
  EXPECT_EQ(vec3_NormalizeToLength(out, three4), 5.0f);
  EXPECT_FLOAT_EQ(out[2], 0.8f);
}

TEST(TruckVectors, CrossRotateAndBoundingCircle)
{
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  float c[3];
  vec3_Cross(c, x, y);
  EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{0, 0, 1}));
  float v[2] = {1, 0};
  vec2_Rotate(v, 16384);
  EXPECT_NEAR(v[0], 0, 1e-6);
  EXPECT_NEAR(v[1], -1, 1e-6) << "z' = z cos a - x sin a";
  // The farthest pair is (0, 0) and (4, 0), which gives centre (2, 0) and radius 2. Point (2, 3)
  // lies 3 away, so the radius grows to 3 while the centre stays: the circle encloses the points
  // but is not the smallest one.
  const float pts[8] = {0, 0, 4, 0, 2, 1, 2, 3};
  float r, centre[2];
  vec2_BoundingCircle(4, pts, &r, centre);
  EXPECT_EQ(centre[0], 2.0f);
  EXPECT_EQ(centre[1], 0.0f) << "the farthest pair's midpoint, not moved";
  EXPECT_EQ(r, 3.0f) << "grown to the outlying point";
  vec2_BoundingCircle(1, pts + 2, &r, centre);
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(centre[0], 4.0f);
  // The points differ by 0.05 in x, between the two tolerances used below.
  const float a[3] = {1, 2, 3}, b[3] = {1.05f, 2, 3};
  EXPECT_TRUE(vec3_NearlyEqual(a, b, 0.1f));
  EXPECT_FALSE(vec3_NearlyEqual(a, b, 0.04f));
}

TEST(TruckQuaternions, NormaliseLerpAxisAngleAndMatrix)
{
  // The square of 1e-16 is still an ordinary float, so the identity comes from a threshold and not
  // from underflow. The scalar part is the last of the four.
  float q[4] = {1e-16f, 0, 0, 0};
  quat_Normalize(q);
  EXPECT_EQ(std::vector<float>(q, q + 4), (std::vector<float>{0, 0, 0, 1}));
  // Axis first, then the angle in radians. The quaternion holds the half angle: a quarter turn
  // about y gives the sine and cosine of 8192, an eighth of a turn.
  const float aa[4] = {0, 1, 0, 3.14159265f / 2};
  float r[4];
  quat_FromAxisAngle(r, aa);
  EXPECT_FLOAT_EQ(r[1], math_Sin(8192));
  EXPECT_FLOAT_EQ(r[3], math_Cos(8192));
  float m[9], back[4];
  quat_ToMtx3(m, r);
  quat_FromMtx3(back, m);
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(back[i], r[i], 1e-6) << i;
  // The other branches of the matrix conversion: half turns about x, y and z.
  for (int axis = 0; axis < 3; ++axis)
  {
    // A half turn has a scalar part of 0, so the conversion cannot divide by it and must start
    // from the largest of x, y and z.
    float h[4] = {0, 0, 0, 0};
    h[axis] = 1;
    quat_ToMtx3(m, h);
    quat_FromMtx3(back, m);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(back[i], h[i], 1e-6) << axis << " " << i;
  }
  // b is the same rotation as a with the opposite sign. A plain blend at 0.5 would give all zeros.
  const float a[4] = {0, 0, 0, 1}, b[4] = {0, 0, 0, -1};
  float l[4];
  quat_Lerp(l, a, b, 0.5f);
  EXPECT_EQ(l[3], 1.0f) << "b is taken negated when a . b < 0";
  const float i1[4] = {0, 0, 0, 1};
  float p[4];
  quat_Mul(p, r, i1);
  EXPECT_EQ(std::vector<float>(p, p + 4), std::vector<float>(r, r + 4));
}

TEST(TruckRandom, SequencesAndSeeds)
{
  // Each step is state * 5 + 1 in 32 bits: 0, 1, 6, 31.
  rand_FastState = 0;
  EXPECT_EQ(rand_Next(), 1u);
  EXPECT_EQ(rand_Next(), 6u);
  EXPECT_EQ(rand_Next(), 31u);
  // An empty range gives 0 instead of dividing by zero.
  EXPECT_EQ(rand_Below(0), 0u);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(rand_Range(3, 3), 3);
  rand_FastState = 0xFFFFFFFFu;
  EXPECT_EQ(rand_Float(), static_cast<float>(0xFFFFFFFBu >> 12) / 1048576.0f);
  // As a float 0x7FFFFFFC rounds up to 2^31, so a plain division by 2^31 would give exactly 1.
  rand_FastState = 0x7FFFFFFFu; // the next is 0x7FFFFFFC: the largest positive
  EXPECT_LT(rand_SignedFloat(), 1.0f);
  // Unseeded, the game generator gives 0 for ever.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(rand_GameNext(), 0u);
  // The table generator: three 15-bit steps.
  rand_LcgSetSeed(0);
  // From seed 0 the steps are p = 38, q = 162 and r = 567. Each step goes on from the 15-bit
  // result before it, and only the low two bits of q survive the shift by 30.
  uint32_t p = (2531011u >> 16) & 0x7FFF;
  uint32_t q = static_cast<uint32_t>((uint64_t(p) * 214013u + 2531011u) >> 16) & 0x7FFF;
  uint32_t r = static_cast<uint32_t>((uint64_t(q) * 214013u + 2531011u) >> 16) & 0x7FFF;
  EXPECT_EQ(rand_LcgNext(), (q << 30) | (p << 15) | r);
  EXPECT_EQ(rand_LcgSetSeed(5), r) << "the state is the third step";
  // The drones' and the game's generator: seeded alike, stepped alike, apart.
  EXPECT_EQ(rand_Seed(), 1);
  rand_AISeed(2);
  rand_GameSeed(2);
  // For seed 2 these are 19, 5 and 3, so the first value is 95 + 92709 = 92804. If the generators
  // shared one state, the second of the paired calls would already be a step ahead.
  const uint32_t a = 8 * 2 + 3, b = 2 * 2 + 1, c = 2 | 1;
  const uint32_t first = a * b + (30903u * c);
  EXPECT_EQ(rand_AINext(), first);
  EXPECT_EQ(rand_GameNext(), first);
  EXPECT_EQ(rand_AINext(), rand_GameNext());
}

TEST(TruckUtil, StringsAndBytes)
{
  // The result is the 1-based position of the first difference; 0 means that the bytes compared
  // are equal.
  EXPECT_EQ(util_MemDiffPos("abc", "abd", 3), 3);
  EXPECT_EQ(util_MemDiffPos("abc", "abd", 2), 0);
  EXPECT_EQ(util_MemDiffPos("abc", "xbc", 0), 0);
  char buf[8] = "zzzzzzz";
  // A count of 0 still writes the terminator, so the buffer needs one byte more than the count.
  util_StrNCopyTerm(buf, "abc", 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 'z');
  util_StrNCopyTerm(buf, "abcdef", 3);
  EXPECT_STREQ(buf, "abc");
  // Only a to z change; the braces, the backslash and bytes above 127 stay as they are.
  char up[] = "r2piece\\gx{z}";
  EXPECT_STREQ(util_StrUpper(up), "R2PIECE\\GX{Z}");
  EXPECT_EQ(util_ToUpper(static_cast<char>(0xE1)), static_cast<char>(0xE1));
  // The fill gives the same bytes for every length and alignment, zero or not.
  alignas(16) uint8_t got[96], want[96];
  for (int value : {0, 0xA5})
    for (int start = 0; start < 4; ++start)
      for (uint32_t n = 0; n < 80; ++n)
      {
        // The background 0x11 differs from both fill values and the whole buffer is compared, so a
        // write before the start or past the end shows. The longest fill ends at 3 + 79 = 82 of 96
        // bytes.
        std::memset(got, 0x11, sizeof(got));
        std::memset(want, 0x11, sizeof(want));
        std::memset(want + start, value, n);
        util_MemSet(got + start, value, n);
        ASSERT_EQ(std::memcmp(got, want, sizeof(got)), 0) << start << " " << n;
      }
}

TEST(TruckTime, DifferencesOf64BitTimes)
{
  uint32_t hi = 9, lo = 9;
  // The earlier time comes first, each as high word then low word. The result is the second minus
  // the first, here across a carry.
  EXPECT_EQ(time_Diff64(0, 0xFFFFFFFFu, 1, 0, &hi, &lo), 1u);
  EXPECT_EQ(hi, 0u);
  EXPECT_EQ(lo, 1u);
  // The high word is the borrow of 5 - 10 spread over 32 bits; the high words 77 and 3 do not show
  // in it.
  EXPECT_EQ(time_Sub64(77, 10, 3, 5, &hi, &lo), 0xFFFFFFFBu);
  EXPECT_EQ(lo, 0xFFFFFFFBu);
  EXPECT_EQ(hi, 0xFFFFFFFFu);
  EXPECT_EQ(time_Sub64(0, 5, 0, 10, &hi, &lo), 5u);
  EXPECT_EQ(hi, 0u);
  // The rate is in seconds per tick. Near 2^31 floats lie further apart than 1, so the 1.0 from
  // the low word vanishes on both sides.
  time_SetTickRate(0.5f);
  EXPECT_EQ(time_ToSeconds(1, 2), 0.5f * 4294967296.0f + 1.0f);
}
} // namespace
