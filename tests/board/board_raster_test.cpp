// board_raster_test.cpp -- the video chip's triangles through the library's calls, on a fresh
// board each: coverage and the fill rule, what is never drawn, depth with its function, mask
// and bias, the colour and alpha paths, the alpha test, blending, fog and the clip window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/glide/glide.h"
#include "board/video/raster.h"
#include "board/video/video_chip.h"
#include "tests/support/board_video.h"
#include "tests/support/golden.h"

namespace
{
using namespace board;

constexpr uint32_t CHIP = 0xA8000000;

class RasterTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(boardvideo::Open("virtual", [] { ADD_FAILURE() << "the board reset"; }));
    guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
    guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
    grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    grBufferClear(0, 0, 0xFFFF);
  }
  void TearDown() override { boardvideo::Close(); }
  static VideoChip& Chip() { return Current().chip(); }
  static uint16_t Px(int x, int y) { return boardvideo::BackPixel(x, y); }
  static uint16_t Depth(int x, int y) { return Chip().Buffer(2)[size_t(y) * FB_WIDTH + size_t(x)]; }
  static GrVertex V(float x, float y, float r, float g, float b, float a = 255, float oow = 1)
  {
    GrVertex v{};
    v.x = x;
    v.y = y;
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = a;
    v.oow = oow;
    return v;
  }
  static void Tri(const GrVertex& a, const GrVertex& b, const GrVertex& c)
  {
    grDrawTriangle(&a, &b, &c);
  }
  // A flat triangle of one colour (0-255 each) and alpha at 1/w.
  static void Flat(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t rgb,
                   float a = 255, float oow = 1)
  {
    const float r = float(rgb >> 16 & 0xFF), g = float(rgb >> 8 & 0xFF), b = float(rgb & 0xFF);
    Tri(V(x0, y0, r, g, b, a, oow), V(x1, y1, r, g, b, a, oow), V(x2, y2, r, g, b, a, oow));
  }
  // The back buffer shown, as scan-out presents it, against tests/board/golden/NAME.png.
  static void ExpectPicture(const char* name)
  {
    grBufferSwap(0);
    Chip().ScanOut();
    EXPECT_EQ(golden::MatchGoldenPng(std::string("tests/board/golden/") + name + ".png",
                                     SCREEN_WIDTH, SCREEN_HEIGHT, Chip().Presented()),
              "");
  }
  static size_t CountNonZero()
  {
    const uint16_t* p = Chip().Buffer(Chip().Back());
    size_t n = 0;
    for (size_t i = 0; i < size_t(FB_WIDTH) * FB_LINES; ++i)
      n += p[i] != 0;
    return n;
  }
};

TEST_F(RasterTest, TrianglesSharingAnEdgeCoverEachPixelOnce)
{
  // Added one onto the other, a pixel drawn twice shows twice the blue.
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO);
  struct Quad
  {
    float x0, y0, x1, y1, x2, y2, x3, y3; // split along 0-2
  } quads[] = {
      {10, 10, 60, 10, 60, 50, 10, 50},                       // on pixel corners
      {100.5f, 20.25f, 170.75f, 15, 160, 90.5f, 95, 70.125f}, // a crooked one
      {200, 100, 260, 100.5f, 260, 100.5f + 64, 200, 164},    // a nearly level top
      {300, 200, 340, 180, 380, 200, 340, 220},               // a diamond: level diagonal
  };
  for (const Quad& q : quads)
  {
    Flat(q.x0, q.y0, q.x1, q.y1, q.x2, q.y2, 0x000040);
    Flat(q.x0, q.y0, q.x2, q.y2, q.x3, q.y3, 0x000040);
  }
  // The level diagonal's other way round, and a fan of three about one point.
  Flat(300, 300, 340, 280, 380, 300, 0x000040);
  Flat(380, 300, 340, 320, 300, 300, 0x000040);
  Flat(450, 300, 470, 330, 490, 300, 0x000040);
  Flat(450, 300, 490, 300, 470, 270, 0x000040);
  size_t covered = 0;
  for (int y = 0; y < 384; ++y)
    for (int x = 0; x < 512; ++x)
    {
      const uint16_t p = Px(x, y);
      ASSERT_TRUE(p == 0 || p == 8) << "pixel " << x << "," << y << " drawn " << p / 8 << " times";
      covered += p != 0;
    }
  // 50 x 40 + the crooked quad's area + 60 x 64 + 40 x 40 x 2 diamonds + the fan
  EXPECT_NEAR(double(covered), 2000 + 4300.7 + 3840 + 1600 + 1600 + 1200, 40);
  // The square on pixel corners covers its pixels exactly.
  EXPECT_EQ(Px(10, 10), 8);
  EXPECT_EQ(Px(59, 49), 8);
  EXPECT_EQ(Px(60, 30), 0);
  EXPECT_EQ(Px(30, 50), 0);
}

