// pause.h -- the pause overlay of the port programs: opened with START while the game allows
// it, it freezes the game and offers RESUME, CONTROLS (the controller picture), SCREEN SIZE,
// EXIT RACE and EXIT GAME (back to the launcher); it also shows the controller-removed screen
// while a needed controller is missing. The boat racer's build reaches its game through the
// hooks below; the car racer's calls its game's modules directly.
#pragma once

#include <cstdint>

#include "port/port_program.h"

// Pages.
enum PausePage : int32_t
{
  PAUSE_PAGE_NONE = 0,
  PAUSE_PAGE_MENU = 1,
  PAUSE_PAGE_CONTROLS = 2,
  PAUSE_PAGE_SCREEN_SIZE = 3,
  PAUSE_PAGE_EXIT_RACE = 4,
  PAUSE_PAGE_EXIT_GAME = 5,
  PAUSE_PAGE_LEAVING = 6,
};

// Menu rows of page 1; the questions' answers are rows 2 (YES) and 3 (NO).
enum PauseRow : int32_t
{
  PAUSE_ROW_RESUME = 0,
  PAUSE_ROW_CONTROLS = 1,
  PAUSE_ROW_SCREEN_SIZE = 2,
  PAUSE_ROW_EXIT_RACE = 3,
  PAUSE_ROW_EXIT_GAME = 4,
  PAUSE_ROW_YES = 2,
  PAUSE_ROW_NO = 3,
};

// Steps of the leaving page: the autosave's card checks, questions and failures.
enum AutosaveStep : int32_t
{
  AUTOSAVE_NONE = 0, // nothing but the background
  AUTOSAVE_NO_CARD = 1,
  AUTOSAVE_SAVING = 2,
  AUTOSAVE_UNFORMATTED = 3,
  AUTOSAVE_FORMATTING = 4,
  AUTOSAVE_FORMAT_FAILED = 6,
  AUTOSAVE_NO_ROOM = 7,
  AUTOSAVE_WRONG_CARD = 8,
  AUTOSAVE_OVERWRITE = 9,
  AUTOSAVE_CARD_CHANGED = 10,
  AUTOSAVE_WILL_BE_DISABLED = 13,
  AUTOSAVE_SAVE_FAILED = 14,
};

struct PauseOverlay
{
  int32_t active;          // 1 while the overlay is open
  int32_t ownerPort;       // the port that opened it; only it drives the overlay
  int32_t page;            // PausePage
  int32_t selection;       // menu row, or the answer on the question pages
  int32_t exitRacePending; // 2 from the YES to EXIT RACE until the exit runs next frame
  int32_t storedLevel;     // committed screen-size level, -100..100
  int32_t editLevel;       // level shown while the screen-size page is open
  int32_t controlsPicture; // 0 shows the first controller picture, else the second
  int32_t optionsPacked;   // the option records went into the hand-off block
  int32_t exitInProgress;  // set on entering the leaving page
  int32_t startBlocked;    // set on entering the leaving page: START no longer closes
  int32_t texturesLoaded;
  int32_t autosaveStep;       // AutosaveStep on the leaving page
  int32_t countdown;          // frames the saving (or formatting) page stays before the card work
  int32_t overwriteConfirmed; // the card checks passed, or the player answered Yes
  int32_t cardResynced;       // the first autosave frame refreshed the card state
};
extern PauseOverlay pause_Overlay;
#if PORT_PROGRAM != PORT_PROGRAM_KESH
// The option words the start-up keeps for the overlay after the title stage (the overlay packs
// them into the hand-off block when the game is left). The car racer's are its game's.
extern int32_t pause_Vibration;
extern int32_t pause_Autosave;
#endif

// The overlay's sounds: opening, a selection, going back and a cursor move.
enum PauseSound : int32_t
{
  PAUSE_SOUND_OPEN = 0,
  PAUSE_SOUND_SELECT = 1,
  PAUSE_SOUND_BACK = 2,
  PAUSE_SOUND_CURSOR = 3,
};

#if PORT_PROGRAM == PORT_PROGRAM_KESH
#include "car/core/tex.h"

