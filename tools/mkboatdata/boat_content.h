// boat_content.h -- the engine's effect and font textures for the demo image, computed (the
// effects) or rendered from a TrueType font on this machine (the fonts), the same bytes on every
// build.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/mkr2/r2_builder.h"

namespace boatdemo
{
// Steam, smoke, fire, collision, ice and spark particles: 32 x 32 pictures, alpha in the shape.
std::vector<r2build::Entry> EffectTextures();

// A glyph's place in a font texture: pixel columns [x, x + w) and rows [y, y + h), counted from
// the image's first row.
struct GlyphCell
{
  int texture; // index in the font's texture list
  int x, y, w, h;
};
// The font textures' formats: font 0's in its own colours with 4 bits a channel (12), font 1's
// with a 1-bit alpha (11), the others intensity with alpha (13), tinted by the text's colour.
int FontTextureFormat(int font);
constexpr int FONT_TEXTURE_WIDTH = 256;
// Image rows of the font's textures, and its line height.
int FontTextureRows(int font);
int FontLineHeight(int font);
// The cell of glyph index g (0..50) of font f, as the text drawing samples it: row r of the
// table lies r line heights below the top of the t range, which the drawing maps upside down,
// so each glyph is stored turned over in its cell.
GlyphCell FontCell(int font, int glyph);
// The five fonts' textures: coverage in alpha, in FontTextureFormat (font 0's white to gold down
// each glyph and darker at its edges, the others white). Empty when the font file cannot be
// read.
std::vector<r2build::Entry> FontTextures(const std::string& ttfRegular, const std::string& ttfBold,
                                         std::string* error);

// The ".tps" files of the effect and font textures, of the splash and steam discs, of the
// boats' shadows and fire frames and of the waterfalls among entries, keeping their alpha and
// marked translucent (the world file's own ".tps" are opaque), by file name.
std::vector<std::pair<std::string, r2build::Bytes>>
TranslucentTps(const std::vector<r2build::Entry>& entries, std::string* error);
} // namespace boatdemo
