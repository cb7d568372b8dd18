// credits.cpp -- the credits prompt, the start press and the credit display over the coin
// accounting; the start lamp and the platform font's "Press START button".
#include "boat/game/credits.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/text.h"
#include "boat/game/audio.h"
#include "boat/game/coins.h"
#include "boat/game/controls.h"
#include "boat/game/gameinit.h"
#include "boat/game/nvram.h"
#include "boat/game/attract.h"
#include "boat/game/hiscore.h"
#include "boat/game/lamps.h"
#include "boat/game/menu.h"
#include "boat/game/settings.h"
#include "boat/game/statemgr.h"
#include "car/portglue/launch.h"
#include "car/portglue/padq.h"
#include "port/font.h"

namespace
{
constexpr uint32_t LAMP_START = 0x8;
constexpr uint32_t START_BUTTONS = 0x2 | 0x1;
constexpr int CREDITS_FONT = 1;
constexpr uint32_t PROMPT_FLAGS = 13;
constexpr uint32_t COUNT_FLAGS = 3;
constexpr float SCREEN_W = 640.0f;
constexpr float SCREEN_H = 448.0f;
constexpr const char* PRESS_START = "Press START button";

// Shared by the update and drawing calls: credits_Update moves the timer, the visible flag and the
// message index, and the drawing functions only read them. A start press can also arrive outside
// the update, so credits_OnStartButton leaves it in pending until credits_Update accepts and
// charges it.
struct Prompt
{
  float timer;
  int visible;
  int message;
  // Counts unpaused updates and is not cleared by credits_ResetPrompt, so the lamp's blink and the
  // reminder's spacing run on across prompt resets.
  uint32_t frames;
  int pending;
  int creditsToStart;
  int creditsToContinue;
  char lines[CREDITS_TEXT_LINES][CREDITS_LINE_BYTES];
  int lineCount;
};
Prompt s_prompt;

bool FreeStart()
{
  return game_Adjustments[FREE_START_ADJUSTMENT] != 0;
}

int CreditsNeeded(int continueMode)
{
  return continueMode ? s_prompt.creditsToContinue : s_prompt.creditsToStart;
}

// Free start passes whatever the credit count is; otherwise the count must reach the need of the
// chosen mode.
bool StartPossible(int continueMode)
{
  return FreeStart() || coin_GetCredits() >= CreditsNeeded(continueMode);
}

void SaveCredits()
{
  game_Adjustments[SAVED_CREDITS_ADJUSTMENT] = static_cast<uint32_t>(coin_GetCredits());
}

// Cuts the text at line breaks into fixed rows. Clearing the rows first supplies every terminator,
// because at most 255 characters are stored in a row. Longer lines lose their tail, text after the
// third line is dropped, and a null text leaves no lines.
void SplitPricingText(const char* text)
{
  std::memset(s_prompt.lines, 0, sizeof(s_prompt.lines));
  int line = 0;
  int column = 0;
  for (const char* p = text; p && *p && line < CREDITS_TEXT_LINES; ++p)
  {
    if (*p == '\n')
    {
      ++line;
      column = 0;
    }
    else if (column < CREDITS_LINE_BYTES - 1)
      s_prompt.lines[line][column++] = *p;
  }
  s_prompt.lineCount = 0;
  for (const auto& l : s_prompt.lines)
    if (l[0] != 0)
      ++s_prompt.lineCount;
}

// The platform's coin input: the console has no coin slots, so registering does nothing.
void CoinInputRegister(void (*)(int)) {}

void DrawPressStart()
{
  fontSetColour(50, 230, 230, 255);
  fontSetLineWidth(640);
  fontSetScale(1.0f, 0.7f);
  fontDrawText(210.0f, 400.0f, PRESS_START);
}

void StartLamp(bool on)
{
  if (on)
    lamp_On(LAMP_START);
  else
    lamp_Off(LAMP_START);
}
} // namespace

