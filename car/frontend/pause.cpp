// pause.cpp -- the pause overlay: the controller watch, opening and closing, the pages and
// their drawing.
#include "car/frontend/pause.h"

#include <cstdio>
#include <cstring>

#include "car/portglue/padq.h"
#include "car/portglue/screensize.h"
#include "car/portglue/titleprompt.h"
#include "port/font.h"
#include "port/handoff.h"
#include "port/ps2pad.h"
#include "port/sprite.h"
#include "port/texture.h"

PauseOverlay pause_Overlay;
int32_t pause_Vibration = 1;
int32_t pause_Autosave = 1;
int pause_Bar = -1;
int pause_PadPicture = -1;

namespace
{
PauseOverlay& o = pause_Overlay;

// This program's option record in the hand-off block.
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
constexpr int OWN_RECORD = 0;
#else
constexpr int OWN_RECORD = 1;
#endif

uint32_t Pressed()
{
  return padGetPressMask(o.ownerPort);
}

uint32_t Held()
{
  return padGetHeld(o.ownerPort);
}

bool Released(uint32_t mask)
{
  return padq_Released(o.ownerPort, mask) != 0;
}

void Freeze()
{
  pause_SetPaused(1);
  pause_OnPause(1);
}

void Resume()
{
  pause_SetPaused(0);
  pause_OnPause(0);
}

void Close()
{
  o.active = 0;
  o.page = PAUSE_PAGE_NONE;
}

// Up and down on the menu: EXIT RACE is skipped while no race runs; no wrap.
void MoveMenu()
{
  const bool racing = pause_RaceRunning() != 0;
  if (Pressed() & PADQ_UP)
    o.selection = !racing && o.selection == PAUSE_ROW_EXIT_GAME ? PAUSE_ROW_SCREEN_SIZE
                                                                : o.selection - 1;
  else if (Pressed() & PADQ_DOWN)
    o.selection = !racing && o.selection == PAUSE_ROW_SCREEN_SIZE ? PAUSE_ROW_EXIT_GAME
                                                                  : o.selection + 1;
  if (o.selection < PAUSE_ROW_RESUME)
    o.selection = PAUSE_ROW_RESUME;
  if (o.selection > PAUSE_ROW_EXIT_GAME)
    o.selection = PAUSE_ROW_EXIT_GAME;
}

// Up and down between YES and NO.
void MoveAnswer()
{
  if (Pressed() & PADQ_UP)
    o.selection--;
  else if (Pressed() & PADQ_DOWN)
    o.selection++;
  if (o.selection < PAUSE_ROW_YES)
    o.selection = PAUSE_ROW_YES;
  if (o.selection > PAUSE_ROW_NO)
    o.selection = PAUSE_ROW_NO;
}

void OpenQuestion(int page)
{
  o.page = page;
  o.selection = PAUSE_ROW_NO;
  pause_OnExitConfirm(1, 0);
}

void BackToMenu()
{
  o.page = PAUSE_PAGE_MENU;
  o.selection = PAUSE_ROW_RESUME;
  pause_OnExitConfirm(0, 0);
}

void MenuPage()
{
  if (Released(PADQ_TRIANGLE))
  {
    Close();
    Resume();
    return;
  }
  MoveMenu();
  if (!Released(PADQ_CROSS))
    return;
  if (!pause_RaceRunning() && o.selection == PAUSE_ROW_EXIT_RACE)
    o.selection = PAUSE_ROW_SCREEN_SIZE;
  switch (o.selection)
  {
  case PAUSE_ROW_RESUME:
    Close();
    Resume();
    break;
  case PAUSE_ROW_CONTROLS:
    o.page = PAUSE_PAGE_CONTROLS;
    break;
  case PAUSE_ROW_SCREEN_SIZE:
    o.page = PAUSE_PAGE_SCREEN_SIZE;
    break;
  case PAUSE_ROW_EXIT_RACE:
    OpenQuestion(PAUSE_PAGE_EXIT_RACE);
    break;
  default:
    OpenQuestion(PAUSE_PAGE_EXIT_GAME);
    break;
  }
}

void ScreenSizePage()
{
  if (Released(PADQ_TRIANGLE))
  {
    o.page = PAUSE_PAGE_MENU;
    fade_SetLevel(o.storedLevel);
    o.editLevel = o.storedLevel;
    return;
  }
  if (Released(PADQ_CROSS))
  {
    o.page = PAUSE_PAGE_MENU;
    o.storedLevel = o.editLevel;
    fade_SetLevel(o.storedLevel);
    return;
  }
  // A positive level shrinks the picture: LEFT makes the screen smaller.
  if ((Held() & PADQ_LEFT) || padq_LeftStickXHeld(o.ownerPort) == -1)
  {
    if (o.editLevel < 100)
      fade_SetLevel(++o.editLevel);
  }
  else if ((Held() & PADQ_RIGHT) || padq_LeftStickXHeld(o.ownerPort) == 1)
  {
    if (o.editLevel > -100)
      fade_SetLevel(--o.editLevel);
  }
}

void ExitRacePage()
{
  if (o.exitRacePending == 2)
  {
    o.exitRacePending = 0;
    Close();
    o.selection = PAUSE_ROW_RESUME;
    pause_SetPaused(0);
    race_End(1, 0);
    return;
  }
  if (Released(PADQ_TRIANGLE))
  {
    BackToMenu();
    return;
  }
  MoveAnswer();
  if (!Released(PADQ_CROSS))
    return;
  if (o.selection == PAUSE_ROW_YES)
  {
    // The race is being left: the sound stays off.
    pause_OnExitConfirm(0, 1);
    o.exitRacePending = 2;
  }
  else
  {
    o.exitRacePending = 0;
    BackToMenu();
  }
}

void ExitGamePage()
{
  if (Released(PADQ_TRIANGLE))
  {
    BackToMenu();
    return;
  }
  MoveAnswer();
  if (!Released(PADQ_CROSS))
    return;
  if (o.selection == PAUSE_ROW_YES)
  {
    pause_OnExitConfirm(0, 1);
    o.page = PAUSE_PAGE_LEAVING;
    o.exitInProgress = 1;
    o.startBlocked = 1;
    o.selection = 0;
  }
  else
  {
    BackToMenu();
  }
}

// This program's options go back into the hand-off block, which is parked in graphics memory
// for the launcher.
void PackOptions()
{
  if (o.optionsPacked)
    return;
  GameOptionInfo records[HANDOFF_OPTION_RECORDS];
  GetGameOptionInfo(records, sizeof records);
  records[OWN_RECORD].vibration = static_cast<uint32_t>(pause_Vibration);
  for (GameOptionInfo& r : records)
    r.autosave = static_cast<uint32_t>(pause_Autosave);
  records[OWN_RECORD].game = 1;
  SetGameOptionInfo(records, sizeof records);
  handoffSaveToVram();
  o.optionsPacked = 1;
}

// The card save comes with the memory-card pages; the game is left without it.
void LeavingPage()
{
  PackOptions();
  attract_ExitToLauncher();
}

void Text(float x, float y, const char* text)
{
  fontDrawText(x, y, text);
}

// The button hints: the first character becomes the font's CROSS or TRIANGLE glyph.
void Hint(float x, float y, const char* text, char glyph)
{
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  buffer[0] = glyph;
  fontDrawText(x, y, buffer);
}

void Hints()
{
  fontSetScale(0.8f, 0.8f);
  Hint(330, 340, "X SELECT", '\x80');
  Hint(445, 340, "X BACK", '\x82');
}

void Bar(int selection, float top, int mode)
{
  const float y = top - 30.0f * static_cast<float>(selection);
  // The bar's corners are given upward from the bottom edge: the top-down rows are 448 - y.
  pause_DrawPicture(pause_Bar, 100, 448 - (y + 30), 520, 448 - y, mode);
}

void DrawMenu()
{
  const bool racing = pause_RaceRunning() != 0;
  if (!racing && o.selection == PAUSE_ROW_EXIT_RACE)
    o.selection = PAUSE_ROW_SCREEN_SIZE;
  Bar(o.selection, 300, 4);
  fontSetColour(255, 255, 255, 255);
  fontSetScale(0.8f, 0.8f);
  Text(120, 45, "PAUSE MENU");
  fontSetScale(1.0f, 1.0f);
  Text(268, 110, "RESUME");
  Text(250, 140, "CONTROLS");
  Text(240, 170, "SCREEN SIZE");
  if (!racing)
    fontSetColour(96, 96, 96, 255);
  Text(252, 200, "EXIT RACE");
  fontSetColour(255, 255, 255, 255);
  Text(248, 230, "EXIT GAME");
  Hints();
}

void DrawQuestion()
{
  Hints();
  Bar(o.selection, 300, 4);
  fontSetScale(0.8f, 0.8f);
  if (o.page == PAUSE_PAGE_EXIT_RACE)
  {
    Text(120, 45, "EXIT RACE");
    fontSetScale(1.0f, 1.0f);
    Text(220, 110, "Are you Sure?");
  }
  else
  {
    Text(120, 45, "EXIT GAME");
    fontSetScale(1.0f, 1.0f);
    Text(110, 110, "If you quit now, your progress in");
    Text(110, 140, "this game will be lost. Quit?");
  }
  Text(290, 170, "YES");
  Text(294, 200, "NO");
}

void DrawLeaving()
{
  fontSetScale(0.8f, 0.8f);
  Text(106, 45, "AUTO SAVE");
  Text(120, 130, "Autosaving data. Do not remove");
  char line[64];
  std::snprintf(line, sizeof line, "memory card (8MB)(for PlayStation%c2),", '\x7f');
  Text(120, 160, line);
  Text(120, 190, "controller, or reset/switch off the");
  Text(120, 220, "console.");
}
} // namespace

