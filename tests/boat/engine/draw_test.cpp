// draw_test.cpp -- the picture blit, the 2D primitive writers and the graphics helpers
// (depth modes, gamma, clipping, 2D polygon tests, screen modes, high scores).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"
#include "console/ee/heap.h"
#include "console/hw/gs_regs.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
namespace gs = console::hw::gs;

// The GIF packets of the pieces from quadword `from`: each tag with its data quadwords.
struct Packet
{
  // The low doubleword of a GIF tag holds NLOOP in bits 0-14 and PRIM in bits 47-57. regs is the
  // high doubleword, with one 4-bit register descriptor per item, lowest nibble first: 0x412 reads
  // as ST, RGBAQ, XYZF2.
  uint64_t tag, regs;
  std::vector<std::pair<uint64_t, uint64_t>> data;
  uint32_t Prim() const { return (tag >> 47) & 0x7FF; }
  uint32_t Nloop() const { return tag & 0x7FFF; }
  // Word w of data quadword q.
  uint32_t Word(size_t q, int w) const
  {
    // Words 0 and 1 sit in the first doubleword and 2 and 3 in the second, the odd word being the
    // upper half, so w = 3 is bits 32-63 of second.
    const uint64_t half = w < 2 ? data[q].first : data[q].second;
    return static_cast<uint32_t>(w % 2 ? half >> 32 : half);
  }
  float Float(size_t q, int w) const
  {
    // The bits are copied rather than converted: ST coordinates travel as raw IEEE floats.
    const uint32_t u = Word(q, w);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
};

// Walks the DMA chain written since `from`, tag by tag, then splits the data behind each tag into
// GIF packets. Tests take dmaPktCount() before a draw and pass it here, so they see that draw's
// packets and nothing earlier.
std::vector<Packet> Packets(uint32_t from)
{
  std::vector<Packet> out;
  const auto q = backtest::Quads(from);
  size_t i = 0;
  while (i < q.size())
  {
    // A DMA tag has its id in bits 28-30 and its quadword count in bits 0-15. Id 1 (cnt) carries
    // its data right behind the tag; for other ids one quadword is stepped over.
    const uint32_t id = (q[i].first >> 28) & 7, qwc = q[i].first & 0xFFFF;
    if (id != 1)
    {
      ++i;
      continue;
    }
    size_t j = i + 1;
    const size_t end = i + 1 + qwc;
    while (j < end)
    {
      Packet p{q[j].first, q[j].second, {}};
      // NREG is the top four bits of the tag, and 0 there stands for 16 registers.
      const uint32_t nreg = (p.tag >> 60) ? static_cast<uint32_t>(p.tag >> 60) : 16;
      // In packed mode each register takes a whole quadword. A triangle with NLOOP 3 and three
      // registers has 9 of them: vertex v has its ST at 3v, its colour at 3v + 1 and its position
      // at 3v + 2, which is how the tests index data.
      const size_t n = size_t{p.Nloop()} * nreg;
      ++j;
      // The test against end keeps a packet whose NLOOP promises more than the DMA block holds
      // from reading into the next tag.
      for (size_t k = 0; k < n && j < end; ++k, ++j)
        p.data.push_back(q[j]);
      out.push_back(p);
    }
    i = end;
  }
  return out;
}

// Builds a vertex with the fields the writers are tested on. Colour is a fixed grey of 200, so an
// expected colour that differs from it must come from the constant, sprite or text colour.
ScreenVertex SV(float x, float y, float z, float s, float t, float a = 255)
{
  ScreenVertex v{};
  v.x = x, v.y = y, v.z = z;
  v.r = v.g = v.b = 200;
  v.a = a;
  v.s0 = s, v.t0 = t;
  v.oow = 1;
  return v;
}

// Starts a test from a known display. The reset comes first because it chooses PAL or NTSC, and
// the clip window is set after the mode is opened, as it has to be again when a test opens another
// mode.
void OpenScreen(bool pal)
{
  backtest::Reset(pal);
  gfx_InitScreenState();
  gfx_OpenScreen(2);
  gfx_FullScreenClip();
  gfx_Init();
  ps2view_SetVideoMode(pal ? 1 : 0);
}

// Every pixel encodes its own place: column mod 32 in the low five bits, row mod 32 in bits 10-14.
// A shifted or unreversed row therefore gives a wrong colour; source (511, 7) is 7 << 10 | 31 =
// 0x1C1F.
std::vector<uint16_t> Picture16(int w, int h)
{
  std::vector<uint16_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>((y & 31) << 10 | (x & 31));
  return p;
}

// ---- blit -----------------------------------------------------------------------------------

TEST(BoatBlit, SixteenBitPicturesArePlacedForTheRealScreenUpsideDown)
{
  const struct
  {
    bool pal;
    // With 512 columns, x0 = 64 leaves 64 free on either side of the 640-wide NTSC screen, while
    // the 512-wide PAL screen has no margin.
    int x0, y0; // where the picture's last row lands as the first staging row written
  } cases[] = {{false, 64, 24}, {true, 0, 24}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.pal ? "PAL" : "NTSC");
    OpenScreen(c.pal);
    static uint16_t* pic = nullptr;
    const std::vector<uint16_t> p = Picture16(512, 400);
    pic = static_cast<uint16_t*>(console::ee::HeapAllocAligned(64, p.size() * 2));
    std::memcpy(pic, p.data(), p.size() * 2);
    // The capture is there to keep anything the blit prints out of the test output; the text is
    // dropped.
    testing::internal::CaptureStdout();
    gfx_BlitImage(pic, PICTURE_16BIT, 512, 400, 0, 0);
    testing::internal::GetCapturedStdout();
    const uint32_t* s = glide_StagingBuffer();
    ASSERT_NE(s, nullptr);
    // The row length must come from the current settings, since a staging row is 640 pixels on
    // NTSC and 512 on PAL.
    const int rowLen = GSettings.width;
    // Source row r goes to staging row 24 + 399 - r; source (x, r) to column x0 + x.
    const struct
    {
      int x, r;
    } probes[] = {{0, 0}, {5, 0}, {0, 399}, {511, 7}, {31, 200}};
    for (const auto& pr : probes)
    {
      const uint16_t px = p[static_cast<size_t>(pr.r) * 512 + pr.x];
      // Expands 5:5:5 to 8 bits a channel and swaps the ends: bits 10-14 go to the low byte and
      // bits 0-4 to bits 16-23. Source (31, 200) is 0x201F and must come out as 0xF80040.
      const uint32_t want = ((px >> 10) & 31u) << 3 | ((px >> 5) & 31u) << 11 | (px & 31u) << 19;
      EXPECT_EQ(s[(c.y0 + 399 - pr.r) * rowLen + c.x0 + pr.x], want) << pr.x << "," << pr.r;
    }
    EXPECT_EQ(s[(c.y0 - 1) * rowLen + c.x0], 0u) << "nothing above the picture";
    EXPECT_EQ(glide_PictureThisFrame, 1u);
    console::ee::HeapFree(pic);
    // Presenting ends the staging frame and the counter is zeroed by hand, so the next case again
    // expects exactly one picture.
    grBufferSwap(1);
    glide_PictureThisFrame = 0;
  }
}

