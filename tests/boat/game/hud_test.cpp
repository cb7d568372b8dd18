// hud_test.cpp -- the HUD's race sequence frame by frame without its textures (the sequence runs,
// nothing is drawn), the start checks and start boost, the needles, the time left's beeps and
// announcement, the timing points (time extension, the resumed race, laps both ways, ties) and
// the lost-by estimate's guards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/list.h"
#include "boat/engine/obsys.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/game/hud.h"
#include "tests/support/boat/hud_standins.h"
#include "boat/sim/physboat.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"

// The lamps and the pause hooks' switch, recorded.
void lamp_On(uint32_t mask);
void lamp_Off(uint32_t mask);
void pause_Allow(int flag);
// The engine's tripwire table (boat/engine/tripwire.h carries the engine's own view of the
// racer record, which this file cannot include beside the simulation's).
void tripwire_Dispatch(WorldOb* ob, uint32_t id, int forward);
void tripwire_ResetAll();
void tripwire_ClearTriggered();
namespace
{
std::vector<std::string> s_calls;
} // namespace
void lamp_On(uint32_t mask)
{
  s_calls.push_back("lamp_On " + std::to_string(mask));
}
void lamp_Off(uint32_t) {}
void pause_Allow(int flag)
{
  s_calls.push_back("pause_Allow " + std::to_string(flag));
}

namespace
{
constexpr float FRAME = 1.0f / 30.0f;
WorldOb s_boats[RACER_COUNT];

// A race of the given humans (racer 0 the local player) and computer boats; the HUD loaded
// (without textures: no world file is open), reset and in its intro.
void StartRace(int humans, bool looped = false, int laps = 3)
{
  boat_fakes::Init(2u << 20);
  obsys_Init();
  boat_game::Reset();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  testing::internal::GetCapturedStdout();
  powerup_Startup();
  race_State = RaceState{};
  race_State.looped = looped ? 1 : 0;
  race_State.laps = laps;
  boat_game::SetupGame(std::vector<int>(static_cast<size_t>(humans), 0), 0);
  for (uint32_t i = 0; i < RACER_COUNT; ++i)
  {
    worldob_Init(&s_boats[i]);
    s_boats[i].racer = &racer_Table[i];
    racer_Table[i].worldOb = &s_boats[i];
    racer_Table[i].place = i + 1;
    placeOrder[i] = static_cast<uint8_t>(i);
  }
  placeCount = static_cast<uint8_t>(racerCount);
  track_Select(0);
  hud_TimeLeft = 30.0f;
  hud_TimeElapsed = 0.0f;
  gameloop_FrameTime = FRAME;
  hud_Init();
  testing::internal::CaptureStdout();
  hud_Load();
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("HUD: textures could not load, turning the hud off!\n"), std::string::npos)
      << said;
  hud_ClearMessages();
  testing::internal::CaptureStdout();
  hud_Reset();
  testing::internal::GetCapturedStdout();
  hud_SetPhase(HUD_INTRO);
  hud_standin::Log().clear();
  boat_game::Log().clear();
  s_calls.clear();
}

// One race frame: the clock, the HUD's update and its drawing.
int32_t Frame()
{
  ++gameloop_FrameCounter;
  const int32_t result = hud_Update(0, 0, 1);
  hud_Draw();
  return result;
}

// Frames until the phase is reached (at most limit).
int FramesUntil(int32_t phase, int limit = 2000)
{
  int n = 0;
  while (hudRacePhase != phase && n < limit)
  {
    Frame();
    ++n;
  }
  return n;
}

bool Has(const std::vector<std::string>& log, const std::string& line)
{
  return std::find(log.begin(), log.end(), line) != log.end();
}