TEST_F(RasterTest, WhatIsNeverDrawn)
{
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case
  {
    const char* what;
    float x0, y0, x1, y1, x2, y2, oow;
  } cases[] = {
      {"no area", 10, 10, 50, 50, 90, 90, 1},
      {"a point", 30, 30, 30, 30, 30, 30, 1},
      {"1/w of 0", 10, 10, 200, 10, 10, 200, 0},
      {"1/w below 0", 10, 10, 200, 10, 10, 200, -1},
      {"an infinite x", 10, 10, inf, 10, 10, 200, 1},
      {"a NaN y", 10, 10, 200, nan, 10, 200, 1},
      {"far outside the guard band", -1e9f, -1e9f, 1e9f, -1e9f, 0, 1e9f, 1},
  };
  const uint64_t dropped = Chip().Dropped();
  for (const Case& c : cases)
  {
    Flat(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 0xFFFFFF, 255, c.oow);
    EXPECT_EQ(CountNonZero(), 0u) << c.what;
  }
  EXPECT_EQ(Chip().Dropped(), dropped + 3) << "the chip drops what is not finite or far out";
  // Inside the guard band but off the screen's memory: only frame memory is written, and only
  // inside the clip window.
  Flat(-2000, -2000, 2000, -2000, 0, 2000, 0xFFFFFF);
  EXPECT_EQ(CountNonZero(), size_t(512) * 384);
}

TEST_F(RasterTest, GouraudColoursMeetTheVertices)
{
  Tri(V(0.5f, 1.5f, 255, 0, 0), V(256.5f, 1.5f, 0, 255, 0), V(0.5f, 256.5f, 0, 0, 255));
  EXPECT_EQ(Px(1, 2), 0x7C00) << "red by its vertex";
  EXPECT_EQ(Px(252, 2) >> 5 & 31, 31) << "nearly all green by its own";
  EXPECT_EQ(Px(1, 252) & 31, 31);
  EXPECT_EQ(Px(0, 2), 0) << "the left edge's pixels belong to the triangle on its left";
  // Halfway along the red-green edge: half of each.
  const uint16_t mid = Px(128, 2);
  EXPECT_NEAR(double(mid >> 10), 15.5, 1.0);
  EXPECT_NEAR(double(mid >> 5 & 31), 15.5, 1.0);
}