TEST(BoatBlit, PixelsClippingAndFormats)
{
  OpenScreen(false);
  static uint16_t px16[2] = {0x7FFF, 0x001F};
  gfx_BlitImage(px16, PICTURE_16BIT, 2, 1, 100, 100);
  const uint32_t* s = glide_StagingBuffer();
  // A channel of 31 becomes 31 << 3 = 0xF8, not 0xFF, and the top byte stays 0. This small picture
  // lands exactly at (100, 100), without the offset the large ones get.
  EXPECT_EQ(s[100 * 640 + 100], 0x00F8F8F8u);
  EXPECT_EQ(s[100 * 640 + 101], 0x00F80000u);

  // 32-bit: copied as it is, no offsets or row reversal; 10 columns left of the window cut.
  static uint32_t px32[3 * 20];
  // Each pixel holds its own index, so a value read back names its source: 0x01000000 + 59 is row
  // 2, column 19, expected at x = 19 - 10 = 9.
  for (uint32_t i = 0; i < 60; ++i)
    px32[i] = 0x01000000u + i;
  gfx_BlitImage(px32, PICTURE_32BIT, 20, 3, -10, 0);
  s = glide_StagingBuffer();
  EXPECT_EQ(s[0], 0x01000000u + 10) << "drawn from x = 0 with the 11th column";
  EXPECT_EQ(s[2 * 640 + 9], 0x01000000u + 2 * 20 + 19);
  EXPECT_EQ(s[2 * 640 + 10], 0u);
  grBufferSwap(1);
  glide_PictureThisFrame = 0;

  // Neither format: nothing drawn, but the unlock still marks a picture for the frame.
  gfx_BlitImage(px32, 0x1, 20, 3, 0, 0);
  EXPECT_EQ(glide_PictureThisFrame, 1u);
  EXPECT_EQ(glide_StagingBuffer(), nullptr) << "nothing locked";
  grBufferSwap(1);
  glide_PictureThisFrame = 0;

  // Wholly outside the window: nothing at all, not even the depth-mode change.
  glide_LogOn(true);
  glide_Log().clear();
  // The mode is set before the second clear, so whatever the log holds afterwards was issued by
  // the two blits.
  gfx_SetDepthMode(1);
  glide_Log().clear();
  // These are the nearest positions with nothing visible: x = 640 starts one column past the right
  // edge, and 20 columns from x = -20 end at column -1.
  gfx_BlitImage(px32, PICTURE_32BIT, 20, 3, 640, 0);
  gfx_BlitImage(px32, PICTURE_32BIT, 20, 3, -20, 0);
  EXPECT_TRUE(glide_Log().empty());
  EXPECT_EQ(glide_StagingBuffer(), nullptr);
  glide_LogOn(false);
}

