// board_regs_test.cpp -- the board's registers driven through cab_io.h as the image drives
// them, on a fresh board each, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/bus/ram.h"
#include "board/devices/board_regs.h"
#include "board/devices/controls.h"
#include "board/devices/sysctl.h"
#include "board/devices/video_timing.h"
#include "console/base/settings.h"
#include "console/host/backend.h"

namespace
{
using namespace board;

constexpr uint32_t K1 = 0xA0000000; // physical to uncached
constexpr uint32_t SR_IM2 = 0x400, SR_IM5 = 0x2000;

// What the exception entry saw.
struct Seen
{
  uint32_t cause, status, epc, badvaddr;
};
std::vector<Seen> g_seen;
// Each interrupt entry acknowledges the lowest pending level only.
std::vector<int> g_levels;

void RecordEntry(uint32_t)
{
  g_seen.push_back({cab_cp0_r(CAB_CP0_CAUSE), cab_cp0_r(CAB_CP0_STATUS), cab_cp0_r(CAB_CP0_EPC),
                    cab_cp0_r(CAB_CP0_BADVADDR)});
  const uint32_t cause = g_seen.back().cause;
  if ((cause >> 2 & 0x1F) != 0)
    return;
  const uint32_t pending = cause & g_seen.back().status & 0xFF00;
  for (int level = 0; level < 8; level++)
    if (pending & (0x100u << level))
    {
      g_levels.push_back(level);
      if (level == LEVEL_SYSCTL)
        cab_io_w32(K1 | SC_INT_CAUSE, 0);
      if (level == LEVEL_VSYNC)
        cab_io_w32(K1 | BR_VSYNC_ACK, 0);
      if (level < 2)
        cab_cp0_w(CAB_CP0_CAUSE, cause & ~(0x100u << level));
      return;
    }
}

class BoardTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_AUDIO", "headless");
    MapRam();
    SetCurrent(std::make_unique<Board>());
    NoReset();
    g_seen.clear();
    g_levels.clear();
    cab_exception_set(RecordEntry);
    // Out of reset Status has ERL set: take it to kernel mode with interrupts off.
    cab_cp0_w(CAB_CP0_STATUS, 0);
  }
  void TearDown() override { SetCurrent(nullptr); }
  // A reset would start the test program again.
  static void NoReset()
  {
    Current().reset_handler = [](ResetKind, uint32_t) { ADD_FAILURE() << "the board reset"; };
  }

  static uint32_t Pci(uint32_t device, uint32_t reg)
  {
    cab_io_w32(K1 | SC_PCI_ADDRESS, 0x80000000 | device << 11 | reg << 2);
    return cab_io_r32(K1 | SC_PCI_DATA);
  }
  static void PciWrite(uint32_t device, uint32_t reg, uint32_t value)
  {
    cab_io_w32(K1 | SC_PCI_ADDRESS, 0x80000000 | device << 11 | reg << 2);
    cab_io_w32(K1 | SC_PCI_DATA, value);
  }
  static void WaitMs(uint32_t ms) { cab_wait_count(cab_cp0_r(CAB_CP0_COUNT) + ms * 50000); }
};

TEST_F(BoardTest, CauseIsAcknowledgedByItsComplement)
{
  Current().sysctl().Assert(0x810);
  cab_io_w32(K1 | SC_INT_CAUSE, ~0x800u);
  EXPECT_EQ(cab_io_r32(K1 | SC_INT_CAUSE), 0x10u);
  cab_io_w32(K1 | SC_INT_CAUSE, 0);
  EXPECT_EQ(cab_io_r32(K1 | SC_INT_CAUSE), 0u);
}

TEST_F(BoardTest, Timer2CountsDownAt50MHz)
{
  cab_io_w32(K1 | SC_TIMER2, 0x00FFFFFC);
  cab_io_w32(K1 | SC_TIMER_CONTROL, 0x30);
  const uint32_t first = cab_io_r32(K1 | SC_TIMER2);
  EXPECT_LE(first, 0x00FFFFFCu);
  EXPECT_GE(first, 0x00FFFFFCu - 50); // one access: a microsecond
  WaitMs(10);
  const uint32_t later = cab_io_r32(K1 | SC_TIMER2);
  EXPECT_NEAR(double(first - later), 500000, 200);
  // Stopped, it holds its count.
  cab_io_w32(K1 | SC_TIMER_CONTROL, 0);
  const uint32_t held = cab_io_r32(K1 | SC_TIMER2);
  WaitMs(1);
  EXPECT_EQ(cab_io_r32(K1 | SC_TIMER2), held);
}

