// list_test.cpp -- the tube racer's display lists run on frame 0: the commands that end a list,
// the scaled image's bounds, the polygon records of the pipeline's block (skipped, outline,
// patterns, colour tables), the colour-table and window commands and the dissolve.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "tests/plovzek/plovzek_runner.h"
#include "voruzid/Plovzek_Unit/include/PlovzekAdsp.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"
#include "voruzid/ClassicBoard/include/GspList.h"
#include "voruzid/ClassicBoard/include/GspView.h"

using namespace plovzek_test;

namespace
{
int32_t& B(int r)
{
  return reinterpret_cast<int32_t*>(BoardGspBFile())[r];
}
// List 0's first command word, as a GSP RAM byte.
constexpr uint32_t LIST_BYTE = ((PLOVZEK_LIST0 + 0x400000u) >> 3) + PLOVZEK_FIRST_COMMAND_BYTES;
// An image in GSP RAM, well away from the lists.
constexpr uint32_t IMAGE_BYTE = 0x1000;
constexpr uint32_t IMAGE_ADDRESS = 0xFFC00000u + IMAGE_BYTE * 8;

uint8_t Pixel(int x, int frameRow)
{
  return BoardFrameMemory()[frameRow * 512 + x];
}
// Pixels of a frame row (frame 0) that hold `value`.
int CountRow(int frameRow, uint8_t value)
{
  int n = 0;
  for (int x = 0; x < 512; x++)
    n += Pixel(x, frameRow) == value;
  return n;
}
int CountFrame(uint8_t value)
{
  int n = 0;
  for (int r = 0; r < PLOVZEK_FRAME_ROWS; r++)
    n += CountRow(r, value);
  return n;
}

void Put16(uint32_t byte, uint16_t v)
{
  BoardGspRam()[byte] = static_cast<uint8_t>(v);
  BoardGspRam()[byte + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint16_t>& words, uint32_t v)
{
  words.push_back(static_cast<uint16_t>(v));
  words.push_back(static_cast<uint16_t>(v >> 16));
}

class PlovzekList : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FreshBoard();
    PlovzekGspHleInstance().halted = 0;
    std::memset(BoardFrameMemory(), 0, BOARD_FRAME_MEMORY_SIZE);
  }
  // Runs the words as list 0 drawing into frame 0.
  void Run(const std::vector<uint16_t>& words)
  {
    for (size_t i = 0; i < words.size(); i++)
      Put16(LIST_BYTE + 2 * static_cast<uint32_t>(i), words[i]);
    B(GSP_OFFSET) = static_cast<int32_t>(PLOVZEK_FRAME0);
    g_gsp.savedOffset = PLOVZEK_FRAME0;
    PlovzekGspSetupDrawEnv();
    PlovzekGspRunDisplayList(LIST_BYTE);
  }
};

