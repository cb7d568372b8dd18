// mainmenu.cpp -- the main menu (see mainmenu.h).
#include "car/frontend/mainmenu.h"

#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "car/frontend/screens.h"
#include "car/visuals/font.h"
#include "car/visuals/msg.h"
#include "car/visuals/sprite.h"
#include "car/visuals/text.h"

namespace
{
// MainMenuChoice holds one of these once the player has decided; 0 means that the menu is still
// open.
constexpr int CHOICE_CONFIRM = 1, CHOICE_BACK = 2;
constexpr int UNLOCK_TRACK = 18;
constexpr int HEADER_TEXT = 40, ENTRY_GROUP = 23;

const char* const MODEL_NAMES[] = {"BUTTON_S2G1", "BUTTON_S2G1", "CURSORG1", "AB_BUTTONG1",
                                   "ARROW_BGG1",  "ARROW_FGG1",  "BAR_BGG1", "BAR_FGG1"};
constexpr float HALF_PI = BUTTON_PI / 2.0f;
// The signs and arrows beside the header and the header plate, then the cursor's picture.
const ButtonFixed FIXED[] = {
    {8, "A1", true, -HALF_PI, 0.0f, 0.5f, {75.1f, 55.2f, 100.0f}},
    {9, nullptr, true, -HALF_PI, BUTTON_PI, 1.0f, {87.1f, 55.2f, 100.0f}},
    {10, "B1", true, -HALF_PI, 0.0f, 0.5f, {-75.1f, 55.2f, 100.0f}},
    {11, nullptr, true, -HALF_PI, 0.0f, 1.0f, {-87.1f, 55.2f, 100.0f}},
    {12, "BUTTON", true, -HALF_PI, 0.0f, 1.0f, {0.0f, 115.0f, 200.0f}},
    {7, "CURSOR", false, 0, 0, 0, {0, 0, 0}},
};

SpriteNode* s_group = nullptr;

int DrawLabels(SpriteNode*);
const SpriteDesc LABEL_DESC[] = {
    {nullptr, 0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 255, DrawLabels, 0, nullptr}};

bool Offered(int entry)
{
  return mainmenu_IsOffered(entry);
}

// Moves to the next offered entry in the direction by, wrapping at both ends. Adding
// MAINMENU_ENTRIES keeps the remainder from going negative: from 0 with -1 it is (0 - 1 + 7) % 7 =
// 6, which one player is not offered, so the loop goes on to 5. At most seven tries are made, so
// it ends even when nothing is offered.
int Step(int entry, int by)
{
  for (int n = 0; n < MAINMENU_ENTRIES; n++)
  {
    entry = (entry + by + MAINMENU_ENTRIES) % MAINMENU_ENTRIES;
    if (mainmenu_IsOffered(entry))
      break;
  }
  return entry;
}

// Draws the header and the entry names. With live buttons each label takes its place, colour and
// alpha from its button; otherwise the names form a plain list below the header, with the chosen
// one in preset 22.
int DrawLabels(SpriteNode*)
{
  // The group's first call comes while it is built, before the buttons have their places.
  if (MainMenuKit.live && MainMenuKit.firstFrame)
    return 1;
  font_Select(13);
  text_SetColorPreset(1);
  int x = 160, y = 10;
  const bool live = MainMenuKit.live != 0;
  if (live)
    buttons_LabelPos(MainMenuButtons[MAINMENU_HEADER], &x, &y);
  text_SetAlign(1, 1);
  text_PrintAt(x, y, 1, msg_Get(HEADER_TEXT));
  y += 2 * text_LineHeight();
  font_Select(10);
  y += 2 * text_LineHeight();
  text_SetAlign(0, 1);
  for (int i = 0; i < MAINMENU_ENTRIES; i++)
  {
    if (!mainmenu_IsOffered(i))
      continue;
    int preset = i == MainMenuEntry ? 22 : 1;
    int tx = x - 45, ty = y;
    if (live)
    {
      const MenuButton3D& b = MainMenuButtons[i];
      const ButtonLabelLook look = buttons_LabelLook(b.angle);
      if (!look.drawn)
      {
        // The line still counts for an entry whose label is turned out of view, so y advances as
        // it does for a drawn one.
        y += text_LineHeight();
        continue;
      }
      preset = look.preset;
      font_SetAlpha(look.alpha);
      buttons_LabelPos(b, &tx, &ty);
      // The text is left-aligned, so it starts 45 units left of the button's position, as in the
      // plain list, where 160 - 45 = 115.
      tx -= 45;
    }
    text_PrintAt(tx, ty, preset, msg_SectionEntry(ENTRY_GROUP, i));
    // The alpha belongs to the shared font state and would otherwise carry over to the next label.
    font_SetAlpha(255.0f);
    y += text_LineHeight();
  }
  text_SetAlign(0, 3);
  font_SetAlpha(255.0f);
  return 1;
}

// Frees the page before asking for the next mode. Clearing MainMenuBuilt makes the next
// mainmenu_Run build it afresh. The entry's index serves directly as the game type, and g_gameType
// changes only when the choice was confirmed.
void Leave()
{
  mainmenu_FreeButtons();
  if (s_group)
  {
    ui_DestroyGroup(s_group);
    s_group = nullptr;
  }
  menubg_Free();
  MainMenuBuilt = 0;
  if (MainMenuChoice == CHOICE_BACK)
    mode_Request(MODE_PROFILES);
  else
  {
    g_gameType = MainMenuEntry;
    mode_Request(MainMenuEntry == 3 ? MODE_SERIES : MODE_RACESETUP);
  }
  MainMenuChoice = 0;
}
} // namespace