// The overlay's UI pictures besides the title prompt's two (its background "pgtex" and the first
// controller picture "padkesh1"): the highlight bar "opbar" and the second controller picture
// "padkesh2". One not loaded is not drawn.
extern TexRecord pause_Bar;
extern TexRecord pause_PadPicture2;

// Loads the four pictures ("pgtex" with its coordinates clamped); called by the start-up.
void pause_LoadTextures();
#else
// The overlay's pictures, as texture-table indices (-1 until loaded): the highlight bar "opbar"
// and the controller picture "padzelvo2" (the background "pgtex" is the title prompt's panel).
extern int pause_Bar;
extern int pause_PadPicture;

// Loads "opbar" and the controller picture; called by the start-up after the title stage.
void pause_LoadTextures();
#endif
// Once per frame: the controller watch and the overlay's logic. True when the game's draw
// function may run this frame.
int pause_Update();
// Once per frame after the game's draw: the open page, or the controller-removed screen.
void pause_DrawOverlay();
// Draws the overlay's background into its frame (behind the controller-removed screen).
void pause_ApplyScreenOffset();
#if PORT_PROGRAM == PORT_PROGRAM_KESH
// Draws a picture into (x0, y0)-(x1, y1) of the 640 x 448 frame, y measured upward from its
// bottom edge; mode 0 takes the picture's own size from (x0, y0), mode 4 draws at half alpha.
void pause_DrawPicture(TexRecord* picture, float x0, float y0, float x1, float y1, int mode);

// ---------------------------------------------------------------------------------------------
// What the car racer's overlay calls of modules of its own that have no header yet: the card in
// slot 1 (card is 0) and its two save files, and the in-race menu with its settings screens.
// The overlay's open flag is the game's g_pauseMenuOpen; the controller-removed flags are the
// game frame's g_padsMissing and g_pausedForPads.
// ---------------------------------------------------------------------------------------------
int mcIsPresent(int card);
int mcIsFormatted(int card);
// The card holds this program's save file.
int mcHasGameSave(int card);
// The card is another than the one seen at start-up.
int mcCardChanged(int card);
// 0 for a card that is not this console's memory card.
int mcIsFull(int card);
// 1 when the card lacks the room for the compilation's shared save files.
int mcHasRoom(int card);
// Formats the card: 1 on success.
int mcCheckFormatted(int card);
// The slot record takes back its status bytes from the card watch's last-seen copy.
void mcRestoreWatchedStatus(int card);
// Writes the hand-off block's option file (0) or this program's save (2): -1 on a failure.
int handoffSaveToCard(int file);
void optscr_Free();
void audioscr_Free();
void dispscr_Free();
void inrace_FreePage();
void inrace_CreatePage();
#else
// Draws a picture into (x0, y0)-(x1, y1) of the 640 x 448 layout, y measured from the top;
// mode 0 takes the picture's own size from (x0, y0), mode 4 draws at half alpha.
void pause_DrawPicture(int picture, float x0, float y0, float x1, float y1, int mode);
#endif

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
// ---------------------------------------------------------------------------------------------
// What the boat racer's overlay calls of the game (its pause hooks, state manager and exits).
// ---------------------------------------------------------------------------------------------
// Whether the overlay may open now.
int pause_IsAllowed();
// The game's paused flag (the game clock stands still while it is set).
void pause_SetPaused(int paused);
int pause_IsPaused();
// Pausing (1) or resuming (0): sound, vibration and pads by mode.
void pause_OnPause(int pausing);
// The exit question opens (1) or closes (0); keepMuted leaves the sound off (the race is left).
void pause_OnExitConfirm(int open, int keepMuted);
// Back to the remembered pause-allowed value (the controller-removed screen ends).
void pause_RestoreAllow();
// Non-zero while a race runs (EXIT RACE is offered only then).
int pause_RaceRunning();
// The number of controllers the game needs now (1, or 2 in a two-player game).
int pause_PadsNeeded();
void pause_PlaySound(int sound);
// Ends the race from the overlay.
void race_End(int reason, int arg);
// Leaves for the launcher (packs nothing itself).
void attract_ExitToLauncher();
// Puts the game's settings record into the save image; called before each card write.
void menu_StoreSettings();
#endif
