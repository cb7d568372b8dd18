// screensize.cpp -- the screen-size level and its black bands.
#include "car/portglue/screensize.h"

#include "port/port_program.h"
#if PORT_PROGRAM == PORT_PROGRAM_KESH
#include <algorithm>

#include "console/ee/gs_lib.h"
#include "port/d2d_main.h"

namespace
{
int s_inset = 0;

// An opaque black rectangle on the display buffer; nothing when it is empty.
void Band(const D2dSurface* shown, int x, int y, int w, int h)
{
  if (w <= 0 || h <= 0)
    return;
  const D2dDrawParams black{0, 0, 0, 128, 0, 0, 0, 1};
  d2dDrawSprite(shown, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                static_cast<float>(h), nullptr, 0, 0, 0, 0, &black);
}
} // namespace

void screensize_SetInset(int pixels)
{
  s_inset = pixels;
}

int screensize_Inset()
{
  return s_inset;
}

void fade_SetLevel(int pixels)
{
  screensize_SetInset(pixels);
}

void screensize_Present(int wait)
{
  if (wait)
    sceGsSyncV(0);
  const D2dSurface* shown = d2dGetDisplaySurface();
  const D2dSurface* drawn = d2dGetDrawSurface();
  const int W = shown->width, H = shown->height;
  const int h = s_inset, v = static_cast<int>(0.75f * static_cast<float>(h));
  const int innerW = W - 2 * h, innerH = H - 2 * v;
  if (h > 0)
  {
    Band(shown, 0, 0, W, v);
    Band(shown, 0, v + innerH, W, H - (v + innerH));
    Band(shown, 0, v, h, innerH);
    Band(shown, h + innerW, v, W - (h + innerW), innerH);
  }
  if (innerW <= 0 || innerH <= 0)
    return; // the bands cover the screen
  // The copy's rectangle cut to the display buffer, and the source cut with it: a negative
  // inset puts the rectangle's corner outside.
  const int x0 = std::max(h, 0), y0 = std::max(v, 0);
  const int x1 = std::min(h + innerW, W), y1 = std::min(v + innerH, H);
  const float sx = static_cast<float>(drawn->width) / static_cast<float>(innerW);
  const float sy = static_cast<float>(drawn->height) / static_cast<float>(innerH);
  const D2dDrawParams copy{128, 128, 128, 128, 1, 0, 0, 0};
  d2dDrawSprite(shown, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                static_cast<float>(y1 - y0), drawn, static_cast<float>(x0 - h) * sx,
                static_cast<float>(y0 - v) * sy, static_cast<float>(x1 - x0) * sx,
                static_cast<float>(y1 - y0) * sy, &copy);
}
#else
#include "port/sprite.h"
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
#include "port/d2d_main.h"
#endif

namespace
{
int s_level = 0;

#if PORT_PROGRAM != PORT_PROGRAM_KLVRN_VX
void Band(float x0, float y0, float x1, float y1)
{
  SprVertex from{x0, y0, 0, 0, 0, 0, 255, 0, 0};
  SprVertex to{x1, y1, 0, 0, 0, 0, 255, 0, 0};
  sprDrawRect(&from, &to);
}
#endif
} // namespace

void fade_SetLevel(int level)
{
  s_level = level < -100 ? -100 : level > 100 ? 100 : level;
}

int fade_GetLevel()
{
  return s_level;
}

int fade_BorderX()
{
  return s_level > 0 ? s_level : 0;
}

int fade_BorderY()
{
  return static_cast<int>(0.75f * static_cast<float>(fade_BorderX()));
}

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// The truck racer's flip: the finished draw surface onto the display surface, then the bands
// onto what is shown (the frame's packet is closed by then).
void fade_Draw(int present)
{
  if (present)
    d2dPresent(0);
  const int h = fade_BorderX();
  if (h <= 0)
    return;
  D2dSurface* shown = d2dGetDisplaySurface();
  const float sx = static_cast<float>(shown->width) / 640.0f;
  const float sy = static_cast<float>(shown->height) / 448.0f;
  const float v = static_cast<float>(fade_BorderY()) * sy, fh = static_cast<float>(h) * sx;
  const float w = shown->width, hh = shown->height;
  d2dFillRect(shown, 0, 0, w, v, 0, 0, 0, 1.0f);
  d2dFillRect(shown, 0, hh - v, w, v, 0, 0, 0, 1.0f);
  d2dFillRect(shown, 0, v, fh, hh - 2 * v, 0, 0, 0, 1.0f);
  d2dFillRect(shown, w - fh, v, fh, hh - 2 * v, 0, 0, 0, 1.0f);
}
#else
void fade_Draw(int)
{
  const int h = fade_BorderX();
  if (h <= 0)
    return;
  const float v = static_cast<float>(fade_BorderY());
  const float fh = static_cast<float>(h);
  // The bands are drawn on the 640 x 448 layout screen.
  Band(0, 0, 640, v);
  Band(0, 448 - v, 640, 448);
  Band(0, v, fh, 448 - v);
  Band(640 - fh, v, 640, 448 - v);
}
#endif
#endif