// A 10 x 2 rectangle in colour c at GSP row y (frame row y - 40).
std::vector<uint16_t> Rect(uint16_t c, uint16_t y)
{
  return {static_cast<uint16_t>(0x3000 | c), 100, y, 10, 2};
}
std::vector<uint16_t> Cat(std::initializer_list<std::vector<uint16_t>> parts)
{
  std::vector<uint16_t> all;
  for (const auto& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(PlovzekList, CommandsThatEndTheList)
{
  struct Case
  {
    const char* name;
    std::vector<uint16_t> command;
    bool goesOn;
  } cases[] = {
      {"end 0", {0x0000}, false},
      {"end 15", {0xF000}, false},
      {"14.1", {0xE001}, false},
      {"14.2", {0xE002}, false},
      {"14.3", {0xE003}, false},
      {"12 at 250 count 10", {0xC000, 250, 10}, false},
      {"12 count 0", {0xC001, 3, 0}, true},
      {"12 at 0 count 2", {0xC002, 0, 2, 0x1111, 0x2222}, true},
      {"11", {0xB000}, true},
      {"13", {0xD001, 0, 0, 0, 0}, true},
      {"14.0 no slots", {0xE000, 0, 0}, true},
  };
  for (const Case& k : cases)
  {
    SetUp();
    Run(Cat({k.command, Rect(0x5A, 100), {0}}));
    EXPECT_EQ(CountFrame(0x5A), k.goesOn ? 20 : 0) << k.name;
  }
  // 250 + 10 runs past the table: nothing was written.
  SetUp();
  Run({0xC000, 250, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0});
  EXPECT_EQ(g_plovzekGspDraw.colourTables[0][250], 250 * 257);
  Run({0xC002, 7, 2, 0x1111, 0x2222, 0});
  EXPECT_EQ(g_plovzekGspDraw.colourTables[2][7], 0x1111);
  EXPECT_EQ(g_plovzekGspDraw.colourTables[2][8], 0x2222);
  EXPECT_EQ(g_plovzekGspDraw.colourTables[1][7], 7 * 257);
}

// A 4 x 2 image of values 1..8 (its header's words at 0 and 16 bits, pixels from bit 96).
void PutImage()
{
  Put16(IMAGE_BYTE, 2);
  Put16(IMAGE_BYTE + 2, 4);
  for (int i = 0; i < 8; i++)
    BoardGspRam()[IMAGE_BYTE + 12 + i] = static_cast<uint8_t>(i + 1);
}
std::vector<uint16_t> ImageCommand(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t yA, uint16_t y1)
{
  return {0x1003, x0, y0, x1, yA, 0, y1, 0, 0, 0xFFFF, 0xFFFF};
}

TEST_F(PlovzekList, ScaledImageBounds)
{
  PutImage();
  struct Case
  {
    const char* name;
    std::vector<uint16_t> command;
    int drawn;
  } cases[] = {
      {"4 x 2 at 1:1", ImageCommand(10, 50, 13, 50, 51), 8},
      {"doubled", ImageCommand(10, 50, 17, 50, 53), 32},
      {"y0 279", ImageCommand(10, 279, 13, 50, 51), 0},
      {"y1 39", ImageCommand(10, 30, 13, 30, 39), 0},
      {"x1 < x0", ImageCommand(13, 50, 10, 50, 51), 0},
      {"x1 512", ImageCommand(10, 50, 512, 50, 51), 0},
      {"350 wide", ImageCommand(0, 50, 349, 50, 51), 0},
      {"200 high", ImageCommand(0, 50, 3, 50, 249), 0},
  };
  for (const Case& k : cases)
  {
    SetUp();
    PutImage();
    g_gspList.imageSlots[3] = IMAGE_ADDRESS;
    // The list goes on after the end mark whatever was drawn.
    Run(Cat({k.command, Rect(0x5A, 100), {0}}));
    EXPECT_EQ(240 * 512 - CountFrame(0) - CountFrame(0x5A), k.drawn) << k.name;
    EXPECT_EQ(CountFrame(0x5A), 20) << k.name;
  }
  SetUp();
  PutImage();
  g_gspList.imageSlots[3] = IMAGE_ADDRESS;
  Run(Cat({ImageCommand(10, 50, 13, 50, 51), {0}}));
  EXPECT_EQ(Pixel(10, 10), 1);
  EXPECT_EQ(Pixel(13, 10), 4);
  EXPECT_EQ(Pixel(10, 11), 5);
  EXPECT_EQ(Pixel(13, 11), 8);
}

// With the line marker's bit 4 set (every display interrupt sets it) the size limits are off: the
// image still lands only inside the window, and nothing is read outside GSP RAM.
TEST_F(PlovzekList, LargeImagesStayInTheWindow)
{
  PutImage();
  g_gspList.imageSlots[3] = IMAGE_ADDRESS;
  PlovzekGspHleInstance().lineMarker = 0xFFFF;
  const std::vector<uint8_t> before(BoardFrameMemory() + 0x1E000, BoardFrameMemory() + 0x80000);
  Run(Cat({ImageCommand(0, 40, 511, 40, 2000), {0}}));
  EXPECT_EQ(CountFrame(0), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), BoardFrameMemory() + 0x1E000));
  // An image whose pixels would lie past GSP RAM's end reads 0s there.
  SetUp();
  g_gspList.imageSlots[3] = 0xFFFFFF00u;
  PlovzekGspHleInstance().lineMarker = 0xFFFF;
  Run(Cat({ImageCommand(0, 40, 511, 40, 279), {0}}));
  EXPECT_EQ(CountFrame(0), 240 * 512);
}