TEST(BoatBlit, TallSixteenBitPicturesStayInsideTheStagingFrame)
{
  // On a 512-high screen 448 - y - h goes negative: those rows would lie before the buffer.
  OpenScreen(true);
  gfx_OpenScreen(3); // 800 x 600: the window reaches past the real screen
  gfx_FullScreenClip();
  static std::vector<uint16_t> p;
  p = Picture16(512, 512);
  auto* pic = static_cast<uint16_t*>(console::ee::HeapAllocAligned(64, p.size() * 2));
  std::memcpy(pic, p.data(), p.size() * 2);
  gfx_BlitImage(pic, PICTURE_16BIT, 512, 512, 0, 0);
  EXPECT_TRUE(boat_fakes::GuardsIntact()) << "nothing written outside the level heap";
  const uint32_t* s = glide_StagingBuffer();
  ASSERT_NE(s, nullptr);
  // The first blit: voff = -64, source row r to staging row 447 - r; rows 448-511 of the
  // source would land above row 0 and are left out.
  const uint16_t px = p[static_cast<size_t>(100) * 512 + 3];
  // Row 100 lies in the part that is kept. Its pixel is (100 & 31) << 10 | 3 = 0x1003, expected in
  // staging row 347 as 0x180020.
  EXPECT_EQ(s[(447 - 100) * 512 + 3],
            ((px >> 10) & 31u) << 3 | ((px >> 5) & 31u) << 11 | (px & 31u) << 19);
  // Past the right and bottom edges of the real screen as well.
  gfx_BlitImage(pic, PICTURE_16BIT, 512, 512, 100, 300);
  EXPECT_TRUE(boat_fakes::GuardsIntact());
  console::ee::HeapFree(pic);
  grBufferSwap(1);
  glide_PictureThisFrame = 0;
}

// ---- writers --------------------------------------------------------------------------------

uint32_t Texel(uint32_t x, uint32_t y)
{
  // Red rises by 4 per column and green by 4 per row, which stays within a byte up to 64 x 64 (63
  // * 4 = 252). Alpha 0x80 is the GS value for 1.0.
  return 0x80000000u | (x * 4) | (y * 4) << 8;
}

