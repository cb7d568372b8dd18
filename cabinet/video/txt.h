// txt.h -- the text layer: a 64 x 48 screen of 16-bit cells drawn over the picture, addressed
// by column, row and colour word.
//
// Serves every operator screen and the game's diagnostics: txt_print, txt_print_here, txt_put,
// txt_erase, txt_erase_text, txt_width, txt_height, txt_dec, txt_hex, txt_dec_here,
// txt_hex_here, txt_palette, txt_palettes_default, txt_clear, txt_overlay, txt_draw, txt_cell,
// txt_shown, txt_cursor.
#pragma once

#include <cstdint>

constexpr int TXT_COLUMNS = 64, TXT_ROWS = 48;

// Colour words: bits 0-1 = 3 the big font (two rows high), bits 10-14 the palette, bit 15
// opaque (pixel value 0 drawn in the palette's background).
enum : uint32_t
{
  TXT_BIG = 3,
  TXT_OPAQUE = 0x8000,
  TXT_GREY = 0x0000,
  TXT_BLUE = 0x0400,
  TXT_GREEN = 0x0800,
  TXT_CYAN = 0x0C00,
  TXT_RED = 0x1000,
  TXT_MAGENTA = 0x1400,
  TXT_YELLOW = 0x1800,
  TXT_LIGHT = 0x1C00,
};

// txt_draw's flags.
enum : uint32_t
{
  TXT_DRAW_ERASE = 2,     // clears each cell's shown bit once drawn
  TXT_DRAW_FIFO_WAIT = 4, // waits for room in the chip's FIFO before each cell
};

// Column -1 centres the text; row -1 continues at the cursor. Returns the columns written.
int txt_print(int column, int row, const char* text, uint32_t colour);
int txt_print_here(const char* text, uint32_t colour);
// One cell with a raw glyph number.
void txt_put(int column, int row, uint32_t glyph, uint32_t colour);
void txt_erase(int column, int row, int count);
// Erases what txt_print with the same arguments would write.
void txt_erase_text(int column, int row, const char* text, uint32_t colour);
int txt_width(const char* text, uint32_t colour);
int txt_height(uint32_t colour);
// Modes: 0 leading zeros, 1 leading blanks, 2 trailing blanks, 3 the digits alone; a number
// wider than `width` keeps its last `width` digits.
int txt_dec(int column, int row, int32_t value, int width, int mode, uint32_t colour);
int txt_hex(int column, int row, uint32_t value, int width, int mode, uint32_t colour);
int txt_dec_here(int32_t value, int width, int mode, uint32_t colour);
int txt_hex_here(uint32_t value, int width, int mode, uint32_t colour);
// The palette of colour's bits 10-14 from background << 16 | foreground.
void txt_palette(uint32_t colour, uint32_t value);
void txt_palettes_default();
void txt_clear();
// 0 the text is kept but not drawn; 1 or 2 drawn over every frame. Returns the previous mode.
uint32_t txt_overlay(uint32_t mode);
uint32_t txt_overlay_mode();
// Draws every shown cell into the back buffer.
void txt_draw(uint32_t flags);

// What the screen holds, for the screens that read it back and for tests.
uint16_t txt_cell(int column, int row);
bool txt_shown(int column, int row);
void txt_cursor(int* column, int* row);
// Changes with every change to what txt_draw would draw (cells, shown bits, palettes, the
// overlay's switch).
uint32_t txt_generation();
// The lowest free FIFO count txt_draw saw (0xFFFF after video_init).
uint32_t txt_fifo_low();
void txt_fifo_low_reset();
