// emath_test.cpp -- the engine's float maths, axis changes, distance estimate and random
// numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "cabinet/engine/emath.h"
#include "cabinet/engine/enumber.h"

namespace
{
// Checks the engine's float and fixed-point helpers against hand-worked values, or against a
// second formula worked out in the test. Matrices are compared entry by entry within an absolute
// tolerance, where 0 demands equality. The generator keeps its state between calls, so its test
// seeds it before comparing, and the order of draws matters.
void ExpectMatNear(const eng::Mat a, const eng::Mat b, float tolerance, const char* what)
{
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      EXPECT_NEAR(a[r][c], b[r][c], tolerance) << what << " " << r << c;
}

TEST(EngineMaths, SmallTurnsLeaveTheMatrixAlone)
{
  eng::Mat m;
  eng::mat_euler(m, 0.3f, -1.1f, 2.0f);
  eng::Mat before;
  std::memcpy(before, m, sizeof m);
  // Byte comparison catches even a last-bit change that a tolerance would hide. Turns of 0.0005
  // and -0.001 must do nothing while 0.0011 must act, so the cut-off goes by size, not sign, and
  // lies between 0.001 and 0.0011.
  eng::mat_rot_x(m, 0.0005f);
  eng::mat_rot_y(m, -0.001f);
  eng::mat_rot_z(m, 0.0005f);
  EXPECT_EQ(std::memcmp(before, m, sizeof m), 0);
  eng::mat_rot_z(m, 0.0011f);
  EXPECT_NE(std::memcmp(before, m, sizeof m), 0);
}

TEST(EngineMaths, EulerTurnsAndTheirQuaternion)
{
  // Rows are the turned axes: a quarter turn about y takes the x axis to -z.
  eng::Mat m;
  eng::mat_euler(m, 0, float(M_PI / 2), 0);
  const eng::Mat y = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  ExpectMatNear(m, y, 1e-6f, "y");
  // The quaternion of the same angles gives the same rows.
  const float angles[][3] = {{0.3f, -1.1f, 2.0f}, {1.2f, 0, 0}, {0, 0, -0.7f}, {2.5f, 0.4f, -3}};
  for (const auto& a : angles)
  {
    eng::mat_euler(m, a[0], a[1], a[2]);
    const eng::Quat q = eng::quat_euler(a[0], a[1], a[2]);
    // R with R e_i the turned axis i, so the rows of m are R's columns.
    const float w = q.w, x = q.x, yy = q.y, z = q.z;
    const eng::Mat r = {{1 - 2 * (yy * yy + z * z), 2 * (x * yy + w * z), 2 * (x * z - w * yy)},
                        {2 * (x * yy - w * z), 1 - 2 * (x * x + z * z), 2 * (yy * z + w * x)},
                        {2 * (x * z + w * yy), 2 * (yy * z - w * x), 1 - 2 * (x * x + yy * yy)}};
    ExpectMatNear(m, r, 2e-6f, "quaternion");
  }
  // Half of 5e-8 is well within a float's reach, so an x of exactly 0 shows that tiny angles are
  // dropped, not rounded away.
  const eng::Quat tiny = eng::quat_euler(5e-8f, 0, 0);
  EXPECT_EQ(tiny.x, 0.0f);
  EXPECT_EQ(tiny.w, 1.0f);
}

TEST(EngineMaths, FramesAndProducts)
{
  eng::Frame a, b, out;
  eng::mat_euler(a.m, 0, 0, float(M_PI / 2));
  a.p[0] = 1, a.p[1] = 2, a.p[2] = 3;
  eng::mat_identity(b.m);
  b.p[0] = 10, b.p[1] = 0, b.p[2] = 0;
  // a is applied first, then b: a's origin 1 plus b's 10 gives 11. The other order would turn b's
  // offset by a's quarter turn and leave x near 1.
  eng::frame_mul(a, b, out);
  EXPECT_FLOAT_EQ(out.p[0], 11);
  EXPECT_FLOAT_EQ(out.p[2], 3);
  ExpectMatNear(out.m, a.m, 0, "frame");
  const float v[3] = {1, 0, 0};
  float w[3];
  eng::vec_frame(v, a, w);
  // v is taken as a row: the quarter turn about z carries (1,0,0) to (0,1,0), and adding a's
  // origin (1,2,3) gives (1,3,3).
  EXPECT_NEAR(w[0], 1, 1e-6);
  EXPECT_NEAR(w[1], 3, 1e-6);
  EXPECT_EQ(eng::dot_row2(v, a.m), a.m[2][0]);
  const float i[3] = {1, 0, 0}, j[3] = {0, 1, 0}, k[3] = {0, 0, 1};
  EXPECT_EQ(eng::triple(i, j, k), 1.0f);
  EXPECT_EQ(eng::triple(j, i, k), -1.0f);
}

TEST(EngineMaths, SanitiseAndSafeNormalise)
{
  const float inf = std::numeric_limits<float>::infinity();
  // Size is clamped to 1e6, and 5e-5 falls to 0 while 0.0001 is kept. Infinity becomes 0 like NAN,
  // not the 1e6 limit.
  const float cases[][2] = {{2e6f, 1e6f},       {-2e6f, -1e6f}, {5e-5f, 0}, {-5e-5f, 0},
                            {0.0001f, 0.0001f}, {NAN, 0},       {inf, 0},   {-3.5f, -3.5f}};
  for (const auto& c : cases)
    EXPECT_EQ(eng::sanitise(c[0]), c[1]) << c[0];

  float v[3] = {3, NAN, 4};
  eng::normalise_safe(v);
  EXPECT_FLOAT_EQ(v[0], 0.6f);
  EXPECT_FLOAT_EQ(v[2], 0.8f);
  float tiny[3] = {0.0005f, 0.0009f, 0};
  eng::normalise_safe(tiny);
  EXPECT_EQ(tiny[0], 0.0005f); // nothing counted: left as it was
  float zero[3] = {0, 0, 0};
  eng::normalise_fast(zero);
  EXPECT_EQ(zero[0], 0.0f);
  float f[3] = {0, 0, 2};
  eng::normalise_fast(f);
  EXPECT_FLOAT_EQ(f[2], 1);

  // Row 1 must lose what lies along the other rows: (5,5,5) keeps only (0,5,0), which normalises
  // to (0,1,0).
  eng::Mat m = {{2, 0, 0}, {5, 5, 5}, {0, 0, 3}};
  eng::orthonormalise(m);
  const eng::Mat want = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  ExpectMatNear(m, want, 1e-6f, "orthonormal");
}

TEST(EngineMaths, AxisChanges)
{
  float v[3] = {1, 2, 3}, w[3];
  eng::axes_fwd(v, w);
  EXPECT_EQ(w[0], 2);
  EXPECT_EQ(w[1], -3);
  EXPECT_EQ(w[2], 1);
  eng::axes_back(w);
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[1], 2);
  EXPECT_EQ(w[2], 3);
  // The matrix change keeps products: fwd(M) fwd(v) = fwd(M v) for column vectors, and
  // back undoes fwd.
  eng::Mat m;
  eng::mat_euler(m, 0.4f, 1.3f, -0.6f);
  eng::Mat mf, mb;
  eng::axes_fwd_mat(m, mf);
  eng::axes_back_mat(mf, mb);
  // Changing axes only moves and negates entries, so the round trip must be exact. The product
  // below adds the same terms in another order, hence its 1e-5.
  ExpectMatNear(mb, m, 0, "back of fwd");
  float mv[3], fv[3], fmv[3], lhs[3];
  for (int r = 0; r < 3; r++)
    mv[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
  eng::axes_fwd(mv, fmv);
  eng::axes_fwd(v, fv);
  for (int r = 0; r < 3; r++)
    lhs[r] = mf[r][0] * fv[0] + mf[r][1] * fv[1] + mf[r][2] * fv[2];
  for (int r = 0; r < 3; r++)
    EXPECT_NEAR(lhs[r], fmv[r], 1e-5f) << r;
}

TEST(EngineMaths, IntegerHelpers)
{
  EXPECT_EQ(eng::mul14_sum(16384, 16384, -32768, -32768), 16384 + 65536);
  // 8192 is a half in 14-bit fixed point: 500.5 drops to 500, and -500.5 to -500, where an
  // arithmetic shift would give -501.
  EXPECT_EQ(eng::scale14(8192, 1001), 500);
  EXPECT_EQ(eng::scale14(-8192, 1001), -500);
  EXPECT_EQ(eng::idiv(-7, 2), -3);
  EXPECT_EQ(eng::idiv(7, 0), 0);
  EXPECT_EQ(eng::udiv16(70000, 7), 10000u);
  EXPECT_EQ(eng::swap_halves(0x12345678), 0x56781234u);
  const int16_t a[3] = {16384, 0, 0}, b[3] = {0, 16384, 0};
  int16_t c[3];
  eng::q14_cross(a, b, c);
  EXPECT_EQ(c[2], 16384);
  int16_t n[3] = {300, 0, 400};
  EXPECT_EQ(eng::q14_length(n), 500);
  eng::q14_normalise(n);
  EXPECT_EQ(n[0], 9830);
  EXPECT_EQ(n[2], 13107);
  float h, p;
  const float fwd[3] = {0, 1, 1};
  eng::heading_pitch(fwd, h, p);
  EXPECT_FLOAT_EQ(h, 0);
  EXPECT_NEAR(p, M_PI / 4, 1e-6);
}

TEST(EngineNumbers, DistanceEstimate)
{
  struct Case
  {
    float a, b, want;
  };
  // Each band's factor, the boundaries in the lower band, and the tiny-side rule.
  const Case cases[] = {{8, 1, 8 + 0.064f},     {8, 2, 8 + 2 * 0.124f},  {8, 3, 8 + 3 * 0.181f},
                        {8, 4, 8 + 4 * 0.236f}, {8, 5, 8 + 5 * 0.287f},  {8, 6, 8 + 6 * 0.333f},
                        {8, 7, 8 + 7 * 0.376f}, {-8, 8, 8 + 8 * 0.414f}, {1, 8.1f, 8.1f + 0.064f},
                        {0.0000005f, 3, 3},     {-2, 0.0000009f, 2},     {0, 0, 0}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(eng::estimate(c.a, c.b), c.want) << c.a << "," << c.b;
}

TEST(EngineNumbers, MinimalStandardGenerator)
{
  eng::random_seed(1);
  uint64_t want = 1;
  for (int i = 0; i < 2000; i++)
  {
    want = want * 48271 % 2147483647;
    EXPECT_EQ(eng::random_int(1), 0);
    ASSERT_EQ(eng::random_state(), want) << i;
  }
  // States near the top of the range fold correctly.
  eng::random_seed(2147483646);
  // 2147483646 is -1 modulo 2147483647, so the next state is 2147483647 - 48271 = 2147435376 and
  // the draw is 376.
  want = 2147483646ull * 48271 % 2147483647;
  EXPECT_EQ(eng::random_int(1000), int32_t(want % 1000));
  EXPECT_EQ(eng::random_int(0), 0);
  EXPECT_EQ(eng::random_int(-5), 0);
  for (int i = 0; i < 100; i++)
  {
    const int32_t r = eng::random_int(6);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 6);
  }
  const float f = eng::random_float(2.0f);
  EXPECT_GE(f, 0.0f);
  EXPECT_LE(f, 2.0f);
}
} // namespace