// The pricing is selected before its credit needs, text and maximum are read, and the credits are
// cleared before a saved count is put back.
int credits_Init()
{
  s_prompt = Prompt{};
  coin_ClearCredits();
  coin_SelectPricing(&game_Adjustments[COIN_PRICING_AT]);
  s_prompt.creditsToStart = coin_GetCreditsToStart();
  s_prompt.creditsToContinue = coin_GetCreditsToContinue();
  SplitPricingText(coin_GetPricingText());
  if (gameinit_GetStartArgA() == 0 && !FreeStart())
  {
    // The saved count comes from the operator's record: kept within the pricing's limit.
    auto saved = static_cast<int32_t>(game_Adjustments[SAVED_CREDITS_ADJUSTMENT]);
    const int32_t maximum = coin_Pricing().maximumCredits;
    // The record holds an unsigned word, so 0xFFFFFFFF reads back as -1 and becomes 0. With a
    // maximum of 30, a saved 45 becomes 30; a maximum of 0 or less sets no upper limit.
    if (saved < 0)
      saved = 0;
    if (maximum > 0 && saved > maximum)
      saved = maximum;
    coin_SetCredits(saved);
  }
  else
    game_Adjustments[SAVED_CREDITS_ADJUSTMENT] = 0;
  CoinInputRegister(coin_OnInsert);
  return 1;
}

void coin_OnInsert(int slot)
{
  coin_AddCoin(slot);
  attract_RequestLoadRefresh();
  audio_Call(CREDITS_COIN_SOUND, 255, 0, 18, 113);
  SaveCredits();
}

// While either pause flag is set nothing advances, and presses are neither read nor consumed.
int credits_Update(int continueMode, int checkStart)
{
  if (gameloop_PauseFlags[0] != 0 || gameloop_PauseFlags[1] != 0)
    return 0;

  s_prompt.timer += gameloop_FrameTime;
  // Each period starts hidden and shows the prompt after 0.33 s. The message advances on
  // appearing, so after a reset to 0 the order is 1, 2, 0.
  if (!s_prompt.visible && s_prompt.timer > CREDITS_PROMPT_SHOW)
  {
    s_prompt.visible = 1;
    s_prompt.message = (s_prompt.message + 1) % 3;
  }
  else if (s_prompt.visible && s_prompt.timer > CREDITS_PROMPT_PERIOD)
  {
    s_prompt.visible = 0;
    // Subtracting whole periods keeps the remainder, so 1.80 s becomes 0.05 s and the rhythm does
    // not drift; the loop covers a frame longer than one period.
    while (s_prompt.timer > CREDITS_PROMPT_PERIOD)
      s_prompt.timer -= CREDITS_PROMPT_PERIOD;
  }

  ++s_prompt.frames;
  bool pressed = false;
  if (padq_enabled)
  {
    // The press is consumed even when no start is being checked or the credits fall short, so it
    // cannot start a game on a later frame.
    pressed = (controls_GetPressed(START_BUTTONS, 0) & START_BUTTONS) != 0;
    controls_ConsumePressedP0(START_BUTTONS);
  }
  if (!checkStart)
    return 0;

  if (!StartPossible(continueMode))
    return 0;
  // A fresh press and a pending one together count as one start and are charged once. A pending
  // start that could not be taken above stays set for a later call.
  if (pressed || s_prompt.pending)
  {
    audio_FadeOutId(CREDITS_REMINDER_SOUND, 0.4f);
    if (!FreeStart())
    {
      coin_SpendCredits(CreditsNeeded(continueMode));
      SaveCredits();
    }
    s_prompt.pending = 0;
    return 1;
  }
  // Reached only when a start is possible but not pressed. The test holds at frame counts 299, 599
  // and so on, and a reminder still playing is not started again.
  if (!FreeStart() && s_prompt.frames % 300 == 299 && !audio_IsIdPlaying(CREDITS_REMINDER_SOUND))
    audio_Call(CREDITS_REMINDER_SOUND, 255, 0, 5, 110);
  return 0;
}

// Needs room for at least the terminator, as the text is emptied first. The coin and credit
// messages also return 0, so a caller tells them from a hidden prompt by the text being non-empty.
int credits_PromptText(int continueMode, char* text, size_t size)
{
  text[0] = 0;
  if (!s_prompt.visible)
    return 0;
  const int needed = CreditsNeeded(continueMode);
  if (FreeStart() || coin_GetCredits() >= needed)
  {
    std::snprintf(text, size, "%s", PRESS_START);
    return 1;
  }
  const char* what = continueMode ? "CONTINUE" : "START";
  switch (s_prompt.message)
  {
  case 0:
    std::snprintf(text, size, "INSERT COINS\n");
    return 0;
  case 1:
    if (needed < 2)
      std::snprintf(text, size, "1 CREDIT TO %s\n", what);
    else
      std::snprintf(text, size, "%d CREDITS TO %s\n", needed, what);
    return 0;
  default:
    for (int i = 0; i < s_prompt.lineCount; ++i)
    {
      // Appends behind what is already there; the terminator keeps used below size, so the
      // remaining length never wraps.
      const size_t used = std::strlen(text);
      std::snprintf(text + used, size - used, "%s%s", i ? "\n" : "", s_prompt.lines[i]);
    }
    return 2;
  }
}