// The pipeline's block behind command 7: n, records, -1, offsets, 0xFFFF.
std::vector<uint16_t> PolygonBlock(const std::vector<std::vector<uint16_t>>& records,
                                   std::vector<uint16_t> extraOffsets = {})
{
  std::vector<uint16_t> body;
  std::vector<uint16_t> offsets;
  for (const auto& r : records)
  {
    offsets.push_back(static_cast<uint16_t>(1 + body.size()));
    body.insert(body.end(), r.begin(), r.end());
  }
  // n: where the offsets begin, behind the -1 that ends the records.
  std::vector<uint16_t> block = {static_cast<uint16_t>(2 + body.size())};
  block.insert(block.end(), body.begin(), body.end());
  block.push_back(0xFFFF);
  block.insert(block.end(), extraOffsets.begin(), extraOffsets.end());
  block.insert(block.end(), offsets.begin(), offsets.end());
  block.push_back(0xFFFF);
  return block;
}
// A rectangle-like record: top span x 100..109 at GSP row 60, then `rows` rows with upright
// edges.
std::vector<uint16_t> Record(uint16_t h, int rows = 10)
{
  std::vector<uint16_t> r = {h, 100, 109, 60};
  Put32(r, 0);
  Put32(r, 0);
  r.push_back(static_cast<uint16_t>(rows));
  Put32(r, 0xFFFFFFFFu);
  return r;
}

TEST_F(PlovzekList, PolygonRecords)
{
  struct Case
  {
    const char* name;
    uint16_t h;
    uint16_t drawFlags;
    int counted;
    int row0; // pixels of colour 0x33 on frame row 20 (GSP row 60)
    int row1; // on frame row 25
  } cases[] = {
      {"solid", 0x0033, 0, 1, 10, 10},
      {"skipped", 0x8033, 0, 0, 0, 0},
      {"outline mode", 0x0C33, 0, 1, 10, 2},
      {"outline flag", 0x0033, 0x08, 1, 10, 2},
      {"outline, no right edge", 0x0C33, 0x20, 1, 10, 1},
      {"one in four", 0x0833, 0, 1, 3, 2},
      {"three in four", 0x0433, 0, 1, 8, 7},
  };
  for (const Case& k : cases)
  {
    SetUp();
    g_plovzekGspList.drawFlags = k.drawFlags;
    const uint16_t before = PlovzekGspHleInstance().polygonCount;
    Run(Cat({{0x7000}, PolygonBlock({Record(k.h)}), Rect(0x5A, 200), {0}}));
    EXPECT_EQ(PlovzekGspHleInstance().polygonCount - before, k.counted) << k.name;
    EXPECT_EQ(CountRow(20, 0x33), k.row0) << k.name;
    EXPECT_EQ(CountRow(25, 0x33), k.row1) << k.name;
    EXPECT_EQ(CountFrame(0x5A), 20) << k.name;
  }
}

// Mode 0x800: one pixel in four, the pattern two pixels further right on the next row.
TEST_F(PlovzekList, OneInFourPatternMovesTwoPixelsARow)
{
  Run(Cat({{0x7000}, PolygonBlock({Record(0x0833)}), {0}}));
  std::vector<int> first, second;
  for (int x = 100; x < 110; x++)
  {
    if (Pixel(x, 20) == 0x33)
      first.push_back(x);
    if (Pixel(x, 21) == 0x33)
      second.push_back(x);
  }
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(first[1] - first[0], 4);
  EXPECT_EQ((second[0] - first[0] + 4) % 4, 2);
}

