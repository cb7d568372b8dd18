// optmenu_pages.cpp -- the options menu's settings pages: game settings, controller set-up,
// reset scores and autosave. None writes the record before the player confirms.
#include <cstdio>

#include "car/portglue/optmenu.h"
#include "car/portglue/optmenu_local.h"
#include "port/handoff.h"
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
#include "truck/game/optdraw.h"
#endif

using namespace optmenu;

namespace
{
OptionsMenu& m = optmenu_State;

const char* const DIFFICULTY[] = {"Very Easy",   "Easy",      "Medium Easy", "Medium",
                                  "Medium Hard", "Very Hard", "Nasty"};
const char* const CONTINUE_SKIP[] = {"Never", "Always", "After 1 Retry", "After 2 Retry"};
const char* const FOUR_LEVELS[] = {"Easy", "Medium", "Hard", "Hardest"};
const char* const YES_NO[] = {"Yes", "No"};
const char* const CLOTHING[] = {"Bikinis", "Shirts and Shorts", "Off"};
const char* const VIBRATION[] = {"Off", "On"};

// The two-choice rows' bar: over step 0 or over the other row.
void TwoChoiceBar(int step)
{
  if (step == 0)
    ValueBar(245);
  else
    ValueBar(275);
}

// UP or DOWN switches between the two rows with the cursor sound.
void TwoChoiceMove(uint32_t roles, int32_t& step)
{
  if (!(roles & (UP | DOWN)) || (step != 0 && step != 1))
    return;
  step = step == 0 ? 1 : 0;
  optmenu_PlayMenuSound(1);
}

// A value stepped by LEFT or RIGHT over 0..largest, wrapping; 1 when it moved.
bool StepValue(uint32_t roles, int32_t& value, int largest)
{
  if (roles & LEFT)
    value = value - 1 < 0 ? largest : value - 1;
  else if (roles & RIGHT)
    value = value + 1 > largest ? 0 : value + 1;
  else
    return false;
  optmenu_PlayMenuSound(1);
  return true;
}

// A name from a table, or "" for a stored value outside it.
const char* Name(const char* const* names, int count, int value)
{
  return value >= 0 && value < count ? names[value] : "";
}

// One game's items: row 0's largest value and names (nullptr: shown as a number), row 1's label,
// largest value and names (no label: no row 1), the positions of the values and of the arrows.
struct GameItems
{
  int largest0;
  const char* const* names0;
  int count0;
  const char* label1;
  int largest1;
  const char* const* names1;
  int count1;
  float value1X;
  float arrows0[2], arrows1[2];
};

const GameItems* ItemsFor(int game)
{
  static const GameItems GAME4{6,          DIFFICULTY,    7, "Cont. skip to next lvl?",
                               3,          CONTINUE_SKIP, 4, 443,
                               {340, 490}, {425, 545}};
  static const GameItems GAME5{3,   FOUR_LEVELS, 4,         "Credits to Wrenches:", 1, YES_NO, 2,
                               430, {340, 440},  {412, 457}};
  static const GameItems GAME6{4, nullptr, 0, nullptr, 0, nullptr, 0, 0, {340, 375}, {0, 0}};
  static const GameItems GAME78{4,        nullptr, 0,   "Women's Clothing:", 1,
                                CLOTHING, 2,       412, {340, 375},          {395, 545}};
  switch (game)
  {
  case 4:
    return &GAME4;
  case 5:
    return &GAME5;
  case 6:
    return &GAME6;
  case 7:
  case 8:
    return &GAME78;
  default:
    return nullptr; // the port programs' games: only the label
  }
}
} // namespace

int optmenu_AutosavePage(int, GameOptionInfo* options)
{
  DrawFooter(FOOTER_ACCEPT, FOOTER_SINGLE_X);
  if (m.step == -1)
    m.step = options->autosave ? 1 : 0;
  TwoChoiceBar(m.step);
  Text(250, 150, "Autosave Game Settings, High");
  Text(250, 170, "Scores, and Controller Configu-");
  Text(250, 190, "ration changes.");
  const uint32_t roles = Released();
  TwoChoiceMove(roles, m.step);
  Text(320, 240, "Autosave Off", 1.0f);
  Text(320, 270, "Autosave On", 1.0f);
  if (roles & CROSS)
  {
    optmenu_PlayMenuSound(2);
    optmenu_SetAllAutosave(m.step);
    return 1;
  }
  return 0;
}