// Writes a texture under the name, then downloads and binds it. The order matters, as the download
// asks for it by that name. It stays bound on return, so the next draw uses it.
TmuTexture* Bound(const char* name, uint32_t w, uint32_t h, bool translucent = false)
{
  static uint32_t data[4];
  backtest::WriteTexture(name, w, h, Texel, translucent);
  TmuTexture* t = tex_DownloadKind2(name, w, h, 0, data, nullptr, -1);
  tex_Bind(t);
  return t;
}

TEST(BoatWriters, PrimitivesColoursAndDepths)
{
  OpenScreen(false);
  ps2draw_SetConstantColor(0xFFFFFFFF);
  Bound("TSQUARE", 64, 64, true);
  ScreenVertex tri[3] = {SV(100, 100, 5000, 128, 64), SV(200, 100, 5000, 256, 64),
                         SV(100, 200, 5000, 128, 192)};
  uint32_t from = dmaPktCount();
  ps2draw_SprayQuads(tri);
  std::vector<Packet> p = Packets(from);
  // Selection, ZBUF masked, the triangle, ZBUF unmasked.
  ASSERT_GE(p.size(), 4u);
  // The primitive is taken from the end because the packet that unmasks depth follows it and the
  // selection ahead of it may vary in length.
  const Packet& prim = p[p.size() - 2];
  // In PRIM the low three bits are the shape, bit 4 is texturing and bit 6 blending. 0x53 is a
  // blended textured triangle; the opaque texture further down gives 0x13.
  EXPECT_EQ(prim.Prim(), 0x53u) << "translucent: blended";
  EXPECT_EQ(prim.Nloop(), 3u);
  EXPECT_EQ(prim.regs, 0x412u);
  EXPECT_EQ(prim.Word(1, 0), 127u) << "0xFFFFFFFF gives 127 in every channel";
  EXPECT_EQ(prim.Word(1, 3), 127u);
  EXPECT_EQ(prim.Float(0, 0), 0.5f) << "128 / 256 less the whole part of the minimum";
  EXPECT_EQ(prim.Float(3, 0), 1.0f);
  // Positions are 12.4 fixed point around the GS centre of 2048, hence the shift by 4. Screen y is
  // turned over by taking 240 - y.
  EXPECT_EQ(prim.Word(2, 0), static_cast<uint32_t>(2048 + ps2ScaleX(100 - 320)) << 4);
  EXPECT_EQ(prim.Word(2, 1), static_cast<uint32_t>(2048 + ps2ScaleY(240 - 100)) << 4);
  // XYZF2 keeps Z in bits 4-27 of this word, so this shift by 4 is a field position and not a
  // fraction.
  EXPECT_EQ(prim.Word(2, 2), 5000u << 4);
  // Bit 32 of ZBUF is the depth write mask. If it were not cleared afterwards, later draws would
  // leave no depth.
  EXPECT_EQ(p[p.size() - 3].data[0].first >> 32 & 1, 1u) << "depth writes masked before";
  EXPECT_EQ(p.back().data[0].first >> 32 & 1, 0u) << "and unmasked after";

  // A 64 x 32 texture divides s by 256 and t by 128.
  Bound("TWIDE", 64, 32);
  from = dmaPktCount();
  ps2draw_Particles(tri);
  p = Packets(from);
  EXPECT_EQ(p.back().Prim(), 0x13u);
  EXPECT_EQ(p.back().Float(0, 1), 0.5f) << "64 / 128";
  EXPECT_EQ(p.back().Float(6, 1), 1.5f) << "192 / 128";

  // Sprites: depths from the counter (64635, 64636 after a present), alpha 0xFF -> 127, the
  // menu sprite's coordinates clamped and written back.
  grBufferSwap(1);
  Bound("TSPRITE", 64, 64);
  // The colour is ARGB and every channel is halved for the GS, so red 0x10 is expected as 8.
  ps2draw_SpriteColor = 0xFF102030;
  ScreenVertex menu[3] = {SV(10, 10, 0, 1.2f, -0.5f), SV(50, 10, 0, 0.5f, 0.5f),
                          SV(10, 50, 0, 0.5f, 0.5f)};
  from = dmaPktCount();
  ps2draw_MenuSprite(menu);
  ps2draw_Sprite(tri);
  p = Packets(from);
  std::vector<const Packet*> sprites;
  int tests = 0;
  for (const Packet& k : p)
  {
    if (k.Prim() == 0x53)
      sprites.push_back(&k);
    // Descriptor 0xE is address + data: the register's address is in the low byte of the second
    // doubleword and its value in the first.
    if (k.regs == 0xE && !k.data.empty() && (k.data[0].second & 0xFF) == gs::GS_TEST_1)
      ++tests;
  }
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0]->Word(2, 2), 64635u << 4);
  EXPECT_EQ(sprites[1]->Word(2, 2), 64636u << 4);
  EXPECT_EQ(sprites[0]->Word(1, 3), 127u);
  EXPECT_EQ(sprites[0]->Word(1, 0), 0x10u >> 1);
  EXPECT_EQ(tests, 4) << "TEST_1 before and after each";
  EXPECT_FLOAT_EQ(menu[0].s0, 0.9999f);
  EXPECT_FLOAT_EQ(menu[0].t0, 0.0001f);
  // The menu sprite scales by 1.25 and truncates towards zero: 1.25 * (10 - 320) = -387.5 becomes
  // -387, giving 1661 before the shift.
  EXPECT_EQ(sprites[0]->Word(2, 0),
            static_cast<uint32_t>(2048 + static_cast<int>(1.25f * (10 - 320))) << 4);
  EXPECT_EQ(ps2draw_DepthCounter, 65037u);

  // Sky: four vertices or nothing; untextured without a bound texture.
  ScreenVertex sky[4] = {SV(0, 0, 0, 0, 0), SV(640, 0, 0, 256, 0), SV(640, 480, 0, 256, 256),
                         SV(0, 480, 0, 0, 256)};
  from = dmaPktCount();
  ps2draw_Sky(3, sky);
  EXPECT_EQ(dmaPktCount(), from);
  // Initialising the textures drops the bound one. PRIM 0x05 is then a triangle fan with neither
  // the texture nor the blend bit.
  tex_Init();
  ps2draw_Sky(4, sky);
  p = Packets(from);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].Prim(), 0x05u);
  EXPECT_EQ(p[0].Word(1, 3), 127u);

  // Text: a strip of four with the colour halved; nothing for an entry that is not loaded.
  TmuTexture* font = Bound("TFONT", 64, 64);
  from = dmaPktCount();
  ps2draw_TextGlyphs(font, 4, sky, 0xFF80FF40);
  p = Packets(from);
  EXPECT_EQ(p.back().Prim(), 0x54u);
  // Halving 0xFF80FF40 gives red 0x40, green 0x7F and blue 0x20; the odd 0xFF rounds down.
  EXPECT_EQ(p.back().Word(1, 0), 0x40u);
  EXPECT_EQ(p.back().Word(1, 1), 0x7Fu);
  EXPECT_EQ(p.back().Word(1, 2), 0x20u);
  // Text measures y from 224, half of a 448-line screen, where the triangles above use 240.
  EXPECT_EQ(p.back().Word(2, 1), static_cast<uint32_t>(2048 + ps2ScaleY(0 - 224)) << 4);
  // The port's entry is freed while the TmuTexture still exists, so the writer has to check the
  // entry and not just the pointer.
  texFree(font->portIndex);
  from = dmaPktCount();
  ps2draw_TextGlyphs(font, 4, sky, 0xFF80FF40);
  EXPECT_EQ(dmaPktCount(), from);

  // Line: untextured, antialiased, two registers.
  from = dmaPktCount();
  ps2draw_Line(&tri[0], &tri[1]);
  p = Packets(from);
  ASSERT_EQ(p.size(), 3u);
  // 0xC1 is a line with the antialiasing bit (7) and the blend bit (6). Registers 0x41 are RGBAQ
  // and XYZF2, so two vertices make four quadwords.
  EXPECT_EQ(p[1].Prim(), 0xC1u);
  EXPECT_EQ(p[1].regs, 0x41u);
  EXPECT_EQ(p[1].data.size(), 4u);
}

