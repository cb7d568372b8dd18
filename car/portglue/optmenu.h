// optmenu.h -- the port options menu that the title stage opens: the page list over its
// animated background, the settings pages (game settings, controller set-up, reset scores,
// autosave), the save and load pages on the card in slot 1, and the bonus viewer (bonus.h).
// The menu edits the calling program's option record in place.
#pragma once

#include <cstdint>

#include "port/port_program.h"

#if PORT_PROGRAM == PORT_PROGRAM_KESH
#include "car/core/tex.h"
#endif

struct GameOptionInfo;

// The games' titles in the menu's title table by game index (0 the boat racer, 1 the car
// racer, 2 the truck racer, 3-8 the others); "" outside it.
const char* optmenu_Title(int game);

// Pages of the menu.
enum OptionsPage : int32_t
{
  OPTIONS_PAGE_NONE = -1, // before the first reset
  OPTIONS_PAGE_LIST = 0,
  OPTIONS_PAGE_GAME_SETTINGS = 1,
  OPTIONS_PAGE_CONTROLLER = 2,
  OPTIONS_PAGE_SAVE = 3,
  OPTIONS_PAGE_LOAD = 4,
  OPTIONS_PAGE_RESET_SCORES = 5,
  OPTIONS_PAGE_AUTOSAVE = 6,
  OPTIONS_PAGE_BONUS = 7,
};

// Statuses of the save and load pages' card work (the message shown).
enum OptionsCardStatus : int32_t
{
  OPTIONS_CARD_UNCHECKED = -1,
  OPTIONS_CARD_UNFORMATTED = 0, // load: unformatted; save: the format question
  OPTIONS_CARD_FORMAT_DECLINED = 1,
  OPTIONS_CARD_FORMATTING = 2,
  OPTIONS_CARD_FORMAT_FAILED = 4,
  OPTIONS_CARD_SAVING = 5,
  OPTIONS_CARD_NO_CARD = 6,
  OPTIONS_CARD_NO_ROOM = 7,
  OPTIONS_CARD_NO_DATA = 8,
  OPTIONS_CARD_LOADING = 9,
  OPTIONS_CARD_FAILED = 10, // load failed or save failed
};

// Steps of a page: the confirmation's answers, the card work, the success message, finished.
constexpr int32_t OPTIONS_STEP_DONE = -1;
constexpr int32_t OPTIONS_STEP_CARD = 2;
constexpr int32_t OPTIONS_STEP_SUCCESS = 3;
// Frames a working message stays up; the card work runs in the frame after them.
constexpr int32_t OPTIONS_WORK_FRAMES = 41;

// The menu's state, one per program, kept between visits.
struct OptionsMenu
{
  int32_t page;           // OptionsPage
  int32_t cursor;         // highlighted visible row, 0 at the first visible row
  int32_t step;           // the open page's sub-state; -1: the page is to be left
  int32_t value1, value2; // values the game settings and controller pages edit
  int32_t bgFrame;        // background picture 0-30
  float bgTime;           // clock of the last background change
  int32_t resetDone;      // the reset scores page shows its success message
  int32_t loadStatus, loadFrames;
  int32_t loadReadFailed; // the no-valid-data message came from a failed read: it stays
  int32_t saveStatus, saveFrames, formatChoice;
};
extern OptionsMenu optmenu_State;

// The menu's pictures as texture-table indices (-1 until loaded): panel "opback", bar "opbar",
// arrow "oparrow", the controller pictures (kept consecutive) and the 31 background frames
// (which the title prompt draws too).
extern int optmenu_Panel;
extern int optmenu_Bar;
extern int optmenu_Arrow;
extern int optmenu_PadPictures[2];
constexpr int OPTIONS_BACKGROUND_FRAMES = 31;
#if PORT_PROGRAM == PORT_PROGRAM_KESH
// The car racer's background frames are UI pictures ("op\\back0000" to "op\\back0030"), named
// and loaded with the menu's pictures; a frame not loaded is not drawn.
extern TexRecord optmenu_Background[OPTIONS_BACKGROUND_FRAMES];
#else
extern int optmenu_Background[OPTIONS_BACKGROUND_FRAMES];
#endif

// The menu to its page list: cursor 0, the background timer now, the bonus viewer's timer.
void optmenu_Reset();
// Loads the menu's pictures, then the bonus viewer's (inside the title stage's linear load).
void optmenu_LoadTextures();
// One frame of the menu for game (0-8) on its option record: 1 in the frame the player
// leaves it from the page list, else 0.
int optmenu_Run(int game, GameOptionInfo* options);
// Frees the menu's pictures and the bonus viewer's after the title stage.
void optmenu_FreeTextures();
// 1 while the save or load page is open (the title stage's controller check waits for it).
int optmenu_IsOpen();

// Opens the page of list row 0-6 (other rows only clear the card flag).
void optmenu_EnterPage(int row, GameOptionInfo* options);
// Drawing steps of the frame and the pages.
void optmenu_DrawList(int highlight, int firstRow, const GameOptionInfo* options);
void optmenu_DrawBackground();
void optmenu_DrawAcceptCancel();
void optmenu_DrawSelectBack();
// The pages, one frame each: non-zero when the page is finished.
int optmenu_GameSettingsPage(int game, GameOptionInfo* options);
int optmenu_VibrationPage(int game, GameOptionInfo* options);
int optmenu_SavePage(int game, GameOptionInfo* options);
int optmenu_LoadPage(int game, GameOptionInfo* options);
int optmenu_ResetScoresPage(int game, GameOptionInfo* options);
int optmenu_AutosavePage(int game, GameOptionInfo* options);

// Writes value into the autosave word of every option record: the hand-off block's nine and
// the record the menu runs on.
void optmenu_SetAllAutosave(int value);
// Kind 1 the cursor sound, 2 select, 4 back; any other kind plays nothing.
void optmenu_PlayMenuSound(int kind);

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
// ---------------------------------------------------------------------------------------------
// What the boat racer's menu calls of the game: its pad word, stick step and sound call, and
// the settings record stored before each card write. The program links them; tests fake them.
// ---------------------------------------------------------------------------------------------
// Pad 0's pad-word bits let go this frame (the game's controls).
uint32_t optmenu_GamePadReleased();
// Pad 0's stick step: 1 up, -1 down, 0.
int controls_StickStep(int pad);
int audio_Call(int id, int volume, int pan, int channel, int priority);
void menu_StoreSettings();
#elif PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// What the truck racer's menu calls of the game before a card write: its save image packed
// into the hand-off block; 0 when it does not fit (nothing is then written).
int optmenu_StoreSettings();
// After a load put the card's save into the block: the game reads its files from it.
void optmenu_TakeLoadedSave();
#endif
