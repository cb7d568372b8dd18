// board_texture_test.cpp -- the video chip's texture units through the library's calls and
// the engine's direct register writes, on a fresh board each: the engine's colour path with
// its shades, the constant-colour mode, every format at each level, wrap and clamp, point and
// bilinear, colour tables switched between triangles, the reflection path, a cube in
// perspective across the screen's edge, blits with transparency, and what the units refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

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
constexpr uint32_t ENGINE_PATH = 0x0C600C09; // texture x (1 - shade), constant x texture alpha

using boardvideo::EngineVertex;
using boardvideo::Vertex;

// A texture made here: each level's texels from a function of (level, x, y).
struct Texture
{
  GrTexInfo info;
  std::vector<uint8_t> data;
};

template <typename F> Texture MakeTexture(int format, int large, int small, int aspect, F texel)
{
  Texture t;
  t.info = {small, large, aspect, format, nullptr};
  const int bpp = format >= GR_TEXFMT_ARGB_8332 ? 2 : 1;
  for (int lod = large; lod <= small; ++lod)
  {
    const int longer = 256 >> lod;
    const int steps = aspect < GR_ASPECT_1x1 ? GR_ASPECT_1x1 - aspect : aspect - GR_ASPECT_1x1;
    const int shorter = std::max(longer >> steps, 1);
    const int w = aspect <= GR_ASPECT_1x1 ? longer : shorter;
    const int h = aspect <= GR_ASPECT_1x1 ? shorter : longer;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
      {
        const uint32_t v = texel(lod, x, y);
        t.data.push_back(uint8_t(v));
        if (bpp == 2)
          t.data.push_back(uint8_t(v >> 8));
      }
  }
  t.info.data = t.data.data();
  return t;
}

class TextureTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(boardvideo::Open("virtual", [] { ADD_FAILURE() << "the board reset"; }));
    // The views' defaults: decal texture, texture alpha, unit 0 decal.
    guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
    guAlphaSource(GR_ALPHASOURCE_TEXTURE_ALPHA);
    grTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
    grTexCombineFunction(GR_TMU1, GR_TEXTURECOMBINE_DECAL);
    grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    grBufferClear(0x00000000, 0, 0xFFFF);
  }
  void TearDown() override { boardvideo::Close(); }
  static VideoChip& Chip() { return Current().chip(); }
  static uint16_t Px(int x, int y) { return boardvideo::BackPixel(x, y); }
  static void Load(int tmu, uint32_t at, const Texture& t)
  {
    grTexDownloadMipMap(tmu, at, GR_MIPMAPLEVELMASK_BOTH, &t.info);
    grTexSource(tmu, at, GR_MIPMAPLEVELMASK_BOTH, &t.info);
  }
  // A screen rectangle as two engine triangles, s and t from (s0, t0) to (s1, t1).
  static void Quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
                   float shade = 0, bool two = false)
  {
    EngineVertex a = Vertex(x0, y0, s0, t0, 1, shade), b = Vertex(x1, y0, s1, t0, 1, shade);
    EngineVertex c = Vertex(x1, y1, s1, t1, 1, shade), d = Vertex(x0, y1, s0, t1, 1, shade);
    auto draw = two ? grDrawTriangleTmu01 : grDrawTriangleTmu0;
    draw(&c, &b, &a);
    draw(&d, &c, &a);
  }
  static void ExpectPicture(const char* name)
  {
    grBufferSwap(0);
    Chip().ScanOut();
    EXPECT_EQ(golden::MatchGoldenPng(std::string("tests/board/golden/") + name + ".png",
                                     SCREEN_WIDTH, SCREEN_HEIGHT, Chip().Presented()),
              "");
  }
};

// A 565 texture of four quadrants: red, green, blue, white (opaque).
Texture Quadrants(int lod = GR_LOD_16)
{
  return MakeTexture(GR_TEXFMT_RGB_565, lod, lod, GR_ASPECT_1x1,
                     [lod](int, int x, int y)
                     {
                       const int half = (256 >> lod) / 2;
                       const bool right = x >= half, top = y >= half;
                       return uint32_t(!right && !top  ? 0xF800
                                       : right && !top ? 0x07E0
                                       : !right        ? 0x001F
                                                       : 0xFFFF);
                     });
}