// The fill colour is the colour table's entry the record's ten bits name.
TEST_F(PlovzekList, PolygonColoursGoThroughTheTables)
{
  Run(Cat({{0xC002, 0x44, 1, 0x7777}, {0x7000}, PolygonBlock({Record(0x0244)}), {0}}));
  EXPECT_EQ(CountRow(20, 0x77), 10);
  EXPECT_EQ(CountRow(20, 0x44), 0);
}

// A record that starts 30,000 rows above the window: the rows inside it are the spans its edges
// reach after stepping every row (16.16, wrapping), and a record wholly above the window leaves
// the registers of its last row with a span.
TEST_F(PlovzekList, PolygonRowsFromFarAboveTheWindow)
{
  const int y0 = -30000;
  const int32_t ls = -0x100, rs = 0x100; // the edges part: the span widens a pixel in 128 rows
  for (const int n : {30101, 20000})
  {
    SetUp();
    std::vector<uint16_t> r = {0x0033, 300, 310, static_cast<uint16_t>(y0)};
    Put32(r, static_cast<uint32_t>(rs));
    Put32(r, static_cast<uint32_t>(ls));
    r.push_back(static_cast<uint16_t>(n));
    Put32(r, 0xFFFFFFFFu);
    Run(Cat({{0x7000}, PolygonBlock({r}), {0}}));
    const auto edge = [](int x, uint32_t half, int32_t slope, int rows)
    {
      return static_cast<int32_t>(static_cast<uint32_t>(x) * 65536u + half +
                                  static_cast<uint32_t>(slope) * static_cast<uint32_t>(rows));
    };
    int drawnRows = 0;
    for (int y = 40; y < 40 + 240; y++)
    {
      const int j = y - y0;
      const int32_t l = edge(300, 0x8000, ls, j), rr = edge(310, 0x18000, rs, j);
      const int width =
          j < n && rr >= l ? static_cast<int>((static_cast<int64_t>(rr) - l) >> 16) : 0;
      ASSERT_EQ(CountRow(y - 40, 0x33), width) << "row " << y << ", n " << n;
      if (width > 0)
      {
        EXPECT_EQ(Pixel(l >> 16, y - 40), 0x33) << "row " << y;
        drawnRows++;
      }
    }
    EXPECT_EQ(drawnRows, n == 30101 ? 61 : 0);
    if (n == 20000)
    {
      const int j = n - 1;
      const int32_t l = edge(300, 0x8000, ls, j), rr = edge(310, 0x18000, rs, j);
      EXPECT_EQ(static_cast<uint32_t>(B(GSP_DADDR)),
                static_cast<uint32_t>(y0 + j) << 16 | (static_cast<uint32_t>(l >> 16) & 0xFFFF));
      EXPECT_EQ(static_cast<uint32_t>(B(GSP_DYDX)),
                1u << 16 | static_cast<uint32_t>((static_cast<int64_t>(rr) - l) >> 16));
    }
  }
}

// A block orders at most the pipeline's records: offsets past that many draw nothing, and the
// list goes on behind them.
TEST_F(PlovzekList, PolygonOffsetsPastThePipelinesRecordsDrawNothing)
{
  std::vector<uint16_t> extra(PLOVZEK_ADSP_MAX_RECORDS + 5, 1); // all the first record
  Run(Cat({{0x7000}, PolygonBlock({Record(0x0033)}, extra), Rect(0x5A, 200), {0}}));
  EXPECT_EQ(PlovzekGspHleInstance().polygonCount, PLOVZEK_ADSP_MAX_RECORDS);
  EXPECT_EQ(CountFrame(0x5A), 20);
}

