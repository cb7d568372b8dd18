// menu_standin.cpp -- the front-end menus' stand-in of the state manager's tests.
#include "tests/boat/game/menu_standin.h"

#include "boat/engine/flow.h"
#include "boat/game/controls.h"
#include "boat/game/llstream.h"
#include "port/ps2LinearLoad.h"
#include "tests/support/boat/standins_screens.h"
#include "boat/game/statemgr.h"
#include "tests/support/call_log.h"

int32_t menu_TwoPlayer;

namespace
{
constexpr uint32_t CONFIRM_BUTTONS = 0x12;

int s_choice[8];

// Whether a scene is loaded, the screen, input, the current entry of each kind.
struct Menus
{
  int active;
  int screen;
  int input;
  int context;
  int track, boat, option;
  int confirming;
};
Menus s_menu;

const test_support::CallLog Record{&standin_screens::Log()};

bool InputLocked()
{
  return gameloop_PauseFlags[0] != 0 || gameloop_PauseFlags[1] != 0;
}

void DefaultChoices()
{
  for (int& c : s_choice)
    c = -1;
  s_choice[0] = 4; // a track
  s_choice[2] = 4; // a boat
  s_choice[4] = 1; // race (one player)
  s_choice[6] = 2; // done
}
} // namespace

namespace standin_menu
{
void Reset()
{
  DefaultChoices();
  s_menu = Menus{};
  menu_TwoPlayer = 0;
}

void SetChoice(int screen, int value)
{
  if (screen >= 0 && screen < 8)
    s_choice[screen & ~1] = value;
}
} // namespace standin_menu

// ---- front-end menus --------------------------------------------------------------------------

int menu_Init()
{
  s_menu = Menus{};
  DefaultChoices();
  return 1;
}

void menu_EnterOptionSelect()
{
  Record("menu_EnterOptionSelect");
  s_menu.active = 1;
  s_menu.option = 1;
}

void menu_EnterVolumeSelect()
{
  Record("menu_EnterVolumeSelect");
  s_menu.active = 1;
}

void menu_LeaveVolumeSelect()
{
  Record("menu_LeaveVolumeSelect");
}

void menu_RestoreVolumes()
{
  Record("menu_RestoreVolumes");
}

void menu_EnterTrackSelect(int, int, int context)
{
  Record("menu_EnterTrackSelect %d", context);
  s_menu.active = 1;
  s_menu.screen = 0;
  s_menu.input = 1;
  s_menu.context = context;
}

void menu_EnterBoatSelect(int, int, int context, int withScene)
{
  Record("menu_EnterBoatSelect %d %d", context, withScene);
  s_menu.active = 1;
  s_menu.screen = 0;
  s_menu.input = 1;
  s_menu.context = context;
}

void menu_ReenterBoatSelect()
{
  Record("menu_ReenterBoatSelect");
}

void menu_SetScreen(int screen)
{
  Record("menu_SetScreen %d", screen);
  if (s_menu.active)
    s_menu.screen = screen;
}

int menu_GetScreen()
{
  return s_menu.active ? s_menu.screen : 0;
}

void menu_SetInputEnabled(int on)
{
  s_menu.input = on;
}

int menu_SelectDefault(int)
{
  return s_menu.active ? 1 : 0;
}

int menu_GetSelection()
{
  if (!s_menu.active)
    return -1;
  switch (s_menu.screen)
  {
  case 0:
  case 1:
    return s_menu.track;
  case 2:
  case 3:
    return s_menu.boat;
  case 4:
  case 5:
    return s_menu.option;
  default:
    return -1;
  }
}

int menu_CheckConfirm(int player)
{
  if (InputLocked() || !s_menu.active ||
      !(controls_GetPressed(CONFIRM_BUTTONS, player) & CONFIRM_BUTTONS))
    return -1;
  s_menu.confirming = player;
  switch (s_menu.screen)
  {
  case 0:
  case 2:
  case 4:
  case 6:
    return s_choice[s_menu.screen];
  default:
    return -1;
  }
}

int menu_GetConfirmingPlayer()
{
  return s_menu.confirming;
}

void menu_Confirm(int value)
{
  Record("menu_Confirm %d", value);
  if (!s_menu.active)
    return;
  switch (s_menu.screen)
  {
  case 0:
  case 1:
    s_menu.track = value;
    break;
  case 2:
  case 3:
    s_menu.boat = value;
    break;
  case 4:
    s_menu.option = value;
    if (value == 1)
      menu_TwoPlayer = 0;
    else if (value == 2)
      menu_TwoPlayer = 1;
    break;
  default:
    break;
  }
}

int menu_GetContext()
{
  return s_menu.context;
}

int menu_ApplySavedSettings()
{
  return 0;
}

// On the track and boat screens RIGHT and LEFT newly pressed by the choosing player step the
// choice through the 13 tracks or boats, so that an input script picks them.
void menu_Update(float)
{
  if (InputLocked() || !s_menu.active || (s_menu.screen != 0 && s_menu.screen != 2))
    return;
  const int player = statemgr_Vars.choosingPlayer & 1;
  const uint32_t pressed = controls_GetPressed(CONTROLS_LEFT | CONTROLS_RIGHT, player);
  int& choice = s_choice[s_menu.screen];
  if (pressed & CONTROLS_RIGHT)
    choice = (choice + 1) % 13;
  if (pressed & CONTROLS_LEFT)
    choice = (choice + 12) % 13;
}
void menu_Draw(float) {}

void menu_ExitScene()
{
  Record("menu_ExitScene");
  s_menu.active = 0;
}

// The high-score mode as the state manager's tests see it: no initials; the table counts as
// shown after three of the mode's updates, as the real one's display runs on its updates.
namespace
{
int s_hiscoreState;
int s_tableUpdates;
} // namespace

int hiscore_Init()
{
  s_hiscoreState = 0;
  return 1;
}

int letter_ResetAll()
{
  return 1;
}

void hiscore_Enter(int afterRace, int track, int boat, float)
{
  Record("hiscore_Enter %d %d %d", afterRace, track, boat);
  // The scene's reads would go into the stream being recorded now, if any.
  Record("hiscore_Enter recorded into %s", llIsRecording() ? llStreamName() : "no stream");
  // No initials to enter: the table's display starts at once.
  s_hiscoreState = 2;
  s_tableUpdates = 0;
}

void hiscore_Update()
{
  if (s_hiscoreState == 2)
    ++s_tableUpdates;
}
void hiscore_Draw(float) {}

void hiscore_FinishEntry()
{
  s_hiscoreState = 2;
  s_tableUpdates = 0;
}

void hiscore_ForceFinish()
{
  if (s_hiscoreState == 1)
    hiscore_FinishEntry();
}

int hiscore_IsEntryOver()
{
  return s_hiscoreState != 1;
}

int hiscore_IsTableShown()
{
  return s_hiscoreState == 2 && s_tableUpdates >= 3;
}

void hiscore_UnloadScene()
{
  Record("hiscore_UnloadScene");
  s_hiscoreState = 0;
}
