// loadscr_content.cpp -- the loading screens' pictures and per-frame drawing (see
// loadscr_content.h).
#include "boat/game/loadscr_content.h"

#include <cstdio>

#include "port/d2d_main.h"
#include "port/d2d_mem.h"
#include "port/di_rpc_ee.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"

// Prepares the pictures for three loading commands and then draws one frame per hook call.
// loadscr_Content installs loadscr_DrawFrame as the hook, takes the time and runs the setup of its
// command; the drawing then works from the surfaces, positions and start counts which that setup
// left in loadscr_State. A setup that cannot get a surface it needs sets the effect command to 0
// and returns early. The meaning of second and third depends on the command: second holds the logo
// for the game and boot screens, while the race screen builds its picture there and keeps the logo
// in third.
LoadscrState loadscr_State;

namespace
{
LoadscrState& S()
{
  return loadscr_State;
}

constexpr const char* LOGO = "ps2data\\loading\\vxlogo00.x16";
constexpr int RACE_FADE_FRAMES = 100;

uint32_t Now()
{
  return static_cast<uint32_t>(ps2GetFrameCount());
}

float DisplayWidth()
{
  return static_cast<float>(d2dGetDisplaySurface()->width);
}
float DisplayHeight()
{
  return static_cast<float>(d2dGetDisplaySurface()->height);
}

// An opaque copy of a source rectangle into a rectangle of another surface.
void Copy(D2dSurface* dest, float x, float y, float w, float h, const D2dSurface* source, float sx,
          float sy, float sw, float sh)
{
  const D2dDrawParams opaque{128, 128, 128, 128, 1, 0, 0, 0};
  d2dDrawSprite(dest, x, y, w, h, source, sx, sy, sw, sh, &opaque);
}

// Measures from the lower right corner of the display, so third must already hold the logo. With a
// display 640 wide, a logo 100 wide and right at 20, logoX is 520.
void PlaceLogo(int right, int bottom)
{
  LoadscrState& s = S();
  s.logoX = d2dGetDisplaySurface()->width - s.third.width - right;
  s.logoY = d2dGetDisplaySurface()->height - s.third.height - bottom;
}

void DrawLogo(const D2dSurface& logo)
{
  LoadscrState& s = S();
  s.logoAlpha = loadscr_PulseAlpha(s.now, s.pulseStart);
  d2dDrawAlpha(&logo, static_cast<float>(s.logoX), static_cast<float>(s.logoY),
               static_cast<float>(logo.width), static_cast<float>(logo.height), s.logoAlpha);
}

void SceneChange()
{
  LoadscrState& s = S();
  d2dResetVram();
  const D2dSurface* draw = d2dGetDrawSurface();
  if (!d2dAllocSurface(&s.main, draw->width, draw->height, 16, 0))
  {
    loadEffectSetCommand(0);
    return;
  }
  // The frame is copied before the black fill and before the picture loads below, so it is still
  // the old scene.
  d2dDraw(&s.main, draw, 0, 0, draw->width, draw->height);
  loadEffectFill(0, 0, 0, 1.0f);
  LoadEffectPicture& p = *loadEffectPicture();
  // Clearing the whole record also leaves surface null; it stays null if the logo fails to load.
  p = {};
  p.flags = 1;
  p.srcW = static_cast<float>(s.main.width);
  p.srcH = static_cast<float>(s.main.height);
  p.srcCx = p.srcW / 2;
  p.srcCy = p.srcH / 2;
  p.dstW = DisplayWidth();
  p.dstH = DisplayHeight();
  p.dstCx = p.dstW / 2;
  p.dstCy = p.dstH / 2;
  p.alphaStart = 1.0f;
  p.alphaEnd = 0.0f;
  p.fadeStart = static_cast<int32_t>(s.now);
  int loaded;
  // The open image decides both the logo's path and the fade: 60 frames with it, 2 without.
  if (diIsImageOpen())
  {
    s.fadeLength = 60;
    loaded = loadEffectLoadPicture(LOGO, &s.second, 0, 1);
  }
  else
  {
    s.fadeLength = 2;
    loaded = loadEffectLoadPicture("cddata\\vxlogo00.x16", &s.second, 0, 0);
  }
  p.fadeLength = s.fadeLength;
  if (!loaded)
  {
    loadEffectSetCommand(0);
    return;
  }
  // Set last, once the logo is in, so a failed setup leaves no picture to fade.
  p.surface = &s.main;
}

// Loads one race picture into the main picture and copies its top rows into the assembly
// buffer; a picture that does not load leaves its strip black.
void RaceStrip(const char* name, int top, int rows)
{
  // The main picture is scratch space here, and the next strip's load overwrites it.
  LoadscrState& s = S();
  if (!loadEffectLoadPicture(name, &s.main, 0, 1))
  {
    std::printf("LOADSCR: %s did not load\n", name);
    return;
  }
  // Clamping to the picture's own size avoids reading past it. A picture of 640 by 100 asked for
  // 110 rows copies 512 by 100, and the last 10 rows of the strip stay black.
  const float w = static_cast<float>(s.main.width < 512 ? s.main.width : 512);
  const float h = static_cast<float>(s.main.height < rows ? s.main.height : rows);
  Copy(&s.second, 0, static_cast<float>(top), w, h, &s.main, 0, 0, w, h);
}

void Race(const LoadscrRaceParams* race)
{
  LoadscrState& s = S();
  d2dResetVram();
  const D2dSurface* draw = d2dGetDrawSurface();
  const D2dSurface* display = d2dGetDisplaySurface();
  if (!d2dAllocSurface(&s.captured, draw->width, draw->height, 16, 0) ||
      !d2dAllocSurface(&s.second, 512, 448, 16, 0))
  {
    loadEffectSetCommand(0);
    return;
  }
  d2dDraw(&s.captured, display, 0, 0, display->width, display->height);
  loadEffectFill(0, 0, 0, 1.0f);
  // Graphics memory holds whatever was there: the strips start black.
  d2dFillRect(&s.second, 0, 0, 512, 448, 0, 0, 0, 1.0f);
  char name[128];
  const LoadscrRaceParams none{0, 0, ""};
  // Null parameters stand for track 0, boat 0 and an empty hint.
  const LoadscrRaceParams& r = race ? *race : none;
  std::snprintf(name, sizeof(name), "ps2data\\loading\\track_%d.x16", r.track);
  RaceStrip(name, 0, 110);
  std::snprintf(name, sizeof(name), "ps2data\\loading\\boat_%d.x16", r.boat);
  RaceStrip(name, 110, 155);
  // The hint is cut at 64 characters, so the longest path is 16 + 64 + 4 = 84 characters and fits
  // the buffer.
  std::snprintf(name, sizeof(name), "ps2data\\loading\\%.64s.x16", r.hint ? r.hint : "");
  RaceStrip(name, 265, 135);
  // The strips were loaded through main, so it is allocated anew at the size of the finished
  // picture.
  if (!d2dAllocSurface(&s.main, 640, 448, 16, 0))
  {
    loadEffectSetCommand(0);
    return;
  }
  // The three strips fill rows 0 to 399 (110 + 155 + 135), so 400 of the 448 rows are used. They
  // are stretched 1.25 times across and 1.12 times down.
  Copy(&s.main, 0, 0, 640, 448, &s.second, 0, 0, 512, 400);
  // A missing logo does not end this screen; logoLoaded just keeps it from being drawn.
  s.logoLoaded = loadEffectLoadPicture(LOGO, &s.third, 1, 1);
  if (s.logoLoaded)
    PlaceLogo(20, 20);
  s.pulseStart = s.now;
}

void Boot()
{
  LoadscrState& s = S();
  d2dResetVram();
  const D2dSurface* draw = d2dGetDrawSurface();
  if (!d2dAllocSurface(&s.main, draw->width, draw->height, 16, 0))
  {
    loadEffectSetCommand(0);
    return;
  }
  d2dDraw(&s.main, draw, 0, 0, draw->width, draw->height);
  loadEffectFill(0, 0, 0, 1.0f);
  // Without the default picture the captured frame stays the background.
  loadEffectLoadPicture("ps2data\\loading\\zelvo_default.x16", &s.main, 1, 1);
  // The second load is tried only after the first succeeds, and the boot screen is given up unless
  // both do.
  const int logo = loadEffectLoadPicture(LOGO, &s.second, 1, 1);
  const int press =
      logo && loadEffectLoadPicture("ps2data\\loading\\pressstart.x16", &s.third, 1, 1);
  if (!logo || !press)
  {
    loadEffectSetCommand(0);
    return;
  }
  s.logoX = d2dGetDisplaySurface()->width - s.second.width - 30;
  s.logoY = d2dGetDisplaySurface()->height - s.second.height - 50;
  s.pulseStart = s.now;
}
} // namespace