TEST_F(BoardTest, TickTimerInterruptsEvery50000Counts)
{
  cab_io_w32(K1 | SC_INT_MASK, 0x800);
  cab_io_w32(K1 | SC_TIMER3, 50000);
  cab_io_w32(K1 | SC_TIMER_CONTROL, 0xC0);
  cab_cp0_w(CAB_CP0_STATUS, SR_IM2 | SR_IE);
  WaitMs(10);
  cab_cp0_w(CAB_CP0_STATUS, 0);
  ASSERT_EQ(g_levels, std::vector<int>(10, LEVEL_SYSCTL));
  // A new count restarts the running timer.
  cab_io_w32(K1 | SC_TIMER3, 100000);
  g_levels.clear();
  cab_cp0_w(CAB_CP0_STATUS, SR_IM2 | SR_IE);
  WaitMs(10);
  EXPECT_EQ(g_levels.size(), 5u);
}

TEST_F(BoardTest, DmaMovesWordsAndRaisesItsCause)
{
  auto* src = reinterpret_cast<uint32_t*>(0x80100000);
  auto* dst = reinterpret_cast<uint32_t*>(0x80110000);
  for (uint32_t i = 0; i < 64; i++)
  {
    src[i] = 0xC0DE0000 + i;
    dst[i] = 0;
  }
  cab_io_w32(K1 | SC_DMA0_COUNT, 256);
  cab_io_w32(K1 | SC_DMA0_SOURCE, 0x00100000);
  cab_io_w32(K1 | SC_DMA0_DEST, 0xA0110000);
  cab_io_w32(K1 | SC_DMA0_CONTROL, 0xA00);
  EXPECT_TRUE(cab_io_r32(K1 | SC_DMA0_CONTROL) & DMA_ENABLE);
  EXPECT_EQ(cab_io_r32(K1 | SC_INT_CAUSE) & SC_CAUSE_DMA0, 0u);
  while (!(cab_io_r32(K1 | SC_INT_CAUSE) & SC_CAUSE_DMA0))
    CabIdle();
  EXPECT_FALSE(cab_io_r32(K1 | SC_DMA0_CONTROL) & DMA_ENABLE);
  for (uint32_t i = 0; i < 64; i++)
    ASSERT_EQ(dst[i], 0xC0DE0000 + i) << i;
  // A held source reads the same word every time (a device's data port).
  cab_io_w32(K1 | SC_INT_CAUSE, 0);
  cab_io_w32(K1 | SC_DMA0_COUNT, 16);
  cab_io_w32(K1 | SC_DMA0_SOURCE, 0x00100000);
  cab_io_w32(K1 | SC_DMA0_DEST, 0x00110000);
  cab_io_w32(K1 | SC_DMA0_CONTROL, 0xA00 | DMA_SOURCE_HOLD);
  while (!(cab_io_r32(K1 | SC_INT_CAUSE) & SC_CAUSE_DMA0))
    CabIdle();
  EXPECT_EQ(dst[3], 0xC0DE0000u);
}

TEST_F(BoardTest, PciSpaceSizesTheGraphicsWindow)
{
  EXPECT_EQ(Pci(PCI_DEVICE_GRAPHICS, 0) & 0xFFFF, 0x121Au);
  EXPECT_EQ(Pci(7, 0), 0xFFFFFFFFu); // nothing there
  EXPECT_EQ(cab_io_r32(K1 | VIDEO_STATUS) & STATUS_FIFO_IDLE, STATUS_FIFO_IDLE);
  PciWrite(PCI_DEVICE_GRAPHICS, 4, 0xFFFFFFFF);
  EXPECT_EQ(Pci(PCI_DEVICE_GRAPHICS, 4), 0xFF000000u);
  // Moved away, the chip no longer answers at its window.
  cab_io_r32(K1 | VIDEO_STATUS);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].cause >> 2 & 0x1F, EXC_DBE);
  PciWrite(PCI_DEVICE_GRAPHICS, 4, 0x08000000);
  PciWrite(PCI_DEVICE_GRAPHICS, 1, 2);
  cab_io_r32(K1 | VIDEO_STATUS);
  EXPECT_EQ(g_seen.size(), 1u);
  // The vendor word is not writable; the IDE function's bytes are, one at a time.
  PciWrite(PCI_DEVICE_GRAPHICS, 0, 0);
  EXPECT_EQ(Pci(PCI_DEVICE_GRAPHICS, 0) & 0xFFFF, 0x121Au);
  cab_io_w32(K1 | SC_PCI_ADDRESS, 0x80000000 | PCI_DEVICE_IDE << 11 | 0x40);
  cab_io_w8(K1 | SC_PCI_DATA, 0x18);
  cab_io_w8(K1 | (SC_PCI_DATA + 1), 0x23);
  EXPECT_EQ(Current().sysctl().PciByte(PCI_DEVICE_IDE, 0x40), 0x18);
  EXPECT_EQ(Pci(PCI_DEVICE_IDE, 0x10) & 0xFFFF, 0x2318u);
}