TEST_F(RasterTest, WBufferKeepsTheNearerWhateverTheOrderAndHonoursItsState)
{
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LEQUAL);
  grDepthMask(FXTRUE);
  // w = 10 red and w = 100 green, drawn in both orders at two places.
  Flat(0, 0, 100, 0, 0, 100, 0xFF0000, 255, 1.0f / 10);
  Flat(0, 0, 100, 0, 0, 100, 0x00FF00, 255, 1.0f / 100);
  Flat(200, 0, 300, 0, 200, 100, 0x00FF00, 255, 1.0f / 100);
  Flat(200, 0, 300, 0, 200, 100, 0xFF0000, 255, 1.0f / 10);
  EXPECT_EQ(Px(10, 10), 0x7C00);
  EXPECT_EQ(Px(210, 10), 0x7C00);
  EXPECT_EQ(Depth(10, 10), WDepth(1.0f / 10));
  EXPECT_LT(WDepth(1.0f / 10), WDepth(1.0f / 100));

  // Always passes; a mask off keeps the depth buffer as it was.
  grDepthBufferFunction(GR_CMP_ALWAYS);
  grDepthMask(FXFALSE);
  Flat(0, 0, 100, 0, 0, 100, 0x0000FF, 255, 1.0f / 1000);
  EXPECT_EQ(Px(10, 10), 0x001F);
  EXPECT_EQ(Depth(10, 10), WDepth(1.0f / 10));

  // A bias moves a coplanar triangle in front (LESS fails on equal depth without it).
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthMask(FXTRUE);
  Flat(200, 0, 300, 0, 200, 100, 0xFFFFFF, 255, 1.0f / 10);
  EXPECT_EQ(Px(210, 10), 0x7C00) << "equal depth is not less";
  grDepthBiasLevel(-8);
  Flat(200, 0, 300, 0, 200, 100, 0xFFFFFF, 255, 1.0f / 10);
  EXPECT_EQ(Px(210, 10), 0x7FFF);
  EXPECT_EQ(Depth(210, 10), WDepth(1.0f / 10) - 8);

  // As a picture: two triangles crossing in depth, a coplanar one in front only by its bias,
  // and one drawn through both with the function always passing and depth writes off.
  grDepthBiasLevel(0);
  grDepthBufferFunction(GR_CMP_LEQUAL);
  Tri(V(40, 140, 255, 0, 0, 255, 1.0f / 4), V(300, 160, 255, 255, 0, 255, 1.0f / 64),
      V(60, 370, 255, 0, 255, 255, 1.0f / 4));
  Tri(V(300, 140, 0, 255, 0, 255, 1.0f / 64), V(40, 260, 0, 255, 255, 255, 1.0f / 4),
      V(280, 370, 0, 0, 255, 255, 1.0f / 64));
  grDepthBufferFunction(GR_CMP_LESS);
  Flat(330, 140, 480, 140, 330, 290, 0x808080, 255, 1.0f / 30);
  Flat(330, 140, 480, 140, 330, 290, 0xFFFF00, 255, 1.0f / 30); // equal: not less
  grDepthBiasLevel(-8);
  Flat(330, 140, 430, 140, 330, 240, 0x0000FF, 255, 1.0f / 30); // in front by the bias
  grDepthBiasLevel(0);
  grDepthBufferFunction(GR_CMP_ALWAYS);
  grDepthMask(FXFALSE);
  Flat(20, 300, 500, 330, 20, 360, 0xFFFFFF, 255, 1.0f / 5000);
  ExpectPicture("raster-wbuffer");
}

TEST_F(RasterTest, WDepthGrowsWithWAndItsTopBitsIndexTheFogTable)
{
  uint32_t last = 0;
  for (float w = 1.0f; w < 60000.0f; w *= 1.01f)
  {
    const uint32_t d = WDepth(1.0f / w);
    ASSERT_GE(d, last) << "at w " << w;
    last = d;
  }
  EXPECT_EQ(WDepth(1.0f), 0u);
  EXPECT_EQ(WDepth(0.5f), 1u << 12) << "w = 2 starts the second octave";
  for (int i = 0; i < 64; ++i)
  {
    const float w = guFogTableIndexToW(i);
    EXPECT_FLOAT_EQ(w, FogIndexToW(i));
    EXPECT_EQ(WDepth(1.0f / (w * 1.0001f)) >> 10, uint32_t(i)) << "entry " << i;
  }
  EXPECT_FLOAT_EQ(guFogTableIndexToW(0), 1.0f);
  EXPECT_FLOAT_EQ(guFogTableIndexToW(5), 16.0f / 7);
  EXPECT_FLOAT_EQ(guFogTableIndexToW(63), 262144.0f / 5);
}

TEST_F(RasterTest, AlphaBlendingMixesByItsFactors)
{
  struct Case
  {
    int src, dst;
    uint32_t expect; // over a dark red ground (0x100000 in 5-bit red 16), white at alpha 64
  } cases[] = {
      {GR_BLEND_ONE, GR_BLEND_ZERO, 0x7FFF},
      {GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, 0x5108}, // 1/4 white, 3/4 ground
      {GR_BLEND_ZERO, GR_BLEND_ONE, 0x4000},
      {GR_BLEND_ONE, GR_BLEND_ONE, 0x7FFF},
      {GR_BLEND_SRC_ALPHA, GR_BLEND_ONE, 0x6108},
      {GR_BLEND_DST_COLOR, GR_BLEND_ZERO, 0x4000}, // white x ground
  };
  float x = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.src << "/" << c.dst);
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
    Flat(x, 0, x + 64, 0, x, 64, 0x840000);
    grAlphaBlendFunction(c.src, c.dst, GR_BLEND_ONE, GR_BLEND_ZERO);
    Flat(x, 0, x + 64, 0, x, 64, 0xFFFFFF, 64);
    EXPECT_EQ(Px(int(x) + 5, 5), c.expect);
    x += 80;
  }
  // The engine's blend of a shaded ramp of alpha over stripes, beside its alpha test.
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  for (int i = 0; i < 8; ++i)
    Flat(float(i) * 64, 100, float(i) * 64 + 32, 100, float(i) * 64, 380,
         i % 2 ? 0x2040C0 : 0xC0A020);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE,
                       GR_BLEND_ZERO);
  Tri(V(0, 120, 255, 255, 255, 0), V(512, 120, 255, 0, 0, 255), V(0, 240, 255, 255, 255, 0));
  grAlphaTestFunction(GR_CMP_GREATER);
  grAlphaTestReferenceValue(128);
  Tri(V(0, 260, 255, 255, 255, 0), V(512, 260, 0, 255, 0, 255), V(0, 380, 255, 255, 255, 0));
  ExpectPicture("raster-blend-alpha-test");
}