float loadscr_PulseAlpha(uint32_t now, uint32_t pulseStart)
{
  // The unsigned difference stays right when the frame counter wraps. 15 and 45 frames after the
  // start both give 0.5, and frame 60 starts again at 0.
  const uint32_t t = (now - pulseStart) % 60;
  return t < 30 ? static_cast<float>(t) / 30.0f : static_cast<float>(60 - t) / 30.0f;
}

void loadscr_Content(int command, const void* parameters)
{
  LoadscrState& s = S();
  loadEffectSetContentHook(loadscr_DrawFrame);
  // Set before the setup runs, because a setup that fails overwrites it with 0.
  loadEffectSetCommand(command);
  s.phase = 0;
  s.now = Now();
  loadEffectPicture()->surface = nullptr;
  switch (command)
  {
  case LOADSCR_GAME:
    SceneChange();
    break;
  case LOADSCR_RACE:
    Race(static_cast<const LoadscrRaceParams*>(parameters));
    break;
  case LOADSCR_BOOT:
    Boot();
    break;
  default:
    break;
  }
}

void loadscr_DrawFrame(int command)
{
  LoadscrState& s = S();
  s.now = Now();
  switch (command)
  {
  case LOADSCR_GAME:
    if (s.phase == 0)
    {
      const auto elapsed =
          static_cast<int32_t>(s.now - static_cast<uint32_t>(loadEffectPicture()->fadeStart));
      // With a fade length of 60 the counts 0 to 60 stay in the fade, and count 61 moves on to the
      // logo.
      if (elapsed <= s.fadeLength)
      {
        // The thread draws the fading frame (the animated picture) over the black.
        loadEffectFill(0, 0, 0, 1.0f);
        return;
      }
      // Runs once per scene change. Starting the pulse at the current count makes the logo come up
      // from alpha 0.
      s.phase = 1;
      s.logoX = d2dGetDisplaySurface()->width - s.second.width - 20;
      s.logoY = d2dGetDisplaySurface()->height - s.second.height - 20;
      s.pulseStart = s.now;
      loadEffectPicture()->surface = nullptr;
    }
    loadEffectFill(0, 0, 0, 1.0f);
    DrawLogo(s.second);
    break;
  case LOADSCR_RACE:
  {
    loadEffectFill(0, 0, 0, 1.0f);
    // Both alphas come from the same count: after 25 frames the captured frame is drawn at 0.75
    // and the race picture at 0.25.
    const uint32_t e = s.now - s.pulseStart;
    if (e < RACE_FADE_FRAMES)
    {
      const float t = static_cast<float>(e) / static_cast<float>(RACE_FADE_FRAMES);
      d2dDrawAlpha(&s.captured, 0, 0, s.captured.width, s.captured.height, 1.0f - t);
      s.crossFade = t;
    }
    else
      s.crossFade = 1.0f;
    d2dDrawSubRectAlpha(&s.main, 0, 0, 640, 448, 0, 0, DisplayWidth(), DisplayHeight(),
                        s.crossFade);
    if (s.logoLoaded)
      DrawLogo(s.third);
    break;
  }
  case LOADSCR_BOOT:
    loadEffectFill(0, 0, 0, 1.0f);
    d2dDrawAlpha(&s.main, 0, 0, DisplayWidth(), DisplayHeight(), 1.0f);
    DrawLogo(s.second);
    break;
  default:
    break;
  }
}
