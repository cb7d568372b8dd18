// The credits prompt and the leader lamps' show: the prompt's rhythm and messages, starts charged
// their credits, a start pressed during a load, and the show's patterns for groups of 2, 3 and 4
// through lamps that record their state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/game/coins.h"
#include "boat/game/controls.h"
#include "boat/game/credits.h"
#include "boat/game/gameinit_state.h"
#include "boat/game/lamps.h"
#include "boat/game/nvram.h"
#include "tests/support/boat/standins_audio.h"
#include "car/portglue/padq.h"

namespace
{
uint32_t s_lamps;
} // namespace

void lamp_On(uint32_t mask)
{
  s_lamps |= mask;
}
void lamp_Off(uint32_t mask)
{
  s_lamps &= ~mask;
}

namespace
{
constexpr float FRAME = 1.0f / 60.0f;

class Credits : public testing::Test
{
protected:
  void SetUp() override
  {
    nvram_Boot();
    nvram_GetAdjustments(game_Adjustments);
    gameinit_State.startValueA = 0;
    gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
    gameloop_FrameTime = FRAME;
    padq_enabled = 1;
    standin_audio::Reset();
    controls_Latched[0] = ControlsLatched{};
    s_lamps = 0;
  }

  // The pricing record region/list/record, free start on or off, credits saved.
  void Start(int free, uint32_t list = 0, uint32_t record = 0, uint32_t saved = 0)
  {
    game_Adjustments[FREE_START_ADJUSTMENT] = static_cast<uint32_t>(free);
    game_Adjustments[COIN_PRICING_AT + COIN_ADJ_LIST] = list;
    game_Adjustments[COIN_PRICING_AT + COIN_ADJ_RECORD] = record;
    game_Adjustments[SAVED_CREDITS_ADJUSTMENT] = saved;
    credits_Init();
  }