TEST_F(RasterTest, AlphaTestDropsWhatFailsItsReference)
{
  grAlphaTestFunction(GR_CMP_GREATER);
  grAlphaTestReferenceValue(0);
  // Alpha from 0 at the left to 255 at the right: the left column fails.
  Tri(V(0, 0, 255, 255, 255, 0), V(0, 64, 255, 255, 255, 0), V(256, 0, 255, 255, 255, 255));
  EXPECT_EQ(Px(0, 0), 0) << "alpha 0 is not greater than 0";
  EXPECT_EQ(Px(100, 0), 0x7FFF);
  grAlphaTestReferenceValue(200);
  Flat(300, 0, 364, 0, 300, 64, 0xFF0000, 150);
  EXPECT_EQ(Px(310, 10), 0);
  grAlphaTestFunction(GR_CMP_ALWAYS);
  Flat(300, 0, 364, 0, 300, 64, 0xFF0000, 150);
  EXPECT_EQ(Px(310, 10), 0x7C00);
}

TEST_F(RasterTest, TableFogTakesTheFogColourWithW)
{
  uint8_t table[64];
  // Linear from w = 16 (none) to w = 256 (all), as a track's fog is built.
  for (int i = 0; i < 64; ++i)
  {
    const float w = guFogTableIndexToW(i);
    table[i] = uint8_t(w <= 16 ? 0 : w >= 256 ? 255 : 255 * (w - 16) / (256 - 16));
  }
  grFogTable(table);
  grFogColorValue(0x0000FF);
  grFogMode(GR_FOG_WITH_TABLE);
  struct Case
  {
    float w;
    int blue_min, blue_max;
  } cases[] = {{8, 0, 0}, {16, 0, 1}, {136, 14, 17}, {256, 30, 31}, {4000, 31, 31}};
  int x = 0;
  for (const Case& c : cases)
  {
    Flat(float(x), 0, float(x) + 16, 0, float(x), 16, 0xFF0000, 255, 1.0f / c.w);
    const uint16_t p = Px(x + 2, 2);
    EXPECT_GE(p & 31, c.blue_min) << "w " << c.w;
    EXPECT_LE(p & 31, c.blue_max) << "w " << c.w;
    EXPECT_NEAR(double((p >> 10) + (p & 31)), 30.5, 0.5) << "red gives way to blue, w " << c.w;
    x += 20;
  }
  grFogMode(GR_FOG_DISABLE);
  Flat(0, 0, 16, 0, 0, 16, 0xFF0000, 255, 1.0f / 4000);
  EXPECT_EQ(Px(2, 2), 0x7C00);

  // As a picture: floors going away from w 10 to w 1000, under the linear table and then under
  // an exponential one, 255 (1 - e^(-w / 100)).
  grBufferClear(0, 0, 0xFFFF);
  auto floor = [](float x0)
  {
    Tri(V(x0, 380, 255, 128, 0, 255, 1.0f / 10), V(x0 + 240, 380, 0, 255, 128, 255, 1.0f / 10),
        V(x0 + 120, 40, 255, 255, 255, 255, 1.0f / 1000));
  };
  grFogMode(GR_FOG_WITH_TABLE);
  floor(10);
  uint8_t expo[64];
  for (int i = 0; i < 64; ++i)
    expo[i] = uint8_t(std::lround(255 * (1 - std::exp(-guFogTableIndexToW(i) / 100))));
  grFogTable(expo);
  floor(262);
  EXPECT_LT(Px(130, 200) & 31, Px(382, 200) & 31) << "the exponential fog starts sooner";
  ExpectPicture("raster-fog-linear-exp");
}

