// snd_test.cpp -- the sound processor's link in-process on a fresh board: the boot, the rings
// and their hold, the reset's hello and version, the command table, the volume and the volume
// buttons with their display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/sound/sound_proc.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/sound/snd.h"
#include "cabinet/video/txt.h"
#include "tests/arcade/kernel/cab_fixture.h"

namespace
{
int Waiting()
{
  const SndState* s = snd_state();
  return (s->tx_write - s->tx_read) & (SND_RING - 1);
}

// The text of `row` from `column` on, `n` cells, as characters (glyph c + 6 is c).
std::string Row(int column, int row, int n)
{
  std::string s;
  for (int c = column; c < column + n; c++)
  {
    const uint16_t cell = txt_cell(c, row);
    const uint32_t glyph = cell & 0x3FF;
    s += txt_shown(c, row) && glyph >= 6 ? char(glyph - 6) : ' ';
  }
  return s;
}

using SndBoot = CabKernel;

TEST_F(SndBoot, TheKernelStartBootsTheProcessor)
{
  // On the lists the image holds: the board's loader takes no others.
  EXPECT_TRUE(board::Current().sound().Booted());
}

TEST_F(SndBoot, ALoaderNeverReadyGivesOneAndTheKernelGoesOn)
{
  // 5,000,000 reads outlast the watchdog unless the wait feeds it: a reset would end the test
  // through the fixture's handler.
  console::SetSetting("BOARD_SOUND", "mute");
  Start("");
  console::SetSetting("BOARD_SOUND", "normal");
  EXPECT_EQ(snd_boot(), 1);
  EXPECT_FALSE(board::Current().sound().Booted());
}

// The kernel started (and with it the boot); the port reset and its hold, interrupts off, so
// nothing drains.
class SndRing : public CabKernel
{
protected:
  void SetUp() override
  {
    CabKernel::SetUp();
    snd_hw_reset();
  }
};

TEST_F(SndRing, BlocksGoInWholeOrNotAtAll)
{
  struct Case
  {
    int waiting, n, result, after;
  } cases[] = {
      {62, 2, 0, 62}, // one place short: nothing queued
      {61, 2, 2, 63}, {0, 63, 63, 63}, {0, 64, 0, 0}, {63, 1, 0, 63},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.waiting << " waiting, " << c.n << " words");
    snd_hw_reset();
    for (int i = 0; i < c.waiting; i++)
      ASSERT_EQ(snd_send(uint16_t(0x8000 | i)), 1);
    std::vector<uint16_t> words(size_t(c.n), 0x8006);
    EXPECT_EQ(snd_send_block(words.data(), c.n), c.result);
    EXPECT_EQ(Waiting(), c.after);
    EXPECT_EQ(snd_queue_level(), uint32_t(c.after) << 10);
  }
  EXPECT_EQ(snd_queue_level(), 0xFC00u);
  EXPECT_EQ(snd_send(0x8000), 0) << "a full ring";
}

TEST_F(SndRing, ABlockMarksItsCommandAndClearsItsParameters)
{
  const uint16_t block[3] = {0x8007, 0x80FF, 0x0012};
  ASSERT_EQ(snd_send_block(block, 3), 3);
  const SndState* s = snd_state();
  EXPECT_EQ(s->tx[s->tx_read], 0x8007);
  EXPECT_EQ(s->tx[(s->tx_read + 1) % SND_RING], 0x00FF);
  EXPECT_EQ(s->tx[(s->tx_read + 2) % SND_RING], 0x0012);
  const uint16_t no_command[2] = {0x0007, 1};
  EXPECT_EQ(snd_send_block(no_command, 2), -1);
  EXPECT_EQ(Waiting(), 3);
}

TEST_F(SndRing, HoldKeepsWordsUntilTheHelloThenTheyDrain)
{
  EXPECT_TRUE(snd_state()->hold);
  EXPECT_EQ(snd_receive(), -1);
  ASSERT_EQ(snd_send(0x8000), 1);
  ASSERT_EQ(snd_send(0x8003), 1);
  WaitUs(5000);
  EXPECT_EQ(Waiting(), 2) << "held: nothing written, no transmit interrupt";
  InterruptsOn();
  WaitUs(5000);
  EXPECT_FALSE(snd_state()->hold);
  EXPECT_EQ(snd_receive(), SND_HELLO);
  EXPECT_EQ(snd_receive(), -1);
  EXPECT_EQ(Waiting(), 0) << "the hello opened the port for what waited";
}