int Count(const std::vector<std::string>& log, const std::string& line)
{
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

TEST(HudNeedles, LimitsAndRates)
{
  // Frame 0 leaves out the wobble (the sine of angle 0).
  struct Case
  {
    const char* what;
    int32_t (*step)(int32_t, float, uint32_t);
    int32_t from;
    float value;
    int32_t firstStep; // the stored angle after one frame
    int32_t settled;   // after many frames
  };
  const Case cases[] = {
      {"speed far above 275 pins at the end stop", hud_StepSpeedNeedle, 23826, 1000, 23826 - 1072,
       23826 - 49152},
      {"a negative speed rests", hud_StepSpeedNeedle, 0, -50, 1072, 23826},
      {"speed 0 rests", hud_StepSpeedNeedle, 23826, 0, 23826, 23826},
      {"engine above 10000 pins", hud_StepEngineNeedle, 26026, 50000, 26026 + 9230, 26026 + 15384},
      {"a negative engine value reads as its size", hud_StepEngineNeedle, 26026, -5000,
       26026 + 7692, 26026 + 7692},
  };
  for (const Case& c : cases)
  {
    int32_t a = c.step(c.from, c.value, 0);
    EXPECT_EQ(a, c.firstStep) << c.what;
    for (int i = 0; i < 200; ++i)
      a = c.step(a, c.value, 0);
    EXPECT_NEAR(a, c.settled, 1) << c.what;
  }
  // A sudden change moves the speed needle at most 1072 units a frame, on any frame.
  int32_t a = 23826;
  for (uint32_t frame = 1; frame < 60; ++frame)
  {
    const int32_t next = hud_StepSpeedNeedle(a, frame < 30 ? 300.0f : 0.0f, frame);
    EXPECT_LE(std::abs(next - a), 1072) << frame;
    a = next;
  }
  // Boost: above 18 s the needle goes to its end stop by 15% a frame; none rests at 16384.
  int32_t b = 16384;
  for (int i = 0; i < 200; ++i)
    b = hud_StepBoostNeedle(b, 40.0f);
  EXPECT_NEAR(static_cast<int16_t>(b), 16384 - 31858, 8);
  EXPECT_EQ(hud_StepBoostNeedle(b, 0.0f), 16384);
}

TEST(HudSequence, WithoutTexturesTheRaceCountsDownAndTimesOut)
{
  StartRace(1);
  EXPECT_EQ(hud_State.hudOn, 0);
  // The intro fades for 25 frames, then the countdown: 3, 2, 1 and GO a second apart (the
  // float seconds of 30 frames may fall a frame short of a whole second).
  EXPECT_EQ(FramesUntil(HUD_COUNTDOWN), 25);
  EXPECT_EQ(hud_Messages.flags & 0xf, HUD_MSG_THREE);
  EXPECT_TRUE(Has(boat_game::Log(), "audio_Announce 0"));
  EXPECT_EQ(hud_Messages.flags & (HUD_MSG_CLOCK | HUD_MSG_TIME_LEFT | HUD_MSG_PLACE),
            HUD_MSG_CLOCK | HUD_MSG_TIME_LEFT | HUD_MSG_PLACE);
  std::vector<std::pair<int, uint32_t>> shown; // frame of the countdown, message
  uint32_t last = HUD_MSG_THREE;
  int n = 0;
  while (hudRacePhase == HUD_COUNTDOWN && n < 200)
  {
    Frame();
    ++n;
    if ((hud_Messages.flags & 0xf) != last)
      shown.emplace_back(n, last = hud_Messages.flags & 0xf);
  }
  const std::vector<std::pair<int, uint32_t>> want = {
      {30, HUD_MSG_TWO}, {60, HUD_MSG_ONE}, {90, HUD_MSG_GO}};
  ASSERT_EQ(shown.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
  {
    EXPECT_NEAR(shown[i].first, want[i].first, 1) << i;
    EXPECT_EQ(shown[i].second, want[i].second) << i;
  }
  EXPECT_FLOAT_EQ(hud_TimeLeft, 30.0f) << "the countdown takes no time off";
  // The start: 1.35 s of GO, then racing, with the pause overlay allowed.
  EXPECT_NEAR(FramesUntil(HUD_RACING), 41, 1);
  EXPECT_TRUE(Has(s_calls, "pause_Allow 0"));
  EXPECT_EQ(hud_Messages.flags & HUD_MSG_GO, 0u);
  EXPECT_NEAR(hud_TimeLeft, 30.0f - 1.35f, 2 * FRAME);
  // Time runs out: the boats are stopped, and 2.5 s later the race ends as expired.
  int frames = 0;
  while (hud_TimeLeft > 0.0f && frames < 2000)
  {
    EXPECT_EQ(Frame(), HUD_RACE_RUNS);
    ++frames;
  }
  EXPECT_NEAR(hud_TimeElapsed, 30.0f, 0.05f);
  Frame();
  EXPECT_TRUE(racer_Table[0].physBoat.controlFlags & PHYS_CTRL_OUT_OF_TIME);
  EXPECT_NEAR(FramesUntil(HUD_END_FADE), 75, 1);
  EXPECT_TRUE(hud_Messages.flags & HUD_MSG_TIME_EXPIRED);
  EXPECT_EQ(hud_Messages.flags & 0x1f830, 0u);
  EXPECT_TRUE(Has(hud_standin::Log(), "race_ClearPathTracking"));
  EXPECT_NEAR(FramesUntil(HUD_RESULTS), 25, 1);
  // The audio manager's fade goes to the game's audio stand-in, which records into the harness's
  // log.
  EXPECT_TRUE(Has(boat_game::Log(), "audio_FadeOutId 470 3.00"));
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(Frame(), HUD_TIME_EXPIRED);
  EXPECT_EQ(hud_Messages.steady, 1);
}

TEST(HudSequence, StartBoostOnlyForAllSixChecks)
{
  struct Case
  {
    const char* what;
    float heldFrom, heldTo; // the throttle is held in [from, to) and from lastFrom on
    float lastFrom;
    float boost;
  };
  const Case cases[] = {
      {"released, held, released, held on time", 1.05f, 2.05f, 2.95f, 4.5f},
      {"held too early for the first check", 0.0f, 2.05f, 2.95f, 0.0f},
      {"let go before the second pair", 1.05f, 1.15f, 2.95f, 0.0f},
      {"not held at the signal", 1.05f, 2.05f, 9.0f, 0.0f},
  };
  for (const Case& c : cases)
  {
    StartRace(1);
    RacerRecord& r = racer_Table[0];
    PhysBoat& boat = r.physBoat;
    boat.controlFlags |= PHYS_CTRL_HUMAN;
    list_AddTail(&phys_State.list, &boat);
    FramesUntil(HUD_COUNTDOWN);
    while (hudRacePhase == HUD_COUNTDOWN)
    {
      // The throttle the next frame's checks see.
      const float t = hud_State.phaseTimer + FRAME;
      boat.throttle = (t >= c.heldFrom && t < c.heldTo) || t >= c.lastFrom ? 1.0f : 0.0f;
      Frame();
    }
    EXPECT_FLOAT_EQ(r.pickupSeconds, c.boost) << c.what;
    EXPECT_EQ(boat.status & 0x400, 0u) << c.what;
    EXPECT_EQ((hud_Messages.flags & HUD_MSG_BOOSTER) != 0, c.boost > 0) << c.what;
    list_Remove(&phys_State.list, &boat);
  }
}

// Runs the race to racing, then until the time is out and the boats were told to stop.
void RunOutOfTime()
{
  FramesUntil(HUD_RACING);
  hud_TimeLeft = 0.2f;
  while (!hud_State.timeUpStage)
    Frame();
}

TEST(HudTiming, CheckpointsExtendTheTimeOnceAndResumeAnExpiredRace)
{
  StartRace(2);
  track_CheckpointBonus[0] = 20.0f;
  RunOutOfTime();
  for (int i = 0; i < 30; ++i)
    Frame();
  // The local player coasts through the first checkpoint within the 2.5 s.
  hud_OnCheckpoint(&s_boats[0], 0, 1);
  EXPECT_FLOAT_EQ(hud_TimeLeft, 20.0f);
  EXPECT_TRUE(hud_Messages.flags & HUD_MSG_TIME_EXTENDED);
  EXPECT_TRUE(hud_Messages.flags & HUD_MSG_SPLIT);
  EXPECT_TRUE(Has(boat_game::Log(), "audio_Announce 5"));
  EXPECT_EQ(racer_Table[0].physBoat.controlFlags & PHYS_CTRL_OUT_OF_TIME, 0u);
  EXPECT_EQ(hud_State.timeUpStage, 0);
  for (int i = 0; i < 120; ++i)
    EXPECT_EQ(Frame(), HUD_RACE_RUNS);
  EXPECT_EQ(hudRacePhase, HUD_RACING);
  // The second human through it: no bonus, no notice; the same one again: nothing at all.
  hud_ShowMessage(0, HUD_MSG_TIME_EXTENDED | HUD_MSG_SPLIT);
  const float left = hud_TimeLeft;
  hud_OnCheckpoint(&s_boats[1], 0, 1);
  hud_OnCheckpoint(&s_boats[0], 0, 1);
  EXPECT_FLOAT_EQ(hud_TimeLeft, left);
  EXPECT_EQ(hud_Messages.flags & (HUD_MSG_TIME_EXTENDED | HUD_MSG_SPLIT), 0u);
  // A computer boat never counts.
  hud_OnCheckpoint(&s_boats[5], 1, 1);
  EXPECT_EQ(hud_State.checkpointMask[1], 0u);
  // The extension's notice counts 35 visible frames and clears on the next dark one.
  hud_OnCheckpoint(&s_boats[1], 1, 1);
  EXPECT_TRUE(hud_Messages.flags & HUD_MSG_TIME_EXTENDED);
  EXPECT_FALSE(hud_Messages.flags & HUD_MSG_SPLIT) << "a linked human's split is not ours";
  int frames = 0;
  while ((hud_Messages.flags & HUD_MSG_TIME_EXTENDED) && frames < 500)
  {
    ++gameloop_FrameCounter;
    hud_DrawMessages(0, 0, 0);
    ++frames;
  }
  EXPECT_EQ(hud_Messages.extendedCount, 0);
  EXPECT_GE(frames, 69);
  EXPECT_LE(frames, 73);
}

TEST(HudTiming, WithoutACheckpointTheExpiredRaceEnds)
{
  StartRace(1);
  RunOutOfTime();
  // Crossings after the end are not counted: the tripwires are disarmed and the phase is over.
  EXPECT_NEAR(FramesUntil(HUD_END_FADE), 75, 1);
  hud_OnCheckpoint(&s_boats[0], 0, 1);
  EXPECT_EQ(hud_State.checkpointMask[0], 0u);
  EXPECT_FLOAT_EQ(hud_TimeLeft, 0.0f);
}

TEST(HudTiming, TheLoopCountsLapsAndBackwardCrossingsGainNone)
{
  StartRace(1, true, 3);
  FramesUntil(HUD_RACING);
  RacerRecord& r = racer_Table[0];
  int32_t& laps = r.physBoat.path.lapsDone;
  struct Step
  {
    int forward;
    int32_t laps;
    bool owes;
  };
  const Step steps[] = {{1, 1, false}, {0, 0, true},  {1, 1, false}, {0, 0, true},
                        {0, -1, true}, {1, 0, false}, {1, 1, true},  {1, 2, false}};
  // Two backward crossings in a row need two forward ones before a lap counts again.
  const Step* s = steps;
  for (; s != steps + 6; ++s)
  {
    hud_OnLapLine(&s_boats[0], 0, s->forward);
    EXPECT_EQ(laps, s->laps) << (s - steps);
    EXPECT_EQ((r.flags & RACER_FLAG_OWES_CROSSING) != 0, s->owes) << (s - steps);
  }
  // Only the first real crossing reached checkpoint 0; none has reached checkpoint 1 yet.
  EXPECT_EQ(hud_State.checkpointMask[0], 1u);
  EXPECT_EQ(hud_State.checkpointMask[1], 0u);
  hud_OnLapLine(&s_boats[0], 0, 1);
  hud_OnLapLine(&s_boats[0], 0, 1);
  EXPECT_EQ(laps, 2);
  EXPECT_EQ(hud_State.checkpointMask[1], 1u);
  EXPECT_TRUE(Has(hud_standin::Log(), "audio_CallLap 1"));
  EXPECT_EQ(r.finishTime, 0.0f);
  hud_TimeElapsed = 75.4567f;
  hud_OnLapLine(&s_boats[0], 0, 1);
  EXPECT_EQ(laps, 3);
  EXPECT_FLOAT_EQ(r.finishTime, 75.45f);
  EXPECT_EQ(hud_State.humanFinished, 1);
  EXPECT_TRUE(r.physBoat.status & PHYS_STATUS_FINISHED);
  // A point-to-point track's lap line only says so.
  race_State.looped = 0;
  testing::internal::CaptureStdout();
  hud_OnLapLine(&s_boats[0], 0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "THIS TRACK IS NOT LOOPED, USE THE REGULAR CHECKPT/FINISHLINE TRIPWIRES!\n");
  EXPECT_EQ(laps, 3);
}

TEST(HudTiming, TheTripwireTableReachesTheHandlers)
{
  StartRace(1, true, 2);
  FramesUntil(HUD_RACING);
  tripwire_ResetAll();
  RacerRecord& r = racer_Table[0];
  tripwire_Dispatch(&s_boats[0], 2, 1); // checkpoint 2 forward
  EXPECT_EQ(hud_State.checkpointMask[1], 1u);
  tripwire_Dispatch(&s_boats[0], 3, 0); // checkpoints fire forward only
  EXPECT_EQ(hud_State.checkpointMask[2], 0u);
  tripwire_Dispatch(&s_boats[0], 9, 0); // the lap line both ways
  EXPECT_EQ(r.physBoat.path.lapsDone, -1);
  tripwire_Dispatch(&s_boats[0], 9, 1);
  tripwire_Dispatch(&s_boats[0], 9, 1);
  EXPECT_EQ(r.physBoat.path.lapsDone, 1);
  // Disarmed, only the finish line still fires.
  tripwire_ClearTriggered();
  tripwire_Dispatch(&s_boats[0], 9, 1);
  EXPECT_EQ(r.physBoat.path.lapsDone, 1);
  hud_TimeElapsed = 33.339f;
  tripwire_Dispatch(&s_boats[0], 6, 1);
  EXPECT_FLOAT_EQ(r.finishTime, 33.33f);
  tripwire_ResetAll();
}

TEST(HudTiming, TiedHumansFinishAHundredthApartInPlaceOrder)
{
  struct Case
  {
    const char* what;
    uint8_t order[3];  // slots by place
    int first, second; // crossing order
    float time0, time1, time2;
  };
  // The clock at 61.237: hundredths 6123.
  const Case cases[] = {
      {"the crosser leads", {0, 1, 2}, 0, 1, 61.23f + 0.0001f, 61.24f + 0.0001f, 0},
      {"the crosser trails", {1, 0, 2}, 0, 1, 61.24f + 0.0001f, 61.23f + 0.0001f, 0},
      {"a linked human between them", {2, 1, 0}, 0, 2, 61.24f + 0.0001f, 0, 61.23f + 0.0001f},
  };
  for (const Case& c : cases)
  {
    StartRace(3);
    FramesUntil(HUD_RACING);
    std::copy(c.order, c.order + 3, placeOrder);
    for (int p = 0; p < 3; ++p)
      racer_Table[c.order[p]].place = static_cast<uint32_t>(p + 1);
    hud_TimeElapsed = 61.237f;
    hud_OnFinishLine(&s_boats[c.first], 0, 1);
    testing::internal::CaptureStdout();
    hud_OnFinishLine(&s_boats[c.second], 0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "HUD: THERE WAS A TIE, WOW!\n") << c.what;
    EXPECT_FLOAT_EQ(racer_Table[0].finishTime, c.time0) << c.what;
    EXPECT_FLOAT_EQ(racer_Table[1].finishTime, c.time1) << c.what;
    EXPECT_FLOAT_EQ(racer_Table[2].finishTime, c.time2) << c.what;
    EXPECT_TRUE(racer_Table[c.second].physBoat.controlFlags & 0x20) << c.what;
  }
  // A hundredth later is no tie: each keeps its own clock.
  StartRace(2);
  FramesUntil(HUD_RACING);
  hud_TimeElapsed = 61.237f;
  hud_OnFinishLine(&s_boats[0], 0, 1);
  hud_TimeElapsed = 61.247f;
  testing::internal::CaptureStdout();
  hud_OnFinishLine(&s_boats[1], 0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FLOAT_EQ(racer_Table[0].finishTime, 61.23f);
  EXPECT_FLOAT_EQ(racer_Table[1].finishTime, 61.24f);
  // A computer boat gets its time whatever the phase; a human only while racing.
  hudRacePhase = HUD_END_FADE;
  hud_TimeElapsed = 70.0f;
  hud_OnFinishLine(&s_boats[5], 0, 1);
  EXPECT_FLOAT_EQ(racer_Table[5].finishTime, 70.0f);
  EXPECT_EQ(racer_Table[5].controllerKind, 3);
}

TEST(HudTiming, TheLocalFinishShowsTheSummaryAndWins)
{
  StartRace(1);
  FramesUntil(HUD_RACING);
  hiscore_Tables[0][0] = HiscoreEntry{{7, 'A', 'B', 'C'}, 50.0f}; // boat 7
  hiscore_Tables[0][9].time = 200.0f;
  freeRaceOffered = 1;
  race_State.freeRaceForFirst = 1;
  hud_TimeElapsed = 48.5f;
  hud_OnFinishLine(&s_boats[0], 0, 1);
  EXPECT_EQ(freeRaceWon, 1u);
  EXPECT_TRUE(hud_Messages.flags & HUD_MSG_FREE_WON);
  EXPECT_TRUE(hud_Messages.flags & HUD_MSG_FINISH);
  EXPECT_TRUE(hud_Messages.flags & HUD_MSG_WINNER);
  EXPECT_EQ(hud_Messages.flags & 0x1fc70, 0u);
  EXPECT_STREQ(hud_Messages.initials, "ABC");
  EXPECT_EQ(hud_Messages.newHighScore, 1);
  EXPECT_FLOAT_EQ(hud_Messages.bestTime, 50.0f);
  EXPECT_TRUE(Has(hud_standin::Log(), "audio_PlayResultMusic 1"));
  EXPECT_TRUE(Has(hud_standin::Log(), "audio_AnnounceFinish 1 1"));
  EXPECT_TRUE(Has(hud_standin::Log(), "race_SetCameraView 0"));
  // 2.5 s to stop the boats, 2.5 s more to the end; a finished player has no "did not finish".
  EXPECT_NEAR(FramesUntil(HUD_END_FADE), 1 + 75 + 75, 2);
  EXPECT_FALSE(hud_Messages.flags & HUD_MSG_NOT_FINISHED);
  FramesUntil(HUD_RESULTS);
  EXPECT_EQ(Frame(), HUD_HUMAN_FINISHED);
}

TEST(HudTiming, ATwoPlayerWinHasNoVictoryView)
{
  race_State.twoPlayer = 1;
  StartRace(2);
  race_State.twoPlayer = 1;
  game_TwoPlayer = 1;
  FramesUntil(HUD_RACING);
  racer_Table[1].flags |= RACER_FLAG_LOCAL;
  racer_Table[1].place = 1;
  racer_Table[0].place = 2;
  hud_TimeElapsed = 40.0f;
  hud_OnFinishLine(&s_boats[1], 0, 1);
  EXPECT_TRUE(hud_Messages.flags & HUD_MSG_WINNER);
  EXPECT_EQ(hud_SecondPlayerWon, 1);
  EXPECT_FALSE(Has(hud_standin::Log(), "race_SetCameraView 0"));
  game_TwoPlayer = 0;
  race_State.twoPlayer = 0;
}

TEST(HudSequence, TheBoostLampBlinksWhileBoostIsStoredButNotBurning)
{
  StartRace(1);
  RacerRecord& r = racer_Table[0];
  r.pickupSeconds = 5.0f;
  for (int i = 0; i < 16; ++i)
    Frame();
  EXPECT_EQ(Count(s_calls, "lamp_On 8"), 6) << "three frames in eight";
  // Burning with the button held: the lamp stays off.
  s_calls.clear();
  r.pickupFlags = 1;
  r.controls.buttons = 0x2;
  for (int i = 0; i < 16; ++i)
    Frame();
  EXPECT_EQ(Count(s_calls, "lamp_On 8"), 0);
  EXPECT_LT(r.pickupSeconds, 5.0f);
}

TEST(HudMessages, TheSplitSlidesInHoldsAndSlidesOut)
{
  StartRace(1);
  hud_ShowCheckpointSplit(0, 50.0f, 49.5f);
  int settled = -1, cleared = -1;
  for (int frame = 0; frame < 300 && cleared < 0; ++frame)
  {
    ++gameloop_FrameCounter;
    const float x1 = hud_Messages.splitX[1];
    hud_DrawMessages(0, 0, 0);
    if (frame <= 5)
    {
      EXPECT_EQ(x1, 570.0f) << "the second line waits five frames";
    }
    if (settled < 0 && hud_Messages.slideMode == 0)
      settled = frame;
    if (!(hud_Messages.flags & HUD_MSG_SPLIT))
      cleared = frame;
  }
  EXPECT_GT(settled, 15);
  EXPECT_LT(settled, 40);
  EXPECT_GT(cleared, 145);
  EXPECT_LT(cleared, 175);
}

TEST(HudMessages, TimeLeftBeepsAndTheNineSecondLine)
{
  StartRace(1);
  hud_ShowMessage(1, HUD_MSG_TIME_LEFT);
  struct Case
  {
    float left;
    int frames;
    int beeps;
    int announcements;
  };
  // 0.5 s: "00", steady, silent. 4 s: a beep every 8 frames (counter 5 mod 8). 6 s: one every
  // 16 (9 mod 16). 9 s: the announcer once per arming, no beep.
  const Case cases[] = {{99.0f, 64, 0, 0}, {0.5f, 64, 0, 0}, {4.5f, 64, 8, 0}, {6.5f, 64, 4, 0},
                        {9.5f, 64, 0, 0},  {12.0f, 2, 0, 0}, {9.5f, 64, 0, 1}, {9.2f, 64, 0, 0}};
  gameloop_FrameCounter = 0;
  for (const Case& c : cases)
  {
    boat_game::Log().clear();
    hud_TimeLeft = c.left;
    for (int i = 0; i < c.frames; ++i)
    {
      ++gameloop_FrameCounter;
      hud_DrawMessages(0, 0, 0);
    }
    EXPECT_EQ(Count(boat_game::Log(), "audio_Call 18 255 0 5 110"), c.beeps) << c.left;
    EXPECT_EQ(Count(boat_game::Log(), "audio_Announce 57"), c.announcements) << c.left;
  }
}

TEST(HudMessages, BoostersReplaceEachOtherAndPlaceLines)
{
  StartRace(1);
  hud_ShowMessage(1, HUD_MSG_BOOSTER);
  for (int i = 0; i < 10; ++i)
  {
    ++gameloop_FrameCounter;
    hud_DrawMessages(0, 0, 0);
  }
  EXPECT_GT(hud_Messages.boosterCount, 0);
  hud_ShowMessage(1, HUD_MSG_BIG_BOOSTER);
  EXPECT_EQ(hud_Messages.flags & (HUD_MSG_BOOSTER | HUD_MSG_BIG_BOOSTER), HUD_MSG_BIG_BOOSTER);
  EXPECT_EQ(hud_Messages.boosterCount, 0);
  char line[48];
  const struct
  {
    uint32_t place;
    const char* text;
  } places[] = {{1, "You were in 1st place"},   {2, "You were in 2nd place"},
                {3, "You were in 3rd place"},   {4, "You were in 4th place"},
                {11, "You were in 11th place"}, {12, "You were in 12th place"},
                {13, "You were in 13th place"}, {21, "You were in 21th place"}};
  for (const auto& p : places)
    EXPECT_STREQ(hud_PlaceLine(p.place, line, sizeof(line)), p.text);
}

TEST(HudMessages, TheFreeRaceOfferScrollsAcrossAndEnds)
{
  StartRace(1);
  hud_ShowMessage(1, HUD_MSG_FREE_OFFER);
  int frames = 0;
  while ((hud_Messages.flags & HUD_MSG_FREE_OFFER) && frames < 400)
  {
    ++gameloop_FrameCounter;
    hud_DrawMessages(0, 0, 0);
    ++frames;
  }
  // In from the right for 60 frames, held for 20, out to the left: gone once past x = -200.
  EXPECT_EQ(frames, 146);
  // Shown again, it starts over.
  hud_ShowMessage(1, HUD_MSG_FREE_OFFER);
  EXPECT_EQ(hud_Messages.scrollCount, 0);
}

TEST(HudMessages, LostByIsGuardedAgainstAnEmptyCourseAndClock)
{
  StartRace(2);
  RacerRecord& me = racer_Table[0];
  RacerRecord& leader = racer_Table[1];
  leadingHumanSlot = 1;
  leader.finishTime = 60.0f;
  struct Case
  {
    const char* what;
    float d, D, dL, clock;
    float want; // < 0: any finite value within [0.019, clock]
  };
  const Case cases[] = {
      {"halfway at an even pace", 500, 1000, 0, 60, 60.0f},
      {"start and finish distances equal", 500, 500, 500, 60, 60.0f},
      {"no race time yet", 500, 1000, 0, 0, 0.0f},
      {"a clock that is not a number", 500, 1000, 0, NAN, 0.0f},
      {"already past the leader's finish", 0, 1000, 10, 60, 0.019f},
  };
  for (const Case& c : cases)
  {
    me.physBoat.path.distanceToGo = c.d;
    me.physBoat.path.startDistanceToGo = c.D;
    leader.finishDistance = c.dL;
    const float v = hud_EstimateLostBy(c.clock);
    EXPECT_TRUE(std::isfinite(v)) << c.what;
    EXPECT_NEAR(v, c.want, 1e-3) << c.what;
  }
  // The leading human itself, or a leader still racing: nothing lost.
  leadingHumanSlot = 0;
  EXPECT_EQ(hud_EstimateLostBy(60), 0.0f);
}
} // namespace