void pause_LoadTextures()
{
  pause_Bar = texLoad("opbar");
  pause_PadPicture = texLoad("padzelvo2");
  o.texturesLoaded = 1;
}

void pause_DrawPicture(int picture, float x0, float y0, float x1, float y1, int mode)
{
  if (picture < 0)
    return;
  if (mode == 0)
  {
    const TextureEntry* entry = texGetEntry(picture);
    x1 = x0 + entry->width;
    y1 = y0 + entry->height;
  }
  const float alpha = mode == 4 ? 64 : 128;
  SprVertex from{x0, y0, 0, 128, 128, 128, alpha, 0, 0};
  SprVertex to{x1, y1, 0, 128, 128, 128, alpha, 1, 1};
  sprDrawTexSprite(picture, &from, &to);
}

void pause_ApplyScreenOffset()
{
  pause_DrawPicture(titleprompt_Panel, 80, 448 - 400, 540, 448 - 75, 1);
}

int pause_Update()
{
  // Controller watch.
  if (!ctrl_removed && !o.exitInProgress && padq_PortsMask(pause_PadsNeeded()))
    ctrl_removed = 1;
  if (ctrl_removed)
  {
    // The game freezes behind the screen unless the overlay already froze it.
    if (!ctrl_pausedByRemoval && !o.active)
    {
      pause_OnPause(1);
      ctrl_pausedByRemoval = 1;
    }
    return 1;
  }
  if (!o.active)
  {
    if (!pause_IsAllowed())
      return 1;
    int owner = -1;
    for (int port = 0; port < PADQ_PORTS; ++port)
      if (padGetPressMask(port) & PADQ_START)
        owner = port;
    if (owner < 0)
      return 1;
    o.active = 1;
    o.ownerPort = owner;
    o.page = PAUSE_PAGE_MENU;
    o.editLevel = o.storedLevel;
    o.controlsPicture = 0;
    Freeze();
    return 1;
  }
  if (o.page != PAUSE_PAGE_LEAVING && !o.startBlocked && (Pressed() & PADQ_START))
  {
    if (o.page == PAUSE_PAGE_EXIT_RACE || o.page == PAUSE_PAGE_EXIT_GAME)
      pause_OnExitConfirm(0, 0);
    Close();
    Resume();
    fade_SetLevel(o.storedLevel);
    o.editLevel = o.storedLevel;
    o.controlsPicture = 1;
    return 1;
  }
  switch (o.page)
  {
  case PAUSE_PAGE_MENU:
    MenuPage();
    break;
  case PAUSE_PAGE_CONTROLS:
    if (Released(PADQ_TRIANGLE))
    {
      o.page = PAUSE_PAGE_MENU;
      o.controlsPicture = 1;
    }
    break;
  case PAUSE_PAGE_SCREEN_SIZE:
    ScreenSizePage();
    break;
  case PAUSE_PAGE_EXIT_RACE:
    ExitRacePage();
    break;
  case PAUSE_PAGE_EXIT_GAME:
    ExitGamePage();
    break;
  case PAUSE_PAGE_LEAVING:
    LeavingPage();
    break;
  default:
    break;
  }
  return 1;
}

