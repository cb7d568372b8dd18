// gsp_test.cpp -- the graphics processor as the 68010 sees it: host ports, address map, latches,
// palette RAMs, and the frame control (creation, flips, display interrupt, clears, object slots).
#include <gtest/gtest.h>

#include <cstring>

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"
#include "voruzid/mc68000/m68k.h"

namespace
{
constexpr uint32_t PORT = 0xC00000;
constexpr uint32_t SECOND = 0xC04000;

int32_t Breg(int r)
{
  return reinterpret_cast<int32_t*>(BoardGspBFile())[r];
}

// Host-port writes as the 68010 makes them.
void SetAddress(uint32_t base, uint32_t address)
{
  GspHostWrite16(base + 0, static_cast<uint16_t>(address >> 16));
  GspHostWrite16(base + 4, static_cast<uint16_t>(address));
}
uint32_t PortAddress(uint32_t base)
{
  return static_cast<uint32_t>(GspHostRead16(base + 0)) << 16 | GspHostRead16(base + 4);
}
void Poke(uint32_t address, uint16_t value)
{
  SetAddress(PORT, address);
  GspHostWrite16(PORT + 0xC, value);
}
// Runs the GSP program (control bit 15 clear, address increments on writes).
void Start()
{
  GspHostWrite16(PORT + 8, 0x0800);
}

class Gsp : public ::testing::Test
{
protected:
  void SetUp() override { BoardAllocate(); }
};

TEST_F(Gsp, CreationClearsTheBuffersAndPresetsPalettesAndLists)
{
  GspHleState& s = GspHleInstance();
  const uint8_t* fm = BoardFrameMemory();
  struct
  {
    uint32_t start;
    uint8_t fill;
  } buffers[] = {{0, 0x00}, {0x20000, 0x1C}, {0x40000, 0xFF}};
  for (const auto& b : buffers)
    for (uint32_t i : {0u, 0x1FFFFu, 0x12345u})
      EXPECT_EQ(fm[b.start + i], b.fill) << std::hex << b.start + i;
  EXPECT_EQ(static_cast<uint32_t>(Breg(GSP_OFFSET)), GSP_BUFFER1);
  EXPECT_EQ(g_gsp.io[GSP_DPYSTRT], 0xDFD);
  EXPECT_EQ(s.displayStart, 0xFFD);
  EXPECT_EQ(g_gsp.io[GSP_DPYINT], 2);
  EXPECT_EQ(s.halted, 1u);
  EXPECT_EQ(s.phase, 1);
  EXPECT_EQ(s.panelOffset, 114);
  EXPECT_EQ(g_gsp.io[GSP_HSTCTLL] & 0x80, 0x80);
  EXPECT_EQ(GspRamRead16(GSP_LIST_A), 0xF000);
  EXPECT_EQ(GspRamRead16(GSP_LIST_B), 0xF000);
  EXPECT_EQ(g_gsp.latch[1], 0xF);
  EXPECT_EQ(g_gsp.view.horizonPending, -1);
  // Bank 2 one colour; bank 1's grey rows in both RAMs.
  for (int i : {512, 600, 767})
  {
    EXPECT_EQ(GspPaletteEntry(1, i), 0x8060);
    EXPECT_EQ(GspPaletteEntry(2, i), 0);
  }
  for (int k = 0; k < 16; k++)
  {
    EXPECT_EQ(GspPaletteEntry(1, 256 + 96 + k), 0x3232 + 0x0A0A * k) << k;
    EXPECT_EQ(GspPaletteEntry(2, 256 + 96 + k), 0x3232 + 0x0A0A * k) << k;
  }
  EXPECT_EQ(GspPaletteEntry(1, 256 + 192), 0x0808);
  EXPECT_EQ(GspPaletteEntry(1, 256 + 193), 0x1111);
}

TEST_F(Gsp, FlipsCycleTheBuffersAndTheInterruptShowsTheOneJustDrawn)
{
  GspHleState& s = GspHleInstance();
  Start();
  EXPECT_EQ(s.halted, 0u);
  struct
  {
    int index;
    uint32_t drawNext;
  } flips[] = {{2, GSP_BUFFER0}, {1, GSP_BUFFER2}, {3, GSP_BUFFER1}};
  for (const auto& f : flips)
  {
    Poke(GSP_LIST_A, 0xFFFF);
    GspFlipFrame();
    EXPECT_EQ(static_cast<uint32_t>(Breg(GSP_OFFSET)), f.drawNext);
    EXPECT_EQ(GspRamRead16(GSP_LIST_A), 0xF000);
    // The new draw buffer is cleared to the background colour.
    EXPECT_EQ(BoardFrameMemory()[f.drawNext - GSP_BUFFER0 + 777], 0x1C);
    EXPECT_EQ(GspDisplayInterrupt(s), 1); // upper screen
    EXPECT_EQ(GspDisplayIndex(s), f.index);
    EXPECT_EQ(g_gsp.io[GSP_DPYINT], 284);
    EXPECT_EQ(GspPaletteBank(), 0);
    EXPECT_EQ(GspDisplayInterrupt(s), 1); // lower screen: the panel area, bank 1
    EXPECT_EQ(GspDisplayIndex(s), 4);
    EXPECT_EQ(GspPaletteBank(), 1);
    EXPECT_EQ(g_gsp.io[GSP_DPYINT], 2);
  }
  EXPECT_EQ(s.frameCount, 3u);
}

TEST_F(Gsp, UnfinishedListsAndAHaltedProcessorDoNotFlip)
{
  GspHleState& s = GspHleInstance();
  EXPECT_EQ(GspFlipFrame(s), 0); // halted
  EXPECT_EQ(GspDisplayInterrupt(s), 0);
  EXPECT_EQ(GspDisplayIndex(s), 1);
  Start();
  Poke(GSP_LIST_A, 0x1234);
  EXPECT_EQ(GspFlipFrame(s), 1);
  EXPECT_EQ(static_cast<uint32_t>(Breg(GSP_OFFSET)), GSP_BUFFER1);
  EXPECT_EQ(s.nextDrawBuffer, 0u);
  // Control bit 15 halts again.
  GspHostWrite16(PORT + 6, 0x8000);
  EXPECT_EQ(s.halted, 1u);
}

TEST_F(Gsp, LatchesReadBackAndTheirUpperHalfReadsInverted)
{
  struct
  {
    uint32_t n;
    uint16_t value;
    uint32_t readAt;
    uint16_t expect;
  } cases[] = {
      {0, 0, 8, 1},      {8, 0, 8, 0},   {8, 0, 0, 1},        {2, 0, 2, 0},
      {10, 0, 2, 1},     {11, 0, 11, 0}, {3, 0, 11, 1},       {14, 0, 6, 1},
      {15, 0, 7, 1},     {7, 0, 15, 1},  {1, 0x1A7, 1, 0xA7}, {9, 0x0F, 1, 0x0F},
      {4, 0xFFFF, 4, 0}, {5, 1, 5, 0},   {12, 1, 12, 0},      {13, 1, 13, 0},
  };
  for (const auto& c : cases)
  {
    GspWrite16(0xF4800000u + 0x10 * c.n, c.value);
    EXPECT_EQ(GspRead16(0xF4800000u + 0x10 * c.readAt), c.expect) << c.n << " -> " << c.readAt;
  }
  // The colour latch reads back; other addresses of the latch region read 0 with the hook.
  GspWrite16(0xF4000000, 0x1234);
  EXPECT_EQ(GspRead16(0xF4000000), 0x1234);
  const uint64_t before = BoardUnmappedCount();
  EXPECT_EQ(GspRead16(0xF4400000), 0);
  EXPECT_EQ(GspRead16(0xF4800100), 0);
  EXPECT_EQ(BoardUnmappedCount(), before + 2);
  // Nowhere in the map: 0xAAAA.
  EXPECT_EQ(GspRead16(0x40000000), 0xAAAA);
}

TEST_F(Gsp, HostPortRegistersIncrementsAndDataReads)
{
  GspHostWrite16(PORT + 8, 0x0800);
  EXPECT_EQ(GspHostRead16(PORT + 8), 0x0800);
  GspHostWrite16(PORT + 0xA, 0x1255);
  EXPECT_EQ(GspHostRead16(PORT + 0xA), 0x55);
  EXPECT_EQ(GspHostRead16(PORT + 6), 0x0800);
  EXPECT_EQ(GspHostRead16(PORT + 8), 0x0855);
  EXPECT_EQ(GspHostRead16(PORT + 2), 0); // not a register: the read latch
  SetAddress(PORT, 0xFFC00000);
  GspHostWrite16(PORT + 0xC, 0x1111);
  EXPECT_EQ(PortAddress(PORT), 0xFFC00010u);
  GspHostWrite32(PORT + 0xC, 0x22223333);
  EXPECT_EQ(PortAddress(PORT), 0xFFC00030u);
  EXPECT_EQ(GspRamRead16(0xFFC00000), 0x1111);
  EXPECT_EQ(GspRamRead16(0xFFC00010), 0x2222);
  EXPECT_EQ(GspRamRead16(0xFFC00020), 0x3333);
  // Data reads give 0; they advance only with bit 12.
  EXPECT_EQ(GspHostRead16(PORT + 0xC), 0);
  EXPECT_EQ(PortAddress(PORT), 0xFFC00030u);
  GspHostWrite16(PORT + 8, 0x1000);
  EXPECT_EQ(GspHostRead16(PORT + 0xC), 0);
  EXPECT_EQ(GspHostRead32(PORT + 0xC), 0u);
  EXPECT_EQ(PortAddress(PORT), 0xFFC00060u);
  // Without bit 11 writes stay put.
  GspHostWrite16(PORT + 0xC, 0x4444);
  EXPECT_EQ(PortAddress(PORT), 0xFFC00060u);
}

TEST_F(Gsp, MemoryViewsOfTheMap)
{
  // VRAM expansion: each bit one byte of the colour latch's low byte.
  Poke(0xF4000000, 0x5537);
  Poke(0x02000000 + 0x20010, 0x8001);
  const uint8_t* fm = BoardFrameMemory() + 0x20010;
  EXPECT_EQ(fm[0], 0x37);
  EXPECT_EQ(fm[15], 0x37);
  for (int k = 1; k < 15; k++)
    EXPECT_EQ(fm[k], 0) << k;
  // Frame memory words (little-endian) and the processor RAM with its low mirror.
  Poke(0xFF800000 + 0x100 * 8, 0xBEEF);
  EXPECT_EQ(BoardFrameMemory()[0x100], 0xEF);
  EXPECT_EQ(BoardFrameMemory()[0x101], 0xBE);
  EXPECT_EQ(GspFrameRead16(0xFFBFFFF0), 0); // the last word
  Poke(0x00000010, 0xCAFE);
  EXPECT_EQ(BoardGspRam()[2], 0xFE);
  Poke(0xFFFFFFF0, 0x0102);
  EXPECT_EQ(BoardGspRam()[BOARD_GSP_RAM_SIZE - 2], 0x02);
  // I/O registers 23-26 are not stored.
  Poke(0xC0000000 + 0x10 * 24, 0x7777);
  EXPECT_EQ(GspReadIoReg(0xC0000000 + 0x10 * 24), 0);
  Poke(0xC0000000 + 0x10 * GSP_DPYINT, 100);
  EXPECT_EQ(g_gsp.io[GSP_DPYINT], 100);
  // The host pointer only while the test switch is 1.
  g_input.testSwitch = 0;
  EXPECT_EQ(GspAddrToHost(0xFF800000), nullptr);
  g_input.testSwitch = 1;
  EXPECT_EQ(GspAddrToHost(0xFF800000 + 0x80), BoardFrameMemory() + 0x10);
  EXPECT_EQ(GspAddrToHost(0xFFC00000 + 0x80), BoardGspRam() + 0x10);
  EXPECT_EQ(GspAddrToHost(0xF5000000), nullptr);
}

TEST_F(Gsp, PaletteEntriesFollowTheBankAndStayInsideTheRams)
{
  struct
  {
    uint32_t l2Write, l3Write; // latch addresses written first
    uint32_t index;
    int expectEntry; // -1: bounded away
  } cases[] = {
      {2, 3, 5, 5},       {10, 3, 5, 261},     {2, 11, 5, 517},
      {10, 11, 5, 773},   {10, 11, 255, 1023}, {10, 11, 256, -1},
      {10, 11, 1023, -1}, {2, 3, 1023, 1023},  {10, 3, 800, -1},
  };
  for (const auto& c : cases)
  {
    std::memset(BoardPaletteRam1(), 0, BOARD_PALETTE_RAM_SIZE);
    std::memset(BoardPaletteRam2(), 0, BOARD_PALETTE_RAM_SIZE);
    GspWrite16(0xF4800000u + 0x10 * c.l2Write, 0);
    GspWrite16(0xF4800000u + 0x10 * c.l3Write, 0);
    GspWrite16(0xF5000000u + 0x10 * c.index, 0xABCD);
    GspWrite16(0xF5800000u + 0x10 * c.index, 0x00EF);
    int found1 = -1, found2 = -1;
    for (int i = 0; i < 1024; i++)
    {
      if (GspPaletteEntry(1, i) == 0xABCD)
        found1 = i;
      if (GspPaletteEntry(2, i) == 0x00EF)
        found2 = i;
    }
    EXPECT_EQ(found1, c.expectEntry) << c.index;
    EXPECT_EQ(found2, c.expectEntry) << c.index;
    if (c.expectEntry >= 0)
    {
      EXPECT_EQ(GspRead16(0xF5000000u + 0x10 * c.index), 0xABCD);
    }
  }
  // Above RAM 2's range writes are ignored.
  GspWrite16(0xF4800000u + 0x10 * 2, 0);
  GspWrite16(0xF4800000u + 0x10 * 3, 0);
  GspWrite16(0xF6000000u, 0x1111);
  EXPECT_EQ(GspPaletteEntry(2, 0), 0);
}

TEST_F(Gsp, DisplayInterruptLoadsTheStagedPaletteAndPicksTheLowerBank)
{
  GspHleState& s = GspHleInstance();
  Start();
  for (int i = 0; i < 512; i++)
    s.palette[i] = static_cast<uint16_t>(0x100 + i);
  s.pendingPalette = 1;
  Poke(GSP_LIST_A, 0xFFFF);
  GspFlipFrame(s);
  EXPECT_EQ(s.paletteChanged, 1);
  GspDisplayInterrupt(s);
  EXPECT_EQ(s.paletteChanged, 0);
  EXPECT_EQ(s.pendingPalette, 0);
  EXPECT_EQ(GspPaletteEntry(1, 7), 0x107);
  EXPECT_EQ(GspPaletteEntry(2, 7), 0x207);
  // View flags bit 0 clear: the lower screen shows bank 2.
  g_gsp.view.flags = 0;
  g_gsp.view.panelOffsetSource = 40;
  GspDisplayInterrupt(s);
  EXPECT_EQ(GspPaletteBank(), 2);
  EXPECT_EQ(s.panelOffset, 40);
  EXPECT_EQ(g_gsp.io[GSP_INTPEND] & 0x400, 0);
}

TEST_F(Gsp, ObjectSlotsCopyFromProcessorRamIntoTheNewFrameAndStopAtTheEnds)
{
  GspHleState& s = GspHleInstance();
  Start();
  for (uint32_t i = 0; i < 1024; i++)
    BoardGspRam()[0x1000 + i] = static_cast<uint8_t>(i * 7);
  // Two rows at y 132 (row 4 of the frame, rounded to 4) into buffer 0, the next draw buffer.
  g_gsp.slots[0] = {0xFFC00000u + 0x1000 * 8, 2u << 16 | 132};
  // A block far taller than either memory: cut at the frame memory's end.
  g_gsp.slots[1] = {0xFFC00000u + 0x70000 * 8, 0xFFFFu << 16 | (128 + 0x100)};
  Poke(GSP_LIST_A, 0xFFFF);
  GspFlipFrame(s);
  const uint8_t* dst = BoardFrameMemory() + (4u << 10);
  for (uint32_t i = 0; i < 1024; i++)
    ASSERT_EQ(dst[i], static_cast<uint8_t>(i * 7)) << i;
}

TEST_F(Gsp, SecondPortStoreAndSimulationStep)
{
  SetAddress(SECOND, 0x700000);
  GspHostWrite16(SECOND + 8, 0x0800);
  GspHostWrite16(SECOND + 0xC, 0x1234);
  GspHostWrite16(SECOND + 0xC, 0x5678);
  GspHostWrite16(SECOND + 0xC, 0x9ABC); // past the 4-byte store: dropped
  const uint8_t* st = BoardSecondHostStore();
  EXPECT_EQ(st[0] | st[1] << 8, 0x1234);
  EXPECT_EQ(st[2] | st[3] << 8, 0x5678);
  // Bit 3 with the DSP running: one step, 4000 cycles and level 1.
  g_m68k.sr = 0x2700; // level 1 stays pending
  g_m68k.cycles = 10000;
  GspHostWrite16(SECOND + 8, 0x0808);
  EXPECT_EQ(g_m68k.cycles, 6000);
  EXPECT_EQ(GspHostRead16(SECOND + 8) & 8, 0);
  EXPECT_EQ(g_gsp.simRunning, 1);
  EXPECT_EQ(g_sim.steps, 1u);
  EXPECT_EQ(g_sim.resets, 1u); // the board reset left the model's reset pending
  GspHostWrite16(SECOND + 8, 0x8008);
  EXPECT_EQ(g_m68k.cycles, 6000);
  EXPECT_EQ(g_gsp.simRunning, 0);
  EXPECT_EQ(g_sim.steps, 1u);
}
} // namespace
