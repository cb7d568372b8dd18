// menu.h -- the front end's menus: the main menu, the volume screen, the track selection and the
// boat selection as one module with one state. The state manager enters each screen, feeds it
// one update and one draw a frame and polls it for a confirmed choice; the module owns the
// selection tables, the navigation and its sounds, the locks, the two-player flag and the boat
// scene's bookkeeping. The selection screens' loading, scene and drawing (menu_select*) and the
// high-score screen's initials entry build on the tables and helpers declared here.
// Main thread only.
#pragma once

#include <cstdint>

struct RacerRecord;
struct WorldOb;

constexpr int MENU_TRACK_ENTRIES = 12;
constexpr int MENU_BOAT_ENTRIES = 13;
constexpr int MENU_MAIN_ITEMS = 4;
constexpr int MENU_VOLUME_ITEMS = 3;
constexpr int MENU_SLIDERS = 2;

// Screens (the state manager's front-end stages, statemgr.h): even live, odd confirmed.
enum : int32_t
{
  MENU_SCREEN_TRACKS = 0,
  MENU_SCREEN_TRACK_CHOSEN = 1,
  MENU_SCREEN_BOATS = 2,
  MENU_SCREEN_BOAT_CHOSEN = 3,
  MENU_SCREEN_MAIN = 4,
  MENU_SCREEN_MAIN_CHOSEN = 5,
  MENU_SCREEN_VOLUME = 6,
  MENU_SCREEN_VOLUME_LEFT = 7,
};

// Directions of the stick and button tests.
enum : int32_t
{
  MENU_LEFT = 0,
  MENU_RIGHT = 1,
  MENU_UP = 2,
  MENU_DOWN = 3,
};

// Main-menu item values and volume item indices.
enum : uint32_t
{
  MENU_ITEM_HISCORES = 0,
  MENU_ITEM_ONE_PLAYER = 1,
  MENU_ITEM_TWO_PLAYERS = 2,
  MENU_ITEM_OPTIONS = 3,
  MENU_VOLUME_MUSIC = 0,
  MENU_VOLUME_EFFECTS = 1,
  MENU_VOLUME_DONE = 2,
};

// A loaded wrapper object drawn as a sprite (obsys_Load's result).
using MenuObject = void;

// One of the 12 track entries, in display order.
struct TrackSelectEntry
{
  uint8_t unlocked;     // may be highlighted
  uint8_t selected;     // is the highlighted one
  uint8_t variantCount; // 2 for entry 2, else 1; not read by the menus
  uint8_t variant;      // which of the paired fields is in use (always 0)
  int16_t id[2];        // track number, second slot -1
  uint16_t group;       // difficulty group 1..4
  uint16_t index;       // position in the array 0..11
  uint32_t nameSound[2];
  MenuObject* picture[2];
  MenuObject* icon[2];    // group-coloured icon, normal (H2)
  MenuObject* iconLit[2]; // highlighted form (H1)
  MenuObject* namePlate[2];
  MenuObject* frameShadow;
  MenuObject* nameShadow;
  float x, y;
};

// One of the 13 boat entries, in ring order.
struct BoatSelectEntry
{
  uint8_t unlocked, selected, variantCount, variant;
  int16_t id[2];  // boat number 0..12
  uint16_t group; // boat class 0..3
  uint16_t index; // ring position 0..12
  RacerRecord* racer[2];
  WorldOb* worldOb[2];
  void* physics[2];
  uint32_t nameSound[2];
  MenuObject* icon[2];
  MenuObject* iconShadow[2];
  MenuObject* namePlate[2];
  float x, y;
};

struct MainMenuItem
{
  uint32_t enabled;
  uint32_t selected;
  uint32_t value; // MENU_ITEM_*
  MenuObject* icon;
  float x, y;
};

struct VolumeItem
{
  uint32_t selected;
  uint32_t index; // MENU_VOLUME_*
  float x, y;
  float scale; // 0.9
  float alpha; // 1.0
  MenuObject* label;
};

struct MenuSlider
{
  float x, y;
  float value; // 0..1
  MenuObject* bar;
  MenuObject* knob;
};

// The module's state (one instance).
struct MenuState
{
  int32_t active;       // a screen's scene loaded and the screen is live
  int32_t inputEnabled; // navigation accepted (menu_SetInputEnabled)
  int32_t screen;       // MENU_SCREEN_*
  TrackSelectEntry* currentTrack;
  BoatSelectEntry* currentBoat;
  MainMenuItem* currentMainItem;
  VolumeItem* currentVolumeItem;
  int32_t blink;             // highlight phase: on at every move, toggled every fourth update
  uint32_t frameCount;       // updates since the screen was entered
  uint32_t pendingNameDelay; // 0 none queued, else counts up to 9
  uint32_t pendingNameSound; // game sound id of the queued name call
  float fireLevel;           // 0..1.1, flames of the hardest group
  float progress;            // transition value handed in with each update
  int32_t context;           // the state manager's word, never changed here
  uint16_t orbitAngle;       // boat-scene camera angle
  int32_t stickRepeat;       // stick auto-repeat counter of all directions and players
  float volumeAtEntry[2];    // music, effects slider values at the volume screen's entry
  int32_t mainGroup;         // main-menu highlight group: 0 high scores, 1 players, 2 options
  int32_t confirmingPlayer;  // the player of the last successful menu_CheckConfirm
};

