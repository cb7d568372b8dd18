// dbg_test.cpp -- the developers' overlays on the text layer: the log's switch, rows, wrap and
// colours, the fixed printer's erase, the profiler's pages on its switch, the profile's split
// and the time bars' scale.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "cabinet/debug/dbg.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gsound.h"
#include "cabinet/video/cab_font.h"
#include "cabinet/video/txt.h"

namespace
{
using namespace game;

std::string Row(int row)
{
  std::string s;
  for (int c = 0; c < TXT_COLUMNS; c++)
  {
    const int glyph = txt_cell(c, row) & 0x3FF;
    s += glyph == 0 || !txt_shown(c, row) ? ' ' : char(glyph - CAB_GLYPH_CHAR_OFFSET);
  }
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

class DebugOverlay : public ::testing::Test
{
protected:
  void SetUp() override
  {
    txt_clear();
    g_debug = Switches{};
    g_state = ATTRACT;
    dbg_start();
  }
  // One frame of the switch word `level`.
  static void Frame(uint32_t level)
  {
    g_debug.edge = level & ~g_debug.level;
    g_debug.trail = g_debug.level & ~level;
    g_debug.level = level;
    dbg_overlays();
  }
};

TEST_F(DebugOverlay, TheLogDrawsOnlyWhileItsSwitchIsHeldAndWrapsInTheOtherColour)
{
  dbg_log("lost %d", 1);
  EXPECT_EQ(Row(DBG_LOG_FIRST), "");
  EXPECT_EQ(g_dbg_log.counter, 1) << "no number taken while the switch is up";
  g_debug.level = DBG_LOG;
  dbg_log_clear();
  for (int k = 0; k < 32; k++)
    dbg_log("line %d", k);
  EXPECT_EQ(Row(DBG_LOG_FIRST), "    2) line 0");
  EXPECT_EQ(Row(DBG_LOG_LAST), "   33) line 31");
  EXPECT_EQ(txt_cell(5, DBG_LOG_LAST) & 0xFC00, DBG_LOG_OTHER);
  // The 33rd after the clear: row 9 again, in the other colour, its old text gone.
  dbg_log("wrapped");
  EXPECT_EQ(Row(DBG_LOG_FIRST), "   34) wrapped");
  EXPECT_EQ(txt_cell(5, DBG_LOG_FIRST) & 0xFC00, DBG_LOG_COLOUR);
  // Letting the switch go clears the page and numbers from 1 again.
  g_debug.trail = DBG_LOG;
  g_debug.level = 0;
  dbg_diagnostics();
  EXPECT_EQ(Row(DBG_LOG_FIRST), "");
  EXPECT_EQ(g_dbg_log.counter, 1);
}

TEST_F(DebugOverlay, TheErrorLogAndTheFixedLinesFollowTheirSwitch)
{
  g_debug.level = DBG_FIXED;
  dbg_error("disk %s", "slow");
  EXPECT_EQ(Row(DBG_LOG_FIRST), "    2) disk slow");
  EXPECT_EQ(txt_cell(5, DBG_LOG_FIRST) & 0xFC00, DBG_ERROR_COLOUR & 0xFC00);
  dbg_fixed(3, 1, "LINK: %s", "ALONE");
  EXPECT_EQ(Row(3), " LINK: ALONE");
  // The frame it is let go the same text is erased.
  g_debug.level = 0;
  g_debug.trail = DBG_FIXED;
  dbg_fixed(3, 1, "LINK: %s", "ALONE");
  EXPECT_EQ(Row(3), "");
  g_debug.trail = 0;
  dbg_fixed(3, 1, "LINK: %s", "ALONE");
  EXPECT_EQ(Row(3), "");
}

TEST_F(DebugOverlay, ProfilerPressesWithin30FramesStepThePageAndAPauseStartsAtZero)
{
  // A press after the start's 100 frames: page 0.
  Frame(DBG_PROFILE);
  EXPECT_EQ(dbg_profile_page(), 0);
  const struct
  {
    int gap; // frames up before the next press
    int page;
  } presses[] = {{10, 1}, {29, 2}, {5, 3}, {1, 0}, {1, 1}, {40, 0}, {30, 1}};
  for (const auto& p : presses)
  {
    Frame(0); // let go
    for (int f = 0; f < p.gap; f++)
      Frame(0);
    Frame(DBG_PROFILE);
    EXPECT_EQ(dbg_profile_page(), p.page) << p.gap;
  }
  // Page 1 prints the four times; letting go clears them.
  Frame(0);
  Frame(DBG_PROFILE);
  Frame(DBG_PROFILE);
  ASSERT_EQ(dbg_profile_page(), 2);
  Frame(0);
  Frame(DBG_PROFILE);
  Frame(0);
  Frame(DBG_PROFILE);
  Frame(0);
  Frame(DBG_PROFILE);
  ASSERT_EQ(dbg_profile_page(), 1);
  EXPECT_EQ(Row(40).substr(0, 6), " MBOX:");
  EXPECT_EQ(Row(43).substr(0, 6), " XCEP:");
  Frame(0);
  EXPECT_EQ(Row(40), "");
  EXPECT_EQ(dbg_profile_scale(), 0);
}

TEST_F(DebugOverlay, TheFlagsAndTheFrameRateShowWhileHeldAndGoWhenLetGo)
{
  Frame(DBG_FLAGS | DBG_RATE);
  EXPECT_EQ(Row(40), " COLLISION:OFF");
  EXPECT_EQ(Row(41), " CATCHUP:FULL");
  // No frame measured yet (under 10.1 ms): 99, in the bright colour.
  EXPECT_EQ(Row(46), " 99");
  EXPECT_EQ(txt_cell(1, 46) & 0xFC00, 0x9C00);
  Frame(0);
  EXPECT_EQ(Row(40), "");
  EXPECT_EQ(Row(41), "");
  EXPECT_EQ(Row(46), "");
}

TEST(DebugTune, TheEditorStepsOnThePressWaitsThenRunsFasterAndKeepsItsBounds)
{
  DbgTune t{};
  EngineTune e = {1, 0, 1, 0};
  // VIEW3 pressed on the pitch offset: +10 at once, nothing until 250 ms, then 10 a frame
  // (a step of 1) to 2 s, then 100 a frame.
  const struct
  {
    int32_t at;
    float offset;
  } frames[] = {{1000, 10}, {1100, 10}, {1240, 10}, {1260, 20}, {3000, 30}, {3001, 130}};
  for (size_t k = 0; k < std::size(frames); k++)
  {
    dbg_tune_step(t, e, BTN_VIEW3, k == 0 ? uint32_t(BTN_VIEW3) : 0u, frames[k].at);
    EXPECT_FLOAT_EQ(e.pitch_offset, frames[k].offset) << frames[k].at;
  }
  // VIEW2 to the pitch gain: VIEW1 lowers it, never below 0.
  dbg_tune_step(t, e, BTN_VIEW2, BTN_VIEW2, 4000);
  EXPECT_EQ(t.item, 1);
  for (int32_t ms = 5000; ms < 30000; ms += 16)
    dbg_tune_step(t, e, BTN_VIEW1, ms == 5000 ? uint32_t(BTN_VIEW1) : 0u, ms);
  EXPECT_FLOAT_EQ(e.pitch_gain, 0);
  // MUSIC goes back, from the first to the last.
  dbg_tune_step(t, e, 0, BTN_MUSIC, 31000);
  dbg_tune_step(t, e, 0, BTN_MUSIC, 31100);
  EXPECT_EQ(t.item, 3);
  // The offsets stop at 10,000.
  t.item = 2;
  for (int32_t ms = 32000; ms < 60000; ms += 16)
    dbg_tune_step(t, e, BTN_VIEW3, ms == 32000 ? uint32_t(BTN_VIEW3) : 0u, ms);
  EXPECT_FLOAT_EQ(e.volume_offset, 10000);
}

TEST(DebugProfile, TheBarsScaleGrowsToTheSlowestFrameOnly)
{
  const struct
  {
    float ms;
    int scale;
  } frames[] = {{10, 2}, {40, 3}, {20, 3}, {90, 6}, {400, 8}, {5, 8}};
  int scale = 0;
  for (const auto& f : frames)
  {
    scale = dbg_bar_scale(scale, f.ms);
    EXPECT_EQ(scale, f.scale) << f.ms;
  }
}

TEST(DebugProfile, ExceptionsComeOutOfTheOtherThreeInProportion)
{
  // A 20 ms step: 8 ms rendering (2 of it in ticks), 3 ms of ticks in game code, 1 ms of
  // exceptions.
  const DbgTimes t = dbg_profile_split(20, 8, 3, 2, 1);
  EXPECT_NEAR(t.mbox, 6 - 6.0f / 20, 1e-4);
  EXPECT_NEAR(t.game, 9 - 9.0f / 20, 1e-4);
  EXPECT_NEAR(t.modl, 5 - 5.0f / 20, 1e-4);
  EXPECT_NEAR(t.xcep, 1, 1e-6);
  EXPECT_NEAR(t.share[0] + t.share[1] + t.share[2] + t.share[3], 100, 1e-3);
  EXPECT_NEAR(t.render_share, t.mbox / 8, 1e-6);
  // Nothing measured: every time at its least, no division by zero.
  const DbgTimes none = dbg_profile_split(0, 0, 0, 0, 0);
  EXPECT_GT(none.mbox, 0);
  EXPECT_EQ(none.render_share, 0);
}
} // namespace
