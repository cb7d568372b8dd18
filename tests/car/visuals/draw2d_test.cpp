// draw2d_test.cpp -- the 2D draw layer: clipping, the source origin of clipped and mirrored
// pictures, texel centres and corners, depth layers, alpha and the colour byte order, against a
// recorder of the renderer's two rectangle writers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "car/core/rend2d.h"
#include "car/core/res.h"
#include "car/visuals/draw2d.h"

namespace
{
struct Fill
{
  int x0, y0, x1, y1, r, g, b, a;
  float depth;
};
struct Quad
{
  RectCorner c[4];
  uint32_t colour;
};
std::vector<Fill> s_fills;
std::vector<Quad> s_quads;
} // namespace

// Recorders of the renderer's packet writers (this test links no renderer).
void rend_FillRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha,
                   float depth)
{
  s_fills.push_back({x0, y0, x1, y1, red, green, blue, alpha, depth});
}
void rend_TexturedRect(PictureRecord*, int count, const RectCorner* corners, uint32_t colour)
{
  EXPECT_EQ(count, 4);
  Quad q{};
  std::memcpy(q.c, corners, sizeof q.c);
  q.colour = colour;
  s_quads.push_back(q);
}

namespace
{
class Draw2D : public ::testing::Test
{
protected:
  void SetUp() override
  {
    draw2d_EndFrame();
    draw2d_ResetColor();
    s_fills.clear();
    s_quads.clear();
    picture = {};
    picture.width = 100;
    picture.height = 50;
  }
  PictureRecord picture;
};

TEST_F(Draw2D, ClipIsLimitedToTheScreen)
{
  draw2d_SetClip(-10, -10, 700, 500);
  EXPECT_EQ(g_draw2d.clipX0, 0);
  EXPECT_EQ(g_draw2d.clipY0, 0);
  EXPECT_EQ(g_draw2d.clipX1, 639);
  EXPECT_EQ(g_draw2d.clipY1, 447);
  // An inverted rectangle is kept as it is and draws nothing.
  draw2d_SetClip(300, 10, 200, 20);
  const uint8_t white[4] = {255, 255, 255, 255};
  draw2d_FillRect(0, 0, 639, 447, white);
  draw2d_TexturedRect(&picture, 0, 0, 639, 447, 0, 0);
  EXPECT_TRUE(s_fills.empty());
  EXPECT_TRUE(s_quads.empty());
}

TEST_F(Draw2D, ClippedSidesMoveTheSourceOnlyWhereTheyShowIt)
{
  struct Case
  {
    const char* what;
    int state;
    int x0, x1;
    int clipX1;
    int sx;      // the source origin drawn from
    float left;  // the left vertices' x
    float right; // the right vertices' x
  };
  const Case cases[] = {
      {"left clipped", 0, -5, 20, 639, 5, 0, 20},
      {"left clipped, mirrored", D2D_MIRROR_X, -5, 20, 639, 0, 0, 20},
      {"right clipped", 0, 10, 40, 36, 0, 10, 36},
      {"right clipped, mirrored", D2D_MIRROR_X, 10, 40, 36, 4, 10, 36},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    s_quads.clear();
    draw2d_EndFrame();
    draw2d_SetState(c.state);
    draw2d_SetClip(0, 0, c.clipX1, 447);
    draw2d_TexturedRect(&picture, c.x0, 10, c.x1, 30, 0, 0);
    ASSERT_EQ(s_quads.size(), 1u);
    const Quad& q = s_quads[0];
    // Vertices: (x0, y1), (x1, y1), (x1, y0), (x0, y0).
    EXPECT_EQ(q.c[0].x, c.left);
    EXPECT_EQ(q.c[1].x, c.right);
    EXPECT_EQ(q.c[2].y, 10.0f);
    EXPECT_EQ(q.c[0].y, 30.0f);
    const float span = c.right - c.left;
    const float u0 = (c.sx + 0.5f) / 100.0f, u1 = (c.sx + span + 0.5f) / 100.0f;
    const bool mirrored = c.state & D2D_MIRROR_X;
    EXPECT_FLOAT_EQ(q.c[0].u, mirrored ? u1 : u0);
    EXPECT_FLOAT_EQ(q.c[1].u, mirrored ? u0 : u1);
  }
}

TEST_F(Draw2D, TopAndBottomFollowTheVerticalMirror)
{
  draw2d_SetClip(0, 20, 639, 40);
  draw2d_TexturedRect(&picture, 0, 14, 10, 46, 0, 3);
  draw2d_SetState(D2D_MIRROR_Y);
  draw2d_TexturedRect(&picture, 0, 14, 10, 46, 0, 3);
  ASSERT_EQ(s_quads.size(), 2u);
  // Plain: the top cut of 6 moves the origin; mirrored: the bottom cut of 6 does.
  EXPECT_FLOAT_EQ(s_quads[0].c[3].v, (3 + 6 + 0.5f) / 50.0f);
  EXPECT_FLOAT_EQ(s_quads[0].c[0].v, (3 + 6 + 20 + 0.5f) / 50.0f);
  EXPECT_FLOAT_EQ(s_quads[1].c[0].v, (3 + 6 + 0.5f) / 50.0f) << "bottom takes V0";
  EXPECT_FLOAT_EQ(s_quads[1].c[3].v, (3 + 6 + 20 + 0.5f) / 50.0f);
}

TEST_F(Draw2D, CornerAddressedPicturesLeaveOutTheHalfTexel)
{
  picture.pictureFlags = 0x20;
  draw2d_TexturedRect(&picture, 0, 0, 10, 10, 4, 2);
  ASSERT_EQ(s_quads.size(), 1u);
  EXPECT_FLOAT_EQ(s_quads[0].c[3].u, 4.0f / 100.0f);
  EXPECT_FLOAT_EQ(s_quads[0].c[1].u, 14.0f / 100.0f);
  EXPECT_FLOAT_EQ(s_quads[0].c[3].v, 2.0f / 50.0f);
}

TEST_F(Draw2D, DepthLayersAndFills)
{
  struct Case
  {
    bool layerInForce;
    int layer;
    float z; // what the renderer gets; it scales z <= 1 by 16777000
  };
  const Case cases[] = {{false, 0, 16777000.0f},
                        {true, 1, 1.0f},
                        {true, 65428, 1.0f / 65428.0f},
                        {true, 0, 16777000.0f}}; // a layer of 0 in force: no division
  for (const Case& c : cases)
  {
    s_quads.clear();
    draw2d_EndFrame();
    if (c.layerInForce)
      draw2d_SetDepthLayer(c.layer);
    draw2d_TexturedRect(&picture, 0, 0, 10, 10, 0, 0);
    ASSERT_EQ(s_quads.size(), 1u);
    for (const RectCorner& v : s_quads[0].c)
      EXPECT_FLOAT_EQ(v.z, c.z) << c.layer;
  }
  EXPECT_NEAR(16777000.0f * (1.0f / 65428.0f), 256.4f, 0.05f) << "a full-screen background";
  // A fill keeps the standard depth whatever the layer.
  draw2d_SetDepthLayer(3);
  const uint8_t colour[4] = {10, 20, 30, 40};
  draw2d_FillRect(5, 6, 7, 8, colour);
  ASSERT_EQ(s_fills.size(), 1u);
  EXPECT_EQ(s_fills[0].depth, 16777000.0f);
}

TEST_F(Draw2D, FillsPassTheFarCornersExclusiveAndTakeTheAlphaInForce)
{
  const uint8_t colour[4] = {0, 0, 0, 128};
  draw2d_SetClip(10, 10, 100, 100);
  draw2d_FillRect(0, 20, 200, 30, colour);
  draw2d_SetAlpha(64);
  draw2d_FillRect(0, 20, 200, 30, colour);
  ASSERT_EQ(s_fills.size(), 2u);
  EXPECT_EQ(s_fills[0].x0, 10);
  EXPECT_EQ(s_fills[0].x1, 101);
  EXPECT_EQ(s_fills[0].y1, 31);
  EXPECT_EQ(s_fills[0].a, 128);
  EXPECT_EQ(s_fills[1].a, 64);
}

TEST_F(Draw2D, ColoursReachTheRendererInItsByteOrder)
{
  const uint8_t colour[4] = {0x11, 0x22, 0x33, 0x44}; // red, green, blue, alpha
  draw2d_SetColor(colour);
  draw2d_TexturedRect(&picture, 0, 0, 4, 4, 0, 0);
  const uint8_t fill[4] = {0x55, 0x66, 0x77, 0x88};
  draw2d_FillRect(0, 0, 4, 4, fill);
  ASSERT_EQ(s_quads.size(), 1u);
  EXPECT_EQ(s_quads[0].colour, 0x44112233u) << "blue, green, red, alpha from the lowest byte";
  EXPECT_EQ(s_fills[0].r, 0x55);
  EXPECT_EQ(s_fills[0].b, 0x77);
  // The alpha in force replaces the draw colour's alpha and stays there.
  draw2d_SetAlpha(9);
  draw2d_TexturedRect(&picture, 0, 0, 4, 4, 0, 0);
  EXPECT_EQ(s_quads[1].colour >> 24, 9u);
  draw2d_ClearState(D2D_ALPHA);
  draw2d_TexturedRect(&picture, 0, 0, 4, 4, 0, 0);
  EXPECT_EQ(s_quads[2].colour >> 24, 9u);
  // The frame reset leaves the colour; ResetColor makes it opaque white.
  draw2d_EndFrame();
  EXPECT_EQ(g_draw2d.drawColor[2], 0x11);
  draw2d_ResetColor();
  EXPECT_EQ(g_draw2d.drawColor[0], 255);
}

TEST_F(Draw2D, PicturesWithoutSizeDrawNothing)
{
  for (auto [w, h] : {std::pair{0, 50}, std::pair{100, 0}})
  {
    picture.width = static_cast<uint16_t>(w);
    picture.height = static_cast<uint16_t>(h);
    draw2d_TexturedRect(&picture, 0, 0, 10, 10, 0, 0);
  }
  EXPECT_TRUE(s_quads.empty());
}
} // namespace
