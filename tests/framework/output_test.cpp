// output_test.cpp -- layers drawn through the GS and read back from the drawn buffer, compared
// exactly with small checked-in PNGs: an 8-bit layer with its palette, a 16-bit layer with
// alpha, text with word wrap and colours, and layers in depth order.
//
// UPDATE_GOLDEN=1 rewrites tests/framework/golden/*.png (run from the project root); look at
// the pictures before committing them.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/hw/gs.h"
#include "framework/source/ps2/PS2Framework.h"
#include "framework/source/ps2/builtin_font.h"
#include "tests/framework/fw_test_support.h"

namespace
{
using fwtest::DrawAndRead;
using fwtest::ExpectGolden;
using fwtest::Fw;
using fwtest::ReadDrawBuffer;

class OutputTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Fw().DestroyLayers();
    gScreenRect = MakeDesc(0, 0, 640, 448);
  }
  void TearDown() override { Fw().DestroyLayers(); }

  // A layer placed 1:1 on the display at (x, y).
  Layer* Place(int type, int w, int h, int x, int y, int depth)
  {
    Layer* l = Fw().CreateLayer(type, MakeDesc(0, 0, w, h), depth, 1);
    l->m_virtualRect = MakeDesc(0, 0, 640, 448);
    l->m_destRect = MakeDesc(x, y, x + w, y + h);
    return l;
  }
};

TEST_F(OutputTest, PalettedLayer)
{
  Layer* l = Place(5, 32, 16, 4, 4, 0);
  for (int i = 0; i < 256; i++)
  {
    uint8_t* e = l->m_pPalette + 4 * i;
    e[0] = static_cast<uint8_t>(i * 8);
    e[1] = static_cast<uint8_t>(255 - i * 8);
    e[2] = static_cast<uint8_t>(i < 16 ? 255 : 0);
    e[3] = 255;
  }
  uint8_t* px = l->GetBuffer();
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++)
      px[y * l->m_nPitch + x] = static_cast<uint8_t>((x + y) & 31);
  // Entry 8 and entry 16 trade CLUT places: a layer using both shows them in their own colours.
  ExpectGolden("paletted", 40, 24, DrawAndRead(40, 24));
}

TEST_F(OutputTest, DirectColourLayerWithAlphaBit)
{
  Layer* l = Place(2, 32, 16, 4, 4, 0);
  auto* px = reinterpret_cast<uint16_t*>(l->GetBuffer());
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++)
      px[y * (l->m_nPitch / 2) + x] = static_cast<uint16_t>(
          l->PackColourAlpha(x * 8, y * 16, 128, (x / 4 + y / 4) % 2 ? 255 : 0));
  ExpectGolden("direct16", 40, 24, DrawAndRead(40, 24));
}

TEST_F(OutputTest, TextWithWrapAndColours)
{
  Layer* l = Fw().CreateLayer(7, MakeDesc(0, 0, 150, 200), 0, 1);
  l->m_virtualRect = MakeDesc(0, 0, 640, 448);
  l->SetTextBufferSize(256);
  l->Print("Wrap @\x01red@\x07 and @\x03"
           "blue@\x07 words");
  ExpectGolden("text_wrap", 160, 120, DrawAndRead(160, 120));
}

TEST_F(OutputTest, DepthOrder)
{
  auto solid = [](Layer* l, uint8_t r, uint8_t g, uint8_t b)
  {
    l->m_pPalette[0] = r;
    l->m_pPalette[1] = g;
    l->m_pPalette[2] = b;
    l->m_pPalette[3] = 255;
    uint8_t* px = l->GetBuffer();
    for (int y = 0; y < 16; y++)
      std::memset(px + y * l->m_nPitch, 0, 16);
  };
  // Greater depth on top; of two equal depths the older is on top (drawn last).
  solid(Place(5, 16, 16, 0, 0, 5), 255, 0, 0);
  solid(Place(5, 16, 16, 8, 8, 9), 0, 255, 0);
  solid(Place(5, 16, 16, 16, 0, 1), 0, 0, 255);
  solid(Place(5, 16, 16, 12, 4, 9), 255, 255, 0);
  ExpectGolden("depth_order", 32, 24, DrawAndRead(32, 24));
  Layer** order = Fw().GetVisibleLayers();
  std::vector<int> depths;
  for (Layer** p = order; *p; p++)
    depths.push_back((*p)->m_nDepth);
  EXPECT_EQ(depths, (std::vector<int>{1, 5, 9, 9}));
}

