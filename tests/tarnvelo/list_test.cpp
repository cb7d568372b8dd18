// list_test.cpp -- the display lists: the interpreter's ends and results, each command's edge
// cases, the drawing routines (images, vertex-list polygons, text and fonts) and the instrument
// panel (gauges, lamps, message boxes, mode image, bezel). Pictures are compared with
// tests/tarnvelo/golden/list_*.png (frame memory through a 3-3-2 palette); UPDATE_GOLDEN=1
// rewrites them (run from the project root).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"
#include "voruzid/ClassicBoard/include/GspList.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

namespace
{
int32_t& B(int r)
{
  return reinterpret_cast<int32_t*>(BoardGspBFile())[r];
}

constexpr uint32_t DRAW = GSP_BUFFER1;
uint8_t* Buffer()
{
  return BoardFrameMemory() + (DRAW - GSP_BUFFER0);
}
uint8_t* Panel()
{
  return BoardFrameMemory() + (GSP_PANEL_BUFFER - GSP_BUFFER0);
}
// A list pixel (list rows 128..383 are the buffer's rows 0..255).
uint8_t Px(int x, int listY)
{
  return Buffer()[(listY - 128) * 512 + x];
}
int Count(const uint8_t* p, size_t n, uint8_t v)
{
  int c = 0;
  for (size_t i = 0; i < n; i++)
    c += p[i] == v;
  return c;
}

void PutWords(uint32_t address, const std::vector<uint16_t>& words)
{
  for (size_t i = 0; i < words.size(); i++)
    GspRamWrite16(address + 0x10u * static_cast<uint32_t>(i), words[i]);
}

// A display list under construction.
struct List
{
  std::vector<uint16_t> w;
  List& Words(std::initializer_list<uint16_t> ws)
  {
    w.insert(w.end(), ws);
    return *this;
  }
  List& Bytes(const std::vector<uint8_t>& b)
  {
    for (size_t i = 0; i < b.size(); i += 2)
      w.push_back(static_cast<uint16_t>(b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0)));
    return *this;
  }
  List& Rect(uint8_t c, int x, int y, int width, int height)
  {
    return Words({static_cast<uint16_t>(0x3000 | c), static_cast<uint16_t>(x),
                  static_cast<uint16_t>(y), static_cast<uint16_t>(width),
                  static_cast<uint16_t>(height)});
  }
  List& Line(uint8_t c, int x0, int y0, int x1, int y1)
  {
    return Words({static_cast<uint16_t>(0x2000 | c), static_cast<uint16_t>(x0),
                  static_cast<uint16_t>(y0), static_cast<uint16_t>(x1), static_cast<uint16_t>(y1)});
  }
  List& Text(uint8_t c, uint16_t font, uint16_t x, int y, const std::string& s)
  {
    Words({static_cast<uint16_t>(0x4000 | c), font, x, static_cast<uint16_t>(y)});
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return Bytes(b);
  }
  List& End() { return Words({0xFFFF}); }
  void Put() const { PutWords(GSP_LIST_A, w); }
};

int RunList(const List& l)
{
  l.Put();
  GspSaveOffset();
  GspSetupDrawEnv();
  return GspRunDisplayList(GSP_LIST_A);
}

// 8-bit image at `address`: h rows of w bytes from `pixel(x, y)`.
template <class F> void PutImage(uint32_t address, int w, int h, F pixel)
{
  std::vector<uint16_t> words = {static_cast<uint16_t>(h), static_cast<uint16_t>(w), 0, 0, 0, 0};
  std::vector<uint8_t> bytes;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      bytes.push_back(static_cast<uint8_t>(pixel(x, y)));
  if (bytes.size() & 1)
    bytes.push_back(0);
  for (size_t i = 0; i < bytes.size(); i += 2)
    words.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
  PutWords(address, words);
}

void ExpectGolden(const std::string& name, const uint8_t* p, uint32_t w, uint32_t h)
{
  std::vector<uint32_t> px(w * h);
  for (size_t i = 0; i < px.size(); i++)
  {
    const uint8_t v = p[i];
    const uint32_t r = (v >> 5) * 255 / 7, g = ((v >> 2) & 7) * 255 / 7, b = (v & 3) * 85u;
    px[i] = 0xFF000000u | b << 16 | g << 8 | r;
  }
  const std::string path = "tests/tarnvelo/golden/" + name + ".png";
  EXPECT_EQ(gstest::MatchGoldenPng(path, w, h, px, {.alpha = false}), "") << name;
}

constexpr uint32_t IMAGES = 0xFFC80000; // images the tests put in processor RAM

class DisplayList : public ::testing::Test
{
protected:
  void SetUp() override
  {
    BoardAllocate();
    GspHleInstance().halted = 0;
    std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
    std::memset(Panel(), 0, GSP_BUFFER_BYTES);
    B(GSP_OFFSET) = static_cast<int32_t>(DRAW);
  }
};

// ---- interpreter -------------------------------------------------------------------------------
TEST_F(DisplayList, EndsAndResults)
{
  struct Case
  {
    const char* what;
    std::vector<uint16_t> words;
    int result;
  } cases[] = {
      {"the reset mark alone", {0xF000}, 1},
      {"the end word", {0xFFFF}, 0},
      {"command 0", {0x0000, 0xFFFF}, 1},
      {"another command 15 word", {0xF0FF}, 1},
      {"sub-command 6", {0xE006, 0xFFFF}, 1},
      {"sub-command 7", {0xE007, 0xFFFF}, 1},
      {"command 12's range error ends normally", {0xC000, 250, 7, 1, 2, 3, 4, 5, 6, 7, 0x0000}, 0},
      {"command 12 with count 0 goes on", {0xC000, 10, 0, 0xFFFF}, 0},
      {"14.0 start 60 count 4", {0xE000, 60, 4, 1, 2, 3, 4, 5, 6, 7, 8, 0xFFFF}, 0},
      {"14.0 start 60 count 5", {0xE000, 60, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xFFFF}, 1},
      {"14.0 start 64", {0xE000, 64, 0, 0xFFFF}, 1},
      {"a polygon then the end", {0x6005, 10, 130, 20, 130, 20, 140, 10, 140, 0xFFFF, 0xFFFF}, 0},
  };
  for (const Case& c : cases)
  {
    List l;
    l.w = c.words;
    EXPECT_EQ(RunList(l), c.result) << c.what;
    EXPECT_EQ(static_cast<uint32_t>(B(GSP_OFFSET)), DRAW) << c.what << ": OFFSET back";
  }
}

