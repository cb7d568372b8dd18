// hud_golden_test.cpp -- the HUD's messages and gauges drawn headless through the render back
// end with the generated HUD art and font 4, against golden pictures: the time left at 99.0,
// 98.99 and 0.5 s, the time-expired summary of 11th place, the finish summary, "did not
// finish", a booster notice, the checkpoint split, the time extension, the countdown and a
// racing frame with both gauges; the art's load failures; the victory flashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/glide.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "boat/engine/text.h"
#include "boat/engine/tmu.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "boat/game/hud.h"
#include "boat/sim/racer.h"
#include "console/base/settings.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tools/mkhudart/hud_art.h"
#include "tools/mktps/picture_writer.h"

void lamp_On(uint32_t mask);
void lamp_Off(uint32_t mask);
void pause_Allow(int flag);
void lamp_On(uint32_t) {}
void lamp_Off(uint32_t) {}
void pause_Allow(int) {}

namespace
{
WorldOb s_boat;

// The HUD loaded from a world file of the generated art (less the names left out); false when
// the HUD stayed off.
bool LoadArt(const std::vector<std::string>& leaveOut, uint32_t lighterBackdrop = 0)
{
  meshtest::Start();
  boat_game::Reset();
  game_Adjustments[2] = lighterBackdrop;
  std::string error;
  std::vector<r2build::Entry> entries = hudart::HudEntries(leaveOut);
  for (r2build::Entry& e : hudart::Font4(HUD_FONT_REGULAR, HUD_FONT_BOLD, &error))
    entries.push_back(std::move(e));
  EXPECT_EQ(error, "");
  EXPECT_TRUE(meshtest::WriteWorld("hudgolden.r2", entries, &error)) << error;
  const std::string root = console::GetSetting("CONSOLE_HOST_ROOT");
  for (const auto& [file, bytes] : hudart::Tps(entries, &error))
    pictools::WriteFile(root + "/ps2data/textures/" + file, bytes);
  EXPECT_EQ(error, "");
  file_Init();
  r2_Init();
  EXPECT_EQ(r2_Open("hudgolden.r2"), 1);
  obsys_Init();
  text_Init();
  race_State = RaceState{};
  racer_InitAll();
  worldob_Init(&s_boat);
  racer_Table[0].worldOb = &s_boat;
  s_boat.racer = &racer_Table[0];
  hud_Init();
  hud_Load();
  tex_ResolvePending();
  hud_Reset();
  return hud_State.hudOn == 1;
}

void Load()
{
  ASSERT_TRUE(LoadArt({}));
  ASSERT_EQ(hud_Messages.digitsLoaded, 1);
}

std::string Picture(const std::string& name)
{
  grBufferSwap(1);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> pixels = backtest::Frame(&w, &h);
  return backtest::MatchGolden(name, w, h, pixels);
}

// The message layer alone with the given bits, at a frame counter and message clock.
std::string Messages(const std::string& name, uint32_t bits, uint32_t frame, float t = 0.0f)
{
  hud_Messages.flags = bits;
  gameloop_FrameCounter = frame;
  hud_DrawMessages(0, 0, t);
  return Picture(name);
}

TEST(HudPicture, MessagesAndGauges)
{
  Load();
  testing::internal::CaptureStdout();
  // The time left: 99 at 99.0, 98 at 98.99, and a steady red 00 under a second.
  hud_TimeLeft = 99.0f;
  EXPECT_EQ(Messages("hud_time_left_99_0", HUD_MSG_TIME_LEFT, 101), "");
  hud_TimeLeft = 98.99f;
  EXPECT_EQ(Messages("hud_time_left_98_99", HUD_MSG_TIME_LEFT, 101), "");
  hud_TimeLeft = 0.5f;
  EXPECT_EQ(Messages("hud_time_left_0_5", HUD_MSG_TIME_LEFT, 101), "");
  // Time expired in 11th place.
  racer_Table[0].place = 11;
  EXPECT_EQ(Messages("hud_time_expired_11th", HUD_MSG_TIME_EXPIRED, 101), "");
  racer_Table[0].place = 3;
  // A booster notice on a visible frame (counter bit 1 set), and the time extension.
  hud_Messages.boosterCount = 0;
  EXPECT_EQ(Messages("hud_booster", HUD_MSG_BOOSTER, 102), "");
  hud_Messages.extendedCount = 0;
  EXPECT_EQ(Messages("hud_time_extended", HUD_MSG_TIME_EXTENDED, 102), "");
  // The split, slid in and holding: the old best and this time, a new record.
  hud_ShowCheckpointSplit(1, 45.67f, 44.12f);
  for (float& x : hud_Messages.splitX)
    x = 445.0f;
  hud_Messages.slideMode = 0;
  hud_Messages.splitFrames = 60;
  EXPECT_EQ(Messages("hud_split", HUD_MSG_SPLIT, 96), "");
  // The countdown's "3" half a second in.
  EXPECT_EQ(Messages("hud_countdown_3", HUD_MSG_THREE, 100, 0.5f), "");
  // The finish summary of a win with a new high score (the finish time blinks on frame bit 2),
  // and a linked race's "did not finish" with the rank and the lost-by estimate.
  racer_Table[0].place = 1;
  racer_Table[0].finishTime = 48.5f;
  hud_ShowFinishTimes('A', 'B', 'C', 1, 50.0f);
  EXPECT_EQ(Messages("hud_finish_summary", HUD_MSG_FINISH | HUD_MSG_WINNER, 4), "");
  racer_Table[0].place = 2;
  racer_Table[0].finishTime = 0.0f;
  humanCount = 2;
  hud_Messages.lostBy = 3.21f;
  EXPECT_EQ(Messages("hud_did_not_finish", HUD_MSG_NOT_FINISHED, 4), "");
  humanCount = 1;
  racer_Table[0].place = 3;
  // A racing frame: the speedometer at speed, the boost gauge with 10 s, clock, place, time.
  RacerRecord& r = racer_Table[0];
  r.speedometer = 150.0f;
  r.tachometer = 5000.0f;
  r.pickupSeconds = 10.0f;
  for (uint32_t f = 0; f < 60; ++f)
  {
    hud_State.speedNeedle[0] = hud_StepSpeedNeedle(hud_State.speedNeedle[0], r.speedometer, 0);
    hud_State.engineNeedle = hud_StepEngineNeedle(hud_State.engineNeedle, r.tachometer, 0);
    hud_State.boostNeedle[0] = hud_StepBoostNeedle(hud_State.boostNeedle[0], r.pickupSeconds);
  }
  hudRacePhase = HUD_RACING;
  hud_TimeLeft = 45.3f;
  hud_TimeElapsed = 12.34f;
  hud_Messages.flags = HUD_MSG_CLOCK | HUD_MSG_TIME_LEFT | HUD_MSG_PLACE;
  gameloop_FrameCounter = 0;
  hud_Draw();
  EXPECT_EQ(Picture("hud_racing"), "");
  testing::internal::GetCapturedStdout();
}
} // namespace