TEST_F(TextureTest, TheEngineColourPathDarkensTheTextureByTheShade)
{
  Load(GR_TMU0, 0, Quadrants());
  cab_io_w32(CHIP + CHIP_COLOR_PATH, ENGINE_PATH);
  grConstantColorValue(0xFF000000);
  struct Case
  {
    float shade;
    uint16_t white; // the white quadrant's pixel
  } cases[] = {{0, 0x7FFF}, {128, Rgb555(127, 127, 127)}, {255, 0}};
  float x = 0;
  for (const Case& c : cases)
  {
    Quad(x, 0, x + 64, 64, 0, 0, 256, 256, c.shade);
    EXPECT_EQ(Px(int(x) + 48, 48), c.white) << "shade " << c.shade;
    x += 80;
  }
  EXPECT_EQ(Px(16, 16), 0x7C00) << "shade 0 shows the texture as it is";
  // The alpha is the constant's times the texture's: constant alpha 0 fails the test.
  grAlphaTestFunction(GR_CMP_GREATER);
  grAlphaTestReferenceValue(0);
  grConstantColorValue(0x00000000);
  Quad(300, 0, 364, 64, 0, 0, 256, 256);
  EXPECT_EQ(Px(340, 40), 0);
  grConstantColorValue(0xFF000000);
  Quad(300, 0, 364, 64, 0, 0, 256, 256);
  EXPECT_EQ(Px(340, 40), 0x7FFF);
  // As a picture: the three shades large, and a shade rising from 0 to 255 across a quad.
  for (int k = 0; k < 3; ++k)
    Quad(float(k) * 170, 90, float(k) * 170 + 160, 250, 0, 0, 256, 256, cases[k].shade);
  EngineVertex a = Vertex(0, 270, 0, 0, 1, 0), b = Vertex(512, 270, 256, 0, 1, 255);
  EngineVertex c = Vertex(512, 380, 256, 256, 1, 255), d = Vertex(0, 380, 0, 256, 1, 0);
  grDrawTriangleTmu0(&c, &b, &a);
  grDrawTriangleTmu0(&d, &c, &a);
  ExpectPicture("texture-engine-shades");
}

TEST_F(TextureTest, ConstantColourModeMultipliesTheTextureAndIgnoresTheShade)
{
  Load(GR_TMU0, 0, Quadrants());
  cab_io_w32(CHIP + CHIP_COLOR_PATH, ENGINE_PATH);
  grConstantColorValue(0xFF80FF00);
  guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_CCRGB);
  Quad(0, 0, 64, 64, 0, 0, 256, 256, 255);
  EXPECT_EQ(Px(48, 48), Rgb555(128, 255, 0)) << "white times the constant, shade or not";
  EXPECT_EQ(Px(16, 16), Rgb555(128, 0, 0));
  // Beside it the same texture in three constant colours, shades 0 and 255 alike.
  const uint32_t colours[] = {0xFFFFFFFF, 0xFF00C0FF, 0xFFFF4000};
  for (int k = 0; k < 3; ++k)
  {
    grConstantColorValue(colours[k]);
    Quad(100 + float(k) * 130, 40, 220 + float(k) * 130, 160, 0, 0, 256, 256, 0);
    Quad(100 + float(k) * 130, 200, 220 + float(k) * 130, 320, 0, 0, 256, 256, 255);
  }
  ExpectPicture("texture-constant-colour");
}
// Every format the units draw, as a texel of (level, x, y): a level's own hue, a checker of two
// shades, and in the formats with alpha a transparent column at x = 0.
uint32_t FormatTexel(int format, int lod, int x, int y)
{
  const bool dark = ((x >> 1) + (y >> 1)) & 1;
  const int hue = lod % 3; // red, green, blue by level
  const uint32_t c8 = dark ? 0x60 : 0xF0;
  const bool clear = x == 0;
  switch (format)
  {
  case GR_TEXFMT_RGB_332:
  case GR_TEXFMT_ARGB_8332:
  {
    const uint32_t r = hue == 0 ? c8 >> 5 : 1, g = hue == 1 ? c8 >> 5 : 1,
                   b = hue == 2 ? c8 >> 6 : 0;
    const uint32_t rgb = r << 5 | g << 2 | b;
    return format == GR_TEXFMT_RGB_332 ? rgb : rgb | (clear ? 0 : 0xFF00);
  }
  case GR_TEXFMT_ALPHA_8:
    return clear ? 0 : c8;
  case GR_TEXFMT_INTENSITY_8:
    return c8 - 0x20 * uint32_t(hue);
  case GR_TEXFMT_ALPHA_INTENSITY_44:
    return (clear ? 0 : 0xF0) | c8 >> 4;
  case GR_TEXFMT_YIQ_422:
  case GR_TEXFMT_AYIQ_8422:
  {
    // Intensity index from the checker, I and Q indices from the level.
    const uint32_t v = (dark ? 4u : 12u) << 4 | uint32_t(hue) << 2 | uint32_t(3 - hue);
    return format == GR_TEXFMT_YIQ_422 ? v : v | (clear ? 0 : 0xFF00);
  }
  case GR_TEXFMT_RGB_565:
  {
    const uint32_t c5 = c8 >> 3, c6 = c8 >> 2;
    return hue == 0 ? c5 << 11 : hue == 1 ? c6 << 5 : c5;
  }
  case GR_TEXFMT_ARGB_1555:
  {
    const uint32_t c5 = c8 >> 3;
    return (clear ? 0 : 0x8000) | (hue == 0 ? c5 << 10 : hue == 1 ? c5 << 5 : c5);
  }
  case GR_TEXFMT_ARGB_4444:
  {
    const uint32_t c4 = c8 >> 4;
    return (clear ? 0 : 0xF000) | (hue == 0 ? c4 << 8 : hue == 1 ? c4 << 4 : c4);
  }
  case GR_TEXFMT_ALPHA_INTENSITY_88:
    return (clear ? 0 : 0xFF00) | (c8 - 0x20 * uint32_t(hue));
  default:
    return 0;
  }
}