TEST_F(BoardTest, BramStoreCountsOnlyRightAfterTheUnlock)
{
  const uint32_t lane5 = K1 | (BR_BRAM + 5 * 4);
  testing::internal::CaptureStderr();
  Current().SetTrace(TRACE_BRAM);
  cab_io_w32(lane5, 0x5A);
  EXPECT_EQ(cab_io_r32(lane5), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("without the unlock ignored"),
            std::string::npos);
  cab_io_w32(K1 | BR_BRAM_UNLOCK, 0);
  cab_io_w32(lane5, 0x5A);
  EXPECT_EQ(cab_io_r32(lane5), 0x5Au);
  cab_io_w32(lane5, 0x77); // the unlock served one store
  EXPECT_EQ(cab_io_r32(lane5), 0x5Au);
  cab_io_w32(K1 | BR_BRAM_UNLOCK, 1); // anything but 0 locks
  cab_io_w32(lane5, 0x77);
  EXPECT_EQ(cab_io_r32(lane5), 0x5Au);
  EXPECT_EQ(Current().regs().Bram()[5], 0x5A);
}

TEST_F(BoardTest, StuckBramLaneKeepsItsValue)
{
  console::SetSetting("BOARD_FAULTS", "bram-stuck=7:0xA5");
  SetCurrent(std::make_unique<Board>());
  NoReset();
  cab_exception_set(RecordEntry);
  const uint32_t lane7 = K1 | (BR_BRAM + 7 * 4);
  cab_io_w32(K1 | BR_BRAM_UNLOCK, 0);
  cab_io_w32(lane7, 0x00);
  EXPECT_EQ(cab_io_r32(lane7), 0xA5u);
  unsetenv("BOARD_FAULTS");
}

TEST_F(BoardTest, LatchesTakeTheirDataOnTheStrobe)
{
  cab_io_w32(K1 | BR_LATCHES, 0x418);
  EXPECT_EQ(Current().regs().Latch(4), 0u);
  cab_io_w32(K1 | BR_LATCHES, 0xC18);
  EXPECT_EQ(Current().regs().Latch(4), 0x18u);
  cab_io_w32(K1 | BR_LATCHES, 0x0E8);
  cab_io_w32(K1 | BR_LATCHES, 0x8E8);
  EXPECT_EQ(Current().regs().Latch(0), 0xE8u);
  EXPECT_EQ(Current().regs().Latch(4), 0x18u);
}

TEST_F(BoardTest, ConverterReadGivesTheConversionTheLastWriteStarted)
{
  struct Case
  {
    uint32_t channel, result;
  } cases[] = {{ADC_WHEEL, WHEEL_CENTRE}, {ADC_GAS, PEDAL_UP}, {ADC_BRAKE, PEDAL_UP},
               {ADC_POT0, 0x80},          {0x07, 0},           {ADC_CLUTCH, PEDAL_UP}};
  for (const Case& c : cases)
  {
    cab_io_w32(K1 | BR_CONVERTER, c.channel);
    EXPECT_EQ(cab_io_r32(K1 | BR_CONVERTER), c.result) << c.channel;
    EXPECT_EQ(cab_io_r32(K1 | BR_CONVERTER), c.result) << "a second read, the same result";
  }
}

