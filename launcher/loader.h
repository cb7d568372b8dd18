// loader.h -- the launcher `hub`: the game menu with its previews, attract movie and extras
// screen, and the launches that hand the machine to a game's program.
#pragma once
#include <cstdint>

#include "port/handoff.h"

constexpr int LOADER_ITEMS = 10;
constexpr int LOADER_EXTRAS_ITEM = 9;

// Program families: which launch path an item takes.
enum LoaderFamily : int
{
  LOADER_PORT = 0,
  LOADER_CLASSIC = 1,
  LOADER_TWO_GAME = 2,
  LOADER_EXTRAS = 3,
};

// Main-loop states (any other value only runs the per-frame services).
enum LoaderState : int8_t
{
  LOADER_STATE_MENU = 0,
  LOADER_STATE_EXTRAS = 2,
  LOADER_STATE_REMOVED = 4,
};

// Menu sounds of sound bank 0.
enum LoaderSound : int
{
  LOADER_SOUND_LAUNCH = 0,
  LOADER_SOUND_CONFIRM = 1,
  LOADER_SOUND_CURSOR = 2,
  LOADER_SOUND_LEAVE_EXTRAS = 3,
  LOADER_SOUND_OPEN_EXTRAS = 4,
};

extern const char* const loaderGameNames[LOADER_ITEMS];
extern const LoaderFamily loaderFamilies[LOADER_ITEMS];
extern const char* const loaderPreviewNames[LOADER_ITEMS];
extern const char* const loaderPreviewNamesPal[LOADER_ITEMS];

// One option record per item; records 0..8 come from the hand-off block.
extern GameOptionInfo loaderOptions[LOADER_ITEMS];

// ---------------------------------------------------------------------------------------------
// Main loop (loader_main.cpp)
// ---------------------------------------------------------------------------------------------
[[noreturn]] void loaderMain(int argc, char** argv);
// Start-up, steps 1..13; loaderMain runs it, then loaderFrame for ever.
void loaderStartUp(int argc, char** argv);
// One frame of the main loop.
void loaderFrame();
void loaderSetState(int8_t* state, int newState);
void loaderStartIdleTimer();
void loaderResetIdleTimer();
void loaderAttract();
const char* loaderDemoMovieName();
void loaderPlayExtrasMovie();
void loaderDrawPreview(int item);
void loaderWaitVSyncs(int n);
void loaderLoadBackground();
// Copies the background picture into the draw buffer (nothing when it could not be allocated).
void loaderUploadBackground();
// The background picture (GSettings.width x height, 32-bit), nullptr when it could not be
// allocated.
const uint32_t* loaderBackground();
void loaderLoadMenuTextures();
void loaderLoadMenuPictures();
void loaderLoadExtrasTextures();
// The menu sound at volume 0.4, stopping the current one; `launch` is the launch sound's flag.
void loaderPlaySound(int sound, int launch);
// Seconds since the idle period started.
float loaderIdleSeconds();
// The state byte and the highlighted item (tests and benchmarks).
int8_t loaderGetState();
int loaderGetItem();
// A notice drawn over the main menu until it times out (a launch that found no program, the
// reason a game stopped).
void loaderShowNotice(const char* text, float seconds);
// The launcher's own path as it was started (the path a stopped game comes back to).
const char* loaderOwnPath();

// ---------------------------------------------------------------------------------------------
// Launches (loader_launch.cpp)
// ---------------------------------------------------------------------------------------------
constexpr int LOADER_PORT_ARGS = 6;
constexpr int LOADER_TWO_GAME_ARGS = 5;
constexpr int LOADER_CLASSIC_ARGS = 3;
constexpr int LOADER_MAX_ARGS = 6;
constexpr int LOADER_PATH_SIZE = 64;

// The argument vector a launch passes: argv[0] is an option, not the program's name, and an
// option that does not apply is an empty string, so the count is fixed per family.
struct LaunchArguments
{
  int argc;
  const char* argv[LOADER_MAX_ARGS];
};

// The program file of name: "cdrom0:\\NAME.ELF" from the disc (upper case from the ninth
// character, no version suffix), "host0:name.elf" from the host.
void loaderProgramPath(char* out, const char* name, int fromDisc);
// The vectors, from the settings and whether the save data went into the hand-off block.
LaunchArguments loaderPortArguments(int item, int fromDisc, int diskImage, int pal, int saveLoaded);
LaunchArguments loaderTwoGameArguments(const char* game, int fromDisc, int pal, int saveLoaded);
LaunchArguments loaderClassicArguments(int fromDisc, int pal, int saveLoaded);
// 1 when the item's program file can be opened.
int loaderProgramExists(int item);
// 1 when the program file at path passes the checks the kernel makes before it loads a program
// (console/base/elf_check.h: a program of this machine whose segment table and loadable
// segments all lie inside the file, not a damaged or cut file). 0 otherwise, with the reason in
// why (when given, why_size bytes).
int loaderProgramLoadable(const char* path, char* why, int why_size);
// Launches item 0..8; returns only when the item's program is not there or cannot be loaded
// (a notice is shown) or the item is not a game.
void loaderLaunchItem(int item);
void loaderLaunchPortProgram(const char* name);
void loaderLaunchTwoGameProgram(const char* name, const char* game);
void loaderLaunchClassicProgram(const char* name);

// ---------------------------------------------------------------------------------------------
// Menu drawing and the extras screen (loader_draw.cpp)
// ---------------------------------------------------------------------------------------------
void loaderDrawPressStart();
void loaderDrawItemColumn();
void loaderDrawSelection(int item);
// The column, then item's selection and title (none for an item out of range), leaving out
// each picture that lies wholly outside the layout rows top..bottom.
void loaderDrawColumnRows(int item, float top, float bottom);
// The banner's rectangle on the layout screen.
void loaderPressStartArea(float* x1, float* y1, float* x2, float* y2);
// The banner's colour at its next drawing (red | green << 8 | blue << 16), and its step to the
// next colour without drawing it.
int loaderPressStartColour();
void loaderSkipPressStart();

// ---------------------------------------------------------------------------------------------
// The main menu's still layers (loader_layers.cpp)
// ---------------------------------------------------------------------------------------------
// The menu under the cursor for item: the background, the banner, the item column, the item's
// selection and title, in that order, into the frame's packet and the draw buffer.
void loaderDrawMenuLayers(int item);
// With 0 the layers are drawn one by one every frame (tests and benchmarks compare the two).
void loaderSetLayerCache(int on);
// Gives back the memory the kept layers hold (before a full-screen movie); they are made
// again when next drawn.
void loaderDropMenuLayers();
void loaderDrawCursor(int item);
// This frame drew over the still layers inside the layout rectangle (x1, y1)-(x2, y2).
void loaderMenuDrew(float x1, float y1, float x2, float y2);
// After the vertical blank, the menu frame onto the display. plain: nothing but the layers, the
// cursor and what loaderMenuDrew named was drawn since the frame began, so the next frame may
// put back and the display take only the areas that changed.
void loaderPresentMenu(int plain);
// One extras frame: 1 when the screen is to be left.
int loaderExtrasScreen();
void loaderDrawExtrasBackground();
void loaderDrawExtrasItems(int choice);
// The extras request (0 none, 1 ending, 2 credits) and choice (0 ending, 1 credits).
int loaderGetExtrasRequest();
void loaderClearExtrasRequest();
int loaderGetExtrasChoice();
// The index kept for the "pausemenu" texture (the message-screen box).
int loaderPauseMenuTexture();
