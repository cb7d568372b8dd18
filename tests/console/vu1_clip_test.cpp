// vu1_clip_test.cpp -- the microprogram stand-ins' clipper: what a triangle keeps of itself
// against the guard-band frustum, the attributes carried to each cut, and a plane set of the
// caller's own.
#include <gtest/gtest.h>

#include <cmath>

#include "console/ee/vu1_clip.h"

namespace
{
namespace ee = console::ee;

struct Vertex
{
  float clip[4];
  float shade; // lerped beside the position
};

Vertex At(float x, float y, float z, float shade)
{
  return {{x, y, z, 1.0f}, shade};
}

struct Case
{
  const char* name;
  Vertex a, b, c;
  int count; // below 3: nothing left
};

TEST(Vu1Clip, KeepsWhatLiesInsideTheFrustum)
{
  const Case cases[] = {
      {"inside", At(-0.5f, -0.5f, 0, 0), At(0.5f, -0.5f, 0, 1), At(0, 0.5f, 0, 2), 3},
      {"touching a plane", At(-1, -0.5f, 0, 0), At(0.5f, -0.5f, 0, 1), At(0, 0.5f, 0, 2), 3},
      {"one corner past x = w", At(-0.5f, 0, 0, 0), At(3, 0, 0, 1), At(-0.5f, 0.5f, 0, 2), 4},
      {"two corners past z = w", At(0, 0, 0, 0), At(0, 0, 2, 1), At(0.5f, 0, 2, 2), 3},
      {"across a frustum corner", At(0, 0, 0, 0), At(3, 0, 0, 1), At(0, 3, 0, 2), 4},
      {"two corners cut off", At(-3, 0, 0, 0), At(3, 0, 0, 1), At(0, 0.5f, 0, 2), 5},
      {"wholly past y = -w", At(0, -2, 0, 0), At(1, -3, 0, 1), At(-1, -2, 0.5f, 2), 0},
      {"behind the near plane", At(0, 0, -2, 0), At(1, 0, -3, 1), At(0, 1, -2, 2), 0},
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.name);
    Vertex fan[ee::VU1_CLIP_ROOM<6>];
    const int count = ee::Vu1ClipFrustum(k.a, k.b, k.c, fan);
    ASSERT_EQ(k.count, count < 3 ? 0 : count);
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(0u, ee::Vu1ClipOutside(fan[i].clip)) << "vertex " << i;
  }
}

TEST(Vu1Clip, CarriesEveryMemberToTheCut)
{
  // The edge a-b leaves through x = w a third of its way along: the cut holds a third of b's
  // shade; the edge b-c comes back at the same x.
  Vertex fan[ee::VU1_CLIP_ROOM<6>];
  const int count = ee::Vu1ClipFrustum(At(0, 0, 0, 0), At(3, 0, 0, 30), At(0, 0.5f, 0, 60), fan);
  ASSERT_EQ(4, count);
  EXPECT_FLOAT_EQ(1.0f, fan[1].clip[0]);
  EXPECT_FLOAT_EQ(10.0f, fan[1].shade);
  EXPECT_FLOAT_EQ(1.0f, fan[2].clip[0]);
  EXPECT_FLOAT_EQ(50.0f, fan[2].shade);
  EXPECT_FLOAT_EQ(0.5f * (2.0f / 3.0f), fan[2].clip[1]);
}

TEST(Vu1Clip, CutsAgainstTheCallersOwnPlanes)
{
  // One plane, x >= 1, in the view space of a caller whose vertices have no w.
  struct View
  {
    float pos[3];
  };
  View fan[ee::VU1_CLIP_ROOM<1>];
  const int count = ee::Vu1ClipTriangle<1>(View{{0, 0, 0}}, View{{2, 0, 0}}, View{{2, 2, 0}}, fan,
                                           [](const View& v, int) { return v.pos[0] - 1.0f; });
  ASSERT_EQ(4, count);
  const float want[4][2] = {{1, 0}, {2, 0}, {2, 2}, {1, 1}};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_FLOAT_EQ(want[i][0], fan[i].pos[0]) << "vertex " << i;
    EXPECT_FLOAT_EQ(want[i][1], fan[i].pos[1]) << "vertex " << i;
  }
}
} // namespace