// A colour table: intensities rising, I towards red and Q towards blue, the other way in the
// second table.
GuNccTable Ncc(bool second)
{
  GuNccTable t{};
  for (int i = 0; i < 16; ++i)
    t.yRGB[i] = uint8_t(i * 16);
  for (int i = 0; i < 4; ++i)
  {
    const int16_t k = int16_t(i * 30 - 45);
    t.iRGB[i][0] = second ? int16_t(-k) : k;
    t.iRGB[i][1] = 0;
    t.iRGB[i][2] = second ? k : int16_t(-k);
    t.qRGB[i][0] = 0;
    t.qRGB[i][1] = second ? k : int16_t(-k);
    t.qRGB[i][2] = second ? int16_t(-k) : k;
  }
  return t;
}
TEST_F(TextureTest, EveryFormatAtEachLevelClampedAndWrappedPointAndBilinear)
{
  const int formats[] = {GR_TEXFMT_RGB_332,
                         GR_TEXFMT_YIQ_422,
                         GR_TEXFMT_ALPHA_8,
                         GR_TEXFMT_INTENSITY_8,
                         GR_TEXFMT_ALPHA_INTENSITY_44,
                         GR_TEXFMT_ARGB_8332,
                         GR_TEXFMT_AYIQ_8422,
                         GR_TEXFMT_RGB_565,
                         GR_TEXFMT_ARGB_1555,
                         GR_TEXFMT_ARGB_4444,
                         GR_TEXFMT_ALPHA_INTENSITY_88};
  const GuNccTable ncc = Ncc(false);
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_NCC0, &ncc);
  grBufferClear(0x00204020, 0, 0xFFFF);
  // Transparent texels show the ground through blending.
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE,
                       GR_BLEND_ZERO);
  uint32_t at = 0;
  float y = 4;
  for (const int format : formats)
  {
    SCOPED_TRACE(format);
    // 32 x 16 texels (2:1) down to 2 x 1: levels 3 to 7.
    const Texture t =
        MakeTexture(format, GR_LOD_32, GR_LOD_2, GR_ASPECT_2x1,
                    [format](int lod, int x, int yy) { return FormatTexel(format, lod, x, yy); });
    Load(GR_TMU0, at, t);
    at += grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &t.info);
    float x = 4;
    // Each level alone (the level-of-detail range pinned), the texture twice over (wrapped).
    const uint32_t lod_reg = CHIP + SELECT_UNIT0 + CHIP_TEXTURE_LOD;
    const uint32_t lod_word = cab_io_r32(lod_reg);
    for (int lod = GR_LOD_32; lod <= GR_LOD_2; ++lod)
    {
      cab_io_w32(lod_reg, (lod_word & ~0xFFFu) | uint32_t(lod) * 4 | uint32_t(lod) * 4 << 6);
      Quad(x, y, x + 40, y + 28, 0, 0, 512, 256);
      x += 44;
    }
    cab_io_w32(lod_reg, lod_word);
    // The whole texture by w: 1.5 times over, clamped, then bilinear wrapped and clamped.
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
    Quad(x, y, x + 40, y + 28, -64, -32, 320, 160);
    x += 44;
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    Quad(x, y, x + 40, y + 28, -64, -32, 320, 160);
    x += 44;
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
    Quad(x, y, x + 40, y + 28, -64, -32, 320, 160);
    x += 44;
    // Large on the screen: the largest level, magnified.
    Quad(x, y, x + 80, y + 28, 0, 0, 64, 32);
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
    y += 34;
  }
  ExpectPicture("texture-formats");
}