TEST_F(DisplayList, AListRunningToTheEndOfProcessorRamStops)
{
  // 14.3 has no operands: the whole rest of the RAM is one long list without an end.
  const uint32_t words = (BOARD_GSP_RAM_SIZE - ((GSP_LIST_A - 0xFFC00000u) >> 3)) / 2;
  List l;
  l.w.assign(words, 0xE003);
  B(GSP_OFFSET) = 0x02000000; // 14.3 maps buffer 0 and 2 onto each other: it stays among them
  EXPECT_EQ(RunList(l), 1);
  // A command whose operands run past the end stops the same way.
  List cut;
  cut.w.assign(words - 1, 0x5000 | 0); // command 5 word, then its operands off the end
  for (size_t i = 0; i < cut.w.size(); i += 5)
    cut.w[i] = 0x5000;
  EXPECT_EQ(RunList(cut), 1);
}

TEST_F(DisplayList, ImageSlotsAndColourTables)
{
  List l;
  l.Words({0xE000, 60, 4, 0xFFC8, 0x0000, 0xFFC8, 0x0010, 0xFFC8, 0x0020, 0xFFC8, 0x0030}).End();
  EXPECT_EQ(RunList(l), 0);
  EXPECT_EQ(g_gspList.imageSlots[60], 0xFFC80000u);
  EXPECT_EQ(g_gspList.imageSlots[63], 0xFFC80030u);
  List bad;
  bad.Words({0xE000, 61, 4, 1, 1, 1, 1, 1, 1, 1, 1}).End();
  const uint64_t refused = BoardRefusalCount();
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunList(bad), 1);
  EXPECT_EQ(RunList(bad), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ZOR2: board refused image slots past the table of 64\n")
      << "logged once for its kind";
  EXPECT_EQ(BoardRefusalCount(), refused + 2);
  EXPECT_EQ(g_gspList.imageSlots[61], 0xFFC80010u) << "nothing written";

  // Identity tables after the reset; command 12 into table min(w & 15, 3).
  EXPECT_EQ(g_gsp.colourRows[2][2 * 77], 77);
  EXPECT_EQ(g_gsp.colourRows[2][2 * 77 + 1], 77);
  List t;
  t.Words({0xC00F, 0x0105, 2, 0x1234, 0xABCD}).End(); // start's low byte 5, table 3
  EXPECT_EQ(RunList(t), 0);
  EXPECT_EQ(g_gsp.colourRows[3][10], 0x34);
  EXPECT_EQ(g_gsp.colourRows[3][13], 0xAB);
  List range;
  range.Words({0xC001, 250, 7, 9, 9, 9, 9, 9, 9, 9}).Rect(0x55, 0, 128, 10, 10).End();
  EXPECT_EQ(RunList(range), 0);
  EXPECT_EQ(g_gsp.colourRows[1][2 * 250], 250) << "table unchanged";
  EXPECT_EQ(Px(0, 128), 0) << "the list ended at the error";

  // 14.3: drawing moves to the frame the next flip draws.
  struct Move
  {
    uint32_t from, to;
  } moves[] = {{GSP_BUFFER0, 0x02040000},
               {GSP_BUFFER1, 0x02000000},
               {GSP_BUFFER2, 0x02020000},
               {0x02030000, 0x02030000}};
  for (const Move& m : moves)
  {
    B(GSP_OFFSET) = static_cast<int32_t>(m.from);
    List e;
    e.Words({0xE003}).End();
    EXPECT_EQ(RunList(e), 0);
    EXPECT_EQ(static_cast<uint32_t>(B(GSP_OFFSET)), m.to) << std::hex << m.from;
  }

  // Row-copy entries (command 13).
  List r;
  r.Words({0xD002, 0x0000, 0xFFD0, 0x0080, 0x0002}).End();
  EXPECT_EQ(RunList(r), 0);
  EXPECT_EQ(g_gsp.slots[2].address, 0xFFD00000u);
  EXPECT_EQ(g_gsp.slots[2].heightRow, 0x00020080u);
}

TEST_F(DisplayList, LinesWindowsAndRectangles)
{
  List l;
  l.Line(0x11, 30, 200, 30, 200)
      .Line(0x22, 10, 150, 4, 150)
      .Line(0x33, 40, 170, 40, 160)
      .Line(0x44, 50, 150, 60, 155)
      .Line(0x45, 70, 150, 65, 160)
      .End();
  EXPECT_EQ(RunList(l), 0);
  int one = 0;
  for (int y = 190; y < 210; y++)
    for (int x = 20; x < 40; x++)
      one += Px(x, y) == 0x11;
  EXPECT_EQ(one, 1);
  EXPECT_EQ(Px(30, 200), 0x11);
  for (int x = 4; x <= 10; x++)
    EXPECT_EQ(Px(x, 150), 0x22) << x;
  EXPECT_EQ(Px(3, 150), 0);
  EXPECT_EQ(Px(11, 150), 0);
  for (int y = 160; y <= 170; y++)
    EXPECT_EQ(Px(40, y), 0x33) << y;
  EXPECT_EQ(Px(50, 150), 0x44);
  int flat = 0;
  for (int y = 150; y <= 155; y++)
    for (int x = 50; x <= 60; x++)
      flat += Px(x, y) == 0x44;
  EXPECT_EQ(flat, 10);
  EXPECT_EQ(Px(60, 155), 0) << "a flat line walks |dx| pixels: its end is left out";
  EXPECT_EQ(Px(70, 150), 0x45);
  EXPECT_EQ(Px(65, 160), 0x45);
  EXPECT_EQ(g_gsp.io[GSP_PSIZE], 1);

  List w;
  w.Words({0x5000, 5, 20, 600, 300}).Rect(0x66, 0, 0, 1000, 1000).End();
  EXPECT_EQ(RunList(w), 0);
  EXPECT_EQ(static_cast<uint32_t>(B(GSP_WSTART)), 0x00800005u);
  EXPECT_EQ(static_cast<uint32_t>(B(GSP_WEND)), 0x012C01FFu);
  EXPECT_EQ(Px(4, 128), 0x00);
  EXPECT_EQ(Px(5, 128), 0x66);
  EXPECT_EQ(Px(511, 300), 0x66);
  EXPECT_EQ(Px(511, 301), 0x00);
  // Rectangles: nothing unless width and height are 1..1023.
  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  List r;
  r.Rect(0x77, 0, 200, 0, 5).Rect(0x77, 0, 200, 1024, 5).Rect(0x78, 100, 200, 3, 2).End();
  EXPECT_EQ(RunList(r), 0);
  EXPECT_EQ(Count(Buffer(), GSP_BUFFER_BYTES, 0x77), 0);
  EXPECT_EQ(Count(Buffer(), GSP_BUFFER_BYTES, 0x78), 6);

  // A line gives back the fill colour and the registers the rectangle before it left.
  List k;
  k.Rect(0x79, 100, 220, 2, 2).Line(0x7A, 100, 230, 120, 230).Line(0x7B, 130, 230, 140, 236).End();
  EXPECT_EQ(RunList(k), 0);
  EXPECT_EQ(Count(Buffer(), GSP_BUFFER_BYTES, 0x7A), 21);
  EXPECT_EQ(g_gsp.fillColour, 0x7979);
  EXPECT_EQ(static_cast<uint32_t>(B(GSP_COLOR1)), 0xFFFFu);
  EXPECT_EQ(static_cast<uint32_t>(B(GSP_DYDX)), 0x00020002u);
}