TEST_F(BoardTest, UndecodedAndMisalignedAccessesRaiseErrors)
{
  struct Case
  {
    uint32_t addr;
    int size;
    bool write;
    uint32_t code;
  } cases[] = {
      {0xB5000000, 4, false, EXC_DBE},  {0xB5000000, 4, true, EXC_DBE},
      {0xAC000004, 4, false, EXC_DBE},  {0x00001000, 4, false, EXC_DBE},
      {0xB7900002, 4, false, EXC_ADEL}, {0xB7900001, 2, true, EXC_ADES},
  };
  for (const Case& c : cases)
  {
    g_seen.clear();
    uint32_t got = 1;
    if (c.write)
      c.size == 4 ? cab_io_w32(c.addr, 1) : cab_io_w16(c.addr, 1);
    else
      got = c.size == 4 ? cab_io_r32(c.addr) : cab_io_r16(c.addr);
    ASSERT_EQ(g_seen.size(), 1u) << std::hex << c.addr;
    EXPECT_EQ(g_seen[0].cause >> 2 & 0x1F, c.code) << std::hex << c.addr;
    EXPECT_EQ(g_seen[0].badvaddr, c.addr);
    EXPECT_TRUE(g_seen[0].status & SR_EXL);
    EXPECT_NE(g_seen[0].epc, 0u); // the caller's address
    if (!c.write)
    {
      EXPECT_EQ(got, 0u);
    }
    EXPECT_FALSE(cab_cp0_r(CAB_CP0_STATUS) & SR_EXL) << "left as ERET leaves it";
  }
}

TEST_F(BoardTest, WriteToReadOnlyRegisterIsTracedAndChangesNothing)
{
  testing::internal::CaptureStderr();
  Current().SetTrace(TRACE_REGS);
  cab_io_w32(K1 | BR_MISC, 0);
  cab_io_w32(K1 | BR_BATTERY, BATTERY_WEAK);
  const std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_EQ(cab_io_r32(K1 | BR_MISC), 0xFFFFu);
  EXPECT_EQ(cab_io_r32(K1 | BR_BATTERY), 0u);
  EXPECT_NE(trace.find("read-only MISC"), std::string::npos) << trace;
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(BoardTest, MaskedLevelPendsAndIsTakenInLevelOrderOnceAllowed)
{
  cab_io_w32(K1 | SC_INT_MASK, 0x800);
  Current().sysctl().Assert(0x800);
  cab_io_w32(K1 | BR_INT_SOURCES, SOURCE_VSYNC);
  while (!(cab_cp0_r(CAB_CP0_CAUSE) & 0x2000))
    CabIdle(); // the next retrace
  EXPECT_TRUE(g_levels.empty());
  // Unmasked but with IE clear, or inside an exception: not taken.
  cab_cp0_w(CAB_CP0_STATUS, SR_IM2 | SR_IM5);
  cab_cp0_w(CAB_CP0_STATUS, SR_IM2 | SR_IM5 | SR_IE | SR_EXL);
  cab_cp0_w(CAB_CP0_STATUS, SR_IM2 | SR_IM5 | SR_IE | SR_ERL);
  EXPECT_TRUE(g_levels.empty());
  cab_cp0_w(CAB_CP0_STATUS, SR_IM2 | SR_IM5 | SR_IE);
  EXPECT_EQ(g_levels, (std::vector<int>{LEVEL_SYSCTL, LEVEL_VSYNC}));
  for (const Seen& s : g_seen)
    EXPECT_TRUE(s.status & SR_EXL);
  // A software level, set in Cause, is taken too.
  g_levels.clear();
  cab_cp0_w(CAB_CP0_STATUS, 0x200 | SR_IE);
  cab_cp0_w(CAB_CP0_CAUSE, 0x200);
  EXPECT_EQ(g_levels, std::vector<int>{1});
  cab_cp0_w(CAB_CP0_STATUS, 0);
}

TEST_F(BoardTest, CompareRaisesLevel7WhenCountReachesIt)
{
  cab_cp0_w(CAB_CP0_COUNT, 0);
  cab_cp0_w(CAB_CP0_COMPARE, 100000);
  EXPECT_FALSE(cab_cp0_r(CAB_CP0_CAUSE) & 0x8000);
  cab_wait_count(99000);
  EXPECT_FALSE(cab_cp0_r(CAB_CP0_CAUSE) & 0x8000);
  cab_wait_count(100000);
  EXPECT_TRUE(cab_cp0_r(CAB_CP0_CAUSE) & 0x8000);
  cab_cp0_w(CAB_CP0_COMPARE, 0);
  EXPECT_FALSE(cab_cp0_r(CAB_CP0_CAUSE) & 0x8000);
}

TEST_F(BoardTest, WatchdogResetsTheBoardUnlessRestarted)
{
  std::vector<ResetKind> resets;
  Current().reset_handler = [&](ResetKind kind, uint32_t) { resets.push_back(kind); };
  for (int i = 0; i < 30; i++)
  {
    cab_io_w32(K1 | BR_WATCHDOG, 0);
    WaitMs(50);
  }
  EXPECT_TRUE(resets.empty());
  cab_io_w32(K1 | BR_WATCHDOG, 0);
  WaitMs(999);
  EXPECT_TRUE(resets.empty());
  WaitMs(2);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0], ResetKind::Watchdog);
  EXPECT_NE(cab_cp0_r(CAB_CP0_ERROREPC), 0u);
}