int optmenu_ResetScoresPage(int, GameOptionInfo* options)
{
  if (m.resetDone == 1)
  {
    DrawFooter(FOOTER_CONTINUE, FOOTER_SINGLE_X);
    Text(250, 150, "High Scores reset successfully.");
    if (Released() & CROSS)
    {
      optmenu_PlayMenuSound(2);
      m.resetDone = 0;
      return 1;
    }
    return 0;
  }
  DrawFooter(FOOTER_ACCEPT, FOOTER_SINGLE_X);
  TwoChoiceBar(m.step);
  Text(250, 150, "Reset all the High Scores for");
  Text(250, 170, "this game?");
  const uint32_t roles = Released();
  TwoChoiceMove(roles, m.step);
  Text(380, 240, "No", 1.0f);
  Text(380, 270, "Yes", 1.0f);
  if (roles & CROSS)
  {
    optmenu_PlayMenuSound(2);
    // Only the request is recorded; the game that owns the scores acts on it.
    if (m.step == 1)
    {
      options->reserved2 = 1;
      m.resetDone = 1;
      return 0;
    }
    options->reserved2 = 0;
    return 1;
  }
  return 0;
}

int optmenu_VibrationPage(int game, GameOptionInfo* options)
{
  optmenu_DrawAcceptCancel();
  if (game >= 4)
    m.step = 1; // these games have no vibration row
  if (m.step == 0)
    ValueBar(110);
  else
    ValueBar(310);
  if (game < 4)
  {
    Text(250, 110, "Vibration:");
    char value[16];
    std::snprintf(value, sizeof value, "%s", Name(VIBRATION, 2, m.value1));
    Text(380, 110, value);
  }
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  optdraw_PadPicture(m.value2 == 1 ? 1 : 0);
#else
  // This build's pictures are stored top row first: t runs 0 at the top.
  const int picture = m.value2 == 1 ? optmenu_PadPictures[1] : optmenu_PadPictures[0];
  Picture(picture, 250, 140, 546, 318);
#endif
  const uint32_t roles = ReleasedWithStickX();
  if (m.step == 0)
  {
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
    optdraw_Arrows(350, 110, 420);
#else
    Arrow(350, 118, false);
    Arrow(420, 118, true);
#endif
    StepValue(roles, m.value1, 1);
  }
  if (roles & TRIANGLE)
  {
    optmenu_PlayMenuSound(4);
    return 1;
  }
  if (roles & CROSS)
  {
    optmenu_PlayMenuSound(2);
    options->vibration = static_cast<uint32_t>(m.value1);
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
    options->pad_config = static_cast<uint32_t>(m.value2);
#else
    options->pad_config = 0;
#endif
    return 1;
  }
  return 0;
}

int optmenu_GameSettingsPage(int game, GameOptionInfo* options)
{
  optmenu_DrawAcceptCancel();
  ValueBar(140 + 40.0f * m.step);
  Text(250, 140, "Difficulty:");
  const GameItems* items = ItemsFor(game);
  const uint32_t roles = ReleasedWithStickX();
  if (items)
  {
    char value[24];
    if (items->names0)
      std::snprintf(value, sizeof value, "%s", Name(items->names0, items->count0, m.value1));
    else
      std::snprintf(value, sizeof value, "%d", static_cast<int>(m.value1));
    Text(360, 140, value);
    if (items->label1)
    {
      Text(250, 180, items->label1, 0.7f, 0.8f);
      Text(items->value1X, 180, Name(items->names1, items->count1, m.value2), 0.7f, 0.8f);
    }
    const float* arrows = m.step == 0 ? items->arrows0 : items->arrows1;
    Arrow(arrows[0], m.step == 0 ? 148 : 188, false);
    Arrow(arrows[1], m.step == 0 ? 148 : 188, true);
    if (items->label1 && (roles & (UP | DOWN)))
    {
      m.step = m.step == 0 ? 1 : 0;
      optmenu_PlayMenuSound(1);
    }
    else if (m.step == 0)
      StepValue(roles, m.value1, items->largest0);
    else if (items->label1)
      StepValue(roles, m.value2, items->largest1);
  }
  if (roles & TRIANGLE)
  {
    optmenu_PlayMenuSound(4);
    return 1;
  }
  if (roles & CROSS)
  {
    optmenu_PlayMenuSound(2);
    options->reserved0 = static_cast<uint32_t>(m.value1);
    options->reserved1 = static_cast<uint32_t>(m.value2);
    return 1;
  }
  return 0;
}