TEST_F(TextureTest, ColourTablesSwitchedBetweenTrianglesEachKeepTheirOwn)
{
  // One compressed texture, drawn with table 0, then table 1, then table 0 again: the unit's
  // two slots, as the engine alternates them so a new table never overwrites the one in use.
  const Texture t = MakeTexture(GR_TEXFMT_YIQ_422, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1,
                                [](int, int, int) { return uint32_t(8 << 4 | 3 << 2 | 0); });
  Load(GR_TMU0, 0x1000, t);
  const GuNccTable a = Ncc(false), b = Ncc(true);
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_NCC0, &a);
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_NCC1, &b);
  const uint32_t mode = CHIP + SELECT_UNIT0 + CHIP_TEXTURE_MODE;
  for (int k = 0; k < 3; ++k)
  {
    const uint32_t word = cab_io_r32(mode);
    cab_io_w32(mode, k == 1 ? word | 0x20 : word & ~0x20u);
    Quad(float(k) * 40, 0, float(k) * 40 + 32, 32, 0, 0, 256, 256);
  }
  // Y 128, I index 3 (+45 red, -45 blue in table 0), Q index 0 (+45 green, -45 blue).
  const uint16_t first = Rgb555(128 + 45, 128 + 45, 128 - 90);
  const uint16_t second = Rgb555(128 - 45, 128 - 45, 128 + 90);
  EXPECT_EQ(Px(10, 10), first);
  EXPECT_EQ(Px(50, 10), second);
  EXPECT_EQ(Px(90, 10), first);
  // A direct write of one table word changes only what reads that table.
  cab_io_w32(CHIP + SELECT_UNIT0 + CHIP_NCC_TABLE1 + 8, 0); // intensities 8-11 of table 1
  cab_io_w32(mode, cab_io_r32(mode) | 0x20);
  Quad(120, 0, 152, 32, 0, 0, 256, 256);
  EXPECT_EQ(Px(130, 10), Rgb555(0, 0, 90)) << "intensity 0 from the rewritten word";

  // As a picture: a texture using every index (intensity across, I and Q down), each quad's
  // two triangles with different tables, then both with the same.
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_NCC1, &b);
  const Texture ramp =
      MakeTexture(GR_TEXFMT_YIQ_422, GR_LOD_16, GR_LOD_16, GR_ASPECT_1x1,
                  [](int, int x, int y) { return uint32_t(x << 4 | (y >> 2 & 3) << 2 | (y & 3)); });
  Load(GR_TMU0, 0x2000, ramp);
  const uint32_t ramp_mode = cab_io_r32(mode);
  auto half = [&](int table, float x0, float y0, float x1, float y1, bool upper)
  {
    cab_io_w32(mode, table ? ramp_mode | 0x20 : ramp_mode & ~0x20u);
    EngineVertex p = Vertex(x0, y0, 0, 0), q = Vertex(x1, y0, 256, 0);
    EngineVertex r = Vertex(x1, y1, 256, 256), u = Vertex(x0, y1, 0, 256);
    if (upper)
      grDrawTriangleTmu0(&r, &q, &p);
    else
      grDrawTriangleTmu0(&u, &r, &p);
  };
  const int tables[][2] = {{0, 1}, {1, 0}, {0, 0}, {1, 1}};
  for (int k = 0; k < 4; ++k)
  {
    const float x0 = 8 + float(k) * 126, y0 = 100;
    half(tables[k][0], x0, y0, x0 + 118, y0 + 240, true);
    half(tables[k][1], x0, y0, x0 + 118, y0 + 240, false);
  }
  ExpectPicture("texture-ncc-tables");
}

