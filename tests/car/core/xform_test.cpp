// xform_test.cpp -- view set-up and mirrors, the 3 x 4 products and the stacks' bounds.
#include <gtest/gtest.h>

#include <cstring>

#include "car/core/xform.h"

namespace
{
// Nine entries row by row. The view, the lighting matrix and their stacks are globals that outlive
// a test, so each test sets its own view first.
const Matrix33 kIdentity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// Goes through whatever view is current at the call, so the same point can give different results
// within one test.
Vec3 Point(Vec3 p)
{
  Vec3 out;
  xform_Point(&p, &out);
  return out;
}

TEST(CarXform, ViewsAndMirrors)
{
  struct Case
  {
    void (*set)(const Matrix33*);
    Vec3 want;
  };
  // The point's three coordinates differ, so a swapped axis shows as well as a wrong sign.
  const Case cases[] = {
      {xform_SetView, {1, 2, 3}},
      {xform_SetViewMirrorX, {-1, 2, 3}},
      {xform_SetViewMirrorY, {1, -2, 3}},
      {xform_SetViewMirrorXY, {-1, -2, 3}},
  };
  for (const Case& c : cases)
  {
    c.set(&kIdentity);
    const Vec3 got = Point({1, 2, 3});
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.z, c.want.z);
    Vec3 light, p{1, 2, 3};
    // In the MirrorX case the view gives x = -1 while this stays 1: the mirror's sign must not
    // reach the lighting matrix.
    xform_LightPoint(&p, &light);
    EXPECT_EQ(light.x, 1.0f) << "the lighting matrix starts as the identity";
  }
  // C is the transpose of the orientation: a rotation's columns become the view's rows.
  const Matrix33 rot{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
  xform_SetView(&rot);
  // Row 0 of the view is rot's first column, (0, -1, 0), so y is -1 here; without the transpose it
  // would be +1.
  const Vec3 got = Point({1, 0, 0});
  Vec3 want;
  const Vec3 p{1, 0, 0};
  xform_RotateBy(&rot, &p, &want);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  xform_TransposeView();
  EXPECT_EQ(Point({1, 0, 0}).y, 1.0f) << "transposed, the view applies the orientation's transpose";
}

TEST(CarXform, ProductsTranslateAndAddThePositionTerm)
{
  xform_SetView(&kIdentity);
  const float t[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0};
  xform_MulMatrix34(t);
  // The origin cancels rows 0 to 2, leaving row 3 alone.
  Vec3 o = Point({0, 0, 0});
  EXPECT_EQ(o.x, 1.0f);
  Vec3 lit, zero{0, 0, 0};
  xform_LightPoint(&zero, &lit);
  EXPECT_EQ(lit.x, 1.0f) << "the lighting matrix takes the object transform too";
  Vec3 dir, unit{0, 1, 0};
  xform_Vector(&unit, &dir);
  EXPECT_EQ(dir.x, 0.0f) << "vectors are not translated";
  // With row 3 now (1, 0, 0), the position term adds v_i times it to row i.
  const Vec3 v{0, 2, 0};
  xform_MulRotPos(t, &v);
  o = Point({0, 1, 0});
  EXPECT_EQ(o.x, 2.0f + 2.0f) << "row 3 (2, 0, 0) plus row 1's 2 from the position term";
  EXPECT_EQ(o.y, 1.0f);
}

TEST(CarXform, PushAndPopRestoreExactlyAndRefuseTheirBounds)
{
  const Matrix33 rot{{0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1}};
  xform_SetView(&rot);
  // Fractions that floats round, so undoing the products by arithmetic instead of restoring saved
  // copies could fail the byte compare.
  const float t[12] = {0.3f, 0.1f, 0.7f, 1, 0.2f, 0, 0.5f, 0.5f, 0.25f, 3, 4, 5};
  xform_MulMatrix34(t);
  const Matrix44 view = g_viewMatrix, light = g_lightMatrix;
  ASSERT_TRUE(xform_Push());
  xform_MulMatrix34(t);
  const Vec3 pos{1, 2, 3};
  xform_MulRotPos(t, &pos);
  ASSERT_TRUE(xform_Pop());
  EXPECT_EQ(std::memcmp(&g_viewMatrix, &view, sizeof view), 0);
  EXPECT_EQ(std::memcmp(&g_lightMatrix, &light, sizeof light), 0);

  EXPECT_FALSE(xform_Pop()) << "below the bottom";
  EXPECT_EQ(std::memcmp(&g_viewMatrix, &view, sizeof view), 0) << "a refused pop changes nothing";
  for (int i = 0; i < XFORM_STACK_DEPTH; ++i)
    ASSERT_TRUE(xform_Push()) << i;
  EXPECT_FALSE(xform_Push()) << "past 225";
  // Exactly as many pops as successful pushes: had the refused push moved a top, the stacks would
  // not end at their first entries.
  for (int i = 0; i < XFORM_STACK_DEPTH; ++i)
    ASSERT_TRUE(xform_Pop());
  EXPECT_EQ(g_viewStack.top, g_viewStack.entries);
  EXPECT_EQ(g_lightStack.top, g_lightStack.entries);
}
} // namespace
