// optdraw.cpp -- this game's layout of the shared options menu and bonus viewer.
#include "truck/game/optdraw.h"

#include <cstdio>

#include "car/portglue/bonus.h"
#include "car/portglue/optmenu.h"
#include "port/font.h"
#include "port/sprite.h"

namespace
{
// Draws the options menu and bonus viewer at fixed screen positions, through the font for text and
// textured sprites for pictures. Prompts are written with a plain marker character, which Glyphs
// swaps for a button symbol's code just before drawing. Colour, line width and scale are font
// state that outlasts a call, so the text functions set them through Style before they draw.
constexpr char GLYPH_CROSS = '\x80', GLYPH_TRIANGLE = '\x82', GLYPH_LEFT_STICK = '\x8b',
               GLYPH_RIGHT_STICK = '\x8c';

void Style(int r, int g, int b, float scaleX, float scaleY)
{
  fontSetColour(r, g, b, 255);
  fontSetLineWidth(640);
  fontSetScale(scaleX, scaleY);
}

// text with each marker character in turn replaced by the next of glyphs.
void Glyphs(float x, float y, const char* text, char marker, const char* glyphs)
{
  // Text beyond 63 characters is cut off.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  // Stops when the glyphs run out, so later markers stay as text: with one glyph, only the first X
  // of a footer is replaced.
  for (char* p = buffer; *p && *glyphs; ++p)
    if (*p == marker)
      *p = *glyphs++;
  fontDrawText(x, y, buffer);
}

// A picture at depth 10 in full white; an unloaded one (-1) draws nothing.
void Picture(int picture, float x0, float y0, float x1, float y1, float s0 = 0, float s1 = 1)
{
  if (picture < 0)
    return;
  // The vertices are opposite corners. s0 and s1 are the texture's horizontal ends, so passing 1
  // and 0 mirrors the picture.
  const SprVertex from{x0, y0, 10, 255, 255, 255, 255, s0, 0};
  const SprVertex to{x1, y1, 10, 255, 255, 255, 255, s1, 1};
  sprDrawTexSprite(picture, &from, &to);
}

void Footer(const char* text)
{
  Style(240, 240, 240, 0.8f, 0.8f);
  // Glyphs reads a zero-terminated list, so a single glyph needs its own terminator.
  const char glyph[] = {GLYPH_CROSS, 0};
  Glyphs(324, 368, text, 'X', glyph);
}

void GreyHint(float x, const char* text, char glyph)
{
  Style(200, 200, 200, 1.0f, 1.0f);
  const char glyphs[] = {glyph, 0};
  Glyphs(x, 360, text, '~', glyphs);
}
} // namespace

void optdraw_Title(const char* text)
{
  Style(240, 240, 240, 0.8f, 1.0f);
  fontDrawText(400, 75, text);
}

void optdraw_OptionsTitle()
{
  fontSetScale(1.0f, 1.0f);
  optdraw_Title("OPTIONS");
}

void optdraw_GameName(int game)
{
  const float scale = game == 8 ? 0.9f : 1.0f;
  Style(240, 240, 240, scale, scale);
  fontDrawText(90, 40, optmenu_Title(game));
}

void optdraw_Continue()
{
  Footer("X CONTINUE");
}

void optdraw_Accept()
{
  Footer("X ACCEPT");
}

void optdraw_PadPicture(int layout)
{
  // A layout other than 1 falls back to picture 0, which keeps the index within the two layouts.
  Picture(optmenu_PadPictures[layout == 1 ? 1 : 0], 250, 140, 546, 318);
}

void optdraw_Arrows(float leftX, float y, float rightX)
{
  // The offset of 8 places the 16-high arrow inside a 30-high value bar at the same y, with 8
  // above it and 6 below.
  Picture(optmenu_Arrow, leftX, y + 8, leftX + 16, y + 24);
  Picture(optmenu_Arrow, rightX, y + 8, rightX + 16, y + 24, 1, 0);
}

void optdraw_ValueBar(float y)
{
  Picture(optmenu_Bar, 240, y, 560, y + 30);
}

void optdraw_ListBar(int row)
{
  // Row 6, the last one accepted, spans 262 to 292.
  if (row < 0 || row > 6)
    return;
  // The rows are 30 apart: a bar stepping 32 would slide off the lower rows.
  const float y = 82 + 30.0f * static_cast<float>(row);
  Picture(optmenu_Bar, 83, y, 238, y + 30);
}

void bonusdraw_Help()
{
  Picture(bonus_HelpBarPicture(), 50, 320, 590, 400);
  Style(255, 255, 255, 1.0f, 1.0f);
  // The order must match the markers in the text: left stick for MOVE, right stick for ZOOM,
  // triangle for BACK.
  const char glyphs[] = {GLYPH_LEFT_STICK, GLYPH_RIGHT_STICK, GLYPH_TRIANGLE, 0};
  Glyphs(90, 340, "~ MOVE  ~ ZOOM IN/OUT  ~ BACK", '~', glyphs);
}

void bonusdraw_View()
{
  GreyHint(300, "~ VIEW", GLYPH_CROSS);
}

void bonusdraw_Back()
{
  GreyHint(420, "~ BACK", GLYPH_TRIANGLE);
}
