// font.cpp -- the bitmap-font printer.
#include "port/font.h"

#include "port/sprite.h"
#include "port/texture.h"

namespace
{
int s_texture = -1;
int s_colour[4] = {255, 255, 255, 255};
float s_scaleX = 1.0f;
float s_scaleY = 1.0f;
int s_lineWidth = 640;
} // namespace

void fontLoadDefault()
{
  s_texture = texLoad("defaultfont");
}

void fontSetColour(int red, int green, int blue, int alpha)
{
  s_colour[0] = red;
  s_colour[1] = green;
  s_colour[2] = blue;
  s_colour[3] = alpha;
}

void fontSetScale(float x, float y)
{
  s_scaleX = x;
  s_scaleY = y;
}

void fontSetLineWidth(int width)
{
  s_lineWidth = width;
}

void fontDrawText(float x, float y, const char* text)
{
  const float startX = x;
  for (const char* p = text; *p; p++)
  {
    const auto code = static_cast<unsigned char>(*p);
    const FontGlyph& g = g_fontGlyphs[code];
    if (code != ' ')
    {
      SprVertex from{x,
                     y,
                     10.0f,
                     static_cast<float>(s_colour[0]),
                     static_cast<float>(s_colour[1]),
                     static_cast<float>(s_colour[2]),
                     static_cast<float>(s_colour[3]),
                     static_cast<float>(g.u) / 256.0f,
                     static_cast<float>(g.v) / 256.0f};
      SprVertex to = from;
      to.x = x + s_scaleX * static_cast<float>(g.width);
      to.y = y + s_scaleY * static_cast<float>(g.height);
      to.s = static_cast<float>(g.u + g.width) / 256.0f;
      to.t = static_cast<float>(g.v + g.height) / 256.0f;
      sprDrawTexSprite(s_texture, &from, &to);
    }
    x = static_cast<float>(static_cast<int>(x + s_scaleX * static_cast<float>(g.width + 1)));
    if (x >= static_cast<float>(s_lineWidth))
    {
      x = startX;
      y = static_cast<float>(static_cast<int>(y + s_scaleY * static_cast<float>(g.height + 1)));
    }
  }
}
