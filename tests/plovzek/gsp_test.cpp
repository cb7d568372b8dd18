// gsp_test.cpp -- the tube racer's graphics processor from the host side: the VRAM expansion,
// latches and map, host interfaces, the list trigger, frame switching and clearing, the displayed
// frame, the video readout with its display interrupt, and the creation state's picture
// (tests/plovzek/golden/creation.png; UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/plovzek/plovzek_runner.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/common/ByteOrder.h"

using namespace plovzek_test;

namespace
{
uint8_t* Frame()
{
  return BoardFrameMemory();
}
int32_t& B(int r)
{
  return reinterpret_cast<int32_t*>(BoardGspBFile())[r];
}

class PlovzekGsp : public ::testing::Test
{
protected:
  void SetUp() override { FreshBoard(); }
  // A running program: created, not halted.
  PlovzekGspHleState& Running()
  {
    PlovzekGspHleState& s = PlovzekGspHleInstance();
    s.halted = 0;
    return s;
  }
};

// A rendered picture: 240 rows of 512 palette indices and the layer's palette.
struct Picture
{
  std::vector<uint8_t> pixels = std::vector<uint8_t>(512 * 240);
  uint8_t palette[1024] = {};
};
Picture Render()
{
  Picture p;
  PlovzekRenderFrame(p.pixels.data(), 512, p.palette);
  return p;
}
} // namespace

TEST_F(PlovzekGsp, VramWritesExpandTwoBitFields)
{
  std::memset(Frame(), 0x77, 32);
  PlovzekGspWrite16(0xF4000000, 0x015A);
  PlovzekGspWrite16(0x02000010, 0x8001);
  const uint8_t want[8] = {0x5A, 0, 0, 0, 0, 0, 0, 0x5A};
  EXPECT_EQ(std::memcmp(Frame() + 8, want, 8), 0);
  EXPECT_EQ(Frame()[7], 0x77);
  EXPECT_EQ(Frame()[16], 0x77);
  EXPECT_EQ(PlovzekGspRead16(0x02000010), 0) << "VRAM reads 0";
  // The word index wraps at 0x4000 words.
  PlovzekGspWrite16(0x02040010, 0x0003);
  EXPECT_EQ(Frame()[8], 0x5A);
  EXPECT_EQ(Frame()[9], 0);
}

