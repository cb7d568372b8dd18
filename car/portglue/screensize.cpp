// screensize.cpp -- the screen-size level and its black bands.
#include "car/portglue/screensize.h"

#include "port/port_program.h"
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
