// loadeffect.cpp -- the loading-screen content the port's thread draws (port/ps2LoadEffect.h):
// mode 1 before a loading phase, mode 8 the boot screen. A picture that does not load switches
// the screen off for the phase (mode 0); loading goes on without it.
#include "truck/game/loadeffect.h"

#include "port/d2d_main.h"
#include "port/d2d_mem.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "truck/engine/flow.h"

const char* const LOADSCREEN_LOGO = "ps2data\\loading\\vxlogo00.x16";
const char* const LOADSCREEN_BACKGROUND = "ps2data\\loading\\klvrn_default.x16";
const char* const LOADSCREEN_PRESS_START = "ps2data\\loading\\pressstart.x16";

namespace
{
constexpr int FADE_FRAMES = 60;

// Up to the capture drawn: the surface memory reset, the last drawn frame copied into a surface
// of the display's size, drawn over black at full alpha. false when no surface fits.
bool Capture(LoadEffectScreen* screen)
{
  d2dResetVram();
  const D2dSurface* display = d2dGetDisplaySurface();
  if (!d2dAllocSurface(&screen->capture, display->width, display->height, 16, 0))
    return false;
  d2dDraw(&screen->capture, display, 0, 0, display->width, display->height);
  loadEffectFill(0, 0, 0, 1.0f);
  d2dDrawAlpha(&screen->capture, 0, 0, display->width, display->height, 1.0f);
  return true;
}

void StartFade(LoadEffectScreen* screen)
{
  screen->fadeStart = 1.0f;
  screen->fadeEnd = 0.0f;
  screen->fadeFrames = FADE_FRAMES;
  screen->fadeStartFrame = loadEffectFrame();
  screen->fadeActive = 1;
}

void Place(LoadEffectScreen* screen, int inX, int inY)
{
  screen->counter = 0;
  screen->logoX = static_cast<float>(GSettings.width - screen->logo.width - inX);
  screen->logoY = static_cast<float>(GSettings.height - screen->logo.height - inY);
  screen->placeStartFrame = loadEffectFrame();
}
} // namespace

void loadEffectSetScreen(int mode, const void*)
{
  LoadEffectScreen* screen = loadEffectScreen();
  loadEffectStoreMode(mode);
  screen->counter = 0;
  if (mode != LOADSCREEN_PHASE && mode != LOADSCREEN_BOOT)
    return;
  if (!Capture(screen))
  {
    loadEffectStoreMode(0);
    return;
  }
  if (mode == LOADSCREEN_PHASE)
  {
    StartFade(screen);
    if (loadEffectLoadPicture(LOADSCREEN_LOGO, &screen->logo, 1))
    {
      Place(screen, 60, 60);
      loadEffectShowScreen();
    }
    else
      loadEffectStoreMode(0);
    return;
  }
  // The boot screen: the background in the capture's place.
  loadEffectLoadPicture(LOADSCREEN_BACKGROUND, &screen->capture, 0);
  StartFade(screen);
  const bool logo = loadEffectLoadPicture(LOADSCREEN_LOGO, &screen->logo, 1) != 0;
  const bool press = loadEffectLoadPicture(LOADSCREEN_PRESS_START, &screen->second, 1) != 0;
  if (logo && press)
  {
    Place(screen, 30, 90);
    loadEffectShowScreen();
  }
  else
    loadEffectStoreMode(0);
}
