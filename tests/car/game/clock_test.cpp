// clock_test.cpp -- the game clock over displayed frames, the countdown timer, the ten hooks and
// the start countdown's time-up check.
#include <gtest/gtest.h>

#include "car/core/clock.h"
#include "car/core/gs.h"
#include "car/core/mode.h"

namespace
{
// Drives the clock by hand: Frames moves the displayed-frame counter and runs one update, so a
// test can pass any number of frames in a single step. SetUp puts the rate at 60 and the counter
// at 1000, so n frames are n/60 s. The timer, pause and mode are globals shared by the tests,
// hence the resume before each one.
class CarClock : public ::testing::Test
{
protected:
  void SetUp() override
  {
    gs_SetFrameRate(60);
    g_frameCounter = 1000;
    clock_Resume();
    clock_Init();
    g_gameModeNext = MODE_RACE_COUNTDOWN;
  }
  static void Frames(int n)
  {
    g_frameCounter += n;
    clock_Update();
  }
};

TEST_F(CarClock, AStepReportsAtMostFiveFramesWhileAPausedTimerMovesByAll)
{
  clock_TimerStart(10.0f);
  const uint32_t start = g_timerStartFrame, end = g_timerEndFrame;
  clock_Pause();
  Frames(8);
  EXPECT_EQ(g_clockFrames, 5);
  EXPECT_FLOAT_EQ(g_frameSeconds, 5.0f / 60.0f);
  EXPECT_EQ(g_timerStartFrame, start + 8);
  EXPECT_EQ(g_timerEndFrame, end + 8);
  const float left = clock_TimerRemaining(), elapsed = g_timerElapsed;
  Frames(30);
  EXPECT_FLOAT_EQ(clock_TimerRemaining(), left) << "a paused timer stands";
  EXPECT_FLOAT_EQ(g_timerElapsed, elapsed);
  clock_Resume();
  Frames(6);
  // The 38 paused frames shifted both ends of the timer alike, so only the 6 frames since the
  // resume count.
  EXPECT_FLOAT_EQ(clock_TimerRemaining(), left - 6.0f / 60.0f);
  EXPECT_FLOAT_EQ(g_timerElapsed, 6.0f / 60.0f);
}

TEST_F(CarClock, TheStartCountdownRunsOutOnTheFrameThatReachesItsEnd)
{
  clock_TimerStart(3.5f);
  // 3.5 s at 60 frames a second is 210 frames.
  EXPECT_EQ(g_timerEndFrame - g_timerStartFrame, 210u);
  Frames(209);
  EXPECT_FALSE(clock_TimerExpired());
  Frames(1);
  EXPECT_TRUE(clock_TimerExpired());
  EXPECT_FLOAT_EQ(clock_TimerRemaining(), 0.0f);
  Frames(1);
  EXPECT_LT(clock_TimerRemaining(), 0.0f);
}

TEST_F(CarClock, TimeUpRoundsUpFromAThousandthAndRequestsTheStartAtZero)
{
  // The time left is seconds per tick x frames left. Adding 0.999 counts a part second of at
  // least 0.001 s as whole: 0.0005 s left is 0 and starts the race, 0.0015 s is 1.
  const struct
  {
    float secondsPerTick;
    int framesLeft, shown;
    bool requests;
  } cases[] = {{0.0005f, 1, 0, true},     {0.0015f, 1, 1, false},  {1.0f / 60, 60, 1, false},
               {1.0f / 60, 61, 2, false}, {1.0f / 60, 0, 0, true}, {1.0f / 60, -30, 0, true}};
  for (const auto& c : cases)
  {
    // A request made by the case before would otherwise still stand and be read as this one's.
    g_gameModeNext = MODE_RACE_COUNTDOWN;
    g_secondsPerTick = c.secondsPerTick;
    // With -30 the end is frame 970 against a counter of 1000, so the frames left must come out
    // negative, not as a huge unsigned number.
    g_timerEndFrame = static_cast<uint32_t>(g_frameCounter + c.framesLeft);
    raceaudio_CheckTimeUp();
    EXPECT_EQ(g_timerSecondsLeft, c.shown) << c.framesLeft;
    EXPECT_EQ(g_gameModeNext == MODE_RACE_START, c.requests) << c.framesLeft;
  }
}

int s_hookCalls[11];
// A hook takes no argument, so each instance carries its counter's index in N.
template <int N> void Hook()
{
  s_hookCalls[N]++;
}

TEST_F(CarClock, TenHooksRunInSlotOrderAndAnEleventhIsIgnored)
{
  void (*const hooks[11])() = {Hook<0>, Hook<1>, Hook<2>, Hook<3>, Hook<4>, Hook<5>,
                               Hook<6>, Hook<7>, Hook<8>, Hook<9>, Hook<10>};
  // Needs exactly ten free slots: Hook<9> takes the last and Hook<10> finds none.
  for (auto* h : hooks)
    hook_Add(h);
  hook_RunAll();
  for (int i = 0; i < 10; i++)
    EXPECT_EQ(s_hookCalls[i], 1) << i;
  EXPECT_EQ(s_hookCalls[10], 0);
}
} // namespace