// A composition both buffers hold is not drawn again; any change to what its sprites read, or
// anything else drawn on the GS, draws it anew, and the picture read back is the same either way.
TEST_F(OutputTest, AnUnchangedCompositionIsDrawnOnlyIntoBothBuffers)
{
  Layer* pic = Place(5, 16, 16, 0, 0, 1);
  Layer* text = Fw().CreateLayer(7, MakeDesc(0, 0, 150, 200), 2, 1);
  text->m_virtualRect = MakeDesc(0, 0, 640, 448);
  text->SetTextBufferSize(64);
  text->Print("A");
  const uint8_t white_blue[8] = {255, 255, 255, 255, 0, 0, 255, 255};
  std::memcpy(pic->m_pPalette, white_blue, 8);
  for (int y = 0; y < 16; y++)
    std::memset(pic->GetBuffer() + y * pic->m_nPitch, 0, 16);
  const console::hw::gs::Gs& gs = console::ee::GsDevice();
  const struct
  {
    const char* what;
    std::function<void()> change;
    bool shows; // in the corner read back
  } cases[] = {
      {"a pixel", [&] { pic->GetBuffer()[3] = 1; }, true},
      {"a palette entry", [&] { pic->m_pPalette[4] = 200; }, true},
      {"the placement", [&] { pic->m_destRect.Move(2, 0); }, true},
      {"the text", [&] { text->Print("B"); }, true},
      {"a hidden layer", [&] { pic->m_bHidden = 1; }, true},
      {"another drawing", [&] { Fw().ClearScreen(0); }, false},
  };
  for (const auto& c : cases)
  {
    DrawAndRead(24, 16);
    DrawAndRead(24, 16);
    const std::vector<uint32_t> held = DrawAndRead(24, 16);
    const uint64_t pixels = gs.PixelsDrawn();
    EXPECT_EQ(DrawAndRead(24, 16), held) << c.what;
    EXPECT_EQ(gs.PixelsDrawn(), pixels) << c.what << ": an unchanged composition drawn again";
    c.change();
    const uint64_t before = gs.PixelsDrawn();
    const std::vector<uint32_t> next = DrawAndRead(24, 16);
    EXPECT_GT(gs.PixelsDrawn(), before) << c.what << " not drawn";
    EXPECT_EQ(next != held, c.shows) << c.what;
    EXPECT_EQ(DrawAndRead(24, 16), next) << c.what << ": the other buffer";
  }
}