// The reset's exchange with the frame service and the switches running.
class Snd : public CabKernel
{
protected:
  void SetUp() override { Up(""); }
  void Up(const std::string& sound)
  {
    console::SetSetting("BOARD_SOUND", sound.empty() ? "normal" : sound);
    CabKernel::SetUp();
    console::SetSetting("BOARD_SOUND", "normal");
    console::SetSetting("BOARD_SOUND_HELLO", "0x5555");
    CabVecSet(CAB_VEC_FRAME_WAIT, Frame);
    InterruptsOn();
    ee_init();
    ee_set(0, 160);
    ee_set(1, 2);
    sw_force(0);
  }
  static board::SoundProcessor& Proc() { return board::Current().sound(); }
  // A frame, and the switches' step the frame service would take.
  static void Frame(int)
  {
    CabFrameByCount(0);
    sw_service();
  }
  // The display goes after 61 idle calls: each buttons test starts without it.
  static void Hide()
  {
    for (int i = 0; i < 61; i++)
      snd_volume_buttons(0);
  }
};

TEST_F(Snd, ResetSaysHelloAndTheVersionChoosesTheSecondTable)
{
  EXPECT_EQ(snd_reset(1), 0x01070000);
  EXPECT_EQ(snd_state()->table, 1);
  const uint16_t expected[SND_COMMANDS] = {0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006,
                                           0x8007, 0x8008, 0x8009, 0x800A, 0x800B, 0x800C, 0x800D,
                                           0x800E, 0x800F, 0x8010, 0x8011, 0x8012, 0x8013};
  for (int i = 0; i < SND_COMMANDS; i++)
    EXPECT_EQ(snd_cmd(i), expected[i]) << i;
  EXPECT_EQ(snd_cmd(SND_COMMANDS), 0);
  // Mode 0 only resets; mode -1 queues the stop-all.
  EXPECT_EQ(snd_reset(0), 0x10000);
  EXPECT_TRUE(snd_state()->hold);
  EXPECT_EQ(snd_reset(-1), 0x10000);
  EXPECT_EQ(Waiting(), 1);
}

TEST_F(Snd, AWrongHelloOrNoneGivesMinusOne)
{
  console::SetSetting("BOARD_SOUND_HELLO", "0x1234");
  Up("");
  EXPECT_EQ(snd_reset(1), -1);
  Up("mute");
  EXPECT_EQ(snd_reset(1), -1);
}

TEST_F(Snd, ReversePressedWhileItWaitsGivesZero)
{
  sw_force(SW_REVERSE);
  EXPECT_EQ(snd_reset(1), 0);
}

TEST_F(Snd, VolumeByLevelWithTheAttractFraction)
{
  ASSERT_EQ(snd_reset(1), 0x01070000);
  struct Case
  {
    int32_t level;
    uint32_t fraction;
    int32_t result;
    uint32_t master, attract;
    bool attract_on;
  } cases[] = {
      {-1, 2, 160, 160, 106, false}, // the game volume in force
      {-2, 2, 106, 160, 106, true},  // the attract volume alone: the master stays
      {-1, 0, 160, 160, 0, false},    {-1, 3, 160, 160, 160, false}, {200, 1, 200, 200, 66, false},
      {300, 3, 160, 160, 160, false}, // beyond the scale: the default
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", fraction " << c.fraction);
    ee_set(1, c.fraction);
    EXPECT_EQ(snd_set_volume(c.level), c.result);
    WaitUs(50000);
    EXPECT_EQ(Proc().Master(), c.master);
    EXPECT_EQ(Proc().AttractVolume(), c.attract);
    EXPECT_EQ(Proc().AttractInForce(), c.attract_on);
  }
}

