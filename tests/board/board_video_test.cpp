// board_video_test.cpp -- the video chip's display side and the library's display calls on a
// fresh board each, on the virtual clock: swaps and their status bits, the chip's reset, the
// frame buffer's windows, gamma at scan-out and the one mode the library opens.
#include <gtest/gtest.h>

#include <cmath>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/devices/video_timing.h"
#include "board/glide/glide.h"
#include "board/video/video_chip.h"
#include "tests/support/board_video.h"

namespace
{
using namespace board;

constexpr uint32_t STATUS = 0xA8000000, SWAPS = 0xA8000400, CONTROL = 0xB7F00000;

class VideoTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(boardvideo::Open("virtual", [] { ADD_FAILURE() << "the board reset"; }));
  }
  void TearDown() override { boardvideo::Close(); }
  static VideoChip& Chip() { return Current().chip(); }
  static uint64_t Retraces() { return Current().video().Retraces(); }
  static void WaitRetrace()
  {
    const uint64_t n = Retraces();
    while (Retraces() == n)
      CabIdle();
  }
  static uint32_t Pending() { return cab_io_r32(SWAPS) >> 28 & 7; }
  static bool Busy() { return cab_io_r32(STATUS) & STATUS_BUSY; }
  static int ShownBit() { return cab_io_r32(STATUS) & STATUS_SHOWN_BUFFER ? 1 : 0; }
  // The presented pixel at screen row `row` (0 at the top), column x.
  static uint32_t Shown(uint32_t x, uint32_t row)
  {
    Chip().ScanOut();
    return Chip().Presented()[size_t(row) * SCREEN_WIDTH + x];
  }
};

TEST_F(VideoTest, SwapsTakeEffectAtTheirIntervalAndShowWhileTheyWait)
{
  WaitRetrace(); // a swap is counted from this retrace on
  for (const uint32_t interval : {1u, 2u})
  {
    SCOPED_TRACE(interval);
    const int shown = ShownBit();
    grBufferSwap(int(interval));
    EXPECT_EQ(Pending(), 1u);
    EXPECT_TRUE(Busy());
    for (uint32_t n = 1; n < interval; n++)
    {
      WaitRetrace();
      EXPECT_EQ(Pending(), 1u) << "retrace " << n;
      EXPECT_EQ(ShownBit(), shown);
    }
    WaitRetrace();
    EXPECT_EQ(Pending(), 0u);
    EXPECT_FALSE(Busy());
    EXPECT_EQ(ShownBit(), shown ^ 1) << "the shown buffer toggles";
  }
  // Two swaps queued back to back: one a retrace.
  grBufferSwap(1);
  grBufferSwap(1);
  EXPECT_EQ(Pending(), 2u);
  WaitRetrace();
  EXPECT_EQ(Pending(), 1u);
  WaitRetrace();
  EXPECT_EQ(Pending(), 0u);
  // Without a wait the swap is immediate.
  const int shown = ShownBit();
  grBufferSwap(0);
  EXPECT_EQ(ShownBit(), shown ^ 1);
  EXPECT_EQ(Pending(), 0u);
}

TEST_F(VideoTest, DrawingSentAfterASwapWaitsForItAndGoesToTheNewBackBuffer)
{
  constexpr uint32_t LFB = 0xA8400000, FBZ = 0xA8000000 + CHIP_FBZ_MODE;
  WaitRetrace();
  // A frame in red, swapped at the next retrace; the next one's clear (blue), a pixel written
  // on the bus and a register changed, all sent while the swap waits.
  grBufferClear(0x00FF0000, 0, 0);
  const int frame = Chip().Back();
  grBufferSwap(1);
  grBufferClear(0x000000FF, 0, 0);
  cab_io_w32(LFB + 2048 * 10 + 2 * 4, 0x03E0);
  const uint32_t fbz = cab_io_r32(FBZ);
  cab_io_w32(FBZ, fbz ^ 0x10);
  EXPECT_EQ(cab_io_r32(FBZ), fbz ^ 0x10);
  EXPECT_EQ(Chip().Buffer(frame)[0], 0x7C00) << "the frame about to be shown was drawn over";
  EXPECT_EQ(Chip().Buffer(frame)[10 * FB_WIDTH + 4], 0x7C00);
  EXPECT_NE(Chip().Back(), frame);
  WaitRetrace();
  EXPECT_EQ(Chip().Shown(), frame);
  EXPECT_EQ(Chip().Buffer(frame)[0], 0x7C00) << "shown whole";
  const uint16_t* next = Chip().Buffer(Chip().Back());
  EXPECT_EQ(next[0], 0x001F);
  EXPECT_EQ(next[10 * FB_WIDTH + 4], 0x03E0);
  // Behind a second swap that waits, drawing is held until that one is done: the buffer it
  // goes to is shown at the first.
  grBufferSwap(1);
  grBufferSwap(1);
  grBufferClear(0x0000FF00, 0, 0);
  cab_io_w32(FBZ, fbz);
  EXPECT_EQ(cab_io_r32(FBZ), fbz) << "a read gives the register as last written";
  EXPECT_EQ(Pending(), 2u);
  EXPECT_GT(Chip().Held(), 0u);
  WaitRetrace();
  EXPECT_EQ(Pending(), 1u);
  EXPECT_EQ(Chip().Shown(), frame ^ 1);
  // Presented as it was drawn before; the clear then goes to it, the next back buffer.
  EXPECT_EQ(Chip().Presented()[0], 0xFFFF0000u) << "the clear went ahead of its swap";
  WaitRetrace();
  EXPECT_EQ(Pending(), 0u);
  EXPECT_EQ(Chip().Held(), 0u);
  EXPECT_EQ(Chip().Buffer(Chip().Back())[0], 0x03E0);
  EXPECT_EQ(cab_io_r32(FBZ), fbz);
}

