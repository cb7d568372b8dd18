// Game clock, tick rate, staged mode pair, floating-point mode and the start-up table walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "boat/game/gameinit.h"
#include "boat/game/gameloop.h"

namespace
{
// Every frame advanced adds two to the draw counter, and both counters start at 1, so the draw
// counter is twice the frame counter less one: frame 2 gives 3, frame 5 gives 9. The odd flag
// follows the frame counter's low bit.
TEST(GameClock, AdvancesByFramesAndTwoTicksEach)
{
  gameloop_PauseFlags[GAMELOOP_PAUSED] = gameloop_PauseFlags[GAMELOOP_FROZEN] = 0;
  gameloop_ResetFrameCounter();
  EXPECT_EQ(gameloop_FrameCounter, 1u);
  EXPECT_EQ(gameloop_DrawCounter, 1u);
  EXPECT_EQ(gameloop_OddFrame, 1u);
  EXPECT_EQ(gameloop_FramesAdvanced, 0);

  gameloop_AdvanceFrame(1);
  EXPECT_EQ(gameloop_FrameCounter, 2u);
  EXPECT_EQ(gameloop_DrawCounter, 3u);
  EXPECT_EQ(gameloop_OddFrame, 0u);
  EXPECT_FLOAT_EQ(gameloop_FrameCounterF, 2.0f);
  EXPECT_FLOAT_EQ(gameloop_FrameDelta, 1.0f);

  gameloop_AdvanceFrame(3); // extra update passes of a linked frame
  EXPECT_EQ(gameloop_FrameCounter, 5u);
  EXPECT_EQ(gameloop_DrawCounter, 9u);
  EXPECT_EQ(gameloop_OddFrame, 1u);
  // Holds the count given to the latest advance, not a running total, which would be 4 by now.
  EXPECT_EQ(gameloop_FramesAdvanced, 3);
  EXPECT_FLOAT_EQ(gameloop_FrameDelta, 3.0f);

  gameloop_AdvanceFrame(); // the simulation's one-frame form
  EXPECT_EQ(gameloop_FrameCounter, 6u);
}

// While either flag is set, an advance adds its count to the pause counter and leaves the frame,
// draw, odd and float values alone. From frame 3, advances of 1 and 4 add 5 to the pause counter
// and the clock still reads 3.
TEST(GameClock, StandsStillWhilePausedOrFrozen)
{
  for (int flag : {GAMELOOP_PAUSED, GAMELOOP_FROZEN})
  {
    SCOPED_TRACE(flag);
    gameloop_PauseFlags[GAMELOOP_PAUSED] = gameloop_PauseFlags[GAMELOOP_FROZEN] = 0;
    gameloop_ResetFrameCounter();
    gameloop_AdvanceFrame(2);
    // Taken as a baseline, so the check holds whatever earlier passes left in the counter.
    const uint32_t paused = gameloop_PauseCounter;
    gameloop_PauseFlags[flag] = 1;
    gameloop_AdvanceFrame(1);
    gameloop_AdvanceFrame(4);
    EXPECT_EQ(gameloop_FrameCounter, 3u);
    EXPECT_EQ(gameloop_OddFrame, 1u);
    EXPECT_EQ(gameloop_DrawCounter, 5u);
    EXPECT_FLOAT_EQ(gameloop_FrameCounterF, 3.0f);
    EXPECT_EQ(gameloop_PauseCounter, paused + 5u);
    // The next advance moves the clock from 3 to 4 only: frames counted during the pause are not
    // caught up. Clearing the flag also keeps the pause from leaking into later tests, since the
    // flags are global.
    gameloop_PauseFlags[flag] = 0;
    gameloop_AdvanceFrame(1);
    EXPECT_EQ(gameloop_FrameCounter, 4u);
  }
}

// One tick is a sixtieth of a second, so two ticks a frame make 30 frames a second and three make
// 20.
TEST(GameClock, TickRateGivesFrameSecondsAndRate)
{
  struct Case
  {
    int32_t ticks;
    float seconds;
    int32_t fps;
  };
  const Case cases[] = {
      {2, 2 * 0.016666668f, 30}, {1, 0.016666668f, 60}, {3, 3 * 0.016666668f, 20}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.ticks);
    gameloop_SetTickRate(c.ticks);
    EXPECT_EQ(gameloop_FrameTicks, static_cast<uint32_t>(c.ticks));
    EXPECT_FLOAT_EQ(gameloop_TicksPerFrame, static_cast<float>(c.ticks));
    EXPECT_FLOAT_EQ(gameloop_FrameTime, c.seconds);
    EXPECT_FLOAT_EQ(gameloop_FrameRate, 1.0f / c.seconds);
    // The whole rate has to be exact. In single precision 1.0f / c.seconds comes out just below
    // 30, so cutting off its fraction would give 29.
    EXPECT_EQ(gameloop_FrameRateInt, c.fps);
  }
}