TEST_F(TextureTest, TheReflectionPathAddsUnitOneByTheDetailFactor)
{
  // Unit 0: a dark red object texture; unit 1: a grey reflection.
  const Texture object = MakeTexture(GR_TEXFMT_RGB_565, GR_LOD_16, GR_LOD_16, GR_ASPECT_1x1,
                                     [](int, int, int) { return uint32_t(0x4000); });
  const Texture reflection = MakeTexture(GR_TEXFMT_RGB_565, GR_LOD_16, GR_LOD_16, GR_ASPECT_1x1,
                                         [](int, int, int) { return 0x8410u; });
  Load(GR_TMU0, 0, object);
  Load(GR_TMU1, 0, reflection);
  cab_io_w32(CHIP + CHIP_COLOR_PATH, ENGINE_PATH);
  grConstantColorValue(0xFF000000);
  const uint32_t mode = CHIP + SELECT_UNIT0 + CHIP_TEXTURE_MODE;
  cab_io_w32(mode, (cab_io_r32(mode) & 0xFFF) | 0x0827u << 16);
  struct Case
  {
    uint32_t detail_max;
    uint16_t expect;
  } cases[] = {{0, Rgb555(0x42, 0, 0)}, {240, Rgb555(0x42 + 0x7B, 0x82 * 241 / 256, 0x7B)}};
  float x = 0;
  for (const Case& c : cases)
  {
    cab_io_w32(CHIP + SELECT_UNIT0 + CHIP_TEXTURE_DETAIL, 0x1DF00 | c.detail_max);
    Quad(x, 0, x + 32, 32, 0, 0, 256, 256, 0, true);
    const uint16_t p = Px(int(x) + 10, 10);
    EXPECT_NEAR(p >> 10, c.expect >> 10, 1) << "detail max " << c.detail_max;
    EXPECT_NEAR(p >> 5 & 31, c.expect >> 5 & 31, 1) << "detail max " << c.detail_max;
    EXPECT_NEAR(p & 31, c.expect & 31, 1) << "detail max " << c.detail_max;
    x += 40;
  }

  // As a picture: a checked object under a striped reflection, with detail maximum 0, 120
  // and 240.
  const Texture checks =
      MakeTexture(GR_TEXFMT_RGB_565, GR_LOD_16, GR_LOD_16, GR_ASPECT_1x1,
                  [](int, int u, int v) { return ((u >> 2) + (v >> 2)) & 1 ? 0x4208u : 0x0210u; });
  const Texture stripes =
      MakeTexture(GR_TEXFMT_RGB_565, GR_LOD_16, GR_LOD_16, GR_ASPECT_1x1,
                  [](int, int u, int v) { return (u + v) % 8 < 3 ? 0xFFFFu : 0x2104u; });
  Load(GR_TMU0, 0x1000, checks);
  Load(GR_TMU1, 0x1000, stripes);
  cab_io_w32(mode, (cab_io_r32(mode) & 0xFFF) | 0x0827u << 16);
  x = 16;
  for (const uint32_t detail_max : {0u, 120u, 240u})
  {
    cab_io_w32(CHIP + SELECT_UNIT0 + CHIP_TEXTURE_DETAIL, 0x1DF00 | detail_max);
    Quad(x, 100, x + 150, 340, 0, 0, 256, 256, 0, true);
    x += 166;
  }
  ExpectPicture("texture-reflection");
}

