// The meeting point of two 2D segments and the second colour state.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/gfx.h"
#include "engine/mesh3d.h"

TEST(SegmentsIntersect2D, MeetingPointOnlyWhenTheSegmentsMeet)
{
  struct Case
  {
    float p1[2], p2[2], p3[2], p4[2];
    int result;
    float mx, mz;
  };
  const Case cases[] = {
      {{0, 0}, {4, 0}, {1, -1}, {1, 3}, 0, 1, 0},   // crossing
      {{0, 0}, {2, 2}, {2, 0}, {0, 2}, 0, 1, 1},    // diagonals
      {{0, 0}, {4, 0}, {5, -1}, {5, 1}, 1, -9, -9}, // apart
      {{0, 0}, {4, 0}, {1, 0}, {3, 0}, 2, -9, -9},  // parallel, overlapping
  };
  for (const Case& c : cases)
  {
    float meet[2] = {-9, -9};
    EXPECT_EQ(gfx_SegmentsIntersect2D(c.p1, c.p2, c.p3, c.p4, meet), c.result);
    EXPECT_FLOAT_EQ(meet[0], c.mx);
    EXPECT_FLOAT_EQ(meet[1], c.mz);
    EXPECT_EQ(gfx_SegmentsIntersect2D(c.p1, c.p2, c.p3, c.p4), c.result);
  }
}

TEST(ColorState, TheTwinIsSetAndRestoredApart)
{
  mesh3d_SetColor(1, 0.5f, 0.25f, 2);
  mesh3d_SetAlpha(1);
  uint32_t saved[9], saved2[9];
  mesh3d_SaveColorState(saved);
  mesh3d_SetColor2(0.5f, 0.5f, 0.5f, 1);
  mesh3d_SetAlpha2(0.5f);
  mesh3d_SaveColorState2(saved2);
  EXPECT_FLOAT_EQ(mesh3d_ColorState.ambient[2], 2.0f);
  EXPECT_EQ(mesh3d_ColorState2.packedAlpha, 127u << 24);
  mesh3d_SetColor(0, 0, 0, 0);
  mesh3d_SetColor2(0, 0, 0, 0);
  mesh3d_RestoreColorState(saved);
  mesh3d_RestoreColorState2(saved2);
  EXPECT_FLOAT_EQ(mesh3d_ColorState.ambient[0], 0.5f);
  EXPECT_FLOAT_EQ(mesh3d_ColorState2.ambient[0], 0.5f);
  EXPECT_EQ(mesh3d_ColorState.packedAlpha, 255u << 24);
}