// ---- helpers --------------------------------------------------------------------------------

TEST(BoatGfxHelpers, DepthModesIssueOnlyChanges)
{
  backtest::Reset();
  gfx_Init();
  glide_LogOn(true);
  const char* f3 = "grDepthBufferFunction 3";
  const char* f7 = "grDepthBufferFunction 7";
  const char* m0 = "grDepthMask 0";
  const char* m1 = "grDepthMask 1";
  // The rows together fix what each mode means: 0 is function 7 with mask 0, 1 is function 3 with
  // mask 1, 2 is function 3 with mask 0, and 3 is function 7 with mask 1. When both differ, the
  // function is issued before the mask.
  const struct
  {
    int from, to;
    std::vector<std::string> calls;
  } cases[] = {
      {0, 3, {m1}},     {3, 0, {m0}},     {1, 2, {m0}}, {2, 1, {m1}},     {0, 2, {f3}},
      {2, 0, {f7}},     {1, 3, {f7}},     {3, 1, {f3}}, {0, 1, {f3, m1}}, {1, 0, {f7, m0}},
      {2, 3, {f7, m1}}, {3, 2, {f3, m0}}, {2, 2, {}},
  };
  for (const auto& c : cases)
  {
    // The starting mode is set first and its calls are cleared, so the log holds just the step
    // from one mode to the other.
    gfx_SetDepthMode(c.from);
    glide_Log().clear();
    EXPECT_EQ(gfx_SetDepthMode(c.to), c.from);
    EXPECT_EQ(glide_Log(), c.calls) << c.from << " -> " << c.to;
  }
  glide_Log().clear();
  // The setter returns the previous bias, and the bias is kept negated: 3 is stored and reported
  // as -3.
  EXPECT_EQ(gfx_SetDepthBias(3), 0);
  EXPECT_EQ(gfx_GetDepthBias(), -3);
  EXPECT_EQ(gfx_SetDepthBias(3), -3);
  EXPECT_EQ(glide_Log().size(), 1u) << "an unchanged bias issues nothing";
  // The setter returns the gamma in force before the call. The values 25 and -1 are refused, which
  // shows in the next calls still returning 1.0; 2.2 is the first to be kept.
  EXPECT_EQ(gfx_SetGamma(25.0f), 1.0f);
  EXPECT_EQ(gfx_SetGamma(-1.0f), 1.0f);
  EXPECT_EQ(gfx_SetGamma(2.2f), 1.0f);
  EXPECT_EQ(gfx_SetGamma(2.2f), 2.2f);
  EXPECT_EQ(glide_Log().back(), "grGammaCorrectionValue 2.2");
  glide_LogOn(false);
}