std::vector<std::string> g_calls;
// The mode-pair test tells these four functions apart by their addresses.
void UpdateA(int32_t arg)
{
  g_calls.push_back("updateA " + std::to_string(arg));
}
void UpdateB(int32_t arg)
{
  g_calls.push_back("updateB " + std::to_string(arg));
}
void DrawA(int32_t arg)
{
  g_calls.push_back("drawA " + std::to_string(arg));
}
void DrawB(int32_t arg)
{
  g_calls.push_back("drawB " + std::to_string(arg));
}

// The setters write only to a staged pair, and the active pair keeps running until the staged one
// is applied. Restoring the draw mode is the exception: it copies the staged draw function across
// at once.
TEST(ModePair, StagedUntilTheFrameStartAndDrawRestoredAtOnce)
{
  gameloop_InstallPair(UpdateA, DrawA);
  EXPECT_EQ(gameloop_SwitchRequested(), 0);
  gameloop_SetDrawMode(DrawB, 7);
  EXPECT_EQ(gameloop_SwitchRequested(), 0); // a draw alone asks for no switch
  gameloop_SetUpdateMode(UpdateB, 5);
  EXPECT_EQ(gameloop_SwitchRequested(), 1);
  EXPECT_EQ(gameloop_ActivePair().update, &UpdateA);
  EXPECT_EQ(gameloop_ActivePair().draw, &DrawA);

  gameloop_RestoreDrawMode(); // the draw function only; its argument stays the active one
  EXPECT_EQ(gameloop_ActivePair().draw, &DrawB);
  // Still the 0 that installing the pair left; the staged 7 arrives only when the whole pair is
  // applied.
  EXPECT_EQ(gameloop_ActivePair().drawArgument, 0);
  EXPECT_EQ(gameloop_ActivePair().update, &UpdateA);

  gameloop_ApplyStagedPair();
  const GameLoopPair p = gameloop_ActivePair();
  EXPECT_EQ(p.update, &UpdateB);
  EXPECT_EQ(p.updateArgument, 5);
  EXPECT_EQ(p.drawArgument, 7);
  // Applying the pair does not consume the request. Taking it returns the flag and clears it, so
  // the second take gives 0.
  EXPECT_EQ(gameloop_TakeSwitchRequest(), 1);
  EXPECT_EQ(gameloop_TakeSwitchRequest(), 0);
}

// The mode comes from bits 8 and 9 of the word alone: field values 0, 2, 3 and 1 read as modes 0,
// 1, 2 and 3. 0xFCFF has both bits clear and so reads as 0 despite its other bits.
TEST(FpuMode, MirrorFieldMapsToModesAndOnlyThreeStick)
{
  struct Case
  {
    uint32_t word;
    int mode;
  };
  for (const Case& c : {Case{0x000, 0}, Case{0x200, 1}, Case{0x300, 2}, Case{0x100, 3},
                        Case{0xFCFF, 0}, Case{0xFFFFFFFF, 2}})
  {
    gameinit_FPUModeWord = c.word;
    EXPECT_EQ(gameinit_GetFPUMode(), c.mode) << std::hex << c.word;
  }
  // The last case left all bits set, which reads as mode 2. Setting a mode returns the previous
  // one, so the word must be zero for the next call to return 0.
  gameinit_FPUModeWord = 0;
  EXPECT_EQ(gameinit_SetFPUMode(2), 0);
  EXPECT_EQ(gameinit_FPUModeWord, 0x300u);
  EXPECT_EQ(gameinit_SetFPUMode(1), 2);
  EXPECT_EQ(gameinit_FPUModeWord, 0x200u);

  testing::internal::CaptureStdout();
  EXPECT_EQ(gameinit_SetFPUMode(3), 1); // changes nothing, reports, gives the current mode
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(gameinit_FPUModeWord, 0x200u);
  EXPECT_EQ(gameinit_GetFPUMode(), 1);
  EXPECT_NE(out.find("##### FPU Mode Change DID NOT STICK !!!!!\n"), std::string::npos);
  EXPECT_EQ(gameinit_SetFPUMode(0), 1);
  EXPECT_EQ(gameinit_FPUModeWord, 0u);
}