TEST_F(PlovzekGsp, LatchWritesByOffset)
{
  struct Case
  {
    uint32_t address;
    uint16_t value;
    uint8_t latches[6];
  };
  // Start from all ones; each row's write alone.
  const Case cases[] = {
      {0xF4800000, 0, {0, 1, 1, 1, 1, 1}},        {0xF4800010, 0, {1, 0, 1, 1, 1, 1}},
      {0xF4800020, 0, {1, 1, 0, 1, 1, 1}},        {0xF4800030, 0, {1, 1, 1, 0, 1, 1}},
      {0xF4800040, 0, {1, 1, 1, 1, 1, 1}},        {0xF4800050, 0, {1, 1, 1, 1, 1, 1}},
      {0xF4800060, 0, {1, 1, 1, 1, 0, 1}},        {0xF4800070, 0, {1, 1, 1, 1, 1, 0}},
      {0xF4800090, 0x12F, {1, 0x2F, 1, 1, 1, 1}}, {0xF48000C0, 0, {1, 1, 1, 1, 1, 1}},
      {0xF4800100, 0, {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases)
  {
    std::memset(g_gsp.latch, 1, sizeof g_gsp.latch);
    PlovzekGspWrite16(c.address, c.value);
    EXPECT_EQ(std::memcmp(g_gsp.latch, c.latches, 6), 0) << std::hex << c.address;
  }
  std::memset(g_gsp.latch, 0, sizeof g_gsp.latch);
  for (uint32_t set : {0xF4800080u, 0xF48000A0u, 0xF48000B0u, 0xF48000E0u, 0xF48000F0u})
    PlovzekGspWrite16(set, 0);
  const uint8_t all[6] = {1, 0, 1, 1, 1, 1};
  EXPECT_EQ(std::memcmp(g_gsp.latch, all, 6), 0);
  EXPECT_EQ(GspPaletteBank(), 3);
  // The shared read side: set halves read the inverse.
  EXPECT_EQ(PlovzekGspRead16(0xF4800020), 1);
  EXPECT_EQ(PlovzekGspRead16(0xF48000A0), 0);
}

TEST_F(PlovzekGsp, MapRecordsByAddress)
{
  // I/O registers, palettes in the latched bank, frame memory, GSP RAM, the low mirror.
  PlovzekGspWrite16(0xC00000B0, 0x00C0);
  EXPECT_EQ(g_gsp.io[GSP_CONTROL], 0xC0);
  EXPECT_EQ(PlovzekGspRead16(0xC00000B0), 0xC0);
  PlovzekGspWrite16(0xF48000A0, 0); // L2 = 1: bank 1
  PlovzekGspWrite16(0xF5000010, 0x1234);
  PlovzekGspWrite16(0xF5800010, 0x5656);
  EXPECT_EQ(GspPaletteEntry(1, 257), 0x1234);
  EXPECT_EQ(GspPaletteEntry(2, 257), 0x5656);
  EXPECT_EQ(PlovzekGspRead16(0xF5000010), 0x1234);
  PlovzekGspWrite16(0xFF800010, 0xABCD);
  EXPECT_EQ(Le16(Frame() + 2), 0xABCD);
  PlovzekGspWrite16(0xFFC00020, 0x4321);
  EXPECT_EQ(Le16(BoardGspRam() + 4), 0x4321);
  EXPECT_EQ(PlovzekGspRead16(0xFFC00020), 0x4321);
  PlovzekGspWrite16(0x00000030, 0x9999);
  EXPECT_EQ(Le16(BoardGspRam() + 6), 0x9999);
  const uint64_t before = g_plovzek.unmapped;
  EXPECT_EQ(PlovzekGspRead16(0x10000000), 0);
  PlovzekGspWrite16(0x00002010, 1);
  EXPECT_EQ(g_plovzek.unmapped, before + 2);
}

TEST_F(PlovzekGsp, HostInterfaces)
{
  // A: the address, the control word (bit 15 halts), data into the map with auto-increment.
  M68kWrite16(0xC00000, 0xFFC0);
  M68kWrite16(0xC00004, 0x0100);
  M68kWrite16(0xC00008, 0x8800);
  EXPECT_EQ(PlovzekGspHleInstance().halted, 1u);
  M68kWrite16(0xC00006, 0x0800);
  EXPECT_EQ(PlovzekGspHleInstance().halted, 0u);
  EXPECT_EQ(M68kRead16(0xC00008), 0x0800);
  M68kWrite16(0xC0000C, 0xABCD);
  M68kWrite16(0xC0000C, 0x1234);
  EXPECT_EQ(Le16(BoardGspRam() + 0x20), 0xABCD);
  EXPECT_EQ(Le16(BoardGspRam() + 0x22), 0x1234);
  EXPECT_EQ(g_gspPort.address, 0xFFC00120u);
  M68kWrite32(0xC0000C, 0x11112222);
  EXPECT_EQ(Le16(BoardGspRam() + 0x24), 0x1111);
  EXPECT_EQ(Le16(BoardGspRam() + 0x26), 0x2222);
  EXPECT_EQ(g_gspPort.address, 0xFFC00140u);
  M68kWrite16(0xC0000A, 0x0080); // the low byte alone: no halt change
  EXPECT_EQ(g_gspHostControl, 0x0880);
  EXPECT_EQ(PlovzekGspHleInstance().halted, 0u);
  // B: the same fields; a data write stores nothing; other registers are unmapped.
  std::vector<uint8_t> ram(BoardGspRam(), BoardGspRam() + BOARD_GSP_RAM_SIZE);
  M68kWrite16(0xC04000, 0xFFC0);
  M68kWrite16(0xC04004, 0x0000);
  M68kWrite16(0xC04008, 0x0800);
  M68kWrite16(0xC0400C, 0x5555);
  EXPECT_EQ(g_gspSecondPort.address, 0xFFC00010u);
  EXPECT_EQ(std::memcmp(ram.data(), BoardGspRam(), ram.size()), 0);
  const uint64_t before = g_plovzek.unmapped;
  M68kWrite16(0xC04002, 1);
  EXPECT_EQ(g_plovzek.unmapped, before + 1);
  EXPECT_EQ(PlovzekGspHleInstance().halted, 0u) << "B's control does not halt";
}

TEST_F(PlovzekGsp, OnlyAFullTriggerRunsAList)
{
  struct Case
  {
    const char* what;
    uint32_t address;
    uint16_t value;
    bool halted, runs, charged;
  };
  const Case cases[] = {
      {"0xFFFF at list 0", PLOVZEK_LIST0, 0xFFFF, false, true, true},
      {"0xFFFF at list 1", PLOVZEK_LIST1, 0xFFFF, false, true, true},
      {"0xFFFE at list 0", PLOVZEK_LIST0, 0xFFFE, false, false, false},
      {"0xFFFF one word on", PLOVZEK_LIST0 + 0x10, 0xFFFF, false, false, false},
      {"0xFFFF two bits on, the trigger's own word", PLOVZEK_LIST0 + 2, 0xFFFF, false, false,
       false},
      {"0xFFFF while halted", PLOVZEK_LIST0, 0xFFFF, true, false, true},
  };
  for (const Case& c : cases)
  {
    FreshBoard();
    PlovzekGspHleInstance().halted = c.halted ? 1 : 0;
    M68kWrite16(0xFFDB48, 0);
    const uint32_t runs = g_plovzekGspList.listsRun;
    g_m68k.cycles = 50000;
    PlovzekGspWrite16(c.address, c.value);
    EXPECT_EQ(g_plovzekGspList.listsRun - runs, c.runs ? 1u : 0u) << c.what;
    EXPECT_EQ(g_m68k.cycles, c.charged ? 50000 - PLOVZEK_COPROCESSOR_CYCLES : 50000) << c.what;
    EXPECT_EQ(M68kRead16(0xFFDB48), c.charged ? 0xFFFF : 0) << c.what << ": the frame-end routine";
    EXPECT_EQ(GspRamRead16(c.address), c.runs ? 0 : c.value) << c.what << ": the stored word";
  }
}

TEST_F(PlovzekGsp, FramesSwitchAndClearAtTheDisplayInterrupt)
{
  PlovzekGspHleState& s = Running();
  ASSERT_EQ(static_cast<uint32_t>(B(GSP_OFFSET)), PLOVZEK_FRAME1);
  // The list header's clear colour (+0x26 after the trigger word).
  GspRamWrite16(PLOVZEK_LIST0 + 0x10 + 0x26 * 8, 0x3131);
  GspRamWrite16(PLOVZEK_LIST1 + 0x10 + 0x26 * 8, 0x4242);
  s.paletteChanged = 7;
  PlovzekGspWrite16(PLOVZEK_LIST0, 0xFFFF);
  EXPECT_EQ(static_cast<uint32_t>(B(GSP_OFFSET)), PLOVZEK_FRAME0);
  EXPECT_EQ(s.pendingClear, PLOVZEK_FRAME0);
  EXPECT_EQ(s.displayStart, PLOVZEK_DISPLAY_START1);
  EXPECT_EQ(s.palettePending, 0) << "the list's run cleared the changed word first";
  EXPECT_EQ(g_plovzekGspList.clearColour, 0x3131);
  // A second trigger before the display interrupt is ignored.
  PlovzekGspWrite16(PLOVZEK_LIST1, 0xFFFF);
  EXPECT_EQ(g_plovzekGspList.listsRun, 1u);
  EXPECT_EQ(static_cast<uint32_t>(B(GSP_OFFSET)), PLOVZEK_FRAME0);
  // The interrupt shows frame 1 and clears frame 0 in the header's colour, keeping the B-file.
  B(GSP_COLOR1) = 0x12345678;
  const uint32_t counter = s.frameCounter;
  EXPECT_EQ(PlovzekGspDisplayInterrupt(s), 1);
  EXPECT_EQ(g_gsp.io[GSP_DPYADR], 0xE1C);
  EXPECT_EQ(g_gsp.io[GSP_DPYSTRT], 0xE1C);
  EXPECT_EQ(PlovzekGspDisplayedFrame(s), 2);
  EXPECT_EQ(s.frameCounter, counter + 1);
  EXPECT_EQ(s.lineMarker, 0xFFFF);
  EXPECT_EQ(s.pendingClear, 0u);
  EXPECT_EQ(Frame()[0], 0x31);
  EXPECT_EQ(Frame()[PLOVZEK_FRAME_BYTES - 1], 0x31);
  EXPECT_EQ(Frame()[PLOVZEK_FRAME1_BYTE], 0xFF) << "frame 1 untouched";
  EXPECT_EQ(B(GSP_COLOR1), 0x12345678);
  EXPECT_EQ(static_cast<uint32_t>(B(GSP_OFFSET)), PLOVZEK_FRAME0);
  // Now the other list runs, back into frame 1.
  PlovzekGspWrite16(PLOVZEK_LIST1, 0xFFFF);
  EXPECT_EQ(g_plovzekGspList.listsRun, 2u);
  EXPECT_EQ(static_cast<uint32_t>(B(GSP_OFFSET)), PLOVZEK_FRAME1);
  EXPECT_EQ(s.displayStart, PLOVZEK_DISPLAY_START0);
  PlovzekGspDisplayInterrupt(s);
  EXPECT_EQ(PlovzekGspDisplayedFrame(s), 1);
  EXPECT_EQ(Frame()[PLOVZEK_FRAME1_BYTE], 0x42);
  EXPECT_EQ(Frame()[0], 0x31);
  // Halted: no interrupt work and frame 1 shown as frame index 1.
  s.halted = 1;
  EXPECT_EQ(PlovzekGspDisplayInterrupt(s), 0);
  EXPECT_EQ(PlovzekGspDisplayedFrame(s), 1);
}

TEST_F(PlovzekGsp, DisplayedFrameAndClearsByOffset)
{
  PlovzekGspHleState& s = Running();
  const struct
  {
    uint16_t reg30;
    int frame;
  } shown[] = {{0xFFC, 1}, {0xE1C, 2}, {0x1234, 1}, {0, 1}};
  for (const auto& c : shown)
  {
    g_gsp.io[GSP_DPYADR] = c.reg30;
    EXPECT_EQ(PlovzekGspDisplayedFrame(s), c.frame) << c.reg30;
  }
  EXPECT_EQ(PlovzekFrameBase(1), 0u);
  EXPECT_EQ(PlovzekFrameBase(2), PLOVZEK_FRAME1_BYTE);
  const struct
  {
    uint32_t offset;
    uint32_t first;
    bool clears;
  } clears[] = {{PLOVZEK_FRAME0, 0, true},
                {PLOVZEK_FRAME1, PLOVZEK_FRAME1_BYTE, true},
                {PLOVZEK_FRAME0 + 0x10, 0, false}};
  for (const auto& c : clears)
  {
    std::memset(Frame(), 0x99, 2 * PLOVZEK_FRAME_BYTES + 16);
    B(GSP_OFFSET) = static_cast<int32_t>(c.offset);
    B(GSP_COLOR1) = 0x7A7A;
    PlovzekGspClearFrame(s);
    EXPECT_EQ(B(GSP_COLOR1), -1);
    EXPECT_EQ(g_gsp.fillColour, 0x7A7A);
    EXPECT_EQ(Frame()[c.first], c.clears ? 0x7A : 0x99) << c.offset;
    EXPECT_EQ(Frame()[c.first + PLOVZEK_FRAME_BYTES - 1], c.clears ? 0x7A : 0x99) << c.offset;
    EXPECT_EQ(Frame()[c.first + PLOVZEK_FRAME_BYTES], 0x99) << c.offset << ": the frame's end";
  }
}

TEST_F(PlovzekGsp, ObjectSlotsGoFortyRowsUp)
{
  PlovzekGspHleState& s = Running();
  for (uint32_t i = 0; i < 1024; i++)
    BoardGspRam()[0x2000 + i] = static_cast<uint8_t>(i * 7 + 1);
  // Two rows from GSP RAM byte 0x2000, first row 46: frame row (46 - 40) & ~3 = 4.
  g_gsp.slots[0] = {0xFFC10000, 2 << 16 | 46};
  // A slot reaching past GSP RAM is cut where it ends.
  g_gsp.slots[1] = {0xFFFFFF00, 8 << 16 | 40};
  s.pendingClear = PLOVZEK_FRAME0;
  g_plovzekGspList.clearColour = 0x0505;
  PlovzekGspDisplayInterrupt(s);
  EXPECT_EQ(Frame()[4 * 512 - 1], 0x05);
  EXPECT_EQ(std::memcmp(Frame() + 4 * 512, BoardGspRam() + 0x2000, 1024), 0);
  EXPECT_EQ(Frame()[6 * 512], 0x05);
  EXPECT_EQ(Frame()[0], BoardGspRam()[BOARD_GSP_RAM_SIZE - 32]);
}

TEST_F(PlovzekGsp, RenderSplitsAtTheInterruptLine)
{
  PlovzekGspHleState& s = Running();
  std::memset(Frame(), 0x11, PLOVZEK_FRAME_BYTES);
  std::memset(Frame() + PLOVZEK_FRAME1_BYTE, 0x22, PLOVZEK_FRAME_BYTES);
  struct Case
  {
    uint16_t dpyint;
    int firstNewRow; // 240: none
  };
  const Case cases[] = {{100, 60}, {2, 0},     {39, 0},    {40, 0},
                        {41, 1},   {279, 239}, {280, 240}, {600, 240}};
  for (const Case& c : cases)
  {
    g_gsp.io[GSP_DPYADR] = 0xFFC;
    s.displayStart = PLOVZEK_DISPLAY_START1;
    g_gsp.io[GSP_DPYINT] = c.dpyint;
    const uint32_t counter = s.frameCounter;
    const Picture p = Render();
    for (int r = 0; r < 240; r++)
    {
      ASSERT_EQ(p.pixels[r * 512], r < c.firstNewRow ? 0x11 : 0x22) << c.dpyint << " row " << r;
      ASSERT_EQ(p.pixels[r * 512 + 511], p.pixels[r * 512]) << c.dpyint << " row " << r;
    }
    EXPECT_EQ(s.frameCounter - counter, c.firstNewRow < 240 || c.dpyint > 520 ? 1u : 0u)
        << c.dpyint;
  }
  // Bank 0 of both palette RAMs, whatever the latches select.
  PlovzekGspWrite16(0xF4800020, 0);
  PlovzekGspWrite16(0xF4800030, 0);
  PlovzekGspWrite16(0xF5000050, 0x1234);
  PlovzekGspWrite16(0xF5800050, 0x0056);
  PlovzekGspWrite16(0xF48000A0, 0);
  PlovzekGspWrite16(0xF5000050, 0x9999);
  g_gsp.io[GSP_DPYINT] = 600;
  const Picture p = Render();
  EXPECT_EQ(p.palette[20], 0x12);
  EXPECT_EQ(p.palette[21], 0x34);
  EXPECT_EQ(p.palette[22], 0x56);
  EXPECT_EQ(p.palette[23], 255);
}

TEST_F(PlovzekGsp, CreationState)
{
  PlovzekGspHleState& s = PlovzekGspHleInstance();
  EXPECT_EQ(s.halted, 1u);
  EXPECT_EQ(s.constant114, 114u);
  EXPECT_EQ(s.displayStart, PLOVZEK_DISPLAY_START0);
  EXPECT_EQ(g_gsp.io[GSP_PSIZE], 2);
  EXPECT_EQ(g_gsp.io[GSP_DPYSTRT], 0xE1C);
  EXPECT_EQ(g_gsp.io[GSP_DPYINT], 2);
  EXPECT_EQ(g_gsp.io[GSP_CONTROL], 0xC0);
  EXPECT_EQ(g_gsp.io[GSP_HSTCTLL] & 0x80, 0x80);
  EXPECT_EQ(static_cast<uint32_t>(B(GSP_OFFSET)), PLOVZEK_FRAME1);
  EXPECT_EQ(B(GSP_WEND), 0x00EF01FF);
  EXPECT_EQ(B(GSP_DPTCH), 0x400);
  EXPECT_EQ(g_gsp.latch[1], 15);
  EXPECT_EQ(GspPaletteBank(), 0);
  EXPECT_EQ(g_plovzekGspList.clearColour, 0x1C1C);
  for (uint32_t list : {PLOVZEK_LIST0, PLOVZEK_LIST1})
  {
    EXPECT_EQ(GspRamRead16(list), 0);
    EXPECT_EQ(GspRamRead16(list + PLOVZEK_FIRST_COMMAND_BYTES * 8), 0xFFFF);
  }
  // Three banks loaded: the grey ramp in bank 1, a fourth bank untouched.
  EXPECT_EQ(GspPaletteEntry(1, 256 + 200), 200 << 8 | 200);
  EXPECT_NE(GspPaletteEntry(1, 512 + 255), 0);
  EXPECT_EQ(GspPaletteEntry(1, 768 + 255), 0);
  // Frame 0: 0xCC and the start-up text in 0x0F on rows 40-47 from x 20; frame 1: 0xFF.
  int text = 0, outside = 0;
  for (uint32_t i = 0; i < PLOVZEK_FRAME_BYTES; i++)
  {
    const uint8_t v = Frame()[i];
    const int x = static_cast<int>(i % 512), y = static_cast<int>(i / 512);
    if (v == 0x0F)
    {
      text++;
      outside += y < 40 || y > 47 || x < 20 || x >= 20 + 23 * 8;
    }
    else
      ASSERT_EQ(v, 0xCC) << i;
  }
  EXPECT_GT(text, 100);
  EXPECT_EQ(outside, 0);
  for (uint32_t i = PLOVZEK_FRAME1_BYTE; i < PLOVZEK_FRAME1_BYTE + PLOVZEK_FRAME_BYTES; i++)
    ASSERT_EQ(Frame()[i], 0xFF) << i;
}

TEST_F(PlovzekGsp, TextIsHeldToTheScreenAndClipped)
{
  PlovzekGspHleInstance();
  struct Case
  {
    int x, y;
    int endX, endY;
    int firstColumn, lastColumn; // of the 0x0F pixels on frame 0, -1 when none
  };
  // "88" in font 0 (glyphs 8 wide, their last column blank) from the held position, clipped at
  // column 511; any font number draws with font 0.
  const Case cases[] = {
      {-5, 100, 16, 100, 0, 14},
      {600, 100, 519, 100, 503, 511},
      {100, 600, 116, 503, -1, -1},
  };
  for (const Case& c : cases)
  {
    std::memset(Frame(), 0, PLOVZEK_FRAME_BYTES);
    B(GSP_OFFSET) = static_cast<int32_t>(PLOVZEK_FRAME0);
    B(GSP_COLOR1) = 0x0F0F;
    int x = c.x, y = c.y;
    PlovzekGspDrawTextFont("88", x, y, 0, 3);
    EXPECT_EQ(x, c.endX);
    EXPECT_EQ(y, c.endY);
    EXPECT_EQ(B(GSP_COLOR1), 0x0F0F) << "restored";
    int first = -1, last = -1;
    for (uint32_t i = 0; i < PLOVZEK_FRAME_BYTES; i++)
      if (Frame()[i] == 0x0F)
      {
        const int column = static_cast<int>(i % 512);
        first = first < 0 ? column : std::min(first, column);
        last = std::max(last, column);
      }
    EXPECT_EQ(first, c.firstColumn) << c.x << "," << c.y;
    EXPECT_EQ(last, c.lastColumn) << c.x << "," << c.y;
  }
}

TEST_F(PlovzekGsp, CreationGolden)
{
  PlovzekGspHleState& s = PlovzekGspHleInstance();
  // Frame 0 (shown while halted) above frame 1 (shown once running with register 30 at 0xE1C).
  const Picture top = Render();
  s.halted = 0;
  s.displayStart = PLOVZEK_DISPLAY_START1;
  g_gsp.io[GSP_DPYINT] = 600;
  g_gsp.io[GSP_DPYADR] = 0xE1C;
  const Picture bottom = Render();
  std::vector<uint32_t> px(512 * 480);
  for (int half = 0; half < 2; half++)
  {
    const Picture& p = half ? bottom : top;
    for (int i = 0; i < 512 * 240; i++)
    {
      const uint8_t* c = p.palette + 4 * p.pixels[i];
      px[half * 512 * 240 + i] = 0xFF000000u | uint32_t{c[2]} << 16 | uint32_t{c[1]} << 8 | c[0];
    }
  }
  const std::string path = "tests/plovzek/golden/creation.png";
  EXPECT_EQ(gstest::MatchGoldenPng(path, 512, 480, px, {.alpha = false}), "");
}

TEST(PlovzekGspProgram, AListTriggeredThroughHostInterfaceA)
{
  if (!BootProgram("devices"))
    GTEST_SKIP() << "no assembled programs in this build";
  // The two pipeline starts take 48000 cycles of the first slice, so the list waits for the
  // next one.
  RunSlice(49000);
  EXPECT_EQ(g_plovzek.adspStarts, 2u);
  EXPECT_EQ(g_plovzekGspList.listsRun, 0u);
  RunSlice(49000);
  ASSERT_EQ(M68kRead16(0xFF82FE), 1);
  PlovzekGspHleState& s = PlovzekGspHleInstance();
  EXPECT_EQ(s.halted, 0u);
  EXPECT_EQ(g_plovzekGspList.listsRun, 1u);
  EXPECT_EQ(g_plovzekGspList.header[0], 67) << "the header's first word, low byte first";
  EXPECT_EQ(g_plovzekGspList.header[2], 66);
  // The next display interrupt shows the frame the list drew (frame 1) and clears frame 0.
  g_gsp.io[GSP_DPYINT] = 600;
  Render();
  EXPECT_EQ(PlovzekGspDisplayedFrame(s), 2);
  EXPECT_EQ(Frame()[0], 67 - 0x13);
}