TEST_F(DisplayList, TextContinuesAndKeepsTheListAligned)
{
  List l;
  l.Text(0x21, 0, 10, 140, "AB")
      .Text(0x22, 0xFFFF, 0xFFFF, 0, "C")
      .Rect(0x23, 200, 200, 2, 2)
      .End();
  EXPECT_EQ(RunList(l), 0);
  EXPECT_EQ(g_gspList.textX, 10 + 8 * 3);
  EXPECT_EQ(g_gspList.textY, 140);
  EXPECT_GT(Count(Buffer(), GSP_BUFFER_BYTES, 0x22), 0) << "C drawn on the same row";
  for (int y = 0; y < 140 - 128; y++)
    for (int x = 0; x < 512; x++)
      ASSERT_NE(Px(x, y + 128), 0x22);
  EXPECT_EQ(Px(200, 200), 0x23) << "the odd-length string kept the next command aligned";
  EXPECT_EQ(g_gspList.font, 0);
  List f;
  f.Text(0x24, 19, 0, 150, "A").End(); // fonts & 15
  EXPECT_EQ(RunList(f), 0);
  EXPECT_EQ(g_gspList.font, 3);
}

TEST_F(DisplayList, FontsAdvanceAndEscapes)
{
  B(GSP_OFFSET) = static_cast<int32_t>(DRAW - 0x10000);
  B(GSP_WSTART) = 0x00800000;
  B(GSP_WEND) = 0x017F01FF;
  B(GSP_COLOR1) = 0x5A5A;
  struct Case
  {
    const char* text;
    uint16_t font;
    int advance, width;
  } cases[] = {
      {"AB", 2, 32, 22},
      {"AB", 0, 16, 16},
      {"AB", 1, 32, 32},
      {"\x1b"
       "F\x01",
       0, 16, 0}, // font 1, then glyph 1 of it; the width skips the operand
      {"A\x1b"
       "A\x01",
       0, 24, 8}, // 'A' in font 0, then glyph 1 of font 1
      {"\x1b"
       "C\x41",
       0, 8, 0}, // 'C' leaves the operand to be drawn
      {"\x1b"
       "QZ",
       0, 16, 16}, // any other letter is drawn
  };
  for (const Case& c : cases)
  {
    std::vector<uint8_t> bytes(c.text, c.text + std::strlen(c.text) + 1);
    int16_t x = 100, y = 200;
    GspCursor cur{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
    GspDrawText(cur, x, y, 0x5A, c.font);
    EXPECT_EQ(x - 100, c.advance) << c.text;
    EXPECT_EQ(cur.pos, bytes.size()) << c.text;
    EXPECT_EQ(GspTextWidth(GspCursor{bytes.data(), static_cast<uint32_t>(bytes.size()), 0}, c.font),
              c.width)
        << c.text;
  }
  // ESC 'Y' moves y by the signed operand less 128; positions clamp at a (re)start.
  std::vector<uint8_t> y = {27, 'Y', 0x90, 0};
  int16_t tx = 600, ty = 300;
  GspCursor cur{y.data(), 4, 0};
  GspDrawText(cur, tx, ty, 1, 0);
  EXPECT_EQ(ty, 300 - 112 - 128);
  EXPECT_EQ(tx, 503 + 8) << "clamped to 503, then the operand drawn";
  // Glyph 1 of font 1 matches the glyph block's bits.
  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  std::vector<uint8_t> esc = {27, 'F', 1, 0};
  int16_t gx = 40, gy = 160;
  GspCursor g{esc.data(), 4, 0};
  GspDrawText(g, gx, gy, 0, 0);
  const GspFont& f1 = g_gspList.fonts[1];
  int mismatches = 0, set = 0;
  for (int r = 0; r < 16; r++)
    for (int c = 0; c < 16; c++)
    {
      const int bit = 256 + r * 16 + c;
      const bool on = (f1.glyphs[bit >> 3] >> (bit & 7)) & 1;
      set += on;
      mismatches += on != (Px(40 + c, 160 + r) == 0x5A);
    }
  EXPECT_GT(set, 0);
  EXPECT_EQ(mismatches, 0);
}

// Font 0 at the bit view's pitch from a caller in the byte view, in COLOR1 whatever the current
// font; the caller's pitch is back afterwards, the cursor is past the NUL and the position where
// the text ended. The list's text command draws font 0 that way too: a list entered at the byte
// view's pitch still gets the same glyphs.
TEST_F(DisplayList, TextInFontZeroDrawsAtTheBitViewsPitch)
{
  B(GSP_OFFSET) = static_cast<int32_t>(DRAW - 0x10000);
  B(GSP_WSTART) = 0x00800000;
  B(GSP_WEND) = 0x017F01FF;
  B(GSP_COLOR1) = 0x3C3C;
  B(GSP_DPTCH) = 512;
  g_gspList.font = 2;
  std::vector<uint8_t> text = {'A', 'B', 0, 'Z'};
  int16_t x = 60, y = 170;
  GspCursor ref{text.data(), 3, 0};
  GspDrawText(ref, x, y, 0, 0);
  std::vector<uint8_t> expected(Buffer(), Buffer() + GSP_BUFFER_BYTES);
  ASSERT_GT(Count(expected.data(), expected.size(), 0x3C), 0);
  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  B(GSP_DPTCH) = 512 * 8;
  int16_t fx = 60, fy = 170;
  const GspCursor after = GspDrawTextFont0(fx, fy, GspCursor{text.data(), 4, 0});
  EXPECT_EQ(B(GSP_DPTCH), 512 * 8);
  EXPECT_EQ(after.pos, 3u);
  EXPECT_EQ(fx, 60 + 16);
  EXPECT_EQ(fy, 170);
  EXPECT_EQ(std::memcmp(Buffer(), expected.data(), GSP_BUFFER_BYTES), 0);

  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  List l;
  l.Text(0x3C, 0, 60, 170, "AB").End();
  l.Put();
  B(GSP_OFFSET) = static_cast<int32_t>(DRAW);
  B(GSP_DPTCH) = 512 * 8;
  EXPECT_EQ(GspRunDisplayList(GSP_LIST_A), 0);
  EXPECT_EQ(B(GSP_DPTCH), 512 * 8);
  EXPECT_EQ(std::memcmp(Buffer(), expected.data(), GSP_BUFFER_BYTES), 0);
  B(GSP_DPTCH) = 512;
}

TEST_F(DisplayList, PaletteLoadsFromPackedWords)
{
  GspHleState& s = GspHleInstance();
  List l;
  // n = 3 from start 0: one pair of three words, one entry of two.
  l.Words({0x9000, 3, 0x2211, 0x4433, 0x6655, 0x8877, 0x9900}).Rect(0x12, 300, 300, 1, 1).End();
  EXPECT_EQ(RunList(l), 0);
  EXPECT_EQ(s.palette[0], 0x2211);
  EXPECT_EQ(s.palette[256], 0x4444);
  EXPECT_EQ(s.palette[1], 0x3366);
  EXPECT_EQ(s.palette[257], 0x5555);
  EXPECT_EQ(s.palette[2], 0x8877);
  EXPECT_EQ(s.palette[258], 0x9999);
  EXPECT_EQ(s.pendingPalette, 1);
  EXPECT_EQ(Px(300, 300), 0x12);
  // Entries past 255 are read and dropped.
  const uint16_t before = s.palette[0];
  List past;
  past.Words({0x90FF, 3, 0x0102, 0x0304, 0x0506, 0x0708, 0x090A}).Rect(0x13, 301, 300, 1, 1).End();
  EXPECT_EQ(RunList(past), 0);
  EXPECT_EQ(s.palette[255], 0x0102);
  EXPECT_EQ(s.palette[0], before);
  EXPECT_EQ(Px(301, 300), 0x13);
}

TEST_F(DisplayList, ScaledImages)
{
  PutImage(IMAGES, 4, 2, [](int x, int y) { return 0x10 + 4 * y + x; });
  g_gspList.imageSlots[3] = IMAGES;
  List l;
  // 4 x 2 source over 8 x 4 pixels at (20, 140). The steps' fractions start at one step, so
  // the source runs half a pixel ahead: columns 0, 1, 1, 2, 2, 3, 3, 4 and rows 0, 1, 1, 2
  // (past the image: 0, transparent).
  l.Words({0x1003, 20, 140, 27, 140, 0, 143, 27, 143, 20, 143, 0xFFFF, 0xFFFF})
      .Rect(0x61, 400, 300, 1, 1)
      .End();
  EXPECT_EQ(RunList(l), 0);
  const uint8_t row0[8] = {0x10, 0x11, 0x11, 0x12, 0x12, 0x13, 0x13, 0x14};
  for (int x = 0; x < 8; x++)
    EXPECT_EQ(Px(20 + x, 140), row0[x]) << x;
  EXPECT_EQ(Px(21, 141), 0x15);
  EXPECT_EQ(Px(21, 142), 0x15);
  EXPECT_EQ(Px(21, 143), 0);
  EXPECT_EQ(Px(400, 300), 0x61) << "operands consumed";
  int drawn = 0;
  for (int y = 138; y < 146; y++)
    for (int x = 18; x < 30; x++)
      drawn += Px(x, y) != 0;
  EXPECT_EQ(drawn, 8 + 7 + 7);
  // Source width 0xFCFC, a slot outside processor RAM, x1 < x0, an oversized one: nothing
  // drawn, operands consumed.
  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  PutWords(IMAGES + 0x1000, {2, 0xFCFC, 0, 0, 0, 0, 0x1111});
  g_gspList.imageSlots[4] = IMAGES + 0x1000;
  g_gspList.imageSlots[5] = 0x00100000;
  List none;
  none.Words({0x1004, 20, 140, 27, 140, 0, 143, 1, 2, 0xFFFF, 0xFFFF})
      .Words({0x1005, 20, 140, 27, 140, 0, 143, 0xFFFF, 0xFFFF})
      .Words({0x1003, 27, 140, 20, 140, 0, 143, 0xFFFF, 0xFFFF})
      .Words({0x1003, 0, 140, 400, 140, 0, 143, 0xFFFF, 0xFFFF})
      .Rect(0x62, 401, 300, 1, 1)
      .End();
  EXPECT_EQ(RunList(none), 0);
  EXPECT_EQ(Px(401, 300), 0x62);
  EXPECT_EQ(Count(Buffer(), GSP_BUFFER_BYTES, 0), GSP_BUFFER_BYTES - 1u);
  // An image at the very end of processor RAM reads 0 past it (ASan watches the reads).
  const uint32_t last = 0xFFFFFF00u;
  PutWords(last, {200, 200, 0, 0, 0, 0, 0x0909});
  g_gspList.imageSlots[6] = last;
  List end;
  end.Words({0x1006, 0, 130, 300, 130, 0, 300, 0xFFFF, 0xFFFF}).End();
  GspHleInstance().lineMark = 0xFFFF; // the size limits lifted
  EXPECT_EQ(RunList(end), 0);
  EXPECT_EQ(Px(0, 130), 0x09);
}

TEST_F(DisplayList, ImagesAndPlanes)
{
  PutImage(IMAGES, 3, 1, [](int x, int) { return x == 1 ? 0 : 0x40; });
  std::memset(Buffer(), 0x77, GSP_BUFFER_BYTES);
  B(GSP_OFFSET) = static_cast<int32_t>(DRAW - 0x10000);
  B(GSP_DPTCH) = 512;
  g_gsp.io[GSP_CONTROL] = 0xC0;
  B(GSP_WSTART) = 0x00800000;
  B(GSP_WEND) = 0x017F01FF;
  GspDrawImage(IMAGES, 10, 130, 0, nullptr);
  EXPECT_EQ(Px(11, 130), 0) << "mode 0 writes value 0";
  GspDrawImage(IMAGES, 10, 131, 1, nullptr);
  EXPECT_EQ(Px(11, 131), 0x77) << "mode 1 leaves it";
  EXPECT_EQ(Px(10, 131), 0x40);
  EXPECT_EQ(B(GSP_DPTCH), 512);

  // Planes: one with an index, one matched against the palette (0xFFFF), one against the
  // built-in palette when none is given.
  std::vector<uint16_t> pal(512, 0);
  pal[7] = 0x2030;
  pal[256 + 7] = 0x4040;
  pal[9] = 0x2030;
  pal[256 + 9] = 0x4040; // equal to entry 7: the lower index wins
  pal[200] = 0xC8C8;     // bright: the signed reading would match it to dark colours
  pal[256 + 200] = 0xC8C8;
  const uint16_t rgb[3] = {0x20, 0x30, 0x40};
  EXPECT_EQ(GspNearestColour(rgb, pal.data()), 7);
  const uint16_t dark[3] = {0, 0, 0}, bright[3] = {200, 200, 200};
  EXPECT_EQ(GspNearestColour(dark, pal.data()), 0);
  EXPECT_EQ(GspNearestColour(bright, pal.data()), 200);
  EXPECT_EQ(GspColourDistance(bright, 0xC8C8, 0xC8C8), 0u);

  // Header: h 2, w 8, stride 16 bits, 2 planes; each plane: r, g, b, index, then 16 bits.
  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  PutWords(IMAGES + 0x2000, {2, 8, 16, 0, 2, 0, /*plane 0*/ 0, 0, 0, 0x33, 0x0F0F,
                             /*plane 1*/ 0x20, 0x30, 0x40, 0xFFFF, 0xF0F0});
  GspDrawImage(IMAGES + 0x2000, 100, 150, 0, pal.data());
  EXPECT_EQ(Px(100, 150), 0x33);
  EXPECT_EQ(Px(104, 150), 7);
  EXPECT_EQ(Px(100, 151), 0x33);
  GspDrawImage(IMAGES + 0x2000, 120, 150, 0, nullptr);
  const uint16_t* builtin = GspBuiltinPalette();
  EXPECT_EQ(Px(124, 150), GspNearestColour(rgb, builtin));
  // Nothing for a null image, a zero or oversized dimension, a negative plane count, more
  // planes than the frame has colours, a mask running into the next plane's header or past the
  // end of processor RAM.
  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  PutWords(IMAGES + 0x3000, {2, 8, 16, 0, 0xFFFF, 0, 1, 2});
  PutWords(IMAGES + 0x3100, {1025, 8, 0, 0, 0, 0, 0x0101});
  std::vector<uint16_t> many = {1, 16, 16, 0, GSP_IMAGE_MAX_PLANES + 1, 0};
  for (int k = 0; k <= GSP_IMAGE_MAX_PLANES; k++)
    many.insert(many.end(), {0, 0, 0, 0x33, 0xFFFF});
  PutWords(IMAGES + 0x4000, many);
  PutWords(IMAGES + 0x3200, {2, 8, 8, 0, 2, 0, 0, 0, 0, 0x33, 0xFFFF, 0, 0, 0, 0x33, 0xFFFF});
  // Header, one plane's header and its 16-bit mask end at the end of RAM from `fits` on.
  const uint32_t fits = 0xFFFFFF50u, over = fits + 16;
  PutWords(over, {2, 8, 16, 0, 1, 0, 0, 0, 0, 0x33});
  GspDrawImage(0, 0, 130, 0, nullptr);
  for (uint32_t bad : {IMAGES + 0x3000, IMAGES + 0x3100, IMAGES + 0x4000, IMAGES + 0x3200, over})
    GspDrawImage(bad, 0, 130, 0, nullptr);
  EXPECT_EQ(Count(Buffer(), GSP_BUFFER_BYTES, 0), static_cast<int>(GSP_BUFFER_BYTES));
  // The same planes in range draw: 256 planes, a mask that ends where RAM does, and one plane
  // whose stride is shorter than its mask (no plane follows it).
  many[4] = GSP_IMAGE_MAX_PLANES;
  PutWords(IMAGES + 0x4000, many);
  GspDrawImage(IMAGES + 0x4000, 0, 130, 0, nullptr);
  EXPECT_EQ(Px(0, 130), 0x33);
  PutWords(fits, {2, 8, 16, 0, 1, 0, 0, 0, 0, 0x33, 0xFFFF});
  GspDrawImage(fits, 20, 130, 0, nullptr);
  EXPECT_EQ(Px(20, 130), 0x33);
  PutWords(IMAGES + 0x3200, {2, 8, 0, 0, 1, 0, 0, 0, 0, 0x33, 0xFFFF});
  GspDrawImage(IMAGES + 0x3200, 40, 130, 0, nullptr);
  EXPECT_EQ(Px(40, 130), 0x33);
}

TEST_F(DisplayList, VertexListPolygons)
{
  int words = 0;
  B(GSP_OFFSET) = static_cast<int32_t>(DRAW - 0x10000);
  B(GSP_WSTART) = 0x00800000;
  B(GSP_WEND) = 0x017F01FF;
  const int16_t cw[] = {0, 0, 10, 0, 10, 10, 0, 10};
  GspFillPolygonFromList(cw, 4, 5);
  const uint16_t* r = GspPolygonRecord(&words);
  ASSERT_EQ(words, 4 + 5 + 3);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[2], 10);
  EXPECT_EQ(r[3], 0);
  for (int i = 4; i < 8; i++)
    EXPECT_EQ(r[i], 0) << "slopes 0";
  EXPECT_EQ(r[8], 11);
  EXPECT_EQ(r[9], 0xFFFF);
  const int16_t ccw[] = {0, 0, 0, 10, 10, 10, 10, 0};
  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  GspFillPolygonFromList(ccw, 4, 5);
  r = GspPolygonRecord(&words);
  // The chains swap: the right one starts along the top edge, so there is no segment.
  ASSERT_EQ(words, 4 + 3);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[2], 10);
  EXPECT_EQ(Count(Buffer(), 40 * 512, 5), 0);
  // Command 6: a triangle in the list's rows; more than 100 vertices skip to the end word.
  B(GSP_OFFSET) = static_cast<int32_t>(DRAW);
  List l;
  l.Words({0x6031, 200, 200, 220, 220, 180, 220, 0xFFFF});
  l.w.push_back(0x6032);
  for (int i = 0; i < 150; i++)
    l.Words({static_cast<uint16_t>(300 + (i < 1 ? 0 : 20)),
             static_cast<uint16_t>(150 + (i < 2 ? 0 : 20))});
  l.Words({0xFFFF}).Rect(0x33, 5, 300, 1, 1).End();
  EXPECT_EQ(RunList(l), 0);
  EXPECT_EQ(Px(200, 210), 0x31);
  EXPECT_EQ(Px(5, 300), 0x33) << "the list went on after the long vertex list";
}

