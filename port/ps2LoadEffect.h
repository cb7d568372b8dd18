// ps2LoadEffect.h -- the loading-screen effect: a thread of priority 2, woken at every vertical
// blank, that draws the current mode (picture fade, progress screen, fade-out of the last
// frame) onto the 2D layer's draw surface while the main thread loads.
#pragma once

#include <cstdint>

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
// Copies the draw surface to the display surface when forced or when a blank has passed.
void loadEffectPresent(int force);
// Fills the draw surface (0-255 colour, alpha 0..1).
void loadEffectFill(int red, int green, int blue, float alpha);
// Loads an ".x16" picture into a new 16-bit surface: 1 loaded, 0 not. markOpaque makes every
// non-zero pixel opaque and every zero pixel transparent.
int loadEffectLoadPicture(const char* name, D2dSurface* surface, int markOpaque);
// The recursive lock around the module and the draw surface.
void loadEffectLock();
void loadEffectUnlock();
// The vertical-blank hook (interrupt context).
void loadEffectVBlank();

// State for callers and tests.
int loadEffectGetMode();
int loadEffectThreadId(); // -1 without a thread
