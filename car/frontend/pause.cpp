// pause.cpp -- the pause overlay: the controller watch, opening and closing, the pages and
// their drawing.
#include "car/frontend/pause.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "car/portglue/padq.h"
#include "car/portglue/screensize.h"
#include "car/portglue/titleprompt.h"
#include "port/font.h"
#include "port/handoff.h"
#include "port/ps2memcard.h"
#include "port/ps2pad.h"
#if PORT_PROGRAM == PORT_PROGRAM_KESH
#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/main.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/rend2d.h"
#include "car/frontend/intro.h"
#include "car/frontend/mainmenu.h"
#include "car/portglue/optmenu.h"
#include "car/sim/racesim.h"
#include "console/ee/kernel.h"
#else
#include "boat/game/cardslots.h"
#include "car/profiles/mcsave.h"
#include "port/sprite.h"
#include "port/texture.h"
#endif

// Keeps the overlay's state between frames: the page, the selected row, the owner's port, the
// screen size levels and the progress of leaving. pause_Update works on it and pause_DrawOverlay
// shows it. DrawMenu may also correct the selection.
PauseOverlay pause_Overlay;
#if PORT_PROGRAM == PORT_PROGRAM_KESH
// Kept equal to the overlay's active field by SetActive; IsActive reads this one.
uint8_t g_pauseMenuOpen = 0;
TexRecord pause_Bar = {"opbar"};
TexRecord pause_PadPicture2 = {"padkesh2"};
#else
int32_t pause_Vibration = 1;
int32_t pause_Autosave = 1;
// Both handles stay at -1 until pause_LoadTextures runs, and pause_DrawPicture skips a negative
// handle.
int pause_Bar = -1;
int pause_PadPicture = -1;
#endif