TEST_F(BoardTest, VideoTimingCountsLinesAndRetraces)
{
  EXPECT_EQ(cab_io_r32(K1 | VIDEO_FRAME_LINES), FRAME_START_LINE << 16 | LINES_PER_FRAME);
  // Right after reset the retrace has just begun the blank.
  EXPECT_TRUE(cab_io_r32(K1 | VIDEO_STATUS) & STATUS_VBLANK);
  while (cab_io_r32(K1 | VIDEO_STATUS) & STATUS_VBLANK)
  {
    // A status poll: each read takes a microsecond (the blank's end is no event).
  }
  EXPECT_EQ(cab_io_r32(K1 | VIDEO_LINE), 0u);
  cab_io_w32(K1 | BR_INT_SOURCES, SOURCE_VSYNC);
  for (int i = 0; i < 120; i++)
  {
    while (!(cab_cp0_r(CAB_CP0_CAUSE) & 0x2000))
      CabIdle();
    cab_io_w32(K1 | BR_VSYNC_ACK, 0);
    cab_io_w32(K1 | BR_WATCHDOG, 0);
  }
  EXPECT_EQ(cab_io_r32(K1 | VIDEO_RETRACES), Current().video().Retraces());
  EXPECT_EQ(Current().video().Retraces(), 120u);
  EXPECT_EQ(VideoTiming::RetraceTime(60), 1000000000u);
  EXPECT_EQ(VideoTiming::LineAt(VideoTiming::RetraceTime(7)), FRAME_START_LINE);
}

// On the real clock an idle board sleeps through the tick's interrupts to the retrace and
// takes them then, each at its own board time: the image sees every tick, in order against
// the retraces, with Count where it would be had the board woken for each.
TEST_F(BoardTest, IdleRealClockTakesTheTicksLateAsTheyWereDue)
{
  console::SetSetting("CONSOLE_CLOCK", "real");
  SetCurrent(std::make_unique<Board>());
  NoReset();
  cab_exception_set(RecordEntry);
  cab_cp0_w(CAB_CP0_STATUS, 0);
  constexpr int FRAMES = 30;
  struct Tick
  {
    uint32_t count;
    uint64_t retraces;
  };
  static std::vector<Tick> ticks;
  ticks.clear();
  cab_exception_set(
      [](uint32_t)
      {
        const uint32_t pending = cab_cp0_r(CAB_CP0_CAUSE) & cab_cp0_r(CAB_CP0_STATUS) & 0xFF00;
        if (pending & (0x100u << LEVEL_SYSCTL))
        {
          ticks.push_back({cab_cp0_r(CAB_CP0_COUNT), Current().video().Retraces()});
          cab_io_w32(K1 | SC_INT_CAUSE, ~0x800u);
        }
        if (pending & (0x100u << LEVEL_VSYNC))
          cab_io_w32(K1 | BR_VSYNC_ACK, 0);
      });
  cab_io_w32(K1 | BR_INT_SOURCES, SOURCE_VSYNC);
  cab_io_w32(K1 | SC_INT_MASK, 0x800);
  cab_io_w32(K1 | SC_TIMER3, 50000);
  const uint32_t start = cab_cp0_r(CAB_CP0_COUNT);
  cab_io_w32(K1 | SC_TIMER_CONTROL, 0xC0);
  const uint64_t sleeps = Current().Sleeps();
  const uint64_t first = Current().video().Retraces();
  cab_cp0_w(CAB_CP0_STATUS, SR_IM2 | SR_IM5 | SR_IE);
  while (Current().video().Retraces() < first + FRAMES)
  {
    cab_io_w32(K1 | BR_WATCHDOG, 0);
    CabIdle();
  }
  cab_cp0_w(CAB_CP0_STATUS, 0);
  ASSERT_GE(ticks.size(), size_t(FRAMES * 16));
  // A host thread held off the processor for more than a tick lets two expiries meet one
  // pending cause bit, which takes them as one interrupt, as the hardware would. That is
  // rare; sleeping through the ticks must not do it, which would merge most of them.
  int64_t next = 0;
  int merged = 0;
  for (size_t k = 0; k < ticks.size(); k++)
  {
    // Expiry n falls due at start + (n + 1) ms (a microsecond's slack for the write that
    // started the timer); a wake for each would read Count at or after that.
    const int64_t since = int64_t(ticks[k].count - start);
    int64_t expiry = next;
    if (since - (next + 2) * 50000 >= -50)
    {
      merged++;
      expiry = (since + 50) / 50000 - 1;
    }
    next = expiry + 1;
    const int64_t late = since - (expiry + 1) * 50000;
    EXPECT_GE(late, -50) << "tick " << k;
    EXPECT_LT(late, 50000) << "tick " << k;
    // Nothing else runs, so no tick is taken after a retrace that came later.
    const uint64_t due = VideoTiming::RetraceTime(ticks[k].retraces + 1);
    EXPECT_LT(uint64_t(ticks[k].count) * NS_PER_COUNT, due) << "tick " << k;
  }
  EXPECT_LE(merged, 3);
  // A wake or two a frame, not one a tick.
  EXPECT_LE(Current().Sleeps() - sleeps, uint64_t(3 * FRAMES));
}