TEST_F(RasterTest, TheClipWindowBoundsEveryTriangle)
{
  grClipWindow(100, 50, 200, 150);
  Flat(-100, -100, 600, -100, -100, 600, 0xFFFFFF);
  EXPECT_EQ(CountNonZero(), size_t(100) * 100);
  EXPECT_EQ(Px(100, 50), 0x7FFF);
  EXPECT_EQ(Px(199, 149), 0x7FFF);
  EXPECT_EQ(Px(200, 149), 0);
  EXPECT_EQ(Px(99, 50), 0);
}

TEST_F(RasterTest, TheFrameBufferReadsBackWhatWasDrawn)
{
  // Drawn on threads, read through the chip's window as the board's image reads it: the
  // read lock names the buffer, and the triangles before are drawn first.
  Chip().SetDrawThreads(4);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_ALWAYS);
  grDepthMask(FXTRUE);
  Flat(0, 0, 64, 0, 0, 64, 0xFF0000, 255, 1.0f / 10);
  GrLfbInfo info{};
  ASSERT_TRUE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_555,
                        GR_ORIGIN_LOWER_LEFT, FXFALSE, &info));
  const uint32_t lfb = CHIP + CHIP_LFB, line = 5 * FB_STRIDE_BYTES;
  EXPECT_EQ(cab_io_r32(lfb + line + 4), 0x7C007C00u) << "pixels 2 and 3 of line 5, red";
  EXPECT_EQ(cab_io_r32(lfb + line + 200), 0u) << "past the triangle";
  const auto* direct = static_cast<const uint16_t*>(info.lfbPtr);
  EXPECT_EQ(direct[5 * FB_WIDTH + 2], 0x7C00) << "the library's pointer shows the same";
  ASSERT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER));
  // The shown buffer: the clear's black until a swap shows the red.
  grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER, 0, GR_ORIGIN_LOWER_LEFT, FXFALSE, &info);
  EXPECT_EQ(cab_io_r32(lfb + line + 4), 0u);
  grBufferSwap(0);
  EXPECT_EQ(cab_io_r32(lfb + line + 4), 0x7C007C00u);
  // Bits 6-7 of the write mode at 2: the depth buffer; at 3: nothing.
  const uint32_t mode = cab_io_r32(CHIP + CHIP_LFB_MODE) & ~(3u << LFB_READ_SHIFT);
  cab_io_w32(CHIP + CHIP_LFB_MODE, mode | 2u << LFB_READ_SHIFT);
  EXPECT_EQ(cab_io_r32(lfb + line + 4) & 0xFFFF, WDepth(1.0f / 10));
  cab_io_w32(CHIP + CHIP_LFB_MODE, mode | 3u << LFB_READ_SHIFT);
  EXPECT_EQ(cab_io_r32(lfb + line + 4), 0u);
}