// ---- panel -----------------------------------------------------------------------------------
struct Descriptor
{
  std::vector<uint8_t> b = std::vector<uint8_t>(GSP_PANEL_DESCRIPTOR_BYTES, 0);
  void W(size_t at, uint16_t v)
  {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Image(size_t at, uint32_t address, int16_t x, int16_t y)
  {
    W(at, static_cast<uint16_t>(address));
    W(at + 2, static_cast<uint16_t>(address >> 16));
    W(at + 4, static_cast<uint16_t>(x));
    W(at + 6, static_cast<uint16_t>(y));
  }
  void Gauge(int k, uint32_t image, int16_t x, int16_t y, std::initializer_list<uint16_t> nine)
  {
    Image(44 + 26 * k, image, x, y);
    size_t at = 44 + 26 * k + 8;
    for (uint16_t v : nine)
      W(at, v), at += 2;
  }
};

void SetParam(int offset, uint16_t v)
{
  g_gsp.viewBlock[offset] = static_cast<uint8_t>(v);
  g_gsp.viewBlock[offset + 1] = static_cast<uint8_t>(v >> 8);
}

void LoadDescriptor(const Descriptor& d)
{
  GspCursor c{d.b.data(), static_cast<uint32_t>(d.b.size()), 0};
  GspLoadPanelDescriptor(c);
  EXPECT_EQ(c.pos, GSP_PANEL_DESCRIPTOR_BYTES);
}

TEST_F(DisplayList, GaugeValues)
{
  SetParam(0x14, 0);
  const int expected[] = {166, 277, 351, 400, 433, 455, 470, 480, 486, 490};
  for (int v : expected)
    EXPECT_EQ(GspGaugeValue(0), v);
  for (int i = 0; i < 20; i++)
    GspGaugeValue(0);
  EXPECT_EQ(GspGaugeValue(0), 498) << "thirds truncated towards 0 stop 2 short of 500";
  struct Case
  {
    int slot, offset;
    int16_t input;
    int value;
  } cases[] = {
      {1, 0x12, -5, 0},  {1, 0x12, 700, 600}, {2, 0x1A, -90, -60}, {2, 0x1A, 30, 30},
      {3, 0x1E, 81, 80}, {4, 0x1C, 0, 120},   {4, 0x1C, 300, 280}, {4, 0x1C, 200, 200},
      {5, 0x20, 49, 48}, {5, 0x20, -1, 0},
  };
  for (const Case& c : cases)
  {
    SetParam(c.offset, static_cast<uint16_t>(c.input));
    EXPECT_EQ(GspGaugeValue(c.slot), c.value) << c.slot << " " << c.input;
  }
}

TEST_F(DisplayList, GearAndWarningLamps)
{
  Descriptor d;
  for (int i = 0; i < 4; i++)
  {
    d.W(368 + 2 * i, static_cast<uint16_t>(0xA000 + i)); // gear lit
    d.W(376 + 2 * i, static_cast<uint16_t>(0xB000 + i)); // unlit
    d.W(272 + 2 * i, static_cast<uint16_t>(0xC000 + i)); // lamp on
    d.W(280 + 2 * i, static_cast<uint16_t>(0xD000 + i)); // off
  }
  LoadDescriptor(d);
  SetParam(0x22, 1);
  GspDrawPanelOverlay();
  SetParam(0x22, 2);
  GspDrawPanelOverlay();
  const uint16_t* g = g_gsp.paletteBlock32;
  EXPECT_EQ(g[6], 0xA000);
  EXPECT_EQ(g[16 + 6], 0xA001);
  EXPECT_EQ(g[12], 0xA002);
  EXPECT_EQ(g[16 + 12], 0xA003);
  EXPECT_EQ(g[3], 0xB000);
  EXPECT_EQ(g[16 + 3], 0xB001);
  EXPECT_EQ(g[9], 0xB002);
  EXPECT_EQ(g[16 + 9], 0xB003);
  EXPECT_EQ(g_gsp.paletteBlock32Pending, 1);
  // Same entries for both values: they end unlit.
  GspPanelSetGearLamps(7, 0);
  EXPECT_EQ(g[5], 0xB000);

  SetParam(0x24, 0x8400);
  GspDrawPanelOverlay();
  const uint16_t* l = g_gsp.paletteBlock48;
  for (int k = 0; k < 6; k++)
  {
    const uint16_t base = (k == 0 || k == 5) ? 0xC000 : 0xD000;
    EXPECT_EQ(l[1 + k], base) << k;
    EXPECT_EQ(l[16 + 1 + k], base + 1) << k;
    EXPECT_EQ(l[7 + k], base + 2) << k;
    EXPECT_EQ(l[16 + 7 + k], base + 3) << k;
  }
  // The refresh takes both blocks into bank 1, entries 32 + n and 48 + n.
  GspHleState& s = GspHleInstance();
  g_gsp.view.flags = 1;
  s.nextDrawBuffer = GSP_BUFFER0;
  s.phase = 1;
  GspDisplayInterrupt(s);
  EXPECT_EQ(GspPaletteEntry(1, 256 + 32 + 6), 0xA000);
  EXPECT_EQ(GspPaletteEntry(2, 256 + 32 + 12), 0xA003);
  EXPECT_EQ(GspPaletteEntry(1, 256 + 32 + 3), 0xB000);
  EXPECT_EQ(GspPaletteEntry(1, 256 + 48 + 6), 0xC000);
  EXPECT_EQ(GspPaletteEntry(1, 256 + 48 + 12), 0xC002);
  EXPECT_EQ(GspPaletteEntry(1, 256 + 48 + 2), 0xD000);
}

TEST_F(DisplayList, NeedlesAndGauges)
{
  B(GSP_OFFSET) = static_cast<int32_t>(DRAW);
  B(GSP_WSTART) = 0;
  B(GSP_WEND) = 0x00FF01FF;
  GspDrawNeedle(100, 100, 40, 4, 0, 128, 9);
  int words = 0;
  const uint16_t* r = GspPolygonRecord(&words);
  EXPECT_EQ(r[1], 100);
  EXPECT_EQ(r[2], 100);
  EXPECT_EQ(r[3], 61) << "the tip";
  EXPECT_EQ(Buffer()[95 * 512 + 99], 9);
  EXPECT_EQ(Count(Buffer(), 61 * 512, 9), 0);
  // Angle 0 points to +x; an offset moves the pivot along the needle (10 x 127 >> 7 = 9).
  GspDrawNeedle(100, 200, 20, 8, 10, 0, 9);
  r = GspPolygonRecord(&words);
  EXPECT_EQ(r[1], 109);
  EXPECT_EQ(r[3], 197);
  EXPECT_EQ(Buffer()[200 * 512 + 120], 9);
  EXPECT_EQ(Buffer()[200 * 512 + 105], 0);
  // Length 0 draws nothing.
  std::memset(Buffer(), 0, GSP_BUFFER_BYTES);
  GspDrawNeedle(100, 100, 0, 4, 0, 0, 9);
  EXPECT_EQ(Count(Buffer(), GSP_BUFFER_BYTES, 9), 0);

  // Gauges in the panel refresh: slot 1 on a background image; a divisor of 0 and an image
  // address of 0 disable their gauges.
  PutImage(IMAGES, 40, 30, [](int, int) { return 0x21; });
  Descriptor d;
  d.Gauge(1, IMAGES, 10, 10, {30, 35, 18, 4, 0, 0, 1, 5, 0xE0});
  d.Gauge(3, IMAGES, 60, 10, {80, 35, 18, 4, 0, 0, 1, 0, 0xE0});
  d.Gauge(2, 0, 110, 10, {130, 35, 18, 4, 0, 0, 1, 1, 0xE0});
  LoadDescriptor(d);
  SetParam(0x12, 200); // slot 1: angle 40
  SetParam(0x1E, 50);
  GspSetupPanelEnv();
  GspPanelUpdateGauges(); // group A phase 0: slot 1; group B phase 0: slot 3
  EXPECT_EQ(Panel()[11 * 1024 + 11], 0x21);
  EXPECT_GT(Count(Panel(), GSP_BUFFER_BYTES, 0xE0), 10);
  EXPECT_EQ(Panel()[11 * 1024 + 61], 0) << "divisor 0: not drawn";
  EXPECT_EQ(g_gspList.panelState.lastGauge[3], 0xFFFF);
  EXPECT_EQ(g_gspList.panelState.lastGauge[1], 200);
  // The same value again draws nothing.
  std::memset(Panel(), 0, GSP_BUFFER_BYTES);
  GspPanelUpdateGauges(); // A phase 1 (slot 0, no image), B phase 1 (slot 2, no image)
  GspPanelUpdateGauges(); // slot 1 again, value unchanged
  EXPECT_EQ(Count(Panel(), GSP_BUFFER_BYTES, 0), static_cast<int>(GSP_BUFFER_BYTES));
}

TEST_F(DisplayList, PanelRefreshGolden)
{
  // Background, mode images and bezel; two gauges, three message boxes.
  PutImage(IMAGES, 100, 60, [](int x, int y) { return (x / 10 + y / 10) & 1 ? 0x49 : 0x25; });
  PutImage(IMAGES + 0x10000, 50, 20, [](int, int) { return 0xE3; });
  PutImage(IMAGES + 0x20000, 50, 20, [](int, int) { return 0x1F; });
  PutImage(IMAGES + 0x30000, 300, 8, [](int x, int) { return x % 20 < 10 ? 0x92 : 0; });
  Descriptor d;
  d.Gauge(0, IMAGES, 20, 10, {70, 40, 36, 6, 0xFFFA, 256, 1, 40, 0xFC});
  d.Gauge(1, IMAGES, 140, 10, {190, 40, 36, 6, 0, 256, 0xFFFF, 3, 0x1C});
  d.Image(200, IMAGES + 0x30000, 0, 0);
  d.Image(288, IMAGES + 0x10000, 600, 20);
  d.Image(296, IMAGES + 0x20000, 600, 20);
  // Text positions clamp at x 503, so the boxes stay left of it.
  const int16_t boxes[] = {250, 10, 360, 10, 250, 60};
  for (int i = 0; i < 6; i++)
    d.W(384 + 2 * i, static_cast<uint16_t>(boxes[i]));
  LoadDescriptor(d);
  SetParam(0x14, 4000);
  SetParam(0x12, 300);
  SetParam(0x26, 1);
  const char* lines[6] = {"SPEED", "LAP 2", "GEAR", "3", "TIME", "12:34"};
  for (int i = 0; i < 6; i++)
    std::memcpy(g_gsp.viewBlock + 0x30 + 20 * i, lines[i], std::strlen(lines[i]) + 1);
  GspHleState& s = GspHleInstance();
  g_gsp.view.flags = 1;
  for (int i = 0; i < 8; i++)
  {
    s.nextDrawBuffer = GSP_BUFFER0;
    s.phase = 1;
    GspDisplayInterrupt(s);
  }
  EXPECT_EQ(g_gsp.optionalOverlayPending, 0);
  EXPECT_EQ(g_gspList.panelState.lastMode, 1);
  EXPECT_EQ(g_gspList.panelState.bezelDrawn, 1);
  // The message box text is colour 255 on 0x0D.
  EXPECT_GT(Count(Panel(), GSP_BUFFER_BYTES, 0xFF), 50);
  EXPECT_GT(Count(Panel(), GSP_BUFFER_BYTES, 0x0D), 1000);
  // Two identical mode words draw the mode image once.
  Panel()[20 * 1024 + 600] = 0;
  s.nextDrawBuffer = GSP_BUFFER0;
  s.phase = 1;
  GspDisplayInterrupt(s);
  EXPECT_EQ(Panel()[20 * 1024 + 600], 0);
  SetParam(0x26, 0);
  s.nextDrawBuffer = GSP_BUFFER0;
  s.phase = 1;
  GspDisplayInterrupt(s);
  EXPECT_EQ(Panel()[20 * 1024 + 600], 0x1F);
  ExpectGolden("list_panel", Panel(), 1024, 128);
}

TEST_F(DisplayList, EveryCommandGolden)
{
  GspHleState& s = GspHleInstance();
  // Buffer 1 is drawn; buffer 0 holds a picture the dissolve brings over half-way.
  B(GSP_OFFSET) = static_cast<int32_t>(GSP_BUFFER0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 512; x++)
      BoardFrameMemory()[y * 512 + x] =
          static_cast<uint8_t>(((x >> 5) ^ (y >> 5)) & 1 ? 0x03 : 0x02);
  PutImage(IMAGES, 16, 16, [](int x, int y) { return ((x ^ y) & 4) ? 0xE0 : (x + y) * 4; });
  PutImage(IMAGES + 0x8000, 24, 12, [](int x, int y) { return (x < 12) == (y < 6) ? 0x1C : 0; });
  // Drawing in buffer 0, the dissolve copies part of it into buffer 2, which the picture shows
  // under the second list's drawing.
  std::memset(BoardFrameMemory() + 0x40000, 0, GSP_BUFFER_BYTES);
  List a;
  a.Words({0xA000, 0x2B}).End();
  EXPECT_EQ(RunList(a), 0);
  B(GSP_OFFSET) = static_cast<int32_t>(DRAW);
  std::memcpy(Buffer(), BoardFrameMemory() + 0x40000, GSP_BUFFER_BYTES);

  List l;
  l.Words({0xE000, 0, 1, 0xFFC8, 0x0000});
  l.Rect(0x6C, 8, 136, 120, 60).Rect(0x13, 40, 150, 300, 12);
  for (int i = 0; i < 16; i++)
    l.Line(static_cast<uint8_t>(0xE0 + 2 * i), 200, 260, 200 + 12 * (i - 8), 200 + (i & 1) * 100);
  l.Line(0xFC, 10, 380, 500, 380).Line(0xFC, 500, 130, 500, 383);
  l.Text(0xE0, 0, 20, 220, "DISPLAY LISTS 0123456789")
      .Text(0xFC, 1, 20, 232,
            "BIG\x1b"
            "F\x02"
            "MID")
      .Text(0x1F, 0xFFFF, 0xFFFF, 0,
            "\x1b"
            "Y\x78"
            "UP");
  l.Words({0x1000, 300, 200, 427, 200, 0, 263, 427, 263, 300, 263, 0xFFFF, 0xFFFF});
  l.Words({0x8000, 440, 140, 0x0020, 0xFFC8, 0x8000});
  l.Words({0x6049, 360, 300, 420, 330, 380, 370, 330, 340, 0xFFFF});
  l.Words({0x5000, 0, 128, 100, 383}).Rect(0x8E, 80, 300, 100, 60);
  l.Words({0x9000, 1, 0x3344, 0x5500});
  l.End();
  EXPECT_EQ(RunList(l), 0);
  EXPECT_EQ(s.palette[0], 0x3344);
  ExpectGolden("list_commands", Buffer(), 512, 256);
}

// Sub-command 14.1: the view block from the list (a horizon of seven strips in processor RAM,
// each 40 rows of 512 columns in bands of its own colours), drawn at once; the list goes on
// after the block's 98 words (the rectangle over the horizon).
TEST_F(DisplayList, HorizonFromTheListsViewBlock)
{
  std::vector<uint8_t> block(sizeof g_gsp.viewBlock, 0);
  const auto put = [&](int k, int v)
  {
    block[k] = static_cast<uint8_t>(v);
    block[k + 1] = static_cast<uint8_t>(v >> 8);
  };
  put(4, 16384);
  put(0x0C, -8000);
  put(0x0E, 1600);
  put(0x28, 1);
  put(0x2C, 0x1C1C);
  for (int n = 0; n < 7; n++)
  {
    const uint32_t address = 0xFFC00000u + 0x30000u * static_cast<uint32_t>(n);
    put(0xA8 + 4 * n, static_cast<int>(address & 0xFFFF));
    put(0xAA + 4 * n, static_cast<int>(address >> 16));
    PutImage(address, 512, 40,
             [n](int x, int y) { return 0x24 + 0x20 * n + (x / 32 % 2) * 3 + y / 10; });
  }
  List l;
  l.Words({0xE001}).Bytes(block).Rect(0xFC, 200, 140, 100, 10).End();
  ASSERT_EQ(l.w.size(), 1 + block.size() / 2 + 5 + 1);
  EXPECT_EQ(RunList(l), 0);
  EXPECT_EQ(std::memcmp(g_gsp.viewBlock, block.data(), block.size()), 0);
  EXPECT_EQ(g_gsp.view.horizonMiddleCopy, 256);
  // Strip 5's top row at x 128 is list row 167; the rectangle lies over the sky above it.
  EXPECT_EQ(Buffer()[(167 - 128) * 512 + 128], 0x24 + 0x20 * 5);
  EXPECT_EQ(Buffer()[(166 - 128) * 512 + 128], 0);
  EXPECT_EQ(Buffer()[(140 - 128) * 512 + 250], 0xFC);
  ExpectGolden("list_horizon", Buffer(), 512, 256);
}
} // namespace
