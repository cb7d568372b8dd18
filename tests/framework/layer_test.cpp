// layer_test.cpp -- layers without the GS: formats and colour packing, placement, the text
// ring with colour escapes and word wrap, text measurement, draw order, the font data, and
// the controller and player records.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/ee/kernel.h"
#include "framework/source/fwmem.h"
#include "framework/source/ps2/PS2Framework.h"
#include "framework/source/ps2/builtin_font.h"

namespace
{
PS2Font& BuiltinFont()
{
  static PS2Font* font = []
  {
    console::ee::InitKernel();
    auto* f = new PS2Font();
    EXPECT_TRUE(f->Init(g_builtinFontData, g_builtinFontSize));
    return f;
  }();
  gLayerFont = font;
  return *font;
}

class LayerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    BuiltinFont();
    gScreenRect = MakeDesc(0, 0, 640, 448);
    gFullScreenRect = MakeDesc(0, 0, 640, 448);
  }
  int W(char c) { return BuiltinFont().m_pGlyphs[static_cast<uint8_t>(c)].width; }
};

TEST_F(LayerTest, FormatsBuffersAndPacking)
{
  PS2Layer pal(5, MakeDesc(0, 0, 320, 240), 0, 1);
  EXPECT_EQ(pal.m_nTexWidth, 512);
  EXPECT_EQ(pal.m_nTexWidthLog2, 9);
  EXPECT_EQ(pal.m_nTexHeight, 240);
  EXPECT_EQ(pal.m_nPitch, 512);
  EXPECT_EQ(pal.m_nGsFormat, 0x13);
  ASSERT_NE(pal.m_pPalette, nullptr);
  EXPECT_EQ(pal.PackColour(255, 128, 0), 0x80FFu);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pal.m_pBuffer) % 128, 0u);
  PS2Layer wide(5, MakeDesc(0, 0, 513, 8), 0, 1);
  EXPECT_EQ(wide.m_nTexWidth, 1024);
  PS2Layer direct(0, MakeDesc(0, 0, 64, 64), 0, 1);
  EXPECT_EQ(direct.PackColour(255, 255, 255), 0x7FFFu);
  EXPECT_EQ(direct.m_bAlpha, 0);
  EXPECT_EQ(direct.m_pPalette, nullptr);
  EXPECT_EQ(direct.m_nPitch, 128);
  PixelFormat f;
  f.SetFromCode(0x5550);
  EXPECT_EQ(f.shift[2], 0);
  EXPECT_EQ(f.shift[0], 10);
  EXPECT_EQ(f.bufferBits, 16);
  f.SetFromCode(-0x1555);
  EXPECT_EQ(f.shift[0], 0);
  EXPECT_EQ(f.shift[3], 15);
}

TEST_F(LayerTest, ColourRangesZeroToThirtyOne)
{
  PS2Layer text(7, MakeDesc(0, 0, 640, 480), 0, 1);
  text.SetTextColour(31);
  EXPECT_EQ(text.m_nTextColour, 31);
  text.SetTextBufferSize(64);
  text.Print("@\x1F"
             "A");
  ASSERT_EQ(text.TextCount(), 1);
  EXPECT_EQ(text.m_pTextItems[0].range, 31);
  // Range 32 would select palette entries past the end: refused (a fatal report).
  EXPECT_DEATH(text.SetTextColour(32), "Invalid colour range");
  EXPECT_DEATH(text.Print("@\x20"
                          "A"),
               "Invalid colour escape");
}

TEST_F(LayerTest, EscapesRingAndClear)
{
  PS2Layer text(7, MakeDesc(0, 0, 640, 480), 0, 1);
  text.SetTextBufferSize(4);
  text.Print("@@@\x03"
             "AB");
  // "@@" prints one at sign; "@\x03" selects range 3 (blue) for what follows.
  std::vector<std::pair<char, int>> items;
  for (int i = text.m_nTextOldest; i != text.m_nTextNext; i = (i + 1) % text.m_nTextCapacity)
    items.emplace_back(static_cast<char>(text.m_pTextItems[i].ch), text.m_pTextItems[i].range);
  EXPECT_EQ(items, (std::vector<std::pair<char, int>>{{'@', 7}, {'A', 3}, {'B', 3}}));
  // A ring of n keeps n - 1 items: the oldest goes.
  text.Print("C");
  EXPECT_EQ(text.TextCount(), 3);
  EXPECT_EQ(text.m_pTextItems[text.m_nTextOldest].ch, 'A');
  // An at sign at the very end selects range 0 and ends printing.
  text.Print("@");
  EXPECT_EQ(text.m_nTextColour, 0);
  text.ClearText();
  EXPECT_EQ(text.TextCount(), 0);
}

