// draw_test.cpp -- the graphics program's drawing primitives, trigonometry and view: polygon
// records, lines, spans, plotted points, bit patterns, pixel-block transfers, pixels, the sine
// and arctangent, the view parameters and the horizon. Pictures are compared with
// tests/tarnvelo/golden/*.png (frame memory through a 3-3-2 palette); UPDATE_GOLDEN=1
// rewrites them (run from the project root) -- look at them before committing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"
#include "voruzid/ClassicBoard/include/GspView.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

namespace
{
int32_t& B(int r)
{
  return reinterpret_cast<int32_t*>(BoardGspBFile())[r];
}
uint32_t Xy(int x, int y)
{
  return static_cast<uint32_t>(y) << 16 | (static_cast<uint32_t>(x) & 0xFFFF);
}

constexpr uint32_t DRAW = GSP_BUFFER1; // the buffer the tests draw into
uint8_t* Buffer()
{
  return BoardFrameMemory() + (DRAW - GSP_BUFFER0);
}
uint8_t Px(int x, int y)
{
  return Buffer()[y * 512 + x];
}
int CountRow(int y, int x0, int x1, uint8_t v)
{
  int n = 0;
  for (int x = x0; x < x1; x++)
    n += Px(x, y) == v;
  return n;
}
int CountAll(uint8_t v)
{
  int n = 0;
  for (uint32_t i = 0; i < GSP_BUFFER_BYTES; i++)
    n += Buffer()[i] == v;
  return n;
}

void Window(int x0, int y0, int x1, int y1)
{
  B(GSP_WSTART) = static_cast<int32_t>(Xy(x0, y0));
  B(GSP_WEND) = static_cast<int32_t>(Xy(x1, y1));
}

// Words little-endian into processor RAM, 0x10 apart.
void PutWords(uint32_t address, const std::vector<uint16_t>& words)
{
  for (size_t i = 0; i < words.size(); i++)
    GspRamWrite16(address + 0x10u * static_cast<uint32_t>(i), words[i]);
}

struct Segment
{
  int32_t right, left; // 16.16 per line
  uint16_t n;
};
std::vector<uint16_t> Polygon(uint16_t h, uint16_t xl, uint16_t xr, uint16_t y,
                              const std::vector<Segment>& segments)
{
  std::vector<uint16_t> w = {h, xl, xr, y};
  for (const Segment& s : segments)
  {
    w.push_back(static_cast<uint16_t>(s.right));
    w.push_back(static_cast<uint16_t>(static_cast<uint32_t>(s.right) >> 16));
    w.push_back(static_cast<uint16_t>(s.left));
    w.push_back(static_cast<uint16_t>(static_cast<uint32_t>(s.left) >> 16));
    w.push_back(s.n);
  }
  w.insert(w.end(), {0xFFFF, 0xFFFF, 0xFFFF});
  return w;
}
constexpr uint32_t RECORDS = 0xFFC80000;
uint16_t Fill(const std::vector<uint16_t>& words, uint16_t count = 0)
{
  PutWords(RECORDS, words);
  GspCursor c = GspRamCursor(RECORDS);
  return GspFillPolygon(c, count);
}

// Frame memory's buffer through a 3-3-2 palette, against its golden picture.
void ExpectGolden(const std::string& name)
{
  std::vector<uint32_t> px(512 * 256);
  for (size_t i = 0; i < px.size(); i++)
  {
    const uint8_t v = Buffer()[i];
    const uint32_t r = (v >> 5) * 255 / 7, g = ((v >> 2) & 7) * 255 / 7, b = (v & 3) * 85u;
    px[i] = 0xFF000000u | b << 16 | g << 8 | r;
  }
  const std::string path = "tests/tarnvelo/golden/" + name + ".png";
  EXPECT_EQ(gstest::MatchGoldenPng(path, 512, 256, px, {.alpha = false}), "") << name;
}

class Draw : public ::testing::Test
{
protected:
  void SetUp() override
  {
    BoardAllocate();
    GspHleInstance();
    std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
    B(GSP_OFFSET) = static_cast<int32_t>(DRAW);
    B(GSP_DPTCH) = 0x200;
    g_gsp.io[GSP_PSIZE] = 1;
    Window(0, 0, 511, 255);
    g_gsp.io[GSP_CONTROL] = 0xC0;
    g_gsp.view.flags = 0;
    // Colour rows: row r, index i is 0x40 r + 4 i + 3 (never 0 for the indices used).
    for (int r = 0; r < 4; r++)
      for (int i = 0; i < 256; i++)
        g_gsp.colourRows[r][2 * i] = static_cast<uint8_t>(0x40 * r + 4 * i + 3);
  }
};

// ---- polygons ----------------------------------------------------------------------------------
TEST_F(Draw, PolygonsOfEveryGroupFilledAndOutlined)
{
  const int32_t one = 0x10000;
  // Row 1: the sixteen groups as the table gives them (12-15 outline), index 5.
  for (int g = 0; g < 16; g++)
    EXPECT_EQ(Fill(Polygon(static_cast<uint16_t>(g << 8 | 5), static_cast<uint16_t>(8 + 31 * g),
                           static_cast<uint16_t>(34 + 31 * g), 8, {{0, 0, 40}}),
                   7),
              8);
  // Row 2: view flags bit 3 outlines every group; row 3: bit 5 leaves out the right edges.
  g_gsp.view.flags = 8;
  for (int g = 0; g < 12; g++)
    Fill(Polygon(static_cast<uint16_t>(g << 8 | 9), static_cast<uint16_t>(14 + 40 * g),
                 static_cast<uint16_t>(30 + 40 * g), 60,
                 {{one / 4, -one / 4, 20}, {-one / 4, one / 4, 20}}));
  g_gsp.view.flags = 8 | 0x20;
  for (int g = 0; g < 12; g++)
    Fill(Polygon(static_cast<uint16_t>(g << 8 | 13), static_cast<uint16_t>(14 + 40 * g),
                 static_cast<uint16_t>(30 + 40 * g), 110,
                 {{one / 4, -one / 4, 20}, {-one / 4, one / 4, 20}}));
  g_gsp.view.flags = 0;
  // Row 4: a top span with xR < xL, filled and outlined; and colour value 4's pattern.
  Fill(Polygon(0x0105, 300, 290, 160, {{one, -one, 40}}));
  EXPECT_EQ(CountRow(160, 250, 350, 0x57), 0) << "no top span";
  EXPECT_EQ(CountRow(170, 250, 350, 0x57), 10) << "the edges crossed: 290 .. 300, right exclusive";
  Fill(Polygon(0x0D05, 400, 390, 160, {{one, -one, 40}}));
  EXPECT_EQ(CountRow(160, 380, 420, 0x57), 0);
  EXPECT_GT(CountRow(170, 380, 420, 0xFF), 0) << "the edges are drawn";
  g_gsp.colourRows[0][2 * 9] = 4;
  Fill(Polygon(0x0009, 20, 84, 160, {{0, 0, 40}}));
  ExpectGolden("polygons");

  // Colour value 4 takes 0x15151515 (group 0 says 0xFFFF): pixels 0 and 2 of each four on the
  // first line, rotated by 2 y first and by 4 every line.
  for (int y = 160; y < 164; y++)
  {
    const uint32_t pattern = std::rotl(0x15151515u, (2 * 160 + 4 * (y - 160)) & 31);
    for (int x = 20; x < 84; x++)
      EXPECT_EQ(Px(x, y), (pattern >> (x & 3)) & 1 ? 4 : 0) << x << "," << y;
  }
}

TEST_F(Draw, PolygonEndsAndLineCountErrors)
{
  struct
  {
    uint16_t n;
    uint16_t result;
    const char* text;
  } cases[] = {
      {0, GSP_POLYGON_ERROR, "ERROR in nextp, linecount = -1!!!\n"},
      {514, GSP_POLYGON_ERROR, "ERROR in nextp, linecount = 513!!!\n"},
      {513, 4, nullptr},
      {1, 4, nullptr},
  };
  for (const auto& c : cases)
  {
    const uint32_t printed = GspDebugTextCount();
    for (uint16_t view : {0, 8})
    {
      g_gsp.view.flags = view;
      EXPECT_EQ(Fill(Polygon(0x0105, 10, 20, 10, {{0, 0, c.n}}), 3), c.result) << c.n;
    }
    if (c.text)
    {
      EXPECT_EQ(GspDebugTextCount(), printed + 2);
      EXPECT_STREQ(GspLastDebugText(), c.text);
    }
  }
  // Bit 15 ends a list, bit 12 is a list command: neither counts.
  EXPECT_EQ(Fill({0x8000}, 6), 6);
  EXPECT_EQ(Fill({0x1105, 1, 2, 3}, 6), 6);
  // A record that runs to the end of processor RAM reads 0s there and ends in error.
  PutWords(0xFFFFFFC0, {0x0105, 10, 20, 10});
  GspCursor c = GspRamCursor(0xFFFFFFC0);
  EXPECT_EQ(GspFillPolygon(c, 0), GSP_POLYGON_ERROR);
}

// ---- cursors -----------------------------------------------------------------------------------
// Skipping to the end mark leaves the cursor where reading word after word would: marks at the
// cursor, a word on, not on a word boundary, cut by the end, none at all, and no memory.
TEST(GspCursorSkip, EndsWhereReadingWordsWould)
{
  std::vector<uint8_t> bytes(64);
  uint32_t seed = 7;
  for (int round = 0; round < 400; round++)
  {
    for (uint8_t& b : bytes)
    {
      seed = seed * 1103515245u + 12345u;
      b = (seed >> 16) % 3 == 0 ? 0xFF : static_cast<uint8_t>(seed >> 24);
    }
    if (round % 4 == 1)
      std::memset(bytes.data() + 4 * (round % 13) + round % 3, 0xFF, 4); // a mark, maybe unaligned
    const uint32_t size = 32 + round % 33, start = 2 * (round % 20);
    GspCursor fast{round % 50 == 7 ? nullptr : bytes.data(), size, start};
    GspCursor slow = fast;
    fast.SkipPastEndMark();
    while (!slow.AtEnd() && slow.Read32() != 0xFFFFFFFFu)
    {
    }
    ASSERT_EQ(fast.pos, slow.pos) << "round " << round << ", size " << size << ", from " << start;
  }
}

// ---- lines -------------------------------------------------------------------------------------
TEST_F(Draw, LinesInEveryOctant)
{
  const int cx = 256, cy = 128;
  const struct
  {
    int dx, dy;
  } ends[] = {{120, 40},   {40, 120},   {-40, 120}, {-120, 40},
              {-120, -40}, {-40, -120}, {40, -120}, {120, -40}};
  int colour = 0x21;
  for (const auto& e : ends)
  {
    std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
    B(GSP_COLOR1) = static_cast<int32_t>(static_cast<uint32_t>(colour) * 0x01010101u);
    // Lines are drawn downwards: upward ones from their end.
    if (e.dy >= 0)
      GspDrawLine(cx, cy, cx + e.dx, cy + e.dy);
    else
      GspDrawLine(cx + e.dx, cy + e.dy, cx, cy);
    EXPECT_EQ(CountAll(static_cast<uint8_t>(colour)), std::max(std::abs(e.dx), std::abs(e.dy)) + 1);
    EXPECT_EQ(Px(cx, cy), colour);
    EXPECT_EQ(Px(cx + e.dx, cy + e.dy), colour);
    // Halfway along, the line is within half a pixel of the exact one.
    const int mx = cx + e.dx / 2, my = cy + e.dy / 2;
    EXPECT_EQ(Px(mx, my), colour) << e.dx << "," << e.dy;
    colour += 0x1B;
  }
  // Upwards draws nothing.
  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  GspDrawLine(10, 50, 20, 40);
  EXPECT_EQ(CountAll(static_cast<uint8_t>(colour - 0x1B)), 0);
  // The picture of all eight, and one through the window's corner: only its inside is drawn.
  colour = 0x21;
  for (const auto& e : ends)
  {
    B(GSP_COLOR1) = static_cast<int32_t>(static_cast<uint32_t>(colour) * 0x01010101u);
    if (e.dy >= 0)
      GspDrawLine(cx, cy, cx + e.dx, cy + e.dy);
    else
      GspDrawLine(cx + e.dx, cy + e.dy, cx, cy);
    colour += 0x1B;
  }
  Window(20, 20, 100, 100);
  B(GSP_COLOR1) = -1;
  GspDrawLine(0, 0, 150, 150);
  EXPECT_EQ(CountAll(0xFF), 81);
  EXPECT_EQ(Px(19, 19), 0);
  EXPECT_EQ(Px(20, 20), 0xFF);
  EXPECT_EQ(Px(100, 100), 0xFF);
  EXPECT_EQ(Px(101, 101), 0);
  ExpectGolden("lines");
}

// Lines far longer than the window, some wrapping their 16-bit coordinates back into it, in
// both decision modes, from GspDrawLine and from raw registers: exactly the stepped pixels that
// lie inside the window are drawn, and nothing else.
TEST_F(Draw, LongLinesDrawOnlyTheirSteppedPixelsInsideTheWindow)
{
  struct Line
  {
    const char* what;
    uint32_t daddr, dydx, inc1, inc2;
    int32_t saddr, count;
    int mode;
  };
  const auto drawn = [](int x0, int y0, int x1, int y1)
  {
    const int dx = std::abs(x1 - x0), dy = y1 - y0;
    const int a = std::max(dx, dy), b = std::min(dx, dy);
    const uint32_t inc1 = x1 >= x0 ? 0x00010001u : 0x0001FFFFu;
    const uint32_t inc2 = dx < dy ? 0x00010000u : (x1 >= x0 ? 1u : 0xFFFFu);
    return Line{"GspDrawLine", Xy(x0, y0), Xy(a, b), inc1, inc2, 2 * b - a, a + 1, 0};
  };
  const Line lines[] = {
      drawn(-30000, 10, 30000, 200),     // x-major, through the window
      drawn(150, 100, 160, 100 + 65535), // y-major: y wraps and comes back into the window
      drawn(300, 50, 300 + 65535, 70),   // x-major rightwards, x wraps
      drawn(250, 60, 250 - 65535, 180),  // x-major leftwards, x wraps
      drawn(180, -20000, 230, 30000),    // y-major, steep
      drawn(120, 120, 120, 120),         // a single pixel
      {"mode 1, decision at the top of its range", Xy(20, 30), Xy(60000, 7000), 0x00010001u, 1u,
       2 * 7000, 60001, 1},
      {"mode 0, decision at the bottom, leftwards", Xy(400, 100), Xy(50000, 300), 0x0001FFFFu,
       0xFFFFu, 2 * 300 - 2 * 50000, 50001, 0},
      {"decision outside its range", Xy(0, 60), Xy(40000, 200), 0x00010001u, 1u, -300000, 40001, 0},
      {"two-pixel steps", Xy(0, 50), Xy(30000, 90), 0x00010002u, 2u, 2 * 90 - 30000, 30001, 0},
  };
  for (const Line& l : lines)
  {
    std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
    Window(100, 40, 300, 200);
    B(GSP_COLOR1) = -1;
    B(GSP_DADDR) = static_cast<int32_t>(l.daddr);
    B(GSP_DYDX) = static_cast<int32_t>(l.dydx);
    B(GSP_INC1) = static_cast<int32_t>(l.inc1);
    B(GSP_INC2) = static_cast<int32_t>(l.inc2);
    B(GSP_SADDR) = l.saddr;
    B(GSP_COUNT) = l.count;
    GspLine(l.mode);
    // The steps, one by one, as the registers describe them.
    std::vector<uint8_t> expected(GSP_BUFFER_BYTES, 0);
    const int64_t a = l.dydx & 0xFFFF, b = l.dydx >> 16;
    int64_t d = l.saddr;
    int x = static_cast<int16_t>(l.daddr), y = static_cast<int16_t>(l.daddr >> 16);
    for (int32_t i = 0; i < l.count; i++)
    {
      if (x >= 100 && x <= 300 && y >= 40 && y <= 200)
        expected[static_cast<size_t>(y) * 512 + static_cast<size_t>(x)] = 0xFF;
      const bool first = l.mode == 0 ? d >= 0 : d > 0;
      const uint32_t inc = first ? l.inc1 : l.inc2;
      d += first ? 2 * (b - a) : 2 * b;
      x = static_cast<int16_t>(x + static_cast<int16_t>(inc));
      y = static_cast<int16_t>(y + static_cast<int16_t>(inc >> 16));
    }
    int inside = 0, wrong = 0;
    for (uint32_t i = 0; i < GSP_BUFFER_BYTES; i++)
    {
      inside += expected[i] != 0;
      wrong += Buffer()[i] != expected[i];
    }
    EXPECT_EQ(wrong, 0) << l.what << " from " << static_cast<int16_t>(l.daddr) << ","
                        << static_cast<int16_t>(l.daddr >> 16) << ": " << inside
                        << " pixels inside";
    EXPECT_GT(inside, 0) << l.what;
  }
  // An empty window holds no pixel of any line.
  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  Window(300, 40, 100, 200);
  GspDrawLine(0, 0, 500, 250);
  EXPECT_EQ(CountAll(0xFF), 0);
}

// ---- spans and points --------------------------------------------------------------------------
TEST_F(Draw, SpansClipAtTheWindow)
{
  Window(100, 10, 400, 200);
  g_gsp.fillColour = 0x33;
  B(GSP_COLOR1) = -1;
  const struct
  {
    int x, y, width, height;
    int first, drawn; // first pixel drawn, pixels of the first row
  } cases[] = {
      {97, 20, 10, 4, 100, 7},   // WSTART.x - 3, width 10: 7 from WSTART.x
      {401, 30, 10, 4, -1, 0},   // WEND.x + 1: nothing
      {395, 40, 20, 4, 395, 6},  // cut at WEND.x + 1
      {150, 8, 30, 4, 150, 30},  // starts above the window: two rows cut
      {150, 60, 0, 4, -1, 0},    // width 0
      {150, 70, 1024, 1, -1, 0}, // width past 1023
      {150, 80, 1023, 1, 150, 251},
  };
  for (const auto& c : cases)
  {
    B(GSP_DADDR) = static_cast<int32_t>(Xy(c.x, c.y));
    B(GSP_DYDX) = static_cast<int32_t>(Xy(c.width, c.height));
    GspDrawSpan();
    const int row = std::max(c.y, 10);
    EXPECT_EQ(CountRow(row, 0, 512, 0x33), c.drawn) << c.x << "," << c.y;
    if (c.first >= 0)
    {
      EXPECT_EQ(Px(c.first, row), 0x33);
      EXPECT_EQ(Px(c.first - 1, row), 0);
    }
  }
  EXPECT_EQ(CountRow(9, 0, 512, 0x33), 0);
  EXPECT_EQ(CountRow(11, 0, 512, 0x33), 30);
  // Without the window mode a span is only bounded by frame memory.
  g_gsp.io[GSP_CONTROL] = 0;
  B(GSP_DADDR) = static_cast<int32_t>(Xy(40, 220));
  B(GSP_DYDX) = static_cast<int32_t>(Xy(50, 3));
  GspDrawSpan();
  EXPECT_EQ(CountRow(221, 0, 512, 0x33), 50);
  // A pattern in COLOR1: its low four bits choose the pixels of each four.
  g_gsp.io[GSP_CONTROL] = 0xC0;
  g_gsp.fillColour = 0x55;
  B(GSP_COLOR1) = 0x09090909;
  B(GSP_DADDR) = static_cast<int32_t>(Xy(101, 150));
  B(GSP_DYDX) = static_cast<int32_t>(Xy(21, 2));
  GspDrawSpan();
  for (int x = 101; x < 122; x++)
    EXPECT_EQ(Px(x, 150), (x & 3) == 0 || (x & 3) == 3 ? 0x55 : 0) << x;

  // Plotted points: inside the window they are drawn and stepped, at WEND.x + 1 only stepped.
  B(GSP_COLOR1) = 0x77777777;
  int16_t x = 399, y = 190;
  for (int i = 0; i < 3; i++)
    GspFillSpanXY(1, 2, &x, &y);
  EXPECT_EQ(x, 402);
  EXPECT_EQ(y, 196);
  EXPECT_EQ(Px(399, 190), 0x77);
  EXPECT_EQ(Px(400, 192), 0x77);
  EXPECT_EQ(Px(401, 194), 0);
  g_gsp.io[GSP_CONTROL] = 0;
  GspFillSpanXY(0, 0, &x, &y);
  EXPECT_EQ(Px(402, 196), 0x77);
  ExpectGolden("spans");
}

// ---- pixel-block transfers ---------------------------------------------------------------------
class Blit : public Draw
{
protected:
  static constexpr uint32_t IMAGE = 0xFFD00000; // 32 x 24 bytes
  static constexpr uint32_t BITS = 0xFFD80000;  // 32 x 24 bits, rows of 32 bits
  void SetUp() override
  {
    Draw::SetUp();
    for (int r = 0; r < 24; r++)
      for (int c = 0; c < 32; c += 2)
      {
        const int a = ((r / 4 + c / 4) & 1) ? 0 : 0x80 + r * 4 + c / 8;
        const int b = ((r / 4 + (c + 1) / 4) & 1) ? 0 : 0x80 + r * 4 + (c + 1) / 8;
        GspRamWrite16(IMAGE + static_cast<uint32_t>(r * 32 + c) * 8,
                      static_cast<uint16_t>(a | b << 8));
      }
    for (int r = 0; r < 24; r++)
      for (int c = 0; c < 32; c += 16)
      {
        uint16_t w = 0;
        for (int k = 0; k < 16; k++)
          w = static_cast<uint16_t>(w | ((((c + k) ^ r) % 5 == 0) || r == c + k ? 1 : 0) << k);
        GspRamWrite16(BITS + static_cast<uint32_t>(r * 32 + c), w);
      }
  }
  void Copy(int x, int y, bool transparent)
  {
    g_gsp.io[GSP_CONTROL] = static_cast<uint16_t>(0xC0 | (transparent ? 0x20 : 0));
    B(GSP_SADDR) = static_cast<int32_t>(IMAGE);
    B(GSP_SPTCH) = 32 * 8;
    B(GSP_DPTCH) = 0x200 * 8; // in bits for an 8-bit source
    B(GSP_DADDR) = static_cast<int32_t>(Xy(x, y));
    B(GSP_DYDX) = static_cast<int32_t>(Xy(32, 24));
    GspPixBlt(0);
    B(GSP_DPTCH) = 0x200;
  }
  void Binary(int x, int y)
  {
    g_gsp.io[GSP_CONTROL] = 0xC0;
    B(GSP_SADDR) = static_cast<int32_t>(BITS);
    B(GSP_SPTCH) = 32;
    B(GSP_DPTCH) = 0x200;
    B(GSP_COLOR1) = 0xE0E0;
    B(GSP_DADDR) = static_cast<int32_t>(Xy(x, y));
    B(GSP_DYDX) = static_cast<int32_t>(Xy(32, 24));
    GspPixBltBinary();
  }
  uint8_t Source(int c, int r)
  {
    return static_cast<uint8_t>(
        GspRamRead16(IMAGE + static_cast<uint32_t>(r * 32 + (c & ~1)) * 8) >> (8 * (c & 1)));
  }
  bool SourceBit(int c, int r)
  {
    return (GspRamRead16(BITS + static_cast<uint32_t>(r * 32 + (c & ~15))) >> (c & 15)) & 1;
  }
};

TEST_F(Blit, CopyTransparentAndBinary)
{
  for (int y = 60; y < 90; y++)
    for (int x = 60; x < 110; x++)
      Buffer()[y * 512 + x] = 0x1F;
  Copy(20, 60, false);
  Copy(70, 63, true);
  Binary(130, 60);
  Binary(172, 63);
  // A transfer cut by the window's left and top edges starts its source at the cut.
  Window(200, 100, 511, 255);
  Copy(190, 95, false);
  Window(0, 0, 511, 255);
  for (int r = 0; r < 24; r++)
    for (int c = 0; c < 32; c++)
    {
      ASSERT_EQ(Px(20 + c, 60 + r), Source(c, r));
      ASSERT_EQ(Px(70 + c, 63 + r), Source(c, r) ? Source(c, r) : 0x1F);
      ASSERT_EQ(Px(130 + c, 60 + r), SourceBit(c, r) ? 0xE0 : 0);
      if (c >= 10 && r >= 5)
        ASSERT_EQ(Px(190 + c, 95 + r), Source(c, r));
      else
        ASSERT_EQ(Px(190 + c, 95 + r), 0);
    }
  ExpectGolden("blits");
}

// The per-pixel path (taken while the address map gives no host memory) draws what the fast
// rows draw, for copies and transparent copies alike.
TEST_F(Blit, PerPixelPathMatchesTheFastRows)
{
  for (bool transparent : {false, true})
  {
    std::vector<uint8_t> fast, slow;
    for (uint8_t testSwitch : {1, 0})
    {
      std::memset(Buffer(), 0x1F, GSP_BUFFER_BYTES);
      g_input.testSwitch = testSwitch;
      Copy(-7, 250, transparent); // cut by the left edge and the bottom
      Copy(100, 100, transparent);
      (testSwitch ? fast : slow).assign(Buffer(), Buffer() + GSP_BUFFER_BYTES);
    }
    EXPECT_EQ(fast, slow) << transparent;
    EXPECT_EQ(fast[100 * 512 + 100], Source(0, 0));
  }
}

// ---- bit patterns ------------------------------------------------------------------------------
TEST_F(Draw, BitPatternsClipToTheWindowAndKeepTheirRows)
{
  std::vector<uint8_t> bits(16 / 8 * 12);
  for (size_t i = 0; i < bits.size(); i++)
    bits[i] = static_cast<uint8_t>(i * 37 + 11);
  B(GSP_COLOR1) = 0x4B;
  B(GSP_DYDX) = static_cast<int32_t>(Xy(16, 12));
  B(GSP_DADDR) = static_cast<int32_t>(Xy(40, 40));
  GspDrawBitPattern(bits.data(), 16 * 12);
  std::vector<uint8_t> whole(Buffer(), Buffer() + GSP_BUFFER_BYTES);
  // The same pattern cut by a window 3 pixels in from the left and 5 from the top shows the
  // part of the whole one inside the window.
  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  Window(43, 45, 511, 255);
  GspDrawBitPattern(bits.data(), 16 * 12);
  for (int y = 40; y < 52; y++)
    for (int x = 40; x < 56; x++)
      EXPECT_EQ(Px(x, y), x >= 43 && y >= 45 ? whole[y * 512 + x] : 0) << x << "," << y;
  for (int y = 40; y < 52; y++)
    for (int x = 40; x < 56; x++)
    {
      const int bit = (y - 40) * 16 + (x - 40);
      EXPECT_EQ(whole[y * 512 + x], (bits[bit >> 3] >> (bit & 7)) & 1 ? 0x4B : 0);
    }
  // Bits past the source's length read 0.
  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  Window(0, 0, 511, 255);
  std::vector<uint8_t> ones(2, 0xFF);
  GspDrawBitPattern(ones.data(), 16);
  EXPECT_EQ(CountAll(0x4B), 16);
}

// ---- pixels ------------------------------------------------------------------------------------
TEST_F(Draw, SinglePixels)
{
  // Pixel addresses are plain bit addresses here: frame memory's buffer 1 at 0xFF900000.
  B(GSP_OFFSET) = static_cast<int32_t>(0xFF800000u + 8 * (DRAW - GSP_BUFFER0));
  B(GSP_DPTCH) = 0x1000;
  B(GSP_SPTCH) = 0x1000;
  g_gsp.io[GSP_PSIZE] = 8;
  g_gsp.io[GSP_CONTROL] = 0xC0;
  GspPixelWriteXY(Xy(10, 3), 0x5A);
  EXPECT_EQ(Px(10, 3), 0x5A);
  EXPECT_EQ(GspPixelReadXY(Xy(10, 3)), 0x5A);
  EXPECT_EQ(GspPixelReadXY(Xy(11, 3)), 0);
  GspPixelWriteXY(Xy(10, 3), 0);
  EXPECT_EQ(Px(10, 3), 0);
  g_gsp.io[GSP_CONTROL] = 0xE0; // transparency: a 0 is not written
  GspPixelWriteXY(Xy(12, 3), 0x11);
  GspPixelWriteXY(Xy(12, 3), 0);
  EXPECT_EQ(Px(12, 3), 0x11);
  g_gsp.io[GSP_CONTROL] = 0;
  Window(5, 5, 20, 20);
  GspPixelWriteXYClipped(Xy(4, 5), 0x22);
  GspPixelWriteXYClipped(Xy(5, 5), 0x22);
  GspPixelWriteXYClipped(Xy(20, 21), 0x22);
  EXPECT_EQ(Px(4, 5), 0);
  EXPECT_EQ(Px(5, 5), 0x22);
  EXPECT_EQ(Px(20, 21), 0);
  // Outside frame memory: reads 0, writes dropped.
  B(GSP_OFFSET) = 0x40000000;
  GspPixelWriteXY(Xy(1, 1), 0x33);
  EXPECT_EQ(GspPixelReadXY(Xy(1, 1)), 0);
}

// ---- trigonometry ------------------------------------------------------------------------------
TEST(GspTrig, SineAndArctangentEdgeValues)
{
  const struct
  {
    uint32_t angle;
    int16_t sin;
  } sines[] = {{0, 0},       {0x4000, 16384}, {0x8000, 0},     {0xC000, -16384},
               {0x10000, 0}, {0x2000, 11585}, {0x14000, 16384}};
  for (const auto& s : sines)
    EXPECT_EQ(GspSin(s.angle), s.sin) << std::hex << s.angle;
  EXPECT_EQ(GspCos(0), 16384);
  EXPECT_EQ(GspCos(0x8000), -16384);
  EXPECT_EQ(GspCos(0x4000), 0);
  EXPECT_EQ(GspSineTable()[256], 16384);
  EXPECT_EQ(GspAtanTable()[256], 8192);
  // Within the interpolation's error everywhere.
  for (uint32_t a = 0; a < 0x10000; a += 0x135)
    EXPECT_NEAR(GspSin(a), std::sin(a * M_PI / 32768.0) * 16384.0, 2.0) << a;

  const struct
  {
    int32_t x, y;
    uint16_t angle;
  } atans[] = {
      {1, 0, 0},           {0, 1, 0x4000},      {-1, 0, 0x8000},       {0, -1, 0xC000},
      {0, 0, 0},           {100, 100, 0x2000},  {-100, 100, 0x6000},   {-100, -100, 0xA000},
      {100, -100, 0xE000}, {-32768, 0, 0x8000}, {32767, 32767, 0x2000}};
  for (const auto& a : atans)
    EXPECT_EQ(GspAtan2(a.x, a.y), a.angle) << a.x << "," << a.y;
  for (int i = 0; i < 360; i += 7)
  {
    const double t = i * M_PI / 180.0;
    const double expected = std::fmod(t + 2 * M_PI, 2 * M_PI) * 32768.0 / M_PI;
    const int got = GspAtan2(static_cast<int32_t>(std::lround(10000 * std::cos(t))),
                             static_cast<int32_t>(std::lround(10000 * std::sin(t))));
    EXPECT_NEAR(std::remainder(got - expected, 65536.0), 0.0, 4.0) << i;
  }
}

// ---- view ----------------------------------------------------------------------------------
void PutV(int k, int value)
{
  g_gsp.viewBlock[k] = static_cast<uint8_t>(value);
  g_gsp.viewBlock[k + 1] = static_cast<uint8_t>(value >> 8);
}

TEST(GspViewParams, PanelOffsetSourceIsClamped)
{
  BoardAllocate();
  const struct
  {
    int v, source;
  } cases[] = {{-300, -255}, {-255, -255}, {0, 0}, {114, 114}, {200, 114}};
  for (const auto& c : cases)
  {
    std::memset(g_gsp.viewBlock, 0, sizeof g_gsp.viewBlock);
    PutV(0x16, c.v);
    GspSetViewParams();
    EXPECT_EQ(static_cast<int16_t>(g_gsp.view.panelOffsetSource), c.source) << c.v;
  }
}

// A view block whose vectors give a horizon: V[0x10] = 0, V[4] = 1.0, V[0x0C] = -8000,
// V[0x0E] = 1600; strips of 40 rows and 512 columns in processor RAM.
constexpr uint32_t STRIPS = 0xFFC00000;
void HorizonBlock()
{
  std::memset(g_gsp.viewBlock, 0, sizeof g_gsp.viewBlock);
  PutV(4, 16384);
  PutV(0x0C, -8000);
  PutV(0x0E, 1600);
  PutV(0x28, 1);
  PutV(0x2C, 0x1C1C);
  for (int n = 0; n < 7; n++)
  {
    const uint32_t address = STRIPS + 0x30000u * static_cast<uint32_t>(n);
    PutV(0xA8 + 4 * n, static_cast<int>(address & 0xFFFF));
    PutV(0xAA + 4 * n, static_cast<int>(address >> 16));
    GspRamWrite16(address, 40);
    GspRamWrite16(address + 0x10, 512);
    for (int r = 0; r < 40; r++)
      for (int c = 0; c < 512; c += 2)
      {
        const auto v = [&](int col) { return 0x24 + 0x20 * n + (col / 32 % 2) * 3 + r / 10; };
        GspRamWrite16(address + 0x60 + static_cast<uint32_t>(r * 512 + c) * 8,
                      static_cast<uint16_t>(v(c) | v(c + 1) << 8));
      }
  }
}

TEST_F(Draw, HorizonFromAViewBlock)
{
  HorizonBlock();
  GspSetViewParams();
  const GspViewOutputs& o = g_gsp.view;
  EXPECT_EQ(o.horizonMiddle, 256);
  EXPECT_EQ(o.height1, 309);
  EXPECT_EQ(o.height2, 207);
  EXPECT_EQ(o.angle, 0x4000);
  EXPECT_EQ(o.phase, 2688);
  EXPECT_EQ(o.horizonPending, 0);
  EXPECT_EQ(o.flags, 1);
  // The display lists' frame: y 128 is the buffer's first row.
  B(GSP_OFFSET) = static_cast<int32_t>(DRAW - 0x10000);
  Window(0, 128, 511, 383);
  GspDrawHorizon();
  EXPECT_EQ(o.horizonMiddleCopy, 256);
  EXPECT_EQ(o.phaseCopy, 2688);
  EXPECT_EQ(g_gsp.io[GSP_PSIZE], 1);
  EXPECT_EQ(B(GSP_DPTCH), 0x200);
  // Strip 5 from x = 128, its top sheared from row 167 down towards 269 across its 512
  // columns; strip 6 to its left, 512 columns earlier, with the same shear.
  const auto top = [](int x)
  {
    for (int y = 0; y < 256; y++)
      if (Px(x, y) != 0)
        return y + 128;
    return -1;
  };
  EXPECT_EQ(top(128), 167);
  EXPECT_EQ(Px(128, 167 - 128), 0x24 + 0x20 * 5);
  EXPECT_EQ(Px(128, 167 - 128 + 39), 0x24 + 0x20 * 5 + 3);
  EXPECT_EQ(Px(128, 167 - 128 + 40), 0);
  EXPECT_NEAR(top(511), 167 + 102 * 383 / 512, 1);
  // The truncated step leaves strip 6 one column short of strip 5.
  EXPECT_EQ(top(127), -1);
  EXPECT_NEAR(top(126), 269, 1);
  EXPECT_EQ(Px(126, top(126) - 128), 0x24 + 0x20 * 6 + 3);
  for (int x = 129; x < 512; x++)
    EXPECT_GE(top(x), top(x - 1)) << x;
  ExpectGolden("horizon");

  // No horizon: the vector too short (background from V[0x2E] while V[0x0A] < 0), or the end
  // points too close (the pending word stays).
  PutV(4, 1000);
  PutV(0x0A, -1);
  PutV(0x2E, 0x0303);
  g_gsp.view.horizonPending = -1;
  GspSetViewParams();
  EXPECT_EQ(o.horizonMiddle, -1);
  EXPECT_EQ(o.background, 0x0303);
  EXPECT_EQ(o.horizonPending, 0);
  HorizonBlock();
  PutV(0x0C, -6000);
  g_gsp.view.horizonPending = -1;
  GspSetViewParams();
  EXPECT_EQ(o.horizonMiddle, -1);
  EXPECT_EQ(o.horizonPending, -1);
}
} // namespace