// Offsets that leave the pipeline's block are skipped; the list goes on behind the offsets.
TEST_F(PlovzekList, PolygonOffsetsStayInTheBlock)
{
  Run(Cat({{0x7000}, PolygonBlock({Record(0x0033)}, {0x3000, 0xFFFE}), Rect(0x5A, 200), {0}}));
  EXPECT_EQ(PlovzekGspHleInstance().polygonCount, 1);
  EXPECT_EQ(CountRow(20, 0x33), 10);
  EXPECT_EQ(CountFrame(0x5A), 20);
}

TEST_F(PlovzekList, WindowRowsAreTheFrames)
{
  // Command 5 holds rows to 40..279: a rectangle from row 0 draws from frame row 0 on.
  Run({0x5000, 0, 0, 511, 1000, 0x3011, 0, 0, 4, 300, 0});
  EXPECT_EQ(CountFrame(0x11), 4 * 240);
  EXPECT_EQ(Pixel(0, 0), 0x11);
  // Command 11 resets the window after a narrow one.
  SetUp();
  Run({0x5000, 0, 100, 511, 100, 0xB000, 0x3012, 0, 0, 4, 300, 0});
  EXPECT_EQ(CountFrame(0x12), 4 * 240);
}

TEST_F(PlovzekList, DissolveStepZeroCopiesOnePixel)
{
  // Frame 0's pixel (0, 0) into frame 1.
  BoardFrameMemory()[0] = 0x21;
  BoardFrameMemory()[1] = 0x22;
  Run({0xA000, 0, 0});
  EXPECT_EQ(BoardFrameMemory()[PLOVZEK_FRAME1_BYTE], 0x21);
  EXPECT_EQ(BoardFrameMemory()[PLOVZEK_FRAME1_BYTE + 1], 0);
  // A step of 1 reaches (200, 0) at its 102,600th pixel; from frame 1 the copy goes to frame 0.
  SetUp();
  std::memset(BoardFrameMemory(), 0x30, PLOVZEK_FRAME_BYTES);
  Run({0xA000, 1, 0});
  EXPECT_EQ(BoardFrameMemory()[PLOVZEK_FRAME1_BYTE + 200], 0x30);
  EXPECT_EQ(B(GSP_OFFSET), static_cast<int32_t>(PLOVZEK_FRAME0));
  // A list on frame 1 dissolves into frame 0.
  BoardFrameMemory()[PLOVZEK_FRAME1_BYTE] = 0x31;
  B(GSP_OFFSET) = static_cast<int32_t>(PLOVZEK_FRAME1 - 0xA000);
  GspCursor c = GspRamCursor(0xFFC00000u + LIST_BYTE * 8);
  Put16(LIST_BYTE, 0);
  B(GSP_SPTCH) = 0x1000;
  B(GSP_DPTCH) = 0x800;
  g_gsp.io[GSP_CONTROL] = 0x20;
  PlovzekGspDissolveCommand(c);
  EXPECT_EQ(Pixel(0, 0), 0x31);
  EXPECT_EQ(Pixel(1, 0), 0x30);
  // Both pitches end as one row of the byte view; the other registers as they were.
  EXPECT_EQ(B(GSP_SPTCH), 0x200);
  EXPECT_EQ(B(GSP_DPTCH), 0x200);
  EXPECT_EQ(g_gsp.io[GSP_CONTROL], 0x20);
  EXPECT_EQ(B(GSP_OFFSET), static_cast<int32_t>(PLOVZEK_FRAME1 - 0xA000));
}

TEST_F(PlovzekList, AListDissolvesAtMostItsLimitAndGoesOnBehindTheRest)
{
  // A column of frame 0 in a new colour, then a dissolve with step 0, which carries frame 0's
  // pixel (0, 0) to frame 1's: the last dissolve that ran leaves its colour there.
  std::vector<uint16_t> list = {0x5000, 0, 0, 511, 1000};
  for (int i = 0; i < PLOVZEK_LIST_MAX_DISSOLVES + 2; i++)
    list.insert(list.end(), {static_cast<uint16_t>(0x3040 + i), 0, 0, 1, 300, 0xA000, 0});
  list.insert(list.end(), {0x3077, 0, 0, 1, 300, 0});
  Run(list);
  EXPECT_EQ(BoardFrameMemory()[PLOVZEK_FRAME1_BYTE], 0x40 + PLOVZEK_LIST_MAX_DISSOLVES - 1);
  // The commands behind the skipped dissolves still ran.
  EXPECT_EQ(Pixel(0, 0), 0x77);
}
} // namespace