void attract_DrawCredits(int continueMode)
{
  // Without the font (not loaded yet) only the lamp and the platform font's line are drawn.
  const bool font = text_SetFont(CREDITS_FONT) != 0;
  text_SetFlags(PROMPT_FLAGS);
  const bool enough = coin_GetCredits() >= CreditsNeeded(continueMode);
  // Exactly fits the longest pricing text: three lines of 255 characters, two line breaks and the
  // terminator make 768 bytes.
  char message[CREDITS_TEXT_LINES * CREDITS_LINE_BYTES];
  const int kind = credits_PromptText(continueMode, message, sizeof(message));
  if (kind == 1)
    DrawPressStart();
  else if (kind == 2 && font)
    credits_DrawPricingText();
  else if (message[0] != 0 && font)
  {
    text_Scale = 1.0f;
    text_Print(message, SCREEN_W * 0.5f, SCREEN_H - 15.0f);
  }
  // Enough credits (free start aside): the lamp blinks twice as fast.
  const uint32_t blink = !FreeStart() && enough ? 4u : 8u;
  // Testing one bit of the frame count gives equal on and off spans: mask 4 switches every 4
  // updates, mask 8 every 8.
  StartLamp((s_prompt.frames & blink) != 0);
  if (FreeStart())
    return;
  if (!font)
    return;
  text_SetFlags(COUNT_FLAGS);
  credits_DrawCount();
  text_SetFlags(PROMPT_FLAGS);
}

void credits_DrawPricingText()
{
  const int k = s_prompt.lineCount;
  // The last line stays at y 433 and earlier ones stack upwards, so three lines are drawn at 399,
  // 416 and 433.
  float y = SCREEN_H - 15.0f - 17.0f * static_cast<float>(k > 0 ? k - 1 : 0);
  text_Scale = 0.925f;
  for (int i = 0; i < k; ++i, y += 17.0f)
    text_Print(s_prompt.lines[i], SCREEN_W * 0.5f, y);
}

// With fractions shown, 2 credits and 1 unit of 4 give "2 1/4", no credits give "1/4", and no
// units give "2". Without fractions the partial units are left out.
void credits_CountText(char* text, size_t size)
{
  int units = 0;
  int perCredit = 0;
  coin_GetPartial(&units, &perCredit);
  const int c = coin_GetCredits();
  text[0] = 0;
  if (coin_ShowsFractions())
  {
    if (c != 0 && units != 0)
      std::snprintf(text, size, "%d %d/%d\n", c, units, perCredit);
    else if (units != 0)
      std::snprintf(text, size, "%d/%d\n", units, perCredit);
    else if (c != 0)
      std::snprintf(text, size, "%d\n", c);
  }
  else if (c != 0)
    std::snprintf(text, size, "%d\n", c);
}

void credits_DrawCount()
{
  char text[48];
  credits_CountText(text, sizeof(text));
  if (text[0] == 0)
    return;
  text_Scale = 1.0f;
  text_Print(text, SCREEN_W - 15.0f, SCREEN_H - 20.0f);
}

void credits_DrawOtherModes()
{
  if (!FreeStart() && text_SetFont(CREDITS_FONT))
  {
    text_SetFlags(PROMPT_FLAGS);
    credits_DrawCount();
  }
  StartLamp(false);
}

// The handler receives no mode, so the high-score state stands for a continue. Nothing is charged
// here: the returned count is the one before credits_Update spends the credits.
int credits_OnStartButton()
{
  const int continueMode = statemgr_GameState == STATEMGR_HISCORE;
  if (StartPossible(continueMode))
  {
    obsys_RequestAbort();
    s_prompt.pending = 1;
  }
  return coin_GetCredits();
}

void credits_ResetPrompt()
{
  s_prompt.timer = 0.0f;
  s_prompt.visible = 0;
  s_prompt.message = 0;
}

int credits_IsPromptVisible()
{
  return s_prompt.visible;
}

int credits_MessageIndex()
{
  return s_prompt.message;
}

int credits_PricingLineCount()
{
  return s_prompt.lineCount;
}

// Checked against the row capacity, not the line count; an unused row reads as an empty string
// because all rows are zeroed.
const char* credits_PricingLine(int line)
{
  return line >= 0 && line < CREDITS_TEXT_LINES ? s_prompt.lines[line] : "";
}

void attract_ExitToLauncher()
{
  launch_Program("hub.elf");
}
