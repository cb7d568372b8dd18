// math_test.cpp -- the approximations' edge values, the normalisers, rotations and slerp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "car/core/math.h"

namespace
{
constexpr float PI = 3.14159265358979f;

TEST(CarMath, InverseTrigonometryAndTangent)
{
  // A tolerance of zero asks for exact equality. It is used for edge results such as asin 1.5,
  // which gives PI / 2, and tan 7e9, which gives 0.
  struct Case
  {
    const char* what;
    float got, want, tolerance;
  };
  const Case cases[] = {
      {"asin 1", math_Asin(1.0f), PI / 2, 0},
      {"asin 1.5 is not rejected", math_Asin(1.5f), PI / 2, 0},
      {"acos -1", math_Acos(-1.0f), PI, 0},
      {"asin -0.5", math_Asin(-0.5f), -PI / 6, 1e-7f},
      {"asin 0.75", math_Asin(0.75f), std::asin(0.75f), 2e-7f},
      {"acos 0.3", math_Acos(0.3f), std::acos(0.3f), 2e-7f},
      {"acos -0.9", math_Acos(-0.9f), std::acos(-0.9f), 4e-7f},
      {"atan2 0 0", math_Atan2(0, 0), 0, 0},
      {"atan2 1 0", math_Atan2(1, 0), PI / 2, 0},
      {"atan2 0 -1", math_Atan2(0, -1), PI, 0},
      {"atan2 1e10 1", math_Atan2(1e10f, 1), PI / 2, 0},
      {"atan2 -1 -1", math_Atan2(-1, -1), -3 * PI / 4, 3e-7f},
      {"atan2 -1 1", math_Atan2(-1, 1), -PI / 4, 1e-7f},
      {"atan 0.3", math_Atan(0.3f), std::atan(0.3f), 1e-7f},
      {"atan 2", math_Atan(2.0f), std::atan(2.0f), 1e-7f},
      {"atan -50", math_Atan(-50.0f), std::atan(-50.0f), 1e-7f},
      {"tan 7e9", math_Tan(7e9f), 0, 0},
      {"tan 0.5", math_Tan(0.5f), std::tan(0.5f), 2e-7f},
      {"tan 1.2", math_Tan(1.2f), std::tan(1.2f), 2e-6f},
      {"tan -2", math_Tan(-2.0f), std::tan(-2.0f), 2e-6f},
      {"tan 3", math_Tan(3.0f), std::tan(3.0f), 2e-6f},
      {"tan 1e-12", math_Tan(1e-12f), 1e-12f, 0},
  };
  for (const Case& c : cases)
  {
    if (c.tolerance == 0)
      EXPECT_EQ(c.got, c.want) << c.what;
    else
      EXPECT_NEAR(c.got, c.want, c.tolerance) << c.what;
  }
}

TEST(CarMath, RandFloatStaysBelowItsScale)
{
  // A fixed seed keeps a failure repeatable as long as the numbers come from std::rand.
  std::srand(7);
  float highest = 0;
  for (int i = 0; i < 200000; ++i)
  {
    const float r = math_RandFloat(1.0f);
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    highest = std::max(highest, r);
  }
  // The range must also be filled close to its top. An even spread would miss the last thousandth
  // in 200000 draws with a chance of about e^-200.
  EXPECT_GT(highest, 0.999f);
  EXPECT_EQ(math_True(), 1);
}

TEST(CarMath, NormalisersAtAndNearZero)
{
  // A length of 0.000005 counts as zero: the result is 0 and the vector is not divided.
  Vec3 tiny{0.000005f, 0, 0};
  EXPECT_EQ(math_VecNormalize(&tiny), 0.0f);
  EXPECT_EQ(tiny.x, 0.000005f) << "left as it was";
  Vec3 v{3, 0, 4};
  EXPECT_EQ(math_VecNormalize(&v), 5.0f);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  Vec3 zero{0, 0, 0};
  // The safe form replaces a zero vector with the unit x axis, so the caller still gets a
  // direction while the returned length stays 0.
  EXPECT_EQ(math_VecNormalizeSafe(&zero), 0.0f);
  EXPECT_EQ(zero.x, 1.0f);
  // Starting from nines shows that the output is written even when the input has no length.
  Vec3 out{9, 9, 9};
  const Vec3 z{0, 0, 0};
  math_VecNormalizeTo(&z, &out);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.z, 0.0f);
  // 1 / sqrt(0.0001) is 100, the largest value this can return.
  EXPECT_EQ(math_VecInvLength(&z), 100.0f) << "the squared length is held at 0.0001";
  float v2[2] = {0, 0};
  EXPECT_EQ(math_Vec2NormalizeSafe(v2), 0.0f);
  EXPECT_EQ(v2[0], 1.0f);
  EXPECT_EQ(v2[1], 0.0f);
}