// Holds `buttons` for `calls` calls in a row; the game volume (or the fraction) after each.
std::vector<uint32_t> Hold(uint32_t buttons, int attract, int calls)
{
  sw_force(buttons);
  CabFrameWait(2);
  std::vector<uint32_t> seen;
  for (int i = 0; i < calls; i++)
  {
    snd_volume_buttons(attract);
    seen.push_back(attract ? uint32_t(ee_get(1)) & 3 : uint32_t(ee_get(0)));
  }
  sw_force(0);
  CabFrameWait(2);
  return seen;
}

TEST_F(Snd, VolumeButtonsStepTheGameVolumeInPlay)
{
  ASSERT_EQ(snd_reset(1), 0x01070000);
  Hide();
  EXPECT_EQ(Row(16, 43, 11), "           ") << "nothing shown before a press";
  const std::vector<uint32_t> up = Hold(SW_VOL_UP, 0, 1 + 6 * 13);
  // The first press only shows the display.
  EXPECT_EQ(up[0], 160u);
  EXPECT_EQ(Row(16, 43, 11), "GAME VOLUME");
  std::vector<uint32_t> steps;
  for (size_t i = 6; i < up.size(); i += 6)
    steps.push_back(up[i]);
  EXPECT_EQ(steps, (std::vector<uint32_t>{167, 175, 183, 191, 199, 207, 215, 223, 231, 239, 247,
                                          255, 255}));
  EXPECT_EQ(Proc().Master(), 255u);
  EXPECT_FALSE(Proc().AttractInForce());
  // One step down from 40 is 31: 4 of the 32 segments lit (thresholds 7, 15, 23, 31; then 39).
  ee_set(0, 40);
  const std::vector<uint32_t> down = Hold(SW_VOL_DOWN, 0, 6);
  EXPECT_EQ(down.back(), 31u);
  EXPECT_EQ(Row(16, 44, 32), std::string(32, '*'));
  EXPECT_EQ(txt_cell(16 + 3, 45) & 0xFC00, 0x8000u | 0x800) << "lit, below 130";
  EXPECT_EQ(txt_cell(16 + 4, 45) & 0xFC00, 0x8000u) << "unlit";
}

TEST_F(Snd, VolumeButtonsChangeTheFractionInAttractAndTheDisplayGoesWhenIdle)
{
  ASSERT_EQ(snd_reset(1), 0x01070000);
  Hide();
  ee_set(1, 0x81);
  const std::vector<uint32_t> up = Hold(SW_VOL_UP, 1, 1 + 11 * 3);
  EXPECT_EQ(up[11], 2u);
  EXPECT_EQ(up[22], 3u);
  EXPECT_EQ(up[33], 3u) << "FULL is the top";
  EXPECT_EQ(uint32_t(ee_get(1)) & ~3u, 0x80u) << "the other option bits stay";
  EXPECT_EQ(Row(16, 43, 19), "ATTRACT VOLUME FULL");
  EXPECT_EQ(Proc().AttractVolume(), 160u);
  EXPECT_TRUE(Proc().AttractInForce());
  for (int i = 0; i < 60; i++)
    snd_volume_buttons(1);
  EXPECT_EQ(Row(16, 43, 19), "ATTRACT VOLUME FULL") << "60 idle calls";
  snd_volume_buttons(1);
  EXPECT_EQ(Row(16, 43, 19), std::string(19, ' ')) << "the 61st";
  EXPECT_EQ(Row(16, 44, 32), std::string(32, ' '));
}

TEST_F(Snd, OldSoftwareUsesTheFirstTable)
{
  // A fresh table choice needs a fresh image: a child of its own, started anew.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Up("old");
        const bool reset = snd_reset(1) == 0x01060000;
        bool missing = true;
        for (int i : {1, 2, 5, 7, 11, 12, 13, 14, 15})
          missing = missing && snd_cmd(i) == 0;
        const bool moved = snd_cmd(16) == 0x800B && snd_cmd(19) == 0x800E;
        // The attract volume goes out as the master, with no mode word.
        const int32_t v = snd_set_volume(-2);
        WaitUs(50000);
        std::fprintf(stderr, "reset %d missing %d moved %d volume %d master %u attract-on %d\n",
                     reset, missing, moved, v, Proc().Master(), Proc().AttractInForce());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "reset 1 missing 1 moved 1 volume 106 master 106 attract-on 0");
}
} // namespace
