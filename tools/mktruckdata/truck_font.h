// truck_font.h -- the truck racer's text pictures, drawn from DejaVu fonts: the text font's
// glyph strip folded into 256 x 256 (the texture "TGWFONTAI40" and, with the four accent marks,
// the raw font image "NEWFONT.RAW"), the marquee glyphs "mststar1t20" (64 cells of 32 x 32) and
// the grid background "TW_STATBX20".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace truckfont
{
// 256 x 256 pixels 0xAABBGGRR, top row first as one looks at it: glyph row r of the strip in
// rows 42 r to 42 r + 41; with accents the marks in the cells at columns 150, 84, 116 and 55,
// rows 213 to 219. Empty on a font that will not load (error says why).
std::vector<uint32_t> TextFont(bool accents, const std::string& ttf, std::string* error);
// The raw font file: 256 rows of 256 pixels of 4 bytes, a little-endian 1:5:5:5 texel first.
std::vector<uint8_t> RawFont(const std::vector<uint32_t>& picture);
// The marquee glyphs, top row first: cell c at column 32 (c mod 8), row 32 (c div 8).
std::vector<uint32_t> MarqueeFont(const std::string& ttf, std::string* error);
// The grid background: a dark translucent plate with a light rim.
std::vector<uint32_t> StatusBox();
} // namespace truckfont