TEST_F(LayerTest, WordWrapMovesTheFinishedWord)
{
  // A layer just wide enough for "AAA" and a bit: "AAA BBB" wraps BBB.
  const int line = BuiltinFont().m_nLineHeight;
  const int aaa = 3 * (W('A') + 1);
  PS2Layer text(7, MakeDesc(0, 0, aaa + W(' ') + 4, 400), 0, 1);
  text.SetTextBufferSize(64);
  text.Print("AAA BBB CC");
  std::vector<int> xs, ys;
  for (int i = 0; i < text.m_nTextNext; i++)
  {
    xs.push_back(text.m_pTextItems[i].x);
    ys.push_back(text.m_pTextItems[i].y);
  }
  ASSERT_EQ(xs.size(), 8u);
  EXPECT_EQ(ys[0], 0);
  EXPECT_EQ(xs[3], 0) << "BBB begins the second line";
  EXPECT_EQ(ys[3], line);
  EXPECT_EQ(xs[6], 0) << "CC begins the third line";
  EXPECT_EQ(ys[6], 2 * line);
  // Without wrap everything stays on one line.
  PS2Layer nowrap(7, MakeDesc(0, 0, aaa + W(' ') + 4, 400), 0, 1);
  nowrap.SetTextBufferSize(64);
  nowrap.PrintNoWrap("AAA BBB CC");
  for (int i = 0; i < nowrap.m_nTextNext; i++)
    EXPECT_EQ(nowrap.m_pTextItems[i].y, 0);
  // A newline that would leave no room for the next line returns to the top.
  PS2Layer small(7, MakeDesc(0, 0, 640, 2 * line + 1), 0, 1);
  small.SetTextBufferSize(16);
  small.Print("A\nB\n");
  EXPECT_EQ(small.m_nCursorY, 0);
}

TEST_F(LayerTest, TextMeasurement)
{
  PS2Layer text(7, MakeDesc(0, 0, 640, 480), 0, 1);
  EXPECT_EQ(text.GetTextWidth("AB\nC"), std::max(W('A') + 1 + W('B'), 1 + W('C')));
  EXPECT_EQ(text.GetTextWidth("A\nBC"), std::max(W('A'), 1 + W('B') + 1 + W('C')));
  const int m = BuiltinFont().m_pGlyphs['M'].height;
  EXPECT_EQ(text.GetTextHeight(""), 0);
  EXPECT_EQ(text.GetTextHeight("x"), m);
  EXPECT_EQ(text.GetTextHeight("x\n"), 2 * m);
  EXPECT_EQ(W(' '), BuiltinFont().m_pGlyphs['M'].width >> 1);
}

TEST_F(LayerTest, PlacementAndKeepOnScreen)
{
  PS2Layer l(5, MakeDesc(0, 0, 320, 240), 0, 1);
  l.m_bFullScreen = 1;
  float sx, sy, x, y;
  l.GetScale(&sx, &sy);
  l.GetScreenOrigin(&x, &y);
  EXPECT_FLOAT_EQ(sx, 2.0f);
  EXPECT_FLOAT_EQ(sy, 448.0f / 240.0f);
  EXPECT_FLOAT_EQ(x, 0.0f);
  LayerDesc d = MakeDesc(0, 0, 200, 200);
  d.keepOnScreen = 1;
  d.Move(1000, -1000);
  EXPECT_EQ(d.left, 520);
  EXPECT_EQ(d.bottom, 180);
  LayerDesc free_desc = MakeDesc(0, 0, 200, 200);
  free_desc.Move(1000, -1000);
  EXPECT_EQ(free_desc.left, 1000);
}