const uint8_t MainMenuShown[4][MAINMENU_ENTRIES] = {
    {1, 1, 1, 1, 1, 1, 0}, {1, 1, 0, 0, 1, 0, 1}, {1, 1, 0, 0, 1, 0, 1}, {1, 1, 0, 0, 1, 0, 1}};
int32_t MainMenuBuilt = 0, MainMenuEntry = 0, MainMenuChoice = 0;
MenuButton3D MainMenuButtons[MAINMENU_RECORDS] = {
    {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0},
    {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0}, {2, -1, 0, {}, 0}, {3, -1, 0, {}, 0}, {5, -1, 0, {}, 0},
    {3, -1, 0, {}, 0}, {5, -1, 0, {}, 0}, {1, -1, 0, {}, 0}};
ButtonKit MainMenuKit = {MODEL_NAMES,
                         8,
                         MainMenuButtons,
                         MAINMENU_RECORDS,
                         FIXED,
                         static_cast<int>(sizeof FIXED / sizeof FIXED[0]),
                         {1.0f, 0.0f, 100.0f, 40.0f, 300.0f, 225.0f, -80.0f, 0.17453292f,
                          0xffffffffu, MAINMENU_ENTRIES, 7, 2, true},
                         0,
                         0,
                         0.0f};

bool mainmenu_IsOffered(int entry)
{
  if (entry < 0 || entry >= MAINMENU_ENTRIES)
    return false;
  // The count is held to 1-4 because it selects a row of MainMenuShown; a count of 0 uses the row
  // for one player.
  const int players = g_numPlayers < 1 ? 1 : g_numPlayers > 4 ? 4 : g_numPlayers;
  if (!MainMenuShown[players - 1][entry])
    return false;
  return entry != 5 || progress_IsTrackUnlocked(UNLOCK_TRACK);
}

void mainmenu_CreateButtons()
{
  buttons_Create(MainMenuKit);
}
void mainmenu_UpdateButtons()
{
  buttons_Update(MainMenuKit, MainMenuEntry, Offered);
}
void mainmenu_FreeButtons()
{
  buttons_Free(MainMenuKit);
}

void mainmenu_Create()
{
  profile_SaveAll(0);
  menubg_Create();
  mainmenu_CreateButtons();
  s_group = ui_CreateGroup(0, 0, LABEL_DESC, 1);
  MainMenuChoice = 0;
  // Drops the presses made before the menu was built, so that they do not choose an entry at once.
  input_Clear();
  const int last = profile_GetGameType(g_playerControls[0].profile);
  // The last game type is taken up only from 1 to 6; other values start on entry 0. Whether it is
  // offered is left to mainmenu_Run.
  MainMenuEntry = last >= 1 && last <= 6 ? last : 0;
  MainMenuBuilt = 1;
}

void mainmenu_Run()
{
  if (!screen_Enter(MODE_MAINMENU))
    return;
  if (!MainMenuBuilt)
    mainmenu_Create();
  // The entry from the profile may not be offered to this number of players. With two players and
  // a last type of 2, Step passes over 3 and stops on 4.
  if (!mainmenu_IsOffered(MainMenuEntry))
    MainMenuEntry = Step(MainMenuEntry, 1);
  mainmenu_UpdateButtons();
  const uint32_t pressed = g_menuPressed;
  // One press is handled per frame, with CROSS first, then TRIANGLE, UP and DOWN. A new entry
  // reaches the buttons in the next frame, as they were updated above.
  if (pressed & BTN_CROSS)
  {
    uisnd_PlayButton(BTN_CROSS);
    MainMenuChoice = CHOICE_CONFIRM;
  }
  else if (pressed & BTN_TRIANGLE)
  {
    uisnd_PlayButton(BTN_TRIANGLE);
    MainMenuChoice = CHOICE_BACK;
  }
  else if (pressed & BTN_UP)
  {
    uisnd_PlayCursor();
    MainMenuEntry = Step(MainMenuEntry, -1);
  }
  else if (pressed & BTN_DOWN)
  {
    uisnd_PlayCursor();
    MainMenuEntry = Step(MainMenuEntry, 1);
  }
  if (MainMenuChoice)
    Leave();
}