TEST_F(VideoTest, ASwapDueLaterKeepsShowingThePictureItWasSentOver)
{
  // Interval 2: the retrace between presents the shown buffer again, as it was when the swap
  // was sent, though the drawing after the swap already went into it.
  grBufferClear(0x000000FF, 0, 0);
  grBufferSwap(0); // the interval counts from this swap
  const int shown = Chip().Shown();
  grBufferSwap(2);
  grBufferClear(0x0000FF00, 0, 0);
  WaitRetrace();
  EXPECT_EQ(Chip().Shown(), shown);
  Chip().ScanOut();
  EXPECT_EQ(Chip().Presented()[0], 0xFFFF0000u) << "the drawing after the swap was seen";
  WaitRetrace();
  EXPECT_EQ(Chip().Shown(), shown ^ 1);
  EXPECT_EQ(Chip().Buffer(shown)[0], 0x03E0) << "the next frame's clear in the back buffer";
}

TEST_F(VideoTest, ALockWhileASwapWaitsPointsAtTheNextBackBuffer)
{
  // The host's pointer writes the buffer directly: a lock made while the swap waits must not
  // point into the buffer about to be shown.
  WaitRetrace();
  const int drawn = Chip().Back();
  grBufferSwap(1);
  GrLfbInfo info;
  ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_555,
                        GR_ORIGIN_LOWER_LEFT, 0, &info));
  EXPECT_EQ(Pending(), 1u) << "the lock does not wait";
  EXPECT_EQ(info.lfbPtr, Chip().Buffer(drawn ^ 1));
  grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
}

TEST_F(VideoTest, ClearIsBusyUntilItsPixelsAreDrawnAndHonoursTheWriteMasks)
{
  grBufferClear(0x00FF0000, 0, 0x1234);
  EXPECT_TRUE(Busy());
  EXPECT_GE(cab_io_r32(STATUS) >> 12 & 0xFFFF, 0xA004u) << "nothing is queued";
  while (Busy())
    CabIdle();
  const uint16_t* back = Chip().Buffer(Chip().Back());
  EXPECT_EQ(back[0], 0x7C00);
  EXPECT_EQ(back[383 * FB_WIDTH + 511], 0x7C00);
  EXPECT_EQ(back[384 * FB_WIDTH], 0) << "the clip window ends at the screen";
  EXPECT_EQ(Chip().Buffer(2)[0], 0x1234);
  grDepthMask(FXFALSE);
  grBufferClear(0x000000FF, 0, 0x5678);
  EXPECT_EQ(back[0], 0x001F);
  EXPECT_EQ(Chip().Buffer(2)[0], 0x1234) << "depth writes are off";
}

TEST_F(VideoTest, LowerLeftOriginPutsLineZeroAtTheBottom)
{
  GrLfbInfo info;
  ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_555,
                        GR_ORIGIN_LOWER_LEFT, 0, &info));
  EXPECT_EQ(info.strideInBytes, 2048u);
  auto* px = static_cast<uint16_t*>(info.lfbPtr);
  px[0] = 0x7FFF;                 // bottom left
  px[1023 * 1024 + 511] = 0x001F; // the last line of the window, off screen
  grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
  // The bus window writes the same buffer, two pixels a word.
  cab_io_w32(STATUS + CHIP_LFB + 383 * 2048 + 4, 0x03E07C00);
  grBufferSwap(0);
  EXPECT_EQ(Shown(0, 383), 0xFFFFFFFFu);
  EXPECT_EQ(Shown(2, 0), 0xFF0000FFu);
  EXPECT_EQ(Shown(3, 0), 0xFF00FF00u);
}

