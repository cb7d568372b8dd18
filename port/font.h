// font.h -- the port layer's bitmap-font printer: the "defaultfont" texture, a table of glyph
// rectangles by character code, and text laid out glyph by glyph in the current colour, scale
// and line width.
#pragma once

#include <cstdint>

// One glyph: its rectangle in texels of the 256 x 256 font texture.
struct FontGlyph
{
  int32_t u, v, width, height;
};
static_assert(sizeof(FontGlyph) == 16);

// Codes 32 to 140 have glyphs; 127 is the registered-trademark sign and 128 the CROSS button.
constexpr int FONT_GLYPH_TRADEMARK = 127;
constexpr int FONT_GLYPH_CROSS = 128;
extern const FontGlyph g_fontGlyphs[256];

// Loads "defaultfont" through the texture manager and keeps its index.
void fontLoadDefault();
void fontSetColour(int red, int green, int blue, int alpha);
void fontSetScale(float x, float y);
// The pen returns to the text's start once it reaches this x (640: the whole virtual screen).
void fontSetLineWidth(int width);
// Draws a zero-terminated text from (x, y) on the 640 x 448 virtual screen.
void fontDrawText(float x, float y, const char* text);