namespace
{
// Text words: the characters two a word, low byte first, a NUL after them.
std::vector<uint16_t> Text(const char* s)
{
  std::vector<uint16_t> words;
  const size_t n = std::strlen(s) + 1;
  for (size_t i = 0; i < n; i += 2)
    words.push_back(static_cast<uint16_t>(static_cast<uint8_t>(s[i]) |
                                          (i + 1 < n ? static_cast<uint8_t>(s[i + 1]) << 8 : 0)));
  return words;
}

// Text of odd and even length: drawn in the command's colour, and the list goes on behind it.
TEST_F(PlovzekList, TextThenTheNextCommand)
{
  for (const char* s : {"AB", "ABC"})
  {
    SetUp();
    Run(Cat({{0x4044, 0, 20, 60}, Text(s), Rect(0x5A, 200), {0}}));
    EXPECT_GT(CountFrame(0x44), 0) << s;
    EXPECT_EQ(CountFrame(0x5A), 20) << s;
    // Every text pixel lies in the glyph cells from (20, GSP row 60).
    for (int r = 0; r < PLOVZEK_FRAME_ROWS; r++)
      for (int x = 0; x < 512; x++)
        if (Pixel(x, r) == 0x44)
        {
          EXPECT_GE(x, 20);
          EXPECT_LT(x, 20 + 8 * static_cast<int>(std::strlen(s)));
          EXPECT_GE(r, 20);
          EXPECT_LT(r, 28);
        }
  }
}

TEST_F(PlovzekList, PaletteLoad)
{
  PlovzekGspHleState& s = PlovzekGspHleInstance();
  // Three entries from 254: a pair in three words, the odd one in two; 256 is dropped.
  Run({0x9000 | 254, 3, 0x1122, 0x3344, 0x5566, 0x7788, 0x9900, 0});
  EXPECT_EQ(s.palette[254], 0x1122);
  EXPECT_EQ(s.palette[256 + 254], 0x3333);
  EXPECT_EQ(s.palette[255], 0x4455);
  EXPECT_EQ(s.palette[256 + 255], 0x6666);
  EXPECT_EQ(s.paletteChanged, 1);
  // One entry alone takes two words; the list goes on behind them.
  SetUp();
  Run(Cat({{0x9000 | 10, 1, 0xABCD, 0xEF00}, Rect(0x5A, 200), {0}}));
  PlovzekGspHleState& t = PlovzekGspHleInstance();
  EXPECT_EQ(t.palette[10], 0xABCD);
  EXPECT_EQ(t.palette[256 + 10], 0xEFEF);
  EXPECT_EQ(CountFrame(0x5A), 20);
}

// The polygon board's line and vertex-list polygon commands draw into this board's frames: the
// byte view x 4, rows from GSP row 40, the record through this board's fill and colour tables.
TEST_F(PlovzekList, SharedLineAndPolygonCommandsDrawInThisFrame)
{
  // A flat line of 11 pixels and a diagonal one of 6, one pixel a row.
  Run({0x2044, 10, 50, 20, 50, 0x2045, 30, 60, 35, 65, 0});
  EXPECT_EQ(CountRow(10, 0x44), 11);
  EXPECT_EQ(Pixel(10, 10), 0x44);
  EXPECT_EQ(Pixel(20, 10), 0x44);
  EXPECT_EQ(CountFrame(0x44), 11);
  for (int i = 0; i <= 5; i++)
    EXPECT_EQ(Pixel(30 + i, 20 + i), 0x45) << i;
  EXPECT_EQ(CountFrame(0x45), 6);
  EXPECT_EQ(g_gsp.io[GSP_PSIZE], 2);

  // A clockwise 20 x 10 rectangle of points in colour 5, which table 0 turns into 0x66.
  SetUp();
  const uint16_t before = PlovzekGspHleInstance().polygonCount;
  Run({0xC000, 5, 1, 0x6666, 0x6005, 100, 100, 120, 100, 120, 110, 100, 110, 0xFFFF, 0});
  EXPECT_EQ(PlovzekGspHleInstance().polygonCount - before, 1);
  EXPECT_EQ(CountFrame(0x05), 0);
  EXPECT_EQ(CountRow(59, 0x66), 0);
  EXPECT_GE(CountRow(60, 0x66), 20);
  EXPECT_GE(CountRow(69, 0x66), 20);
  EXPECT_EQ(CountRow(71, 0x66), 0);
  EXPECT_EQ(Pixel(99, 65), 0);
  EXPECT_EQ(Pixel(110, 65), 0x66);

  // After the list the polygon board's geometry is in force again.
  EXPECT_EQ(GspGeometry().viewScale, 8u);
}

// The object command: an 8-bit bitmap at (x, y), and an object of two-bit frames whose set
// fields take the frame's colour (rows one frame row apart).
TEST_F(PlovzekList, ObjectsDrawInThisFrame)
{
  const auto word = [](uint32_t bit, uint16_t v) { Put16(IMAGE_BYTE + bit / 8, v); };
  // 4 x 3 bitmap: pixel (c, r) = 0x10 + 4r + c.
  word(0, 3);
  word(16, 4);
  word(32, 0);
  word(48, 0);
  word(64, 0);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c += 2)
      word(96 + 32 * r + 8 * c,
           static_cast<uint16_t>((0x10 + 4 * r + c) | (0x11 + 4 * r + c) << 8));
  Run({0x8000, 200, 60, 0, static_cast<uint16_t>(IMAGE_ADDRESS >> 16),
       static_cast<uint16_t>(IMAGE_ADDRESS), 0});
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++)
      EXPECT_EQ(Pixel(200 + c, 20 + r), 0x10 + 4 * r + c) << r << "," << c;
  EXPECT_EQ(Pixel(204, 20), 0);

  // 4 x 2, one frame in colour 0x77: row 0 sets pixels 0 and 3, row 1 pixel 1.
  SetUp();
  word(0, 2);
  word(16, 4);
  word(32, 0);
  word(48, 0);
  word(64, 1);
  word(96 + 48, 0x77);
  word(96 + 64, 0b11000001 | 0b00000100 << 8);
  Run({0x8000, 300, 80, 0, static_cast<uint16_t>(IMAGE_ADDRESS >> 16),
       static_cast<uint16_t>(IMAGE_ADDRESS), 0});
  EXPECT_EQ(Pixel(300, 40), 0x77);
  EXPECT_EQ(Pixel(301, 40), 0);
  EXPECT_EQ(Pixel(303, 40), 0x77);
  EXPECT_EQ(Pixel(301, 41), 0x77);
  EXPECT_EQ(CountFrame(0x77), 3);
}

TEST_F(PlovzekList, ObjectGlobalsAndCosine)
{
  std::fill(std::begin(g_plovzekGspList.objectGlobals), std::end(g_plovzekGspList.objectGlobals),
            int16_t{7});
  PlovzekGspResetObjectGlobals();
  EXPECT_EQ(g_plovzekGspList.objectGlobals[0], 0);
  EXPECT_EQ(g_plovzekGspList.objectGlobals[4], 0);
  EXPECT_EQ(g_plovzekGspList.objectGlobals[5], -1);
  EXPECT_EQ(PlovzekCos(0), GspSin(0x4000));
  EXPECT_EQ(PlovzekCos(0xC000), GspSin(0));
}
} // namespace