TEST(FontData, SwappedDataReadsLikeNativeAndClamps)
{
  BuiltinFont();
  // A small font: 2 colours, glyph 'M' 10 x 36 at (0, 0), 36 rows.
  const uint32_t n = 2;
  std::vector<uint8_t> native(FontImageOffset(n) + 256 * 36, 0);
  std::memcpy(native.data(), "TONF", 4);
  const uint32_t ok = ORDER_OK;
  std::memcpy(native.data() + 4, &ok, 4);
  std::memcpy(native.data() + 8, &n, 4);
  const uint8_t pal[8] = {0, 0, 0, 0, 255, 255, 255, 255};
  std::memcpy(native.data() + 12, pal, 8);
  const uint16_t glyph[4] = {0, 0, 10, 36};
  std::memcpy(native.data() + FontGlyphOffset(n) + 8 * 'M', glyph, 8);
  const uint16_t sizes[2] = {36, 36};
  std::memcpy(native.data() + FontGlyphOffset(n) + 2048, sizes, 4);
  // The same data written the other way round.
  std::vector<uint8_t> swapped = native;
  auto swap16 = [&](size_t at) { std::swap(swapped[at], swapped[at + 1]); };
  auto swap32 = [&](size_t at)
  {
    std::swap(swapped[at], swapped[at + 3]);
    std::swap(swapped[at + 1], swapped[at + 2]);
  };
  swap32(4);
  swap32(8);
  for (size_t i = 0; i < 1026; i++)
    swap16(FontGlyphOffset(n) + 2 * i);
  for (std::vector<uint8_t>* data : {&native, &swapped})
  {
    auto* copy = static_cast<uint8_t*>(FwAlloc(data->size(), 16));
    std::memcpy(copy, data->data(), data->size());
    PS2Font f;
    ASSERT_TRUE(f.Init(copy, data->size()));
    EXPECT_EQ(f.m_nColours, 2);
    EXPECT_EQ(f.m_nLineHeight, 36);
    EXPECT_EQ(f.m_pGlyphs['M'].width, 10);
    EXPECT_EQ(f.m_pGlyphs[' '].width, 5);
    EXPECT_EQ(f.m_pPalette[0], 15);
    EXPECT_EQ(f.m_pPalette[4], 235);
    EXPECT_EQ(f.m_pPalette[7], 255);
    PS2Font again;
    EXPECT_TRUE(again.Init(copy, data->size()));
    EXPECT_EQ(again.m_pGlyphs, nullptr) << "initialised data is left alone";
    FwFree(copy);
  }
  // Refused: too many colours, data shorter than its image, a glyph outside the image.
  auto refused = [&](auto change)
  {
    std::vector<uint8_t> bad = native;
    change(bad);
    auto* copy = static_cast<uint8_t*>(FwAlloc(bad.size(), 16));
    std::memcpy(copy, bad.data(), bad.size());
    PS2Font f;
    const bool ok_init = f.Init(copy, bad.size());
    FwFree(copy);
    return !ok_init;
  };
  EXPECT_TRUE(refused([](std::vector<uint8_t>& b) { b[9] = 1; }));
  EXPECT_TRUE(refused([](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }));
  EXPECT_TRUE(refused(
      [n](std::vector<uint8_t>& b)
      {
        b[FontGlyphOffset(n) + 8 * 'A' + 4] = 10;  // width
        b[FontGlyphOffset(n) + 8 * 'A' + 6] = 200; // height: rows 0-199 of a 36-row image
      }));
  EXPECT_TRUE(refused([](std::vector<uint8_t>& b) { b[0] = 'X'; }));
}

TEST(BuiltinFontData, HasTheSymbolsAndLineHeight)
{
  PS2Font& f = BuiltinFont();
  EXPECT_EQ(f.m_nColours, 236);
  EXPECT_EQ(f.m_nLineHeight, 36);
  for (int c = 0x21; c <= 0x8C; c++)
  {
    EXPECT_GE(f.m_pGlyphs[c].width, 2) << c;
    EXPECT_LE(f.m_pGlyphs[c].width, 29) << c;
    EXPECT_EQ(f.m_pGlyphs[c].height, 36) << c;
    // The GS draws the image as a 256 x 256 texture: a glyph below row 256 shows as a gap.
    const FontGlyph& g = f.m_pGlyphs[c];
    EXPECT_LE(g.y + g.height, 256) << c;
    EXPECT_LE(g.x + g.width, 256) << c;
    int ink = 0;
    for (int y = g.y; y < g.y + g.height && y < f.m_nRows; y++)
      for (int x = g.x; x < g.x + g.width; x++)
        ink += f.m_pImage[y * 256 + x] != 0;
    EXPECT_GT(ink, 0) << c;
  }
  EXPECT_EQ(f.m_pPalette[3], 0) << "entry 0 is transparent";
}

TEST(Controllers, AnalogDeadZoneAndButtons)
{
  struct Case
  {
    int v, out;
    bool low, high;
  };
  const Case cases[] = {{0, 0, true, false},     {46, 64, true, false},    {47, 66, false, false},
                        {91, 128, false, false}, {165, 128, false, false}, {211, 192, false, false},
                        {212, 194, false, true}, {255, 254, false, true}};
  for (const Case& c : cases)
  {
    uint32_t b = 0;
    const int out = AnalogToButtons(c.v, 1, 2, b);
    EXPECT_EQ((b & 1) != 0, c.low) << c.v;
    EXPECT_EQ((b & 2) != 0, c.high) << c.v;
    EXPECT_EQ(out, c.out) << c.v;
  }
}
} // namespace
