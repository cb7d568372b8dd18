// screensize.cpp -- the screen-size level and its black bands.
#include "car/portglue/screensize.h"

#include "port/sprite.h"

namespace
{
int s_level = 0;

void Band(float x0, float y0, float x1, float y1)
{
  SprVertex from{x0, y0, 0, 0, 0, 0, 255, 0, 0};
  SprVertex to{x1, y1, 0, 0, 0, 0, 255, 0, 0};
  sprDrawRect(&from, &to);
}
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