TEST_F(VideoTest, GammaChangesThePresentedPixelsAsItsTablesSay)
{
  GrLfbInfo info;
  ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_555,
                        GR_ORIGIN_LOWER_LEFT, 0, &info));
  static_cast<uint16_t*>(info.lfbPtr)[0] = 0x4210; // 50% grey: 16 of 31 in each channel
  grBufferSwap(0);
  const uint32_t linear = Shown(0, 383);
  EXPECT_EQ(linear, 0xFF848484u);
  const double in = 0x84 / 255.0;
  struct Case
  {
    float r, g, b;
  } cases[] = {{1.4f, 1.4f, 1.4f}, {1.4f, 1.19f, 1.4f}};
  for (const Case& c : cases)
  {
    grGammaCorrectionRGB(c.r, c.g, c.b);
    const uint32_t p = Shown(0, 383);
    EXPECT_NEAR(double(p & 0xFF), 255 * std::pow(in, 1 / c.r), 1.0);
    EXPECT_NEAR(double(p >> 8 & 0xFF), 255 * std::pow(in, 1 / c.g), 1.0);
    EXPECT_NEAR(double(p >> 16 & 0xFF), 255 * std::pow(in, 1 / c.b), 1.0);
  }
  EXPECT_NE(Shown(0, 383) >> 8 & 0xFF, Shown(0, 383) & 0xFF) << "green 1.19 differs from red";
}

TEST_F(VideoTest, OpenRefusesEveryOtherMode)
{
  grGlideShutdown();
  struct Mode
  {
    int res, refresh, format, buffers;
  } modes[] = {{7, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, 2},
               {GR_RESOLUTION_512x384, 1, GR_COLORFORMAT_ARGB, 2},
               {GR_RESOLUTION_512x384, GR_REFRESH_60Hz, 1, 2},
               {GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, 3}};
  for (const Mode& m : modes)
    EXPECT_FALSE(grSstOpen(m.res, m.refresh, m.format, GR_ORIGIN_LOWER_LEFT, 1, m.buffers));
  GrLfbInfo info;
  EXPECT_FALSE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_555,
                         GR_ORIGIN_LOWER_LEFT, 0, &info))
      << "nothing to lock while closed";
}

TEST_F(VideoTest, RegistersKeepWritesAndTheLibraryRewritesItsOwnFields)
{
  cab_io_w32(STATUS + CHIP_COLOR_PATH, 0x0C600C09);
  guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_CCRGB);
  const uint32_t path = cab_io_r32(STATUS + CHIP_COLOR_PATH);
  // The colour half: the texture times the constant colour (the local colour, the factor).
  constexpr uint32_t COLOR_HALF = 0x1FF93;
  EXPECT_EQ(path & COLOR_HALF, 0x2411u);
  EXPECT_EQ(path & ~COLOR_HALF, 0x0C600C09u & ~COLOR_HALF) << "the alpha half stays as written";
  // A register nobody names still keeps its word (traced), without a bus error.
  cab_io_w32(STATUS + 0x3F0, 0xDEADBEEF);
  EXPECT_EQ(cab_io_r32(STATUS + 0x3F0), 0xDEADBEEFu);
  grDepthBiasLevel(0x20);
  grBufferClear(0, 0, 0xFFFF);
  EXPECT_EQ(cab_io_r32(STATUS + CHIP_ZA_COLOR) & 0xFFFF, 0x20u) << "a clear keeps the bias";
}

TEST_F(VideoTest, BoardControlBit3HoldsTheChipInReset)
{
  grBufferSwap(0);
  grBufferSwap(1);
  ASSERT_EQ(ShownBit(), 1);
  cab_io_w32(CONTROL, 0);
  EXPECT_EQ(ShownBit(), 0);
  EXPECT_EQ(Pending(), 0u);
  grBufferSwap(0);
  EXPECT_EQ(ShownBit(), 0) << "held in reset, the chip takes no command";
  cab_io_w32(CONTROL, 0x08);
  grBufferSwap(0);
  EXPECT_EQ(ShownBit(), 1);
}
} // namespace