TEST_F(RasterTest, ColourPathSelectsItsInputsAsTheLibrarySetsThem)
{
  grConstantColorValue(0x80102030);
  struct Case
  {
    int function;
    uint16_t expect; // over iterated (255, 128, 0)
  } cases[] = {
      {GR_COLORCOMBINE_ZERO, 0},
      {GR_COLORCOMBINE_CCRGB, Rgb555(0x10, 0x20, 0x30)},
      {GR_COLORCOMBINE_ITRGB, Rgb555(255, 128, 0)},
      {GR_COLORCOMBINE_ONE, 0x7FFF},
  };
  for (const Case& c : cases)
  {
    guColorCombineFunction(c.function);
    Flat(0, 0, 16, 0, 0, 16, 0xFF8000);
    EXPECT_EQ(Px(2, 2), c.expect) << "function " << c.function;
  }
  // The constant alpha through the alpha path, seen by blending it onto white.
  guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
  guAlphaSource(GR_ALPHASOURCE_CC_ALPHA);
  Flat(0, 0, 16, 0, 0, 16, 0xFFFFFF);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  Flat(0, 0, 16, 0, 0, 16, 0xFFFFFF, 0);
  EXPECT_EQ(Px(2, 2), Rgb555(128, 128, 128)) << "alpha 0x80 from the constant, not 0";
  EXPECT_EQ(cab_io_r32(CHIP + CHIP_COLOR_PATH) >> 27 & 1, 0u) << "no texture is read";
}
TEST_F(RasterTest, AGouraudSceneWithDepthFogAndBlending)
{
  grBufferClear(0x00102040, 0, 0xFFFF);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LEQUAL);
  grDepthMask(FXTRUE);
  // Two triangles passing through each other: w from 4 to 64 across the one, 64 to 4 across
  // the other, so each is in front over half of the crossing.
  Tri(V(40, 40, 255, 0, 0, 255, 1.0f / 4), V(300, 60, 255, 255, 0, 255, 1.0f / 64),
      V(60, 340, 255, 0, 255, 255, 1.0f / 4));
  Tri(V(300, 40, 0, 255, 0, 255, 1.0f / 64), V(40, 200, 0, 255, 255, 255, 1.0f / 4),
      V(280, 320, 0, 0, 255, 255, 1.0f / 64));
  // A strip going away from w 20 to w 2000 in a linear fog from 20 to 200.
  uint8_t table[64];
  for (int i = 0; i < 64; ++i)
  {
    const float w = guFogTableIndexToW(i);
    table[i] = uint8_t(w <= 20 ? 0 : w >= 200 ? 255 : 255 * (w - 20) / (200 - 20));
  }
  grFogTable(table);
  grFogColorValue(0x00C0C0C0);
  grFogMode(GR_FOG_WITH_TABLE);
  Tri(V(340, 20, 255, 128, 0, 255, 1.0f / 20), V(500, 20, 255, 128, 0, 255, 1.0f / 20),
      V(420, 370, 255, 128, 0, 255, 1.0f / 2000));
  grFogMode(GR_FOG_DISABLE);
  // Half-transparent white over both, depth writes off, always passing.
  grDepthBufferFunction(GR_CMP_ALWAYS);
  grDepthMask(FXFALSE);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE,
                       GR_BLEND_ZERO);
  Tri(V(20, 250, 255, 255, 255, 0), V(480, 250, 255, 255, 255, 255),
      V(250, 380, 255, 255, 255, 128));
  ExpectPicture("raster-gouraud-depth-fog");
}

#if defined(__SSE__)
TEST_F(RasterTest, PixelsHangNeitherOnTheDrawingThreadNorOnItsFloatingPointMode)
{
  // The board's image runs the processor toward zero with denormals flushed (0xFFC0); the
  // chip's pixels are the same whether it draws them at the command, on its threads, or on
  // the image's thread in that mode, and the flags its sums raise stay its own.
  constexpr unsigned HOST = 0x1F80, IMAGE = 0xFFC0;
  struct Case
  {
    int threads;
    unsigned flush_mode;
  };
  std::vector<uint16_t> first;
  for (const Case c : {Case{1, HOST}, Case{4, HOST}, Case{4, IMAGE}, Case{2, IMAGE}})
  {
    Chip().SetDrawThreads(c.threads);
    grBufferClear(0x00102040, 0, 0xFFFF);
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    grDepthBufferFunction(GR_CMP_LEQUAL);
    grDepthMask(FXTRUE);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE,
                         GR_BLEND_ZERO);
    // Slanted fans over the whole screen: depth and colour steps of no short binary fraction.
    for (int k = 0; k < 24; ++k)
    {
      auto v = [&](float x, float y, float z)
      {
        GrVertex g = V(x, y, 255 * z, 97 + 3.3f * float(k), 255 - 255 * z, 160 + 3.7f * float(k));
        g.ooz = 65535 * z;
        return g;
      };
      const float t = float(k) / 24;
      Tri(v(3 + 17.3f * float(k), 1.7f, 0.013f + 0.9f * t),
          v(509.1f, 190.3f + 7.9f * float(k), 0.37f), v(11.9f, 383.3f, 0.971f - 0.9f * t));
    }
    // Drawn now, in the mode the case names.
    _mm_setcsr(c.flush_mode);
    Chip().Flush();
    EXPECT_EQ(_mm_getcsr(), c.flush_mode) << c.threads << " threads";
    _mm_setcsr(HOST);
    std::vector<uint16_t> pixels(Chip().Buffer(Chip().Back()),
                                 Chip().Buffer(Chip().Back()) + size_t(FB_WIDTH) * FB_LINES);
    pixels.insert(pixels.end(), Chip().Buffer(2), Chip().Buffer(2) + size_t(FB_WIDTH) * FB_LINES);
    if (first.empty())
      first = pixels;
    else
    {
      size_t differ = 0;
      for (size_t i = 0; i < pixels.size(); ++i)
        differ += pixels[i] != first[i];
      EXPECT_EQ(differ, 0u) << c.threads << " threads, mode 0x" << std::hex << c.flush_mode;
    }
  }
}
#endif
} // namespace