namespace
{
TEST(HudFlashes, AtMostThreeStartAFrameAndTheLevelLagsAFrameCapped)
{
  Load();
  ASSERT_EQ(hud_FlashState.initialised, 1);
  s_boat.orient.pos[0] = 10.0f;
  s_boat.orient.pos[2] = 20.0f;
  hud_StartFlashes(&racer_Table[0]);
  // In view 100 in front of the camera, wherever the ring puts them.
  Xform ahead;
  xform_Translation(&ahead, 0.0f, 0.0f, 100.0f);
  float previousSum = 0.0f, brightest = 0.0f;
  int maxStarted = 0, shownFrames = 0;
  for (uint32_t frame = 1; frame <= 300; ++frame)
  {
    gameloop_FrameCounter = 1000 + frame;
    int dark = 0;
    for (WorldOb& ob : hud_FlashObs)
      dark += (ob.flags & WORLDOB_HIDDEN) ? 1 : 0;
    for (WorldOb& ob : hud_FlashObs)
      hud_UpdateFlash(&ob);
    maxStarted = std::max(maxStarted, hud_FlashState.startedThisFrame);
    EXPECT_LE(hud_FlashState.startedThisFrame, std::min(3, dark)) << frame;
    EXPECT_FLOAT_EQ(hud_GetFlashLevel(), previousSum) << frame;
    for (WorldOb& ob : hud_FlashObs)
      if (!(ob.flags & WORLDOB_HIDDEN))
      {
        ++shownFrames;
        const int depth = mstack_Depth;
        mstack_Push(&ahead);
        hud_DrawFlash(&ob);
        mstack_PopN(mstack_Depth - depth);
      }
    previousSum = hud_FlashState.accumulator;
    brightest = std::max(brightest, previousSum);
    EXPECT_LE(previousSum, 0.7f) << frame;
  }
  EXPECT_GT(shownFrames, 50);
  EXPECT_GE(maxStarted, 1);
  EXPECT_GT(brightest, 0.2f);
  grBufferSwap(1);
  // Stopped: each goes dark and drops out, and the level falls to 0.
  hud_StopFlashes();
  for (uint32_t frame = 1; frame <= 10; ++frame)
  {
    gameloop_FrameCounter = 2000 + frame;
    for (WorldOb& ob : hud_FlashObs)
      hud_UpdateFlash(&ob);
  }
  for (const WorldOb& ob : hud_FlashObs)
    EXPECT_TRUE(ob.flags & WORLDOB_FROZEN);
  EXPECT_EQ(hud_GetFlashLevel(), 0.0f);
}
} // namespace