// A composition whose layer pixels changed in a few rows draws only those rows again, over the
// buffer that holds the composition before last; each picture equals the whole composition
// drawn afresh. A layer that blends over what lies below is drawn whole.
TEST_F(OutputTest, ChangedRowsAloneAreDrawnAgainWithTheSamePicture)
{
  enum Kind
  {
    OPAQUE16,            // a 16-bit layer without alpha, scaled up
    PALETTE_UNDER_BLEND, // an opaque palette, a translucent layer inside it
    TRANSLUCENT,         // a translucent layer alone: drawing it again changes the picture
  };
  const struct
  {
    const char* what;
    Kind kind;
    bool clear;
    std::vector<int> rows[3]; // texel rows changed for the three pictures after the first
    bool by_rows;
  } cases[] = {
      {"opaque, no clear", OPAQUE16, false, {{5}, {5, 20}, {47}}, true},
      {"opaque over a clear", OPAQUE16, true, {{0}, {0, 30}, {12, 13, 14}}, true},
      {"more runs than bands", OPAQUE16, false, {{0, 9, 18, 27, 36, 45}, {4}, {}}, true},
      {"opaque palette below", PALETTE_UNDER_BLEND, false, {{9}, {9, 33}, {47}}, true},
      {"translucent", TRANSLUCENT, false, {{5}, {5, 20}, {47}}, false},
  };
  PS2Framework& fw = Fw();
  for (const auto& c : cases)
  {
    fw.DestroyLayers();
    Layer* l = fw.CreateLayer(c.kind == OPAQUE16 ? 0 : 5, MakeDesc(0, 0, 64, 48), 1, 1);
    l->m_virtualRect = MakeDesc(0, 0, 640, 448);
    // Scaled by 1.9 and 1.8: each screen row filters two texel rows.
    l->m_destRect = MakeDesc(10, 7, 10 + 122, 7 + 86);
    Layer* over = nullptr;
    for (int i = 0; i < 256 && l->m_pPalette; i++)
    {
      uint8_t* e = l->m_pPalette + 4 * i;
      e[0] = static_cast<uint8_t>(i * 3);
      e[1] = static_cast<uint8_t>(255 - i);
      e[2] = static_cast<uint8_t>(i * 7);
      e[3] = c.kind == TRANSLUCENT ? 100 : 255;
    }
    if (c.kind == PALETTE_UNDER_BLEND)
    {
      over = fw.CreateLayer(5, MakeDesc(0, 0, 16, 16), 2, 1);
      over->m_virtualRect = MakeDesc(0, 0, 640, 448);
      over->m_destRect = MakeDesc(40, 30, 72, 62);
      for (int i = 0; i < 256; i++)
        over->m_pPalette[4 * i] = over->m_pPalette[4 * i + 3] = static_cast<uint8_t>(i);
      for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
          over->GetBuffer()[y * over->m_nPitch + x] = static_cast<uint8_t>(x * 16 + y);
    }
    auto paint = [&](int row, int salt)
    {
      uint8_t* px = l->GetBuffer() + row * l->m_nPitch;
      for (int x = 0; x < l->m_nPitch; x++)
        px[x] = static_cast<uint8_t>((x * 13 + row * 7 + salt * 101) & 0x7F);
    };
    for (int y = 0; y < 48; y++)
      paint(y, 0);
    fw.m_bClearScreen = c.clear;
    auto draw = [&]
    {
      fw.DrawLayers(nullptr);
      return ReadDrawBuffer(640, 448);
    };
    // The same composition drawn whole into freshly cleared buffers.
    auto afresh = [&](uint64_t& pixels)
    {
      InitScreen(1, 0, 0);
      const uint64_t before = console::ee::GsDevice().PixelsDrawn();
      std::vector<uint32_t> px = draw();
      pixels = console::ee::GsDevice().PixelsDrawn() - before;
      return px;
    };
    uint64_t whole = 0;
    std::vector<std::vector<uint32_t>> expected;
    std::vector<uint64_t> pixels;
    afresh(whole);
    for (int pass = 0; pass < 2; pass++)
    {
      for (int p = 0; p < 3; p++)
      {
        for (int row : c.rows[p])
          paint(row, p + 1);
        if (pass == 0)
          expected.push_back(afresh(whole));
        else
        {
          const uint64_t before = console::ee::GsDevice().PixelsDrawn();
          const std::vector<uint32_t> shown = draw();
          // A translucent layer drawn again blends over its last picture, as it always did.
          if (c.by_rows)
          {
            EXPECT_EQ(shown, expected[static_cast<size_t>(p)]) << c.what << ", picture " << p + 1;
          }
          pixels.push_back(console::ee::GsDevice().PixelsDrawn() - before);
        }
      }
      // The second pass starts from the first picture in both buffers.
      for (int y = 0; y < 48; y++)
        paint(y, 0);
      if (pass == 0)
      {
        InitScreen(1, 0, 0);
        draw();
        draw();
      }
    }
    for (size_t p = 0; p < pixels.size(); p++)
      if (c.by_rows)
        EXPECT_LT(pixels[p], whole) << c.what << ", picture " << p + 1 << " drawn whole";
      else
        EXPECT_EQ(pixels[p], whole) << c.what << ", picture " << p + 1;
  }
  fw.m_bClearScreen = 0;
  InitScreen(1, 0, 0);
}