// The wheel under force, free and held, over the input script's stick.
class WheelTest : public BoardTest
{
protected:
  uint32_t Run(const std::string& script)
  {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("wheel-" + std::to_string(getpid()) + ".txt");
    std::ofstream(path) << script;
    console::SetSetting("CONSOLE_INPUT_SCRIPT", path.string());
    console::host::ShutdownBackends();
    SetCurrent(std::make_unique<Board>());
    NoReset();
    const auto force = [](uint32_t f)
    {
      cab_io_w32(K1 | BR_LATCHES, f);
      cab_io_w32(K1 | BR_LATCHES, f | LATCH_STROBE);
    };
    const auto retraces = [](uint64_t n)
    {
      const uint64_t until = Current().video().Retraces() + n;
      while (Current().video().Retraces() < until)
      {
        cab_io_w32(K1 | BR_WATCHDOG, 0);
        CabIdle();
      }
    };
    const auto wheel = []
    {
      cab_io_w32(K1 | BR_CONVERTER, ADC_WHEEL);
      return cab_io_r32(K1 | BR_CONVERTER);
    };
    force(0x18);
    retraces(180);
    const uint32_t cw = wheel();
    force(0xE8);
    retraces(180);
    const uint32_t ccw = wheel();
    // Full force either way: the wheel stays within the converter's range.
    force(0x7F);
    retraces(180);
    m_full_cw = wheel();
    force(0x80);
    retraces(180);
    m_full_ccw = wheel();
    std::filesystem::remove(path);
    unsetenv("CONSOLE_INPUT_SCRIPT");
    console::host::ShutdownBackends();
    return cw - ccw;
  }
  uint32_t m_full_cw = 0, m_full_ccw = 0;
};

TEST_F(WheelTest, FreeWheelFollowsTheForce)
{
  EXPECT_GE(int32_t(Run("")), 192);
  EXPECT_EQ(m_full_cw, 255u);
  EXPECT_EQ(m_full_ccw, 0u);
}

TEST_F(WheelTest, WheelHeldByTheStickDoesNotMove)
{
  EXPECT_EQ(Run("0 0 stick left 0x40 0x80\n"), 0u);
  EXPECT_EQ(m_full_cw, 0x40u);
  EXPECT_EQ(m_full_ccw, 0x40u);
}

TEST(BoardMap, FileReplacesTheButtonsOfTheControlsItNames)
{
  std::vector<Binding> map = DefaultBoardMap();
  testing::internal::CaptureStderr();
  const int bad = ApplyBoardMap("ABORT 0 SQUARE\nABORT 1 CROSS\nWARP 0 UP\nVIEW1 2 UP\n"
                                "# comment\nCOIN1 0 L3\n",
                                "map.txt", map);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(bad, 2);
  EXPECT_NE(out.find("map.txt:3"), std::string::npos) << out;
  EXPECT_NE(out.find("map.txt:4"), std::string::npos) << out;
  EXPECT_EQ(std::count_if(map.begin(), map.end(),
                          [](const Binding& b) { return b.control == Control::Abort; }),
            2);
  EXPECT_EQ(std::count_if(map.begin(), map.end(),
                          [](const Binding& b) {
                            return b.control == Control::View1 && b.port == 0 &&
                                   b.button == console::host::PAD_SQUARE;
                          }),
            1)
      << "VIEW1 keeps its default button";
}
} // namespace