namespace
{
TEST(HudLoad, AnyMissingPictureTurnsTheHudOffButMissingDigitsDoNot)
{
  struct Case
  {
    const char* leftOut;
    uint32_t lighterBackdrop; // operator adjustment 2
    bool on;
    int digits;
  };
  const Case cases[] = {{"", 1, true, 1},
                        {"THWHUD_BL21", 1, false, 0},
                        {"THWHUD_BL21", 0, true, 1},
                        {"THWHUD_BL20", 0, false, 0},
                        {"GHWBOOSLTH0", 0, false, 0},
                        {"GHWPERD__H0", 0, true, 0}};
  for (const Case& c : cases)
  {
    testing::internal::CaptureStdout();
    const bool on = LoadArt({c.leftOut}, c.lighterBackdrop);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(on, c.on) << c.leftOut;
    EXPECT_EQ(said.find("HUD: textures could not load, turning the hud off!") != std::string::npos,
              !c.on)
        << c.leftOut << said;
    if (c.on)
    {
      EXPECT_EQ(hud_Messages.digitsLoaded, c.digits) << c.leftOut;
      EXPECT_EQ(hud_Art.backdropPixels != nullptr, c.lighterBackdrop != 0) << c.leftOut;
      continue;
    }
    // Off, what was loaded before the failure went with the release: font 4 and the digits too.
    EXPECT_EQ(text_Fonts[4].loaded, 0u) << c.leftOut;
    EXPECT_EQ(hud_Messages.digitsLoaded, 0) << c.leftOut;
    // A racing frame with its messages on draws nothing at all.
    hudRacePhase = HUD_RACING;
    hud_Messages.flags = HUD_MSG_CLOCK | HUD_MSG_TIME_LEFT | HUD_MSG_PLACE | HUD_MSG_GO;
    hud_TimeLeft = 20.0f;
    hud_Draw();
    grBufferSwap(1);
    uint32_t w = 0, h = 0;
    size_t lit = 0;
    for (uint32_t p : backtest::Frame(&w, &h))
      lit += (p & 0xFFFFFF) != 0;
    EXPECT_EQ(lit, 0u) << c.leftOut;
  }
  game_Adjustments[2] = 0;
}
} // namespace