// ---- table walk
// ----------------------------------------------------------------------------------

std::vector<int> g_started, g_stopped;
// The row whose start-up reports failure; -1 matches no row.
int g_failRow = -1;

// Table functions take no argument, so the row number is a template parameter and each row gets a
// function of its own. A return of 0 means failure and stops the walk.
template <int Row> int RowInit()
{
  g_started.push_back(Row);
  return Row == g_failRow ? 0 : 1;
}
template <int Row> void RowShutdown()
{
  g_stopped.push_back(Row);
}

// The fold expands to one assignment per row: table[0].init = RowInit<0>, then table[1].init =
// RowInit<1>, and so on.
template <int... Rows> void FillInits(InitTableEntry* table, std::integer_sequence<int, Rows...>)
{
  ((table[Rows].init = RowInit<Rows>), ...);
}

// A table shaped like the game's: shut-down functions only in rows 25, 30 and 79; row 50 has no
// function at all (a module that needs no start-up), which must not end the walk.
struct Table
{
  // One zeroed row lies behind the last real one; the failing-row test checks that its flag stays
  // clear too.
  InitTableEntry rows[GAMEINIT_ROWS + 1] = {};
  Table()
  {
    FillInits(rows, std::make_integer_sequence<int, GAMEINIT_ROWS>{});
    rows[25].shutdown = RowShutdown<25>;
    rows[30].shutdown = RowShutdown<30>;
    rows[79].shutdown = RowShutdown<79>;
    rows[50].init = nullptr;
  }
};

// With row 40 failing, rows 0 to 39 have started, so 30 is shut down before 25. Row 79 was never
// reached, and its shut-down function must not run.
TEST(StartTable, FailingRowShutsDownOnlyTheStartedRowsInReverse)
{
  Table t;
  // The recorders are global and both table tests fill them, so each test empties them first.
  g_started.clear();
  g_stopped.clear();
  g_failRow = 40;
  EXPECT_EQ(gameinit_StartTable(t.rows, GAMEINIT_ROWS), 0);
  ASSERT_EQ(g_started.size(), 41u); // 0..40, nothing after the failure
  EXPECT_EQ(g_started.back(), 40);
  EXPECT_EQ(g_stopped, (std::vector<int>{30, 25}));
  for (int i = 0; i <= GAMEINIT_ROWS; ++i)
    EXPECT_EQ(t.rows[i].started, 0) << i;
}

TEST(StartTable, AllRowsStartPastAnEmptyRowAndStopInReverse)
{
  Table t;
  g_started.clear();
  g_stopped.clear();
  g_failRow = -1;
  EXPECT_EQ(gameinit_StartTable(t.rows, GAMEINIT_ROWS), 1);
  // One fewer than the rows, because row 50 has nothing to call; its started flag stays 0 as well.
  EXPECT_EQ(g_started.size(), static_cast<size_t>(GAMEINIT_ROWS - 1));
  // Row 95 lies beyond the empty row, so its flag shows that the walk went on. It has no shut-down
  // function, yet stopping must still clear the flag.
  EXPECT_EQ(t.rows[95].started, 1);
  EXPECT_EQ(t.rows[50].started, 0);
  gameinit_StopTable(t.rows, GAMEINIT_ROWS);
  EXPECT_EQ(g_stopped, (std::vector<int>{79, 30, 25}));
  EXPECT_EQ(t.rows[95].started, 0);
  // The first stop cleared the started flags, so no row qualifies and the count stays at three.
  gameinit_StopTable(t.rows, GAMEINIT_ROWS); // a second stop calls nothing again
  EXPECT_EQ(g_stopped.size(), 3u);
}
} // namespace