  std::string Prompt(int continueMode = 0)
  {
    char text[800];
    credits_PromptText(continueMode, text, sizeof(text));
    return text;
  }
};

TEST_F(Credits, PromptShowsFrom033To175OfEachPeriod)
{
  Start(1);
  credits_ResetPrompt();
  // The frames (at 60 a second) where the prompt shows and hides, over three periods.
  std::string changes;
  int visible = 0;
  for (int frame = 1; frame <= 315; ++frame)
  {
    credits_Update(0, 1);
    if (credits_IsPromptVisible() != visible)
    {
      visible = credits_IsPromptVisible();
      changes += (visible ? "+" : "-") + std::to_string(frame) + " ";
      if (visible)
      {
        EXPECT_EQ(Prompt(), "Press START button");
      }
    }
    if (!visible)
    {
      EXPECT_EQ(Prompt(), "");
    }
  }
  // 0.33 s is passed at frame 20, 1.75 s at frame 106; then a period is 105 frames.
  EXPECT_EQ(changes, "+20 -106 +125 -211 +230 ");
}

TEST_F(Credits, MessagesCycleFromOneAndSayTheCreditsNeeded)
{
  struct Case
  {
    uint32_t list, record;
    int continueMode;
    const char* needed;
    const char* pricing;
  };
  const Case cases[] = {
      {0, 0, 0, "2 CREDITS TO START\n", "1 CREDIT / 1 COIN"},
      {0, 0, 1, "2 CREDITS TO CONTINUE\n", "1 CREDIT / 1 COIN"},
      {0, 3, 0, "1 CREDIT TO START\n", "1 CREDIT / 2 COINS\n3 CREDITS / 4 COINS"},
      {0, 4, 1, "1 CREDIT TO CONTINUE\n", "1 CREDIT / 2 COINS\n4 CREDITS / 4 COINS"},
  };
  for (const Case& c : cases)
  {
    Start(0, c.list, c.record);
    credits_ResetPrompt();
    std::string shown[3];
    int phases = 0;
    int visible = 0;
    for (int frame = 0; frame < 400 && phases < 3; ++frame)
    {
      credits_Update(c.continueMode, 1);
      if (credits_IsPromptVisible() && !visible)
        shown[phases++] = Prompt(c.continueMode);
      visible = credits_IsPromptVisible();
    }
    EXPECT_EQ(shown[0], c.needed);
    EXPECT_EQ(shown[1], c.pricing);
    EXPECT_EQ(shown[2], "INSERT COINS\n");
  }
  // Enough credits: "Press START button" whatever the message.
  Start(0, 0, 3);
  coin_AddCoin(0);
  coin_AddCoin(0);
  for (int frame = 0; frame < 30; ++frame)
    credits_Update(0, 0);
  EXPECT_EQ(Prompt(), "Press START button");
  char count[32];
  credits_CountText(count, sizeof(count));
  EXPECT_STREQ(count, "1\n");
  coin_AddCoin(0);
  credits_CountText(count, sizeof(count));
  EXPECT_STREQ(count, "1 1/2\n");
}

TEST_F(Credits, PricingTextKeepsThreeLinesOf255)
{
  Start(0);
  // GERMAN ECA: three lines.
  game_Adjustments[COIN_PRICING_AT + COIN_ADJ_REGION] = 2;
  game_Adjustments[COIN_PRICING_AT + COIN_ADJ_LIST] = 6;
  game_Adjustments[COIN_PRICING_AT + COIN_ADJ_RECORD] = 5;
  credits_Init();
  ASSERT_EQ(credits_PricingLineCount(), 3);
  EXPECT_STREQ(credits_PricingLine(0), "1 CREDIT / 1DM");
  EXPECT_STREQ(credits_PricingLine(2), "6 CREDITS / 5DM");
  // A custom pricing has no text: message 2 shows nothing.
  game_Adjustments[COIN_PRICING_AT + COIN_ADJ_CUSTOM] = 1;
  credits_Init();
  EXPECT_EQ(credits_PricingLineCount(), 0);
}

TEST_F(Credits, StartIsChargedAndSaved)
{
  Start(0, 0, 0, 5); // USA 1: 2 credits to start, 5 saved credits restored
  EXPECT_EQ(coin_GetCredits(), 5);
  controls_Latched[0].pressed = 0x2;
  EXPECT_TRUE(credits_Update(0, 1));
  EXPECT_EQ(coin_GetCredits(), 3);
  EXPECT_EQ(game_Adjustments[SAVED_CREDITS_ADJUSTMENT], 3u);
  EXPECT_EQ(controls_Latched[0].pressed, 0u) << "the press is consumed";
  EXPECT_FALSE(credits_Update(0, 1)) << "no second start from the same press";
  controls_Latched[0].pressed = 0x1;
  EXPECT_TRUE(credits_Update(0, 1));
  controls_Latched[0].pressed = 0x1;
  EXPECT_FALSE(credits_Update(0, 1)) << "1 credit left, 2 needed";
  EXPECT_EQ(coin_GetCredits(), 1);

  // A start pressed during a load aborts it and is taken on the next update.
  coin_SetCredits(2);
  obsys_SetAbortable(1);
  EXPECT_EQ(credits_OnStartButton(), 2);
  EXPECT_TRUE(credits_Update(0, 1));
  EXPECT_EQ(coin_GetCredits(), 0);

  // Free start: nothing charged, saved credits cleared, no count drawn.
  Start(1, 0, 0, 7);
  EXPECT_EQ(coin_GetCredits(), 0);
  EXPECT_EQ(game_Adjustments[SAVED_CREDITS_ADJUSTMENT], 0u);
  controls_Latched[0].pressed = 0x2;
  EXPECT_TRUE(credits_Update(0, 1));
  // A paused game takes no start and keeps its press.
  gameloop_PauseFlags[0] = 1;
  controls_Latched[0].pressed = 0x2;
  EXPECT_FALSE(credits_Update(0, 1));
  EXPECT_EQ(controls_Latched[0].pressed, 0x2u);
}

TEST_F(Credits, ReminderSoundOnlyWithoutFreeStart)
{
  for (int free = 0; free <= 1; ++free)
  {
    Start(free, 0, 0, 2);
    standin_audio::Reset();
    for (int frame = 0; frame < 600; ++frame)
      credits_Update(0, 1);
    int calls = 0;
    for (const auto& line : standin_audio::Log())
      if (line == "audio_Call 454 255 0 5 110")
        ++calls;
    EXPECT_EQ(calls, free ? 0 : 2) << "free start " << free;
  }
}

// ---- the leader lamps' show ---------------------------------------------------------------------

// The leader lamps (0x30) of each machine of a group after each frame: a string of 0/1 for the
// frames from..to (counter values).
std::string Show(int group, int position, uint32_t from, uint32_t to)
{
  const uint32_t online = (1u << group) - 1;
  lamp_StartShow(online, position, 1);
  std::string lit;
  for (uint32_t counter = 1; counter <= to; ++counter)
  {
    lamp_UpdateShow();
    if (counter >= from)
      lit += (s_lamps & 0x30) == 0x30 ? '1' : (s_lamps & 0x30) == 0 ? '0' : '?';
  }
  return lit;
}

TEST_F(Credits, LampShowFollowsTheGroupsPatterns)
{
  game_Adjustments[60] = 0;
  struct Case
  {
    int group, position;
    uint32_t from, to;
    const char* lit;
  };
  const Case cases[] = {
      // blink: on while (counter & 8) is 0
      {4, 2, 1, 18, "111111100000000111"},
      // chase: 9 frames a machine, counter mod 36
      {4, 1, 223, 234, "001111111110"},
      {4, 3, 241, 245, "00111"},
      // odd/even
      {4, 1, 400, 409, "1111111100"},
      {4, 0, 400, 409, "0000000011"},
      // positions
      {4, 1, 700, 707, "11110000"},
      {4, 0, 700, 707, "00000000"},
      {4, 2, 1100, 1107, "11110000"},
      {4, 1, 1200, 1207, "00001111"},
      {4, 3, 1698, 1702, "11000"},
      // a group of 3: chase over 27 frames, the last phase chase again
      {3, 2, 232, 236, "00111"},
      {3, 1, 750, 757, "11000011"},
      {3, 2, 1050, 1056, "1110000"},
      {3, 1, 1198, 1201, "1100"},
      // a group of 2: odd/even early, positions, then off
      {2, 1, 200, 208, "000000001"},
      {2, 1, 750, 757, "11000011"},
      {2, 0, 1049, 1051, "100"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Show(c.group, c.position, c.from, c.to), c.lit)
        << "group " << c.group << " position " << c.position << " from " << c.from;
}

TEST_F(Credits, LampShowRestartsAndTakesItsPlaceInTheGroup)
{
  game_Adjustments[60] = 0;
  const uint32_t restart[] = {0, 0, 1070, 1220, 1720};
  for (int group = 2; group <= 4; ++group)
  {
    lamp_StartShow((1u << group) - 1, 0, 1);
    for (uint32_t i = 0; i < restart[group]; ++i)
      lamp_UpdateShow();
    EXPECT_EQ(lamp_ShowCounter(), 0u) << group;
    lamp_UpdateShow();
    EXPECT_EQ(s_lamps & 0x30, 0x30u) << "blinking again, group " << group;
  }
  lamp_StartShow(0x5, 2, 1);
  EXPECT_EQ(lamp_ShowGroupSize(), 2);
  EXPECT_EQ(lamp_ShowPosition(), 1);
  lamp_StartShow(0, 0, 0);
  EXPECT_EQ(s_lamps & 0x30, 0u);
  // Alone: the full show leaves the lamps as they are; the simple mode keeps them off.
  s_lamps = 0x30;
  lamp_StartShow(0x1, 0, 1);
  for (int i = 0; i < 300; ++i)
    lamp_UpdateShow();
  EXPECT_EQ(s_lamps & 0x30, 0x30u);
  game_Adjustments[60] = 1;
  lamp_StartShow(0x3, 0, 1);
  std::string simple;
  for (int i = 1; i <= 1000; ++i)
  {
    lamp_UpdateShow();
    if (i == 250 || i == 251 || i == 999 || i == 1000)
      simple += (s_lamps & 0x30) ? '1' : '0';
  }
  EXPECT_EQ(simple, "0110");
}

TEST_F(Credits, StartLampBlinksFasterWithEnoughCredits)
{
  Start(0, 0, 0);
  std::string slow, fast;
  for (int frame = 1; frame <= 16; ++frame)
  {
    credits_Update(0, 0);
    attract_DrawCredits(0);
    slow += (s_lamps & 8) ? '1' : '0';
  }
  coin_SetCredits(2);
  for (int frame = 17; frame <= 32; ++frame)
  {
    credits_Update(0, 0);
    attract_DrawCredits(0);
    fast += (s_lamps & 8) ? '1' : '0';
  }
  EXPECT_EQ(slow, "0000000111111110");
  EXPECT_EQ(fast, "0001111000011110");
  credits_DrawOtherModes();
  EXPECT_EQ(s_lamps & 8, 0u);
}
} // namespace