namespace
{
PauseOverlay& o = pause_Overlay;

#if PORT_PROGRAM == PORT_PROGRAM_KESH
// The car racer reads its game's button words of the owner's port.
constexpr uint32_t K_START = BTN_START, K_CROSS = BTN_CROSS, K_UP = BTN_UP, K_DOWN = BTN_DOWN,
                   K_LEFT = BTN_LEFT, K_RIGHT = BTN_RIGHT;

uint32_t PortPressed(int port)
{
  return g_portPressed[port];
}

uint32_t Held()
{
  return g_portHeld[o.ownerPort];
}

bool IsActive()
{
  return g_pauseMenuOpen != 0;
}

void SetActive(int active)
{
  o.active = active;
  g_pauseMenuOpen = static_cast<uint8_t>(active);
}

bool Removed()
{
  return g_padsMissing != 0;
}

// The ghost race (type 2) needs one controller, whatever the player count is.
int PadsNeeded()
{
  return g_gameType == 2 ? 1 : g_numPlayers;
}

bool RaceRunning()
{
  return (g_gameMode & MODE_RACE_RUNNING_MASK) != 0;
}

// PAUSE_SOUND_CURSOR has no case of its own and is played by the default branch.
void Sound(int sound)
{
  switch (sound)
  {
  case PAUSE_SOUND_OPEN:
    sound_Play(7, 0, 1, 0);
    break;
  case PAUSE_SOUND_SELECT:
    sound_Play(0, 0, 1, 0);
    break;
  case PAUSE_SOUND_BACK:
    sound_Play(1, 0, 1, 0);
    break;
  default:
    uisnd_PlayCursor();
    break;
  }
}

// The game stands still under the overlay, unless the in-race menu already froze it.
void FreezeGame()
{
  clock_Pause();
  sound_StopAll();
  music_Pause();
  race_Pause();
  tobj_ClearContacts();
}

void Freeze()
{
  if (!g_inRaceMenuState)
    FreezeGame();
}

// Mirrors Freeze: when the in-race menu is open, that menu froze the game, so closing the overlay
// leaves it frozen.
void Resume()
{
  if (g_inRaceMenuState)
    return;
  clock_Resume();
  sound_ResumeAll();
  music_Resume();
  // The countdown starts the track's music itself.
  if (!(g_gameMode & MODE_RACE_COUNTDOWN))
    music_PlayForTrack();
  race_Resume();
}

void ExitConfirm(int, int) {}

// The controls picture shown after the first visit: the pad configuration's.
int PadConfigPicture()
{
  return static_cast<int>(g_padConfig);
}

// START opens the overlay anywhere but on the logo and the intro, outside the attract demo, and
// not while a race is about to start.
bool MayOpen()
{
  return g_gameMode != MODE_INTRO && g_gameMode != MODE_LOGO && !(g_gameMode & MODE_ATTRACT) &&
         !g_pauseBlocked && !g_raceStartPending;
}

// A needed controller missing: the removed screen comes up and the game freezes behind it unless
// a menu froze it already. True while the screen is up.
bool WatchControllers()
{
  // Nothing is watched once the exit is in progress, so pulling a controller out cannot cover the
  // saving page.
  if (!g_padsMissing && !g_modeReturnPending && !o.exitInProgress && padq_PortsMask(PadsNeeded()))
  {
    g_padsMissing = 1;
    if (!g_inRaceMenuState && !g_pauseMenuOpen)
    {
      FreezeGame();
      // Records that the freeze came from the missing controller and not from a menu.
      g_pausedForPads = 1;
    }
  }
  return g_padsMissing != 0;
}
#else
constexpr uint32_t K_START = PADQ_START, K_CROSS = PADQ_CROSS, K_UP = PADQ_UP, K_DOWN = PADQ_DOWN,
                   K_LEFT = PADQ_LEFT, K_RIGHT = PADQ_RIGHT;

uint32_t PortPressed(int port)
{
  return padGetPressMask(port);
}

uint32_t Held()
{
  return padGetHeld(o.ownerPort);
}

bool IsActive()
{
  return o.active != 0;
}

void SetActive(int active)
{
  o.active = active;
}

bool Removed()
{
  return ctrl_removed != 0;
}

int PadsNeeded()
{
  return pause_PadsNeeded();
}

bool RaceRunning()
{
  return pause_RaceRunning() != 0;
}

void Sound(int sound)
{
  pause_PlaySound(sound);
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

void ExitConfirm(int open, int keepMuted)
{
  pause_OnExitConfirm(open, keepMuted);
}

int PadConfigPicture()
{
  return 1;
}

bool MayOpen()
{
  return pause_IsAllowed() != 0;
}

// ctrl_pausedByRemoval makes the freeze happen once per removal, although this runs in every frame
// while the screen is up.
bool WatchControllers()
{
  if (!ctrl_removed && !o.exitInProgress && padq_PortsMask(pause_PadsNeeded()))
    ctrl_removed = 1;
  if (!ctrl_removed)
    return false;
  // The game freezes behind the screen unless the overlay already froze it.
  if (!ctrl_pausedByRemoval && !o.active)
  {
    pause_OnPause(1);
    ctrl_pausedByRemoval = 1;
  }
  return true;
}
#endif

// Only the pad that opened the overlay is read. The K_ masks belong to Pressed and Held, whose
// button words depend on the program.
uint32_t Pressed()
{
  return PortPressed(o.ownerPort);
}

// Takes the PADQ_ masks in both programs, unlike Pressed and Held. Choices are made when a button
// is let go, while the cursor moves when one goes down.
bool Released(uint32_t mask)
{
  return padq_Released(o.ownerPort, mask) != 0;
}

// Only hides the overlay. The callers unfreeze the game themselves, through Resume or by leaving
// the race. The selection is kept for the next opening.
void Close()
{
  SetActive(0);
  o.page = PAUSE_PAGE_NONE;
}

// Up and down on the menu: EXIT RACE is skipped while no race runs; no wrap.
void MoveMenu()
{
  const bool racing = RaceRunning();
  if (Pressed() & K_UP)
  {
    Sound(PAUSE_SOUND_CURSOR);
    o.selection =
        !racing && o.selection == PAUSE_ROW_EXIT_GAME ? PAUSE_ROW_SCREEN_SIZE : o.selection - 1;
  }
  else if (Pressed() & K_DOWN)
  {
    Sound(PAUSE_SOUND_CURSOR);
    o.selection =
        !racing && o.selection == PAUSE_ROW_SCREEN_SIZE ? PAUSE_ROW_EXIT_GAME : o.selection + 1;
  }
  // The limits stop the cursor at both ends: UP on RESUME goes one row too far and is put back,
  // though the cursor sound has already played.
  if (o.selection < PAUSE_ROW_RESUME)
    o.selection = PAUSE_ROW_RESUME;
  if (o.selection > PAUSE_ROW_EXIT_GAME)
    o.selection = PAUSE_ROW_EXIT_GAME;
}

// Up and down between YES and NO.
void MoveAnswer()
{
  if (Pressed() & K_UP)
  {
    Sound(PAUSE_SOUND_CURSOR);
    o.selection--;
  }
  else if (Pressed() & K_DOWN)
  {
    Sound(PAUSE_SOUND_CURSOR);
    o.selection++;
  }
  if (o.selection < PAUSE_ROW_YES)
    o.selection = PAUSE_ROW_YES;
  if (o.selection > PAUSE_ROW_NO)
    o.selection = PAUSE_ROW_NO;
}

// The cursor starts on NO, so letting go of CROSS once more without moving does not leave.
void OpenQuestion(int page)
{
  o.page = page;
  o.selection = PAUSE_ROW_NO;
  ExitConfirm(1, 0);
}

void BackToMenu()
{
  o.page = PAUSE_PAGE_MENU;
  o.selection = PAUSE_ROW_RESUME;
  ExitConfirm(0, 0);
}

// TRIANGLE closes the overlay and ends the call, so a CROSS let go in the same frame has no
// effect.
void MenuPage()
{
  if (Released(PADQ_TRIANGLE))
  {
    Close();
    Resume();
    Sound(PAUSE_SOUND_BACK);
    return;
  }
  MoveMenu();
  if (!Released(PADQ_CROSS))
    return;
  Sound(PAUSE_SOUND_SELECT);
  // The selection outlives a closing, so it can still stand on EXIT RACE from a race that is over.
  // DrawMenu makes the same correction, which keeps the drawn bar and the chosen row alike.
  if (!RaceRunning() && o.selection == PAUSE_ROW_EXIT_RACE)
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

// Shows each new level at once but keeps it apart from the stored one until CROSS confirms. From a
// stored level of 0, ten frames of LEFT give 10; TRIANGLE then returns the screen to 0, while
// CROSS stores the 10.
void ScreenSizePage()
{
  if (Released(PADQ_TRIANGLE))
  {
    Sound(PAUSE_SOUND_BACK);
    o.page = PAUSE_PAGE_MENU;
    fade_SetLevel(o.storedLevel);
    o.editLevel = o.storedLevel;
    return;
  }
  if (Released(PADQ_CROSS))
  {
    Sound(PAUSE_SOUND_SELECT);
    o.page = PAUSE_PAGE_MENU;
    o.storedLevel = o.editLevel;
    fade_SetLevel(o.storedLevel);
    return;
  }
  // A positive level shrinks the picture: LEFT makes the screen smaller.
  if ((Held() & K_LEFT) || padq_LeftStickXHeld(o.ownerPort) == -1)
  {
    // The level moves by one per frame while the direction is held, and it stops at 100 here and
    // at -100 below.
    if (o.editLevel < 100)
      fade_SetLevel(++o.editLevel);
  }
  else if ((Held() & K_RIGHT) || padq_LeftStickXHeld(o.ownerPort) == 1)
  {
    if (o.editLevel > -100)
      fade_SetLevel(--o.editLevel);
  }
}

#if PORT_PROGRAM == PORT_PROGRAM_KESH
// The race is left a second after the YES: the settings screen the in-race menu has open goes,
// the menu is built afresh and closed, and the game leaves the race.
void RunExitRace()
{
  console::ee::DelayThread(1000000);
  // Has to read the menu state before it is cleared below, since the state tells which settings
  // screen is open.
  switch (g_inRaceMenuState)
  {
  case 4:
    optscr_Free();
    break;
  case 2:
    audioscr_Free();
    break;
  case 3:
    dispscr_Free();
    break;
  default:
    break;
  }
  clock_Resume();
  g_inRaceMenuState = 0;
  inrace_FreePage();
  inrace_CreatePage();
  game_ExitRace();
}

void ConfirmExitRace()
{
  sound_StopAllSounds();
  Sound(PAUSE_SOUND_SELECT);
}

bool Autosave()
{
  return g_autosave != 0;
}

void SetAutosave(int on)
{
  g_autosave = static_cast<uint32_t>(on);
}

// This program's record (1 of the table) takes the pad configuration, the vibration switch and
// the options-loaded flag, every record the autosave switch; the option area (nine records, 252
// bytes: the block's size and checksum words follow it) goes into the hand-off block, which is
// sealed and parked in graphics memory for the launcher.
void PackOptions()
{
  // A retry after a failed save finds the flag set and goes straight on to the card.
  if (o.optionsPacked)
    return;
  // The record and the autosave switches are filled in first, because SetGameOptionInfo takes the
  // table as a whole. The block is sealed only after that.
  g_stGameOptionInfo.pad_config = g_padConfig;
  g_stGameOptionInfo.vibration = static_cast<uint32_t>(padq_VibrationEnabled());
  optmenu_SetAllAutosave(static_cast<int>(g_autosave));
  g_stGameOptionInfo.game = g_optionsLoaded;
  SetGameOptionInfo(g_gameOptionTable, sizeof g_gameOptionTable);
  handoffUploadWithChecksum();
  o.optionsPacked = 1;
}

void Leave()
{
  // The options are packed here as well, because with autosave off this is reached without
  // SaveToCard.
  PackOptions();
  clock_Resume();
  sound_StopAllSounds();
  intro_ExitToLauncher();
}

// The option file, then this program's save.
bool SaveToCard()
{
  // The block is packed before the first write. A failure of the option file ends the attempt at
  // once, and a retry begins again with that file.
  PackOptions();
  if (handoffSaveToCard(SAVE_OPTION) == -1)
    return false;
  return handoffSaveToCard(SAVE_KESH) != -1;
}

// A result of 0 from mcIsFull is what counts as the wrong type of card here.
bool CardWrongType()
{
  return mcIsFull(0) == 0;
}

// A result of 1 from mcHasRoom is taken as too little room, and it matters only on a card without
// the icon file.
bool CardLacksRoom()
{
  return !mcCheckIconSys(0) && mcHasRoom(0) == 1;
}

// LeavingPage uses this as its formatting step; any result but 1 leads to the format-failed page.
bool FormatCard()
{
  return mcCheckFormatted(0) == 1;
}

void RestoreWatchedStatus()
{
  mcRestoreWatchedStatus(0);
}
#else
// This program's option record in the hand-off block.
constexpr int OWN_RECORD = 0;

// Lifts only the paused state. Resume would also call pause_OnPause(0), which is not done when the
// race is being left.
void RunExitRace()
{
  pause_SetPaused(0);
  race_End(1, 0);
}

// The race is being left: the sound stays off.
void ConfirmExitRace()
{
  Sound(PAUSE_SOUND_SELECT);
  ExitConfirm(0, 1);
}

bool Autosave()
{
  return pause_Autosave != 0;
}

void SetAutosave(int on)
{
  pause_Autosave = on;
}

// This program's options go back into the hand-off block, which is parked in graphics memory
// for the launcher.
void PackOptions()
{
  if (o.optionsPacked)
    return;
  // The records are read from the block, changed and written back, so the other programs keep
  // their own settings. Only the autosave switch is made the same in all of them.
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

void Leave()
{
  PackOptions();
  // The block parked for the launcher carries the settings the card save stored.
  handoffSaveToVram();
  attract_ExitToLauncher();
}

// The option file, then this program's save, each after the settings went into the save image.
bool SaveToCard()
{
  PackOptions();
  menu_StoreSettings();
  if (handoffSaveToCard(SAVE_OPTION) != 1)
    return false;
  menu_StoreSettings();
  return handoffSaveToCard(SAVE_ZELVO) == 1;
}

// The card in slot 1 as the port layer's last query found it.
const McSlotRecord& Card()
{
  return g_mcSlots[0];
}

bool CardWrongType()
{
  return Card().wrongType != 0;
}

bool CardLacksRoom()
{
  return !Card().hasIcon && mcLacksRoom(0);
}

bool FormatCard()
{
  return mcFormatCard(0) != 0;
}

void RestoreWatchedStatus() {}
#endif

// Run by the frame after the YES, before anything else: a START on that frame must not close
// the overlay and leave the exit pending for the next visit.
bool RunPendingExitRace()
{
  if (o.page != PAUSE_PAGE_EXIT_RACE || o.exitRacePending != 2)
    return false;
  // The overlay's state is put in order before the race is left, so the next opening starts
  // closed, on RESUME and with no exit pending.
  o.exitRacePending = 0;
  Close();
  o.selection = PAUSE_ROW_RESUME;
  RunExitRace();
  return true;
}

// A YES/NO page's input: TRIANGLE goes back to the menu, up and down move the answer; true
// when CROSS chooses it.
bool AnswerChosen()
{
  if (Released(PADQ_TRIANGLE))
  {
    Sound(PAUSE_SOUND_BACK);
    BackToMenu();
    return false;
  }
  MoveAnswer();
  return Released(PADQ_CROSS);
}

// YES does not leave the race in this call. It sets the pending mark and stays on this page, and
// the next pause_Update finds both and runs the exit.
void ExitRacePage()
{
  if (!AnswerChosen())
    return;
  if (o.selection == PAUSE_ROW_YES)
  {
    ConfirmExitRace();
    o.exitRacePending = 2;
  }
  else
  {
    o.exitRacePending = 0;
    Sound(PAUSE_SOUND_SELECT);
    BackToMenu();
  }
}

// The number of LeavingPage calls for which the saving or formatting message stays up before the
// card is written or formatted.
constexpr int SAVE_COUNTDOWN = 10;

void ExitGamePage()
{
  if (!AnswerChosen())
    return;
  Sound(PAUSE_SOUND_SELECT);
  if (o.selection == PAUSE_ROW_YES)
  {
    ExitConfirm(0, 1);
    o.page = PAUSE_PAGE_LEAVING;
    // Stops the controller watch for the rest of the exit; the flag below stops START from closing
    // the overlay.
    o.exitInProgress = 1;
    o.startBlocked = 1;
    // On the leaving page 0 means that no answer row is shown. The question steps replace it with
    // row 3 or 4 when they first run.
    o.selection = 0;
    o.autosaveStep = mcIsPresent(0) ? AUTOSAVE_SAVING : AUTOSAVE_NO_CARD;
    o.countdown = SAVE_COUNTDOWN;
  }
  else
  {
    BackToMenu();
  }
}

// LeavingPage tests the autosave switch later in the same call and leaves the game at once.
// Without a step, DrawLeaving draws nothing.
void AutosaveOff()
{
  SetAutosave(0);
  o.autosaveStep = AUTOSAVE_NONE;
}

// The two answers of a question page: rows 3 and 4.
void MoveAnswers(int move)
{
  // The cursor sounds only when the move lands on an answer.
  if (move != 0 && o.selection + move >= 3 && o.selection + move <= 4)
    Sound(PAUSE_SOUND_CURSOR);
  o.selection = std::clamp(o.selection + move, 3, 4);
}

// Runs the autosave before the game is left. The first half handles the buttons for the current
// step; the second looks at the card and may replace the step. With a formatted, unchanged card,
// the first call syncs the card state and accepts the card, the next ten count from 10 to 0, and
// the twelfth saves and leaves.
void LeavingPage()
{
  const bool confirm = (Pressed() & K_CROSS) != 0;
  if (confirm)
    Sound(PAUSE_SOUND_SELECT);
  const int move = (Pressed() & K_DOWN) ? 1 : (Pressed() & K_UP) ? -1 : 0;
  // A reference, so each change of step is stored in the overlay, and a change made by AutosaveOff
  // is seen here too.
  int& step = o.autosaveStep;
  // A card pulled out during the countdown counts as a failed save, which waits for CROSS instead
  // of going to the no-card page.
  if (step == AUTOSAVE_SAVING && o.countdown > 0 && !mcIsPresent(0))
    step = AUTOSAVE_SAVE_FAILED;
  switch (step)
  {
  case AUTOSAVE_NO_CARD:
    // Inserting a card is enough to go on, and the checks below look at it in the same call. CROSS
    // without a card gives up the autosave.
    if (mcIsPresent(0))
      step = AUTOSAVE_SAVING;
    else if (confirm)
      AutosaveOff();
    break;
  case AUTOSAVE_UNFORMATTED:
    // The first frame of the question only places the cursor, on row 3, the No. A CROSS in that
    // same frame therefore answers No.
    if (o.selection == 0)
      o.selection = 3;
    else
      MoveAnswers(move);
    if (confirm)
    {
      // Row 3 is the No line of the page and row 4 the Yes line.
      step = o.selection == 3 ? AUTOSAVE_WILL_BE_DISABLED : AUTOSAVE_FORMATTING;
      o.selection = 0;
    }
    break;
  case AUTOSAVE_FORMATTING:
    if (o.countdown > 0)
    {
      // The formatting message stays up while this counts down. The card is formatted in the first
      // call that finds 0, and the count then starts again for the save.
      --o.countdown;
      if (!mcIsPresent(0))
        step = AUTOSAVE_FORMAT_FAILED;
    }
    else
    {
      o.countdown = SAVE_COUNTDOWN;
      step = FormatCard() ? AUTOSAVE_SAVING : AUTOSAVE_FORMAT_FAILED;
    }
    break;
  case AUTOSAVE_FORMAT_FAILED:
  case AUTOSAVE_SAVE_FAILED:
    if (confirm)
    {
      // CROSS tries the save again in both cases. A card that is still unformatted is sent back to
      // the question by the checks below.
      step = AUTOSAVE_SAVING;
      o.countdown = SAVE_COUNTDOWN;
    }
    break;
  case AUTOSAVE_NO_ROOM:
  case AUTOSAVE_WRONG_CARD:
  case AUTOSAVE_WILL_BE_DISABLED:
    if (confirm)
      AutosaveOff();
    break;
  case AUTOSAVE_OVERWRITE:
  case AUTOSAVE_CARD_CHANGED:
    // The overwrite question starts on row 4, the Yes; the changed-card question starts on row 3,
    // the No.
    if (o.selection == 0)
      o.selection = step == AUTOSAVE_OVERWRITE ? 4 : 3;
    else
      MoveAnswers(move);
    if (confirm)
    {
      if (o.selection == 3)
        AutosaveOff();
      else
      {
        // Remembers the Yes, as the check below would otherwise ask the same question again.
        o.overwriteConfirmed = 1;
        step = AUTOSAVE_SAVING;
      }
      o.selection = 0;
    }
    break;
  default:
    break;
  }

  // Comes before the card checks, so with autosave switched off the game is left without waiting
  // for a card.
  if (!Autosave())
  {
    Leave();
    return;
  }
  if (!o.cardResynced)
  {
    // Done once per exit: 200 rounds of refresh and sync bring the card state up to date before it
    // is first judged. Later calls refresh it once each.
    RestoreWatchedStatus();
    for (int i = 0; i < 200; ++i)
    {
      mcRefreshStatus();
      mcSync(1);
    }
    o.cardResynced = 1;
  }
  else
  {
    mcRefreshStatus();
  }
  // A failure stays on the screen until CROSS. Without this return, the checks below could replace
  // the message in the same call.
  if (step == AUTOSAVE_SAVE_FAILED || step == AUTOSAVE_FORMAT_FAILED)
    return;
  if (!mcIsPresent(0))
  {
    o.selection = 0;
    step = AUTOSAVE_NO_CARD;
    return;
  }
  if (!mcIsFormatted(0))
  {
    // These two steps follow from the answer to the format question, so an unformatted card must
    // not bring the question back over them.
    if (step != AUTOSAVE_WILL_BE_DISABLED && step != AUTOSAVE_FORMATTING)
      step = AUTOSAVE_UNFORMATTED;
    return;
  }
  // Runs until the card is accepted, either because it has not changed or because the player said
  // Yes. While the card counts as changed, the question is set again in each call.
  if (!o.overwriteConfirmed)
  {
    const bool changed = mcCardChanged(0) != 0;
    if (changed)
      step = mcHasGameSave(0) ? AUTOSAVE_OVERWRITE : AUTOSAVE_CARD_CHANGED;
    else
    {
      o.overwriteConfirmed = 1;
      step = AUTOSAVE_SAVING;
    }
    return;
  }
  // The type and the room are checked in each call before the countdown goes on, so a card that
  // fails here is not written to.
  if (CardWrongType())
  {
    step = AUTOSAVE_WRONG_CARD;
    return;
  }
  if (CardLacksRoom())
  {
    step = AUTOSAVE_NO_ROOM;
    return;
  }
  // Only the saving step goes past this point; a step that waits for an answer ends here.
  if (step != AUTOSAVE_SAVING)
    return;
  if (o.countdown > 0)
  {
    --o.countdown;
    return;
  }
  if (!SaveToCard())
  {
    step = AUTOSAVE_SAVE_FAILED;
    return;
  }
  Leave();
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
  // Rows go down the screen while y counts up from the bottom, so a higher selection gives a
  // smaller y. With top 300, selection 2 gives y = 240, a bar from 240 to 270, which is 178 to 208
  // counted from the top.
  const float y = top - 30.0f * static_cast<float>(selection);
  // The bar's corners are given upward from the bottom edge.
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  pause_DrawPicture(&pause_Bar, 100, y, 520, y + 30, mode);
#else
  // The top-down rows are 448 - y.
  pause_DrawPicture(pause_Bar, 100, 448 - (y + 30), 520, 448 - y, mode);
#endif
}

void DrawMenu()
{
  const bool racing = RaceRunning();
  // Moves the bar off the greyed EXIT RACE row when no race runs, as MenuPage does before it acts.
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

// Serves both questions; only the title and the wording depend on the page.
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

// Each step's lines: x, line height, text (a "%s" takes the slot name "1-A" or "1"), and the
// scale from that line on.
struct LeavingLine
{
  int step;
  float scale;
  float x, y;
  const char* text;
};
constexpr float L0 = 100, L1 = 130, L2 = 160, L3 = 190, L4 = 230, L5 = 262;
// The lines of a step are drawn independently, each with its own scale and place. The answer lines
// stand at L4 and L5, where the bar falls for selections 3 and 4, so moving them means changing
// the bar's top in DrawLeaving as well.
const LeavingLine LEAVING_LINES[] = {
    {AUTOSAVE_NO_CARD, 0.8f, 120, L1, "No memory card"},
    {AUTOSAVE_NO_CARD, 0.8f, 120, L2, "(8MB)(for PlayStation~2) in"},
    {AUTOSAVE_NO_CARD, 0.8f, 120, L3, "MEMORY CARD slot %s. If you"},
    {AUTOSAVE_NO_CARD, 0.8f, 120, L4 - 10, "continue, auto-save will be disabled."},
    {AUTOSAVE_NO_CARD, 0.8f, 360, 340, "X CONTINUE"},
    {AUTOSAVE_SAVING, 0.8f, 120, L1, "Autosaving data. Do not remove"},
    {AUTOSAVE_SAVING, 0.8f, 120, L2, "memory card (8MB)(for PlayStation~2),"},
    {AUTOSAVE_SAVING, 0.8f, 120, L3, "controller, or reset/switch off the"},
    {AUTOSAVE_SAVING, 0.8f, 120, L4 - 10, "console."},
    {AUTOSAVE_UNFORMATTED, 0.82f, 110, L0, "Memory card (8MB)(for PlayStation~2) in"},
    {AUTOSAVE_UNFORMATTED, 0.82f, 110, L1, "MEMORY CARD slot %s is unformatted,"},
    {AUTOSAVE_UNFORMATTED, 0.82f, 110, L2, "Format memory card"},
    {AUTOSAVE_UNFORMATTED, 0.82f, 110, L3, "(8MB)(for PlayStation~2)?"},
    {AUTOSAVE_UNFORMATTED, 1.0f, 310, L4, "No"},
    {AUTOSAVE_UNFORMATTED, 1.0f, 300, L5, "Yes"},
    {AUTOSAVE_UNFORMATTED, 1.0f, 400, 340, "X SELECT"},
    {AUTOSAVE_FORMATTING, 0.8f, 120, L1, "Formatting memory card"},
    {AUTOSAVE_FORMATTING, 0.8f, 120, L2, "(8MB)(for PlayStation~2)"},
    {AUTOSAVE_FORMATTING, 0.8f, 120, L3, "in MEMORY CARD slot %s"},
    {AUTOSAVE_FORMATTING, 0.8f, 120, L4, "Please wait..."},
    {AUTOSAVE_FORMAT_FAILED, 0.8f, 120, L1, "Format failed! Check memory card"},
    {AUTOSAVE_FORMAT_FAILED, 0.8f, 120, L2, "(8MB)(for PlayStation~2) in MEMORY CARD"},
    {AUTOSAVE_FORMAT_FAILED, 0.8f, 120, L3, "slot %s and please try again."},
    {AUTOSAVE_FORMAT_FAILED, 0.8f, 400, 340, "X CONTINUE"},
    {AUTOSAVE_NO_ROOM, 0.8f, 120, L0, "Insufficient free space on memory card"},
    {AUTOSAVE_NO_ROOM, 0.8f, 120, L1, "(8MB)(for PlayStation~2) in MEMORY CARD"},
    {AUTOSAVE_NO_ROOM, 0.8f, 120, L2, "slot %s. Corvale Arcade "},
    {AUTOSAVE_NO_ROOM, 0.8f, 120, L3, "Trovelle3 requires (196)KB of free "},
    {AUTOSAVE_NO_ROOM, 0.8f, 120, L4 - 10, "space to save all game data. If you"},
    {AUTOSAVE_NO_ROOM, 0.8f, 120, L4 + 20, "continue, auto-save will be disabled."},
    {AUTOSAVE_NO_ROOM, 0.8f, 400, 340, "X CONTINUE"},
    {AUTOSAVE_WRONG_CARD, 1.0f, 120, L1, "Your memory card is not the type of"},
    {AUTOSAVE_WRONG_CARD, 1.0f, 120, L2, "(8MB)(for PlayStation~2),if you "},
    {AUTOSAVE_WRONG_CARD, 1.0f, 120, L3, "continue,auto-save will be disabled."},
    {AUTOSAVE_WRONG_CARD, 1.0f, 400, 340, "X CONTINUE"},
    {AUTOSAVE_OVERWRITE, 1.0f, 108, L1, "Scores and settings have changed, "},
    {AUTOSAVE_OVERWRITE, 1.0f, 108, L2, "Overwrite previous scores and "},
    {AUTOSAVE_OVERWRITE, 1.0f, 108, L3, "settings?"},
    {AUTOSAVE_OVERWRITE, 1.0f, 200, L4, "No,disable auto-save"},
    {AUTOSAVE_OVERWRITE, 1.0f, 200, L5, "Yes"},
    {AUTOSAVE_CARD_CHANGED, 0.8f, 108, L1, "The memory card (8MB)(for PlayStation?2)"},
    {AUTOSAVE_CARD_CHANGED, 0.8f, 108, L2, "in MEMORY CARD slot %s has changed."},
    {AUTOSAVE_CARD_CHANGED, 0.8f, 108, L3, "Do you still wish to save?"},
    {AUTOSAVE_CARD_CHANGED, 0.8f, 200, L4 + 3, "No,disable auto-save"},
    {AUTOSAVE_CARD_CHANGED, 0.8f, 200, L5, "Yes"},
    {AUTOSAVE_WILL_BE_DISABLED, 0.82f, 110, L1, "If you continue, auto-save will be"},
    {AUTOSAVE_WILL_BE_DISABLED, 0.82f, 110, L2, "disabled."},
    {AUTOSAVE_WILL_BE_DISABLED, 1.0f, 380, 340, "X CONTINUE"},
    {AUTOSAVE_SAVE_FAILED, 0.8f, 120, L1, "Save failed! Check memory card"},
    {AUTOSAVE_SAVE_FAILED, 0.8f, 120, L2, "(8MB)(for PlayStation~2) in MEMORY CARD"},
    {AUTOSAVE_SAVE_FAILED, 0.8f, 120, L3, "slot %s and please try again."},
    {AUTOSAVE_SAVE_FAILED, 0.8f, 400, 340, "X CONTINUE"},
};

void DrawLeaving()
{
  if (o.autosaveStep == AUTOSAVE_NONE)
    return;
  fontSetScale(0.8f, 0.8f);
  Text(106, 45, "AUTO SAVE");
  // With top 270, selection 3 puts the bar 238 to 268 from the top, beside the line at L4 (230).
  // Selection 4 puts it 30 lower, beside L5 (262).
  if (o.selection != 0)
    Bar(o.selection, 270, 1);
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  const bool multitap = g_padMultitapConnected != 0;
#else
  const bool multitap = mcMultitap != 0;
#endif
  const char* slot = multitap ? "1-A" : "1";
  for (const LeavingLine& line : LEAVING_LINES)
  {
    if (line.step != o.autosaveStep)
      continue;
    fontSetScale(line.scale, line.scale);
    // "%s" stands for the slot name.
    char text[64];
    // The text is joined from the part before the mark, the slot name and the part after its two
    // characters: "slot %s. If you" becomes "slot 1-A. If you" with a multitap. The table's text
    // is passed as data, never as the format.
    const char* mark = std::strstr(line.text, "%s");
    if (mark)
      std::snprintf(text, sizeof text, "%.*s%s%s", static_cast<int>(mark - line.text), line.text,
                    slot, mark + 2);
    else
      std::snprintf(text, sizeof text, "%s", line.text);
    // '~' stands for the font's small-superscript glyph; the hints' X is the CROSS glyph.
    for (char* c = text; *c; ++c)
      if (*c == '~')
        *c = '\x7f';
    // Only a line that begins with "X " is a button hint, so an X elsewhere in a text stays a
    // letter.
    if (std::strncmp(text, "X ", 2) == 0)
      text[0] = '\x80';
    Text(line.x, line.y, text);
  }
}
void DrawControls()
{
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  // Opening the overlay sets the number to 0, which shows the title prompt's picture. After a
  // return from this page the number follows the pad configuration.
  TexRecord* picture = o.controlsPicture == 0 ? &titleprompt_PadPicture : &pause_PadPicture2;
  pause_DrawPicture(picture, 100, 180, 500, 350, 1);
#else
  pause_DrawPicture(pause_PadPicture, 100, 448 - 350, 500, 448 - 180, 1);
#endif
}
} // namespace

#if PORT_PROGRAM == PORT_PROGRAM_KESH
void pause_LoadTextures()
{
  // The background's coordinates are clamped to the picture.
  tex_LoadPicture(&titleprompt_Panel);
  titleprompt_Panel.drawFlags |= TEXD_CLAMP_BOTH;
  tex_LoadPicture(&pause_Bar);
  tex_LoadPicture(&titleprompt_PadPicture);
  tex_LoadPicture(&pause_PadPicture2);
  o.texturesLoaded = 1;
}

void pause_DrawPicture(TexRecord* picture, float x0, float y0, float x1, float y1, int mode)
{
  // A picture that is not loaded is skipped without a message.
  if (!picture || !picture->image)
    return;
  // Mode 0 ignores the second corner and draws the picture at its own size. Mode 4 draws at half
  // opacity, and the other modes stretch the picture between the corners at full opacity.
  if (mode == 0)
  {
    x1 = x0 + picture->width;
    y1 = y0 + picture->height;
  }
  const float alpha = mode == 4 ? 128.0f : 255.0f;
  PictureCorner from{}, to{};
  from.x = x0;
  from.y = y0;
  to.x = x1;
  to.y = y1;
  for (PictureCorner* c : {&from, &to})
  {
    c->red = c->green = c->blue = 255;
    c->alpha = alpha;
  }
  to.u = to.v = 1;
  rend_DrawPicture(picture, &from, &to);
}

// Draws the panel behind the overlay's texts; no offset is changed here. The coordinates count up
// from the bottom edge.
void pause_ApplyScreenOffset()
{
  pause_DrawPicture(&titleprompt_Panel, 80, 75, 540, 400, 1);
}
#else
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
  // Full opacity is 128 on this scale, so mode 4 gives half, the same look as 128 of 255 in the
  // car racer.
  const float alpha = mode == 4 ? 64 : 128;
  SprVertex from{x0, y0, 0, 128, 128, 128, alpha, 0, 0};
  SprVertex to{x1, y1, 0, 128, 128, 128, alpha, 1, 1};
  sprDrawTexSprite(picture, &from, &to);
}

void pause_ApplyScreenOffset()
{
  // The same panel with rows counted from the top: 448 - 400 = 48 down to 448 - 75 = 373.
  pause_DrawPicture(titleprompt_Panel, 80, 448 - 400, 540, 448 - 75, 1);
}
#endif

// Runs one frame of the overlay, and the order of its steps matters. A missing controller comes
// first and blocks everything else, then the opening, then a pending race exit, then START as the
// way out, and last the input of the current page. The result is 1 on every path.
int pause_Update()
{
  if (WatchControllers())
    return 1;
  if (!IsActive())
  {
    if (!MayOpen())
      return 1;
    // Ports in order: the highest that pressed START owns the overlay.
    int owner = -1;
    for (int port = 0; port < PADQ_PORTS; ++port)
      if (PortPressed(port) & K_START)
        owner = port;
    if (owner < 0)
      return 1;
    SetActive(1);
    // From here until the overlay closes, only this port's buttons are read.
    o.ownerPort = owner;
    o.page = PAUSE_PAGE_MENU;
    Freeze();
    // Editing starts from the level in use, so the first step on the screen size page does not
    // jump.
    o.editLevel = o.storedLevel;
    o.controlsPicture = 0;
    Sound(PAUSE_SOUND_OPEN);
    // Returning here keeps the START that opened the overlay from reaching the test below, which
    // would close it in the same call.
    return 1;
  }
  if (RunPendingExitRace())
    return 1;
  if (o.page != PAUSE_PAGE_LEAVING && !o.startBlocked && (Pressed() & K_START))
  {
    // An open question has to be ended too, as Close and Resume do not do that.
    if (o.page == PAUSE_PAGE_EXIT_RACE || o.page == PAUSE_PAGE_EXIT_GAME)
      ExitConfirm(0, 0);
    Close();
    Resume();
    // Discards a screen size that was being tried out but not confirmed.
    fade_SetLevel(o.storedLevel);
    o.editLevel = o.storedLevel;
    o.controlsPicture = PadConfigPicture();
    Sound(PAUSE_SOUND_SELECT);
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
      Sound(PAUSE_SOUND_BACK);
      o.page = PAUSE_PAGE_MENU;
      o.controlsPicture = PadConfigPicture();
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

// Draws what pause_Update decided, on top of the panel. The missing-controller screen replaces the
// page even when the overlay is open, and the page shows again when that state ends.
void pause_DrawOverlay()
{
  if (!IsActive() && !Removed())
    return;
  pause_ApplyScreenOffset();
  if (Removed())
  {
    ctrl_RemovedScreen(PadsNeeded());
    return;
  }
  // Sets white for the pages that do not choose a colour of their own.
  fontSetColour(255, 255, 255, 255);
  switch (o.page)
  {
  case PAUSE_PAGE_MENU:
    DrawMenu();
    break;
  case PAUSE_PAGE_CONTROLS:
    DrawControls();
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