// A layer whose palette is opaque throughout goes without blending: over a picture below it,
// scaled and filtered, it gives the frame (alpha included) that blending it gives.
TEST_F(OutputTest, AnOpaquePaletteDrawsAsBlendingWouldDraw)
{
  PS2Framework& fw = Fw();
  Layer* below = fw.CreateLayer(0, MakeDesc(0, 0, 64, 64), 1, 1);
  below->m_virtualRect = MakeDesc(0, 0, 640, 448);
  below->m_destRect = MakeDesc(0, 0, 160, 120);
  auto* under = reinterpret_cast<uint16_t*>(below->GetBuffer());
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++)
      under[y * (below->m_nPitch / 2) + x] = static_cast<uint16_t>(x * 977 + y * 331);
  Layer* l = fw.CreateLayer(5, MakeDesc(0, 0, 64, 64), 2, 1);
  l->m_virtualRect = MakeDesc(0, 0, 640, 448);
  // Scaled by 1.9 and 1.7 from (5, 3): every pixel filters four texels.
  l->m_destRect = MakeDesc(5, 3, 5 + 122, 3 + 109);
  for (int i = 0; i < 256; i++)
  {
    uint8_t* e = l->m_pPalette + 4 * i;
    e[0] = static_cast<uint8_t>(i * 5);
    e[1] = static_cast<uint8_t>(255 - i * 3);
    e[2] = static_cast<uint8_t>(i * 11);
    e[3] = 255;
  }
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++)
      l->GetBuffer()[y * l->m_nPitch + x] = static_cast<uint8_t>((x * 7 + y * 13) & 0x7F);
  auto draw = [&]
  {
    InitScreen(1, 0, 0);
    fw.m_bClearScreen = 0;
    fw.DrawLayers(nullptr);
    const uint32_t fbp = DrawBufferPage();
    std::vector<uint32_t> px(160 * 120);
    auto& mem = console::ee::GsDevice().Memory();
    for (uint32_t y = 0; y < 120; y++)
      for (uint32_t x = 0; x < 160; x++)
        px[y * 160 + x] = mem.ReadPixel(console::hw::gs::PSMCT32, x, y, fbp * 32, 10);
    return px;
  };
  const std::vector<uint32_t> opaque = draw();
  // An entry no texel uses, not quite opaque: the layer is blended.
  l->m_pPalette[4 * 255 + 3] = 254;
  const std::vector<uint32_t> blended = draw();
  EXPECT_EQ(opaque, blended);
  l->m_bHidden = 1;
  EXPECT_NE(draw(), opaque) << "the layer drew nothing";
  InitScreen(1, 0, 0);
}

// A layer shorter than its texture (12 rows of 16), scaled so that its last screen rows filter
// past its last texel row: they must see that row again, not what an earlier, taller layer left
// in the texture memory below it.
TEST_F(OutputTest, AShortLayerFiltersOnlyTheRowsItSent)
{
  PS2Framework& fw = Fw();
  auto fill = [](Layer* l, int rows, uint8_t index)
  {
    for (int i = 0; i < 256; i++)
    {
      uint8_t* e = l->m_pPalette + 4 * i;
      e[0] = 255; // red for every entry but 2
      e[1] = e[2] = 0;
      e[3] = 255;
    }
    l->m_pPalette[4 * 2 + 0] = 0;
    l->m_pPalette[4 * 2 + 1] = 255;
    for (int y = 0; y < rows; y++)
      std::memset(l->GetBuffer() + y * l->m_nPitch, index, 16);
  };
  auto draw = [&]
  {
    InitScreen(1, 0, 0);
    fw.m_bClearScreen = 0;
    fw.DrawLayers(nullptr);
    const uint32_t fbp = DrawBufferPage();
    std::vector<uint32_t> px(32 * 48);
    auto& mem = console::ee::GsDevice().Memory();
    for (uint32_t y = 0; y < 48; y++)
      for (uint32_t x = 0; x < 32; x++)
        px[y * 32 + x] = mem.ReadPixel(console::hw::gs::PSMCT32, x, y, fbp * 32, 10) & 0xFFFFFF;
    return px;
  };
  const struct
  {
    const char* name;
    uint8_t alpha_255; // entry 255's alpha: below 255 the layer is blended
  } cases[] = {{"opaque palette", 255}, {"blended", 254}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Layer* tall = Place(5, 16, 16, 0, 0, 1);
    fill(tall, 16, 1);
    draw();
    fw.DestroyLayers();
    Layer* l = fw.CreateLayer(5, MakeDesc(0, 0, 16, 12), 1, 1);
    l->m_virtualRect = MakeDesc(0, 0, 640, 448);
    l->m_destRect = MakeDesc(0, 0, 32, 48);
    fill(l, 12, 2);
    l->m_pPalette[4 * 255 + 3] = c.alpha_255;
    const std::vector<uint32_t> px = draw();
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 32; x++)
        ASSERT_EQ(px[y * 32 + x], 0x00FF00u) << "pixel " << x << ", " << y;
    fw.DestroyLayers();
  }
  InitScreen(1, 0, 0);
}