TEST_F(TextureTest, ATexturedCubeInPerspectiveAcrossTheScreenEdge)
{
  grBufferClear(0x00302010, 0, 0xFFFF);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LEQUAL);
  grDepthMask(FXTRUE);
  const Texture t = MakeTexture(GR_TEXFMT_RGB_565, GR_LOD_64, GR_LOD_1, GR_ASPECT_1x1,
                                [](int lod, int x, int y)
                                {
                                  const int cell = std::max((256 >> lod) / 8, 1);
                                  const bool dark = ((x / cell) + (y / cell)) & 1;
                                  // A colour a level: white, yellow, cyan, magenta, ...
                                  const uint32_t light[] = {0xFFFF, 0xFFE0, 0x07FF, 0xF81F,
                                                            0xF800, 0x07E0, 0x001F};
                                  return dark ? 0x39E7u : light[(lod - GR_LOD_64) % 7];
                                });
  Load(GR_TMU0, 0x8000, t);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  cab_io_w32(CHIP + CHIP_COLOR_PATH, ENGINE_PATH);
  grConstantColorValue(0xFF000000);
  // A cube of side 2 turned about y and x, its centre at (2.2, 0.2, 5.5) from the eye.
  const float ay = -0.7f, ax = 0.4f;
  auto place = [&](float x, float y, float z, float s, float tt, float shade)
  {
    const float x1 = x * std::cos(ay) + z * std::sin(ay), z1 = -x * std::sin(ay) + z * std::cos(ay);
    const float y2 = y * std::cos(ax) - z1 * std::sin(ax),
                z2 = y * std::sin(ax) + z1 * std::cos(ax);
    const float cx = x1 + 2.2f, cy = y2 + 0.2f, cz = z2 + 5.5f;
    EngineVertex v = Vertex(256 + 443 * cx / cz, 192 + 443 * cy / cz, s, tt, cz, shade);
    return v;
  };
  // Faces as four corners (x, y, z), each with its shade.
  struct Face
  {
    float c[4][3];
    float shade;
  } faces[] = {
      {{{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, 0},
      {{{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}, 160},
      {{{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}}, 60},
      {{{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}}, 110},
      {{{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, 30},
      {{{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}, 200},
  };
  const float st[4][2] = {{0, 0}, {256, 0}, {256, 256}, {0, 256}};
  for (const Face& f : faces)
  {
    EngineVertex v[4];
    for (int i = 0; i < 4; ++i)
      v[i] = place(f.c[i][0], f.c[i][1], f.c[i][2], st[i][0], st[i][1], f.shade);
    grDrawTriangleTmu0(&v[2], &v[1], &v[0]);
    grDrawTriangleTmu0(&v[3], &v[2], &v[0]);
  }
  ExpectPicture("texture-cube");
}

TEST_F(TextureTest, BlitsAreQuadsWithTransparency)
{
  grBufferClear(0x00406080, 0, 0xFFFF);
  // A ring: opaque in its band, transparent (alpha 0) inside and out.
  const Texture ring = MakeTexture(
      GR_TEXFMT_ARGB_1555, GR_LOD_32, GR_LOD_32, GR_ASPECT_1x1,
      [](int, int x, int y)
      {
        const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const bool band = r > 8 && r < 15;
        return uint32_t(band ? 0x8000 | (x * 31 / 32) << 10 | (y * 31 / 32) << 5 | 0x1F : 0x7FFF);
      });
  Load(GR_TMU0, 0, ring);
  cab_io_w32(CHIP + CHIP_COLOR_PATH, ENGINE_PATH);
  grAlphaTestFunction(GR_CMP_GREATER);
  grAlphaTestReferenceValue(0);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE,
                       GR_BLEND_ZERO);
  // Transparency 0, 96 and 192: the constant colour's alpha 255 - t.
  float x = 40;
  for (const uint32_t transparency : {0u, 96u, 192u})
  {
    grConstantColorValue((255 - transparency) << 24);
    Quad(x, 100, x + 128, 228, 0, 0, 256, 256);
    x += 100; // overlapping the one before
  }
  EXPECT_EQ(Px(40 + 64, 164), Rgb555(0x40, 0x60, 0x80)) << "the ring's hole shows the ground";
  ExpectPicture("texture-blits");
}

TEST_F(TextureTest, WhatTheUnitsCannotDrawIsAFlatColourOrWraps)
{
  // A palette texture: not drawn, a flat colour and one trace line however often it is used.
  const Texture p8 = MakeTexture(GR_TEXFMT_P_8, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1,
                                 [](int, int x, int) { return uint32_t(x); });
  Load(GR_TMU0, 0, p8);
  Current().SetTrace(TRACE_VIDEO);
  testing::internal::CaptureStderr();
  Quad(0, 0, 16, 16, 0, 0, 256, 256);
  Quad(20, 0, 36, 16, 0, 0, 256, 256);
  const std::string err = testing::internal::GetCapturedStderr();
  Current().SetTrace(0);
  EXPECT_EQ(Px(4, 4), Rgb555(255, 0, 255));
  EXPECT_EQ(Px(24, 4), Rgb555(255, 0, 255));
  size_t lines = 0;
  for (size_t at = 0; (at = err.find("texture format 5 is not drawn", at)) != std::string::npos;
       ++at)
    lines++;
  EXPECT_EQ(lines, 1u) << err;

  // A 256 x 256 texture based 8 bytes below the top of unit 0's memory wraps to its start.
  const Texture big = MakeTexture(GR_TEXFMT_RGB_565, GR_LOD_256, GR_LOD_256, GR_ASPECT_1x1,
                                  [](int, int x, int) { return x < 4 ? 0xF800u : 0x001Fu; });
  grTexDownloadMipMap(GR_TMU0, 0x3FFFF8, GR_MIPMAPLEVELMASK_BOTH, &big.info);
  grTexSource(GR_TMU0, 0x3FFFF8, GR_MIPMAPLEVELMASK_BOTH, &big.info);
  Quad(40, 0, 296, 256, 0, 0, 256, 256);
  EXPECT_EQ(Px(41, 1), 0x7C00) << "the first texels at the top of memory";
  EXPECT_EQ(Px(45, 1), 0x001F) << "the rest from its start";
  EXPECT_EQ(Chip().Texels()[0], 0x1F) << "the download wrapped there too";

  // A level-of-detail range past the chip's: the 1 x 1 level.
  cab_io_w32(CHIP + SELECT_UNIT0 + CHIP_TEXTURE_LOD, 0xFFF);
  Quad(300, 0, 364, 64, 0, 0, 256, 256);
  EXPECT_EQ(Px(310, 10), Px(350, 50)) << "one texel over the whole quad";
}

TEST_F(TextureTest, TheDrawingThreadsChangeNoPixel)
{
  // The same frame drawn on 1, 2, 3 and 4 threads: textured, blended and depth-tested
  // triangles crossing every band's edge.
  auto frame = [](int threads)
  {
    Chip().SetDrawThreads(threads);
    grBufferClear(0x00102030, 0, 0xFFFF);
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthBufferFunction(GR_CMP_LEQUAL);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE,
                         GR_BLEND_ZERO);
    cab_io_w32(CHIP + CHIP_COLOR_PATH, ENGINE_PATH);
    grConstantColorValue(0xB0000000);
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    for (int i = 0; i < 300; ++i)
    {
      const float x = float((i * 37) % 480), y = float((i * 53) % 360), w = 1 + float(i % 9);
      EngineVertex a = Vertex(x, y, 0, 0, w, float(i % 256));
      EngineVertex b = Vertex(x + 90, y + 10, 256, 0, w * 2, 0);
      EngineVertex c = Vertex(x + 20, y + 130, 0, 256, w, 128);
      grDrawTriangleTmu0(&a, &b, &c);
    }
    const uint16_t* p = Chip().Buffer(Chip().Back());
    const uint16_t* d = Chip().Buffer(2);
    std::vector<uint16_t> pixels(p, p + size_t(FB_WIDTH) * FB_LINES);
    pixels.insert(pixels.end(), d, d + size_t(FB_WIDTH) * FB_LINES);
    return pixels;
  };
  Load(GR_TMU0, 0, Quadrants(GR_LOD_32));
  const std::vector<uint16_t> one = frame(1);
  for (const int threads : {2, 3, 4})
    EXPECT_TRUE(frame(threads) == one) << threads << " threads";
  size_t drawn = 0;
  for (size_t i = 0; i < size_t(FB_WIDTH) * SCREEN_HEIGHT; ++i)
    drawn += one[i] != Rgb555(0x10, 0x20, 0x30);
  EXPECT_GT(drawn, size_t(100000)) << "the frame covers most of the screen";
}
} // namespace
