// cab_font.h -- the text layer's font (made by tools/mkcabfont at build time): 8 x 8 glyphs of
// 2-bit pixels, one 16-bit word a pixel row (leftmost pixel in bits 0-1, top row first), and the
// big font's table of quarters.
#pragma once

#include <cstdint>

constexpr int CAB_FONT_GLYPHS = 1024;
// A printed character c is glyph c + 6; the blank is glyph 0, an empty cell.
constexpr int CAB_GLYPH_CHAR_OFFSET = 6;
// The controls test's marks: a closed (on) and an open (off) input.
constexpr uint16_t CAB_GLYPH_ON = 0x55, CAB_GLYPH_OFF = 0x5E;
// Bars of 1-8 filled columns are glyphs CAB_GLYPH_BAR + 1 ... + 8; the last is the full block.
constexpr uint16_t CAB_GLYPH_BAR = 0x116, CAB_GLYPH_BLOCK = 0x11E;
// The big font's glyph offsets count from here (an offset of 0 means none).
constexpr uint16_t CAB_BIG_BASE = 0x13F;

// A big character's quarters: top-left, bottom-left, top-right, bottom-right (top-right 0: one
// column wide; top-left 0: the character has no big form).
struct CabBigGlyph
{
  uint8_t tl, bl, tr, br;
};

extern const uint16_t g_cab_font[CAB_FONT_GLYPHS][8];
extern const CabBigGlyph g_cab_big_font[128];