TEST_F(OutputTest, VisibleLayerArrayGrows)
{
  for (int i = 0; i < 64; i++)
    Fw().CreateLayer(5, MakeDesc(0, 0, 8, 8), 64 - i, 1);
  Layer** order = Fw().GetVisibleLayers();
  EXPECT_GE(Fw().m_nVisibleCapacity, 65);
  int n = 0;
  for (Layer** p = order; *p; p++, n++)
    EXPECT_EQ((*p)->m_nDepth, n + 1);
  EXPECT_EQ(n, 64);
}

// The screen size a player stored places a game's layer after a restart: the program's new
// start finds the rectangle in the persistent data and the layer covers exactly that.
TEST_F(OutputTest, StoredScreenSizePlacesTheLayersAfterARestart)
{
  const LayerDesc safe = gSafeScreenRect;
  gSafeScreenRect = MakeDesc(32, 22, 608, 426);
  std::vector<uint8_t> block(PD_BLOCK_SIZE, 0);
  PS2Framework& fw = Fw();
  fw.LoadGameInfoFromStorage(block.data());
  fw.SetCurrentGameId(4);
  fw.m_nGameId = 4;
  int32_t* stored = fw.GetSafeRect(4); // top, bottom, left, right: what the screen-size menu keeps
  stored[0] = 10;
  stored[1] = 438;
  stored[2] = 16;
  stored[3] = 624;
  fw.PlaceGameScreen();
  Layer* l = fw.CreateLayer(5, MakeDesc(0, 0, 64, 48), 0, 1);
  l->m_virtualRect = MakeDesc(0, 0, 640, 448);
  l->m_destRect = MakeDesc(0, 0, 640, 448);
  const uint8_t colours[3][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}};
  for (int i = 0; i < 3; i++)
  {
    uint8_t* e = l->m_pPalette + 4 * i;
    e[0] = colours[i][0];
    e[1] = colours[i][1];
    e[2] = colours[i][2];
    e[3] = 255;
  }
  uint8_t* px = l->GetBuffer();
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 64; x++)
      px[y * l->m_nPitch + x] = (x == 0 || y == 0 || x == 63 || y == 47) ? 1 : 2;
  const std::vector<uint32_t> shown = DrawAndRead(640, 448);
  auto at = [&](int x, int y) { return shown[size_t(y) * 640 + size_t(x)] & 0xFFFFFF; };
  EXPECT_EQ(at(320, 5), 0u) << "above the stored top";
  EXPECT_EQ(at(320, 12), 0xFFFFFFu) << "the layer's border below it";
  EXPECT_EQ(at(10, 200), 0u) << "left of the stored left";
  EXPECT_EQ(at(19, 200), 0xFFFFFFu);
  EXPECT_EQ(at(320, 200), 0x0000FFu) << "the layer's inside (red)";
  EXPECT_EQ(at(621, 200), 0xFFFFFFu);
  EXPECT_EQ(at(630, 200), 0u) << "right of the stored right";
  EXPECT_EQ(at(320, 442), 0u) << "below the stored bottom";
  ExpectGolden("stored_screen", 640, 448, shown);
  fw.LoadGameInfoFromStorage(nullptr);
  fw.m_nGameId = -1;
  gSafeScreenRect = safe;
}
} // namespace