TEST(BoatGfxHelpers, SegmentClippingAndProjection)
{
  backtest::Reset();
  gfx_InitScreenState();
  gfx_OpenScreen(2);
  // Angles count 65536 to the full circle, so 16384 is the 90 degree view that puts the side
  // planes at x = z and x = -z.
  gfx_SetProjection(16384, 1000.0f);
  // Both ends behind the left plane (x below the view cone): rejected.
  float a[3] = {-100, 0, 10}, b[3] = {-50, 0, 10};
  EXPECT_EQ(gfx_ClipSegmentToFrustum(a, b), 0);
  // Crossing the right plane: cut at it (90 degrees: x = z).
  float c[3] = {0, 0, 10}, d[3] = {30, 0, 10};
  EXPECT_EQ(gfx_ClipSegmentToFrustum(c, d), 1);
  // The segment is clipped in place: the end outside moves to the plane, here from x = 30 to x =
  // 10 at z = 10, and the end inside is left alone.
  EXPECT_NEAR(d[0], 10.0f, 1e-4f);
  EXPECT_EQ(c[0], 0.0f);
  float s[2];
  const float onAxis[3] = {0, 0, 50};
  gfx_WorldToScreen(s, onAxis);
  EXPECT_FLOAT_EQ(s[0], -gfx_Projection.screenOffsetX);
  // World-space clipping through the eye of the current view.
  Xform v;
  xform_Translation(&v, -5, 0, 0); // the eye at x = 5
  view_SetXform(&v);
  float planes[4][3];
  gfx_RotatePlanesByView(planes, gfx_Projection.frustumNormals);
  // Seen from the eye at x = 5 the segment runs from 0 to 30 at depth 10. It is cut at 10, which
  // is 15 in world space.
  float e[3] = {5, 0, 10}, f[3] = {35, 0, 10};
  EXPECT_EQ(gfx_ClipWorldSegment(e, f, planes), 1);
  EXPECT_NEAR(f[0], 15.0f, 1e-4f);
  const float zero[4][3] = {};
  gfx_RotatePlanesByView(planes, zero);
  EXPECT_EQ(planes[0][0], 1.0f) << "a zero normal becomes (1, 0, 0)";
}