Matrix33 Identity()
{
  return Matrix33{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

TEST(CarMath, RotationsHaveDeadBands)
{
  // The band is ten times wider after than before: pre-rotations ignore angles up to 0.0001,
  // post-rotations up to 0.001, and the limit itself is still ignored. The negative angles show
  // that size counts, not sign.
  struct Case
  {
    void (*rotate)(Matrix33*, float);
    float angle;
    bool changes;
  };
  const Case cases[] = {
      {math_MatPreRotateZ, 0.00005f, false}, {math_MatPreRotateZ, 0.0002f, true},
      {math_MatPreRotateX, -0.0001f, false}, {math_MatPreRotateY, 0.0002f, true},
      {math_MatPostRotateZ, 0.0005f, false}, {math_MatPostRotateZ, 0.002f, true},
      {math_MatPostRotateX, -0.001f, false}, {math_MatPostRotateY, 0.0011f, true},
  };
  for (const Case& c : cases)
  {
    Matrix33 m = Identity();
    c.rotate(&m, c.angle);
    const Matrix33 id = Identity();
    // Compared byte by byte, so an ignored angle must leave the matrix exactly as it was, not
    // merely close.
    const bool changed = std::memcmp(&m, &id, sizeof m) != 0;
    EXPECT_EQ(changed, c.changes) << c.angle;
  }
  // Pre-rotation mixes rows, post-rotation columns: on a matrix with a distinct row they differ.
  Matrix33 pre{{1, 2, 3, 0, 1, 0, 0, 0, 1}}, post = pre;
  math_MatPreRotateZ(&pre, 0.5f);
  math_MatPostRotateZ(&post, 0.5f);
  // Row 1 holds 0 in column 2, so mixing rows 0 and 1 leaves only the cosine part of the 3.
  EXPECT_FLOAT_EQ(pre.at(0, 2), std::cos(0.5f) * 3);
  EXPECT_FLOAT_EQ(post.at(0, 2), 3.0f) << "column 2 is not touched by a Z post-rotation";
  // Columns 0 and 1 of row 0 hold 1 and 2, giving 1 * cos - 2 * sin.
  EXPECT_FLOAT_EQ(post.at(0, 0), std::cos(0.5f) - 2 * std::sin(0.5f));
}

TEST(CarMath, EulerQuaternionAndHeadingAgree)
{
  const Vec3 angles{0, 0.7f, 0};
  Matrix33 fromEuler;
  math_EulerToMat(&fromEuler, &angles);
  float heading = 0;
  math_MatHeading(&fromEuler, &heading);
  EXPECT_NEAR(heading, 0.7f, 1e-6f);
  // A quaternion holds half the angle, so 0.35 here matches the turn of 0.7 about y above.
  const Quat q{0, std::sin(0.35f), 0, std::cos(0.35f)};
  Matrix33 fromQuat, scaled;
  // The last argument says whether the quaternion is already of unit length; with 0 the doubled
  // one below must give the same matrix.
  math_QuatToMat(&fromQuat, &q, 1);
  const Quat twice{q.x * 2, q.y * 2, q.z * 2, q.w * 2};
  math_QuatToMat(&scaled, &twice, 0);
  for (int k = 0; k < 9; ++k)
  {
    // Only sizes are compared, so the two builders may differ in the sign of their sine terms.
    EXPECT_NEAR(std::fabs(fromQuat.m[k]), std::fabs(fromEuler.m[k]), 1e-6f) << k;
    EXPECT_NEAR(scaled.m[k], fromQuat.m[k], 1e-6f) << "a non-unit quaternion is normalised";
  }
  Matrix33 zero;
  // A zero quaternion has no length to divide by, yet the matrix must still come out with 1 in its
  // first cell.
  const Quat none{0, 0, 0, 0};
  math_QuatToMat(&zero, &none, 0);
  EXPECT_EQ(zero.at(0, 0), 1.0f);
  // A matrix whose heading column vanishes reads the heading from row 0.
  Matrix33 up{{0, 0, 1, 0, 1, 0, 0, 0, 0}};
  math_MatHeading(&up, &heading);
  EXPECT_FLOAT_EQ(heading, PI / 2);
}

TEST(CarMath, SlerpEndsAndTheShortWay)
{
  const Quat q0{0, 0, 0, 1};
  // One radian about y, so the halfway point further down has a half angle of 0.25.
  const Quat q1{0, std::sin(0.5f), 0, std::cos(0.5f)};
  Quat out;
  math_QuatSlerp(&q0, &q1, &out, 0.0005f);
  EXPECT_EQ(std::memcmp(&out, &q0, sizeof out), 0) << "t below 0.001 is q0 exactly";
  math_QuatSlerp(&q0, &q1, &out, 0.9995f);
  EXPECT_EQ(std::memcmp(&out, &q1, sizeof out), 0);
  // The negated quaternion is the same rotation with a dot product of -1. Blending without the
  // sign flip would pass through zero at t = 0.5.
  const Quat neg{-q0.x, -q0.y, -q0.z, -q0.w};
  math_QuatSlerp(&q0, &neg, &out, 0.5f);
  EXPECT_EQ(out.w, 1.0f) << "toward -q1, which is q0";
  math_QuatSlerp(&q0, &q1, &out, 0.5f);
  EXPECT_NEAR(out.y, std::sin(0.25f), 1e-3f);
  EXPECT_NEAR(out.w, std::cos(0.25f), 1e-3f);
  // The dot product is cos(0.05), about 0.9988, near enough to 1 for the plain blend. The result
  // is not brought back to unit length.
  const Quat near{0, std::sin(0.05f), 0, std::cos(0.05f)};
  math_QuatSlerp(&q0, &near, &out, 0.25f);
  EXPECT_FLOAT_EQ(out.y, 0.25f * near.y) << "close quaternions are blended per component";
  EXPECT_FLOAT_EQ(out.w, 1.0f + 0.25f * (near.w - 1.0f));
}

TEST(CarMath, MatrixProductsAndTransposedProducts)
{
  const Matrix33 a{{1, 2, 3, 4, 5, 6, 7, 8, 10}};
  const Matrix33 b{{0, 1, 0, 1, 0, 0, 0, 0, 1}}; // swaps rows
  Matrix33 out;
  math_MatMul(&a, &b, &out);
  EXPECT_EQ(out.at(0, 0), 4.0f) << "B A: row 0 of out is row 1 of a";
  EXPECT_EQ(out.at(1, 2), 3.0f);
  const Vec3 v{1, 1, 1};
  Vec3 r, t, f;
  // With a vector of ones the plain product sums a row, 1 + 2 + 3 = 6, and the transposed one a
  // column, 1 + 4 + 7 = 12.
  math_MatMulVec(&v, &r, &a);
  math_MatTMulVec(&v, &t, &a);
  math_MatTMulVecFlipYZ(&v, &f, &a);
  EXPECT_EQ(r.x, 6.0f);
  EXPECT_EQ(t.x, 12.0f);
  // The flip negates y and z both going in and coming out: x is 1 - 4 - 7 = -10, and y is -(2 - 5
  // - 8) = 11.
  EXPECT_EQ(f.x, 1.0f - 4 - 7);
  EXPECT_EQ(f.y, -2.0f + 5 + 8);
  Matrix33 tr = a;
  math_MatTranspose(&tr);
  EXPECT_EQ(tr.at(0, 2), 7.0f);
  Matrix33 sr;
  // The three factors go to rows 0, 1 and 2, so the last cell becomes 10 * 3.
  math_MatScaleRows(&a, &sr, 1, 2, 3);
  EXPECT_EQ(sr.at(2, 2), 30.0f);
  EXPECT_EQ(math_Length2D(3, 4), 5.0f);
}
} // namespace