extern MenuState menu_State;
extern TrackSelectEntry menu_TrackEntries[MENU_TRACK_ENTRIES];
extern BoatSelectEntry menu_BoatEntries[MENU_BOAT_ENTRIES];
extern MainMenuItem menu_MainItems[MENU_MAIN_ITEMS];
extern VolumeItem menu_VolumeItems[MENU_VOLUME_ITEMS];
extern MenuSlider menu_Sliders[MENU_SLIDERS]; // 0 music, 1 effects

// The two-player flag: 0 one player, 1 two. One word, the engine's game_TwoPlayer under a
// second name; written only by the main menu's confirmation.
extern int32_t menu_TwoPlayer;

// ---- entries the state manager calls ------------------------------------------------------------

// Start-up table entry: inactive, the scene's boats cleared (menu_ResetScene). 1.
int menu_Init();
// Makes the world data file "zq.r2" the current world file: at start-up and wherever the menus
// reopen it, outside the recorded loading streams, where a damaged file shows itself. A file
// that will not open, or whose directory leaves no entries, stops the run naming it (the
// launcher that started the game takes over) before anything draws or races from it.
void menu_OpenWorld();
// The main menu and the volume screen: scene, items, sliders. A failure leaves the menus
// inactive with the loading screen stopped, no stream open and the screen size restored.
void menu_EnterOptionSelect();
void menu_EnterVolumeSelect();
// Does nothing; called when the state manager leaves the volume screen.
void menu_LeaveVolumeSelect();
// The track and boat selections (menu_select*); a and b are not used.
void menu_EnterTrackSelect(int a, int b, int context);
void menu_EnterBoatSelect(int a, int b, int context, int withScene);
// The boat entries rebuilt for the next player, the scene kept.
void menu_ReenterBoatSelect();
// If active: the screen, vibration off, the screen's prompt or fades.
void menu_SetScreen(int screen);
int menu_GetScreen();
void menu_SetInputEnabled(int on);
// 0 highlights track entry 4; 1 progress 0; 2 boat entry 4 highlighted and released. 0 when
// not active, else 1.
int menu_SelectDefault(int which);
// The highlighted choice of the current screen (track id, boat id, main item value), or -1.
int menu_GetSelection();
// The player's confirmation on the current screen (either confirm bit 0x12 newly pressed): its
// choice (volume screen: 2 on done), or -1; -1 while the input lock is set or not active.
int menu_CheckConfirm(int player);
int menu_GetConfirmingPlayer();
// Commits a choice on the current screen (sounds, name call 8 updates later, two-player flag).
void menu_Confirm(int value);
int menu_GetContext();
// One update / one draw of the current screen.
void menu_Update(float progress);
void menu_Draw(float timeLeft);
// Leaves the boat scene (top speeds restored, boats off the physics list), sounds stopped.
void menu_ExitScene();
// Every track entry unlocked (the engine's unlock-all).
void menu_UnlockAllEntries();

// ---- navigation helpers (the screens and the high-score initials entry call them) --------------

// Stick pushed in a direction (0 left, 1 right, 2 up, 3 down) with auto-repeat: the first push
// counts, a held stick again every 7 updates. Sets the current pad player. False while the
// input lock is set.
int menu_StickPressed(int player, int dir);
// The direction's game button (0x20, 0x40, 0x80, 0x100) newly pressed; false while locked.
int menu_ButtonPressed(int player, int dir);
// Either of the two above, the stick first.
int menu_DirectionPressed(int player, int dir);
// True while the input lock (paused or frozen) is set.
int menu_InputLocked();
// Move feedback: blink on, the move sound.
void menu_MoveFeedback();

// ---- for the screens' own modules ------------------------------------------------------------

// The resets of entering a selection screen: screen 0, progress 0, input on, blink on,
// frameCount, the pending name call and fireLevel 0.
void menu_ResetScreenState();
// The loading screen of an enter operation: the screen-size level saved and set to 0, the
// loading thread and the scene-change screen started. menu_EndLoading stops the thread and
// restores the level.
void menu_BeginLoading();
void menu_EndLoading();
// A failed enter: inactive, any open load stream closed, the loading screen stopped (when this
// enter started it) and the screen-size level restored. Call and return.
void menu_EnterFailed();

// The main menu's and the volume screen's items and sliders (menu_options.cpp).
void menu_InitMainItems();
void menu_InitVolumeItems();
void menu_DrawMainMenu(int live, int timeLeft);
void menu_DrawVolume(int live, int timeLeft);
void menu_DrawButtonLegend();

// ---- the selection screens' module (menu_select*) ----------------------------------------------

// Track and boat entry tables from the progress group flags of the current player count.
void menu_InitTrackEntries();
void menu_InitBoatEntries();
// Steps the boat scene (with the camera and engine sound on the boat screens); nothing when no
// scene is loaded.
void menu_UpdateBoatScene(int withCamera);
// Freezes (1) or releases (0) an entry's scene racer; nothing without a scene.
void menu_FreezeBoat(BoatSelectEntry* entry, int frozen);
void menu_DrawTrackSelect(int live, int timeLeft);
void menu_DrawBoatSelect(int live, int timeLeft);
// menu_Init's part: the 13 scene racers, world objects, bodies and circle paths cleared.
void menu_ResetScene();
// menu_ExitScene's part while active: each scene boat's saved top speed put back into its
// physics data and the boat removed from the physics list.
void menu_ReleaseScene();

// ---- text of the high-score screens ----------------------------------------------------------

// A race time as the high-score screens show it: "DID NOT FINISH" for 0, else mm:ss.hh with
// minutes, seconds and hundredths clamped to 99, 59 and 99. Always terminated.
constexpr int MENU_TIME_TEXT_BYTES = 16;
void menu_FormatTime(float seconds, char (&text)[MENU_TIME_TEXT_BYTES]);