TEST(BoatGfxHelpers, PolygonTests)
{
  // The same square is given in both windings, as the answer must not depend on the direction of
  // the corners.
  const float square[8] = {0, 0, 0, 10, 10, 10, 10, 0};
  const float reversed[8] = {0, 0, 10, 0, 10, 10, 0, 10};
  const struct
  {
    const float* poly;
    float x, y;
    int inside;
  } points[] = {{square, 5, 5, 1},  {reversed, 5, 5, 1}, {square, 15, 5, 0},
                {square, -1, 5, 0}, {square, 5, -3, 0},  {reversed, 5, 12, 0}};
  for (const auto& p : points)
    EXPECT_EQ(gfx_PointInPolygon2D(4, p.poly, p.x, p.y), p.inside) << p.x << "," << p.y;
  // Edges 0 and 1 negative, 2 and 3 not: a leading run of negative edges is outside.
  const float tri[6] = {0, 0, 10, 0, 0, 10};
  // Counts grid points reported inside that lie outside the triangle. It does not count the
  // reverse, a point inside that is missed.
  int leading = 0;
  for (float x = -20; x <= 20; x += 1)
    for (float y = -20; y <= 20; y += 1)
      if (gfx_PointInPolygon2D(3, tri, x, y))
        leading += !(x >= 0 && y >= 0 && x + y <= 10);
  EXPECT_EQ(leading, 0) << "inside answers only for points inside";

  const float p1[2] = {0, 0}, p2[2] = {1, 1}, p3[2] = {0, 1}, p4[2] = {1, 0};
  // Zero is the answer for segments that cross, here at (0.5, 0.5). Parallel segments give 1 and
  // overlapping ones on the same line give 2, so the result cannot be read as a boolean.
  EXPECT_EQ(gfx_SegmentsIntersect2D(p1, p2, p3, p4), 0);
  const float q1[2] = {0, 0}, q2[2] = {2, 0}, q3[2] = {1, 0}, q4[2] = {3, 0};
  EXPECT_EQ(gfx_SegmentsIntersect2D(q1, q2, q3, q4), 2);
  const float r3[2] = {0, 1}, r4[2] = {2, 1};
  EXPECT_EQ(gfx_SegmentsIntersect2D(q1, q2, r3, r4), 1);

  const float inner[8] = {2, 2, 2, 4, 4, 4, 4, 2};
  const float across[8] = {5, -5, 5, 15, 6, 15, 6, -5};
  const float away[8] = {20, 20, 20, 30, 30, 30, 30, 20};
  // Overlap is about crossing edges: the bar passes through the square and counts, while a polygon
  // wholly inside does not. The inside test covers that case and accepts the two polygons in
  // either order.
  EXPECT_EQ(gfx_PolygonsOverlap2D(4, square, 4, across), 1);
  EXPECT_EQ(gfx_PolygonsOverlap2D(4, square, 4, inner), 0);
  EXPECT_EQ(gfx_PolygonInsidePolygon2D(4, square, 4, inner), 1);
  EXPECT_EQ(gfx_PolygonInsidePolygon2D(4, inner, 4, square), 1);
  EXPECT_EQ(gfx_PolygonInsidePolygon2D(4, square, 4, away), 0);
  // With no points the answer is 1, and the null pointer is not read.
  EXPECT_EQ(gfx_AllPointsInPolygon2D(4, square, 0, nullptr), 1);
  const float corners[8] = {0, 0, 0, 10, 10, 10, 10, 0};
  // Each pair is the vector from one corner to the next, so (0, 10) leads from (0, 0) to (0, 10),
  // and the last one closes the square.
  const float edges[8] = {0, 10, 10, 0, 0, -10, -10, 0};
  EXPECT_EQ(gfx_PointInQuad2D(corners, edges, 5, 5), 1);
  EXPECT_EQ(gfx_PointInQuad2D(corners, edges, 5, 11), 0);
  EXPECT_FLOAT_EQ(math_Average3(1, 2, 3), 0.33333334f * 6);
}