void pause_DrawOverlay()
{
  if (!o.active && !ctrl_removed)
    return;
  pause_ApplyScreenOffset();
  if (ctrl_removed)
  {
    ctrl_RemovedScreen(pause_PadsNeeded());
    return;
  }
  fontSetColour(255, 255, 255, 255);
  switch (o.page)
  {
  case PAUSE_PAGE_MENU:
    DrawMenu();
    break;
  case PAUSE_PAGE_CONTROLS:
    pause_DrawPicture(pause_PadPicture, 100, 448 - 350, 500, 448 - 180, 1);
    fontSetScale(1.0f, 1.0f);
    Text(120, 45, "CONTROLS");
    fontSetScale(0.8f, 0.8f);
    Hint(445, 340, "X BACK", '\x82');
    break;
  case PAUSE_PAGE_SCREEN_SIZE:
    fontSetScale(0.8f, 0.8f);
    Text(120, 45, "SCREEN SIZE");
    fontSetScale(1.0f, 1.0f);
    Text(120, 120, "Press the left directional button");
    Text(120, 140, "to decrease the screen size.");
    Text(120, 180, "Press the right directional button");
    Text(120, 200, "to increase the screen size.");
    Hints();
    break;
  case PAUSE_PAGE_EXIT_RACE:
  case PAUSE_PAGE_EXIT_GAME:
    DrawQuestion();
    break;
  case PAUSE_PAGE_LEAVING:
    DrawLeaving();
    break;
  default:
    break;
  }
}
