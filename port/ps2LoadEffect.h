// ps2LoadEffect.h -- the loading-screen effect: a thread of priority 2, woken at every vertical
// blank, that draws the current mode (picture fade, progress screen, fade-out of the last
// frame) onto the 2D layer's draw surface while the main thread loads.
#pragma once

#include <atomic>
#include <cstdint>

#include "port/port_program.h"
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
#include "port/d2d_main.h"
#endif

struct D2dSurface;

// Modes of loadEffectSetMode.
enum LoadEffectMode : uint8_t
{
  LOADEFFECT_NONE = 0,
  LOADEFFECT_BACKGROUND = 1, // parameter non-zero: show "LoadingEffect\\bg.x16" once
  LOADEFFECT_PROGRESS = 2,   // parameter: the progress end value (float *), 0 for 1.0
  LOADEFFECT_FADE = 3,       // parameter: LoadEffectFade *
  LOADEFFECT_FADEOUT = 4,    // parameter: int * frame count
  LOADEFFECT_CHOOSE = 7,     // parameter: text 0 or 1
};

// Mode 3's record.
struct LoadEffectFade
{
  const char* picture;
  int32_t fadeInFrames;
  int32_t fadeOut; // non-zero: fade out after the fade-in
  int32_t fadeOutFrames;
  float targetAlpha;
};

// Sets the 2D layer's screen mode, clears the module and keeps the arguments; creates the wake
// semaphore and the lock, and installs the vertical-blank hook. Called by the start-up.
void loadEffectInit(int discFlag, int priority, int stackSize, int palFlag);
#if PORT_PROGRAM == PORT_PROGRAM_KESH
// The car racer's GS start-up: the screen mode from the settings' PAL flag.
void loadEffectInit(int discFlag, int priority, int stackSize);
#endif
// Creates and starts the thread (once; a second start does nothing).
void loadEffectStart();
// Stops the thread through the stop handshake and deletes it; nothing without a thread.
void loadEffectStop();
// Selects a mode; the caller holds the lock (loadEffectLock).
void loadEffectSetMode(int mode, const void* parameter);
// Waits for the current mode to end, then fades the last frame out over the seconds.
void loadEffectShow(float seconds);
// Waits vertical blanks until the mode is 0.
void loadEffectWaitIdle();
// Copies the draw surface to the display surface when forced or when a blank has passed: 1
// when it did.
int loadEffectPresent(int force);
// Copies count rectangles (x, y, width, height each) of the draw surface to the display
// surface when a blank has passed: 1 when it did, 0 when no blank has passed or the surfaces
// differ in size (nothing copied).
int loadEffectPresentAreas(const int* areas, int count);
// No mode is running: the effect's thread draws nothing.
int loadEffectIdle();
// Fills the draw surface (0-255 colour, alpha 0..1).
void loadEffectFill(int red, int green, int blue, float alpha);
// Loads an ".x16" picture into a new 16-bit surface: 1 loaded, 0 not. markOpaque makes every
// non-zero pixel opaque and every zero pixel transparent.
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KESH
// fromImage: streamed from the disk image when one is open, else the whole-file load.
int loadEffectLoadPicture(const char* name, D2dSurface* surface, int markOpaque, int fromImage = 0);
#else
int loadEffectLoadPicture(const char* name, D2dSurface* surface, int markOpaque);
#endif
#if PORT_PROGRAM == PORT_PROGRAM_KESH
// A recursive lock of the caller's: a semaphore of count 1 it created, the owning thread (-1
// for none) and the depth.
struct LoadEffectLockRec
{
  int32_t sema;
  std::atomic<int32_t> owner;
  int32_t count;
};
// The recursive lock: the caller's record, or null for the module's own lock around the module
// and the draw surface.
void loadEffectLock(LoadEffectLockRec* lock = nullptr);
void loadEffectUnlock(LoadEffectLockRec* lock = nullptr);
#else
// The recursive lock around the module and the draw surface.
void loadEffectLock();
void loadEffectUnlock();
#endif
// The vertical-blank hook (interrupt context).
void loadEffectVBlank();

// State for callers and tests.
int loadEffectGetMode();
int loadEffectThreadId(); // -1 without a thread
#if PORT_PROGRAM == PORT_PROGRAM_KESH
// Threads started so far: a frame writer that finds it changed knows the GS's memory and
// registers were drawn on by the thread since its last frame.
uint32_t loadEffectStartCount();
#endif

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// ---------------------------------------------------------------------------------------------
// The truck racer's build: the game chooses the content (loadEffectSetScreen) into this record
// under the lock, and the thread draws modes 1 and 8 from it: over opaque black, mode 1 the
// captured frame at its own size, mode 8 the boot background stretched to the screen, each
// fading out over the fade; then the logo at its place blinking (in over 30 frames, out over 30)
// and, in mode 8, the press-start picture centred 40 pixels above the logo's top; a present once
// per blank.
// ---------------------------------------------------------------------------------------------
struct LoadEffectScreen
{
  D2dSurface capture, logo, second;
  float fadeStart, fadeEnd;
  int32_t fadeFrames;
  uint32_t fadeStartFrame;
  int32_t fadeActive;
  uint32_t placeStartFrame;
  float logoX, logoY;
  uint32_t counter; // the effect's frame counter, cleared when a screen is chosen
};
LoadEffectScreen* loadEffectScreen();
// Stores the mode the game chose (under the lock) without the generic modes' set-up.
void loadEffectStoreMode(int mode);
// The vertical-blank count the hook copied.
uint32_t loadEffectFrame();
// Draws and presents the chosen screen's first frame at once (under the lock): a boot that
// ends inside one field still shows it.
void loadEffectShowScreen();
#endif

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
// ---------------------------------------------------------------------------------------------
// The boat racer's build: the thread draws the game's loading-screen content for the command
// word, then the animated picture, and presents when a blank has passed; the start clears the
// command word and switches the pad manager's missing-pad check off until the stop.
// ---------------------------------------------------------------------------------------------
// The animated picture (flags: 1 fade, 2 zoom, 4 move); the thread steps and draws it after
// the content while surface is set.
struct LoadEffectPicture
{
  uint32_t flags;
  D2dSurface* surface;
  float srcCx, srcCy, srcW, srcH;
  float dstCx, dstCy, dstW, dstH;
  float alphaStart, alphaEnd;
  int32_t fadeLength, fadeStart;
  float zoomStart, zoomEnd;
  int32_t zoomLength, zoomStartFrame;
  float moveStartX, moveStartY, moveEndX, moveEndY;
  int32_t moveLength, moveStartFrame;
  float alpha, x, y, w, h; // the results of the last step
};
// The record the content sets up (under the lock); surface nullptr draws none.
LoadEffectPicture* loadEffectPicture();
#endif

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KESH
// The loading-screen command word (0: nothing to draw); the car racer's loading page, which the
// stop sets back to 0.
int loadEffectGetCommand();
void loadEffectSetCommand(int command);
// The game's drawing of one frame of the command (called on the thread under the lock, before
// the mode's step); the car racer's page presents its frame itself.
void loadEffectSetContentHook(void (*draw)(int command));
// True when no loading-screen thread exists.
int loadEffectIsIdle();
// The vertical-blank count the hook copied.
uint32_t loadEffectFrame();
#endif