TEST(BoatGfxHelpers, ScreenModes)
{
  backtest::Reset();
  gfx_InitScreenState();
  EXPECT_EQ(gfx_ScreenMode(), -1);
  const uint32_t resets = boat_fakes::GrResets();
  EXPECT_EQ(gfx_OpenScreen(1), 0);
  int32_t w, h;
  gfx_GetScreenSize(&w, &h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 400);
  EXPECT_EQ(boat_fakes::GrResets(), resets + 1);
  // A mode that cannot be opened returns 6 and also leaves the earlier mode 1 closed.
  EXPECT_EQ(gfx_OpenScreen(4), 6);
  EXPECT_EQ(gfx_ScreenMode(), -1) << "no mode open";
  EXPECT_EQ(gfx_OpenScreen(2), 0);
  EXPECT_EQ(gfx_OpenScreen(-1), 0);
  EXPECT_EQ(gfx_ScreenMode(), -1);
}

TEST(BoatHiscores, LoadRankInsert)
{
  backtest::Reset();
  // A record is two words an entry, three letters with their terminator and then the time as a
  // float, with all entries of a track in a row. The times run from 60 to 150 in steps of 10.
  uint32_t* rec = boat_fakes::OperatorHiscores();
  for (int t = 0; t < HISCORE_TRACKS; ++t)
    for (int i = 0; i < HISCORE_ENTRIES; ++i)
    {
      const float time = 60.0f + 10.0f * static_cast<float>(i);
      std::memcpy(&rec[(t * HISCORE_ENTRIES + i) * 2], "ABC", 4);
      std::memcpy(&rec[(t * HISCORE_ENTRIES + i) * 2 + 1], &time, 4);
    }
  EXPECT_EQ(hiscore_LoadTables(), 1);
  EXPECT_EQ(hiscore_GetBestTime(4), 60.0f);
  EXPECT_EQ(hiscore_IsHighScore(4, 150.0f), 0) << "equal to entry 9";
  EXPECT_EQ(hiscore_IsHighScore(4, 149.0f), 1);
  EXPECT_EQ(hiscore_RankOfTime(4, 500.0f), -1);
  EXPECT_EQ(hiscore_RankOfTime(4, 70.0f), 2) << "an equal time goes after the existing one";
  const HiscoreEntry e = {{'Z', 'E', 'L', 0}, 71.0f};
  // The arguments are entry, rank and track. Entries from rank 2 on move down one place: 80 goes
  // from index 2 to 3, 140 from 8 to 9, and 150 is lost.
  hiscore_InsertEntry(&e, 2, 4);
  EXPECT_TRUE(hiscore_EntriesEqual(&hiscore_Tables[4][2], &e));
  EXPECT_EQ(hiscore_Tables[4][3].time, 80.0f);
  EXPECT_EQ(hiscore_Tables[4][9].time, 140.0f) << "the last entry falls out";
  HiscoreEntry copy{};
  hiscore_CopyEntry(&copy, &e);
  EXPECT_TRUE(hiscore_EntriesEqual(&copy, &e));
  EXPECT_EQ(hiscore_Tables[5][2].time, 80.0f) << "other tracks untouched";
}
} // namespace
