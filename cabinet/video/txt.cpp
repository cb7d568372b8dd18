// txt.cpp -- the text layer's cells, shown bits, cursor, palettes and its draw through the
// graphics library's frame-buffer lock.
#include "cabinet/video/txt.h"

#include "cabinet/kernel/cab_word.h"
#include "cabinet/video/cab_font.h"
#include "cabinet/video/video.h"

namespace
{
// Keeps a grid of cell words plus one shown bit per cell, and paints the shown cells over the
// picture when txt_draw is called. Strings and numbers go through Lay, which resolves the
// position, picks normal or big glyphs and moves the cursor; txt_put sets a single cell directly.
// Set and Clear are where single cells change, and they raise s_generation when the picture would
// differ, so a caller can compare txt_generation values to see whether a redraw is needed.
// Palettes are looked up at draw time, so changing one recolours text already printed.
uint16_t s_cells[TXT_ROWS][TXT_COLUMNS];
// Bit n is column n, so a row can't have more than 64 columns.
uint64_t s_shown[TXT_ROWS];
int s_cursor_column = 0, s_cursor_row = 0;
uint32_t s_overlay = 0;
uint16_t s_palettes[32][4];
// The lowest FIFO room read so far; it starts at the largest value the 16-bit field can hold, so a
// first reading can only keep or lower it.
uint32_t s_fifo_low = 0xFFFF;
// Counts the changes to what txt_draw would draw.
uint32_t s_generation = 0;

constexpr uint16_t DARK_GREY = 0x1CE7;
constexpr uint32_t FIFO_NEEDED = 0xA004;
// A cell's eight lines of four two-pixel words.
constexpr uint32_t CELL_ENTRIES = 32;
constexpr uint32_t CHIP_LFB_MODE = 0xA8000114;
// A bound on the wait for FIFO room, as on every wait for the chip.
constexpr int FIFO_POLLS = 100000;

constexpr uint32_t DEFAULT_FOREGROUNDS[8] = {0x3DEF, 0x001F, 0x03E0, 0x03FF,
                                             0x7C00, 0x7C1F, 0x7FE0, 0x5EF7};

bool Big(uint32_t colour)
{
  return (colour & 3) == TXT_BIG;
}

// Bits 0-9 are the glyph and bits 10-14 the palette. The colour's low bits, which ask for the big
// font, are dropped: a cell doesn't know it is part of a big character.
uint16_t CellWord(uint32_t glyph, uint32_t colour)
{
  return uint16_t((glyph & 0x3FF) | (colour & 0xFC00));
}

uint16_t NormalGlyph(uint8_t c)
{
  return c == ' ' ? 0 : uint16_t(c + CAB_GLYPH_CHAR_OFFSET);
}

const CabBigGlyph* BigGlyph(uint8_t c)
{
  return c < 128 && g_cab_big_font[c].tl ? &g_cab_big_font[c] : nullptr;
}

// Printing the same text again over itself leaves the generation alone. The column must be in
// range, as it is used as a shift count.
void Set(int column, int row, uint16_t cell)
{
  const uint64_t bit = uint64_t(1) << column;
  if (s_cells[row][column] != cell || !(s_shown[row] & bit))
    s_generation++;
  s_cells[row][column] = cell;
  s_shown[row] |= bit;
}

// The cell word stays, so txt_cell still returns it after an erase.
void Clear(int column, int row)
{
  const uint64_t bit = uint64_t(1) << column;
  if (s_shown[row] & bit)
    s_generation++;
  s_shown[row] &= ~bit;
}

// Writes (or, erasing, clears the shown bits of) what a print of `text` covers; returns the
// columns covered and leaves the column after them in `end`.
int Lay(int column, int row, const char* text, uint32_t colour, bool erase, int* end)
{
  if (row >= TXT_ROWS)
    return 0;
  // A negative row means the cursor's row, and its column too unless centring is asked for with
  // -1.
  if (row < 0)
  {
    row = s_cursor_row;
    if (column != -1)
      column = s_cursor_column;
  }
  if (column == -1)
  {
    // Centres by columns, not characters: a width of 10 starts at (65 - 10) / 2 = 27. Text too
    // wide starts at 0.
    const int c = (65 - txt_width(text, colour)) / 2;
    column = c < 0 ? 0 : c;
  }
  if (column < 0)
    column = 0;
  const int start = column;
  if (!Big(colour))
  {
    for (const char* p = text; *p && column < TXT_COLUMNS; p++, column++)
      erase ? Clear(column, row) : Set(column, row, CellWord(NormalGlyph(uint8_t(*p)), colour));
  }
  else
  {
    // For big text, row is the lower of the two rows it covers, so row 0 has no room above and
    // moves down to 1.
    if (row == 0)
      row = 1;
    for (const char* p = text; *p && column < TXT_COLUMNS; p++)
    {
      const CabBigGlyph* g = BigGlyph(uint8_t(*p));
      const int w = g && g->tr ? 2 : 1;
      // A two-column character that would be cut at the edge is left out whole, and the text ends
      // there.
      if (column + w > TXT_COLUMNS)
        break;
      if (erase)
      {
        for (int i = 0; i < w; i++)
        {
          Clear(column + i, row - 1);
          Clear(column + i, row);
        }
      }
      else if (!g)
      {
        // A character with no big form is drawn normal size on the lower row, with a blank above
        // it.
        Set(column, row - 1, CellWord(0, colour));
        Set(column, row, CellWord(NormalGlyph(uint8_t(*p)), colour));
      }
      else
      {
        Set(column, row - 1, CellWord(CAB_BIG_BASE + g->tl, colour));
        Set(column, row, CellWord(CAB_BIG_BASE + g->bl, colour));
        if (w == 2)
        {
          Set(column + 1, row - 1, CellWord(CAB_BIG_BASE + g->tr, colour));
          Set(column + 1, row, CellWord(CAB_BIG_BASE + g->br, colour));
        }
      }
      column += w;
    }
  }
  if (end)
    *end = column;
  if (!erase)
  {
    // The column may now equal TXT_COLUMNS; printing on from there covers nothing, since text
    // doesn't wrap.
    s_cursor_column = column;
    s_cursor_row = row;
  }
  return column - start;
}

// Unlike Lay, a negative row becomes 0 here and not the cursor's row, and column -1 is simply
// column 32.
void Clamp(int& column, int& row)
{
  if (row > TXT_ROWS - 1)
    row = TXT_ROWS - 1;
  if (row < 0)
    row = 0;
  if (column == -1)
    column = 32;
  if (column > TXT_COLUMNS - 1)
    column = TXT_COLUMNS - 1;
  if (column < 0)
    column = 0;
}

// `value`'s digits in `base` right-aligned in `width` characters by `mode`.
int Number(int column, int row, uint32_t magnitude, bool negative, uint32_t base, int width,
           int mode, uint32_t colour)
{
  if (width < 1)
    width = 1;
  if (width > 11)
    width = 11;
  char digits[12];
  int n = 0;
  do
  {
    const uint32_t d = magnitude % base;
    digits[n++] = char(d < 10 ? '0' + d : 'A' + d - 10);
    magnitude /= base;
  } while (magnitude && n < 11);
  if (negative && n < 11)
    digits[n++] = '-';
  // Digits are stored lowest first, so a number too wide loses its high end, sign included: -123
  // in width 3 prints "123".
  if (n > width)
    n = width;
  char text[13];
  int len = 0;
  // 42 in width 5 gives "00042" in mode 0, "   42" in mode 1 and "42   " in mode 2; other modes
  // don't pad.
  if (mode == 0 || mode == 1)
    for (int i = n; i < width; i++)
      text[len++] = mode == 0 ? '0' : ' ';
  for (int i = n - 1; i >= 0; i--)
    text[len++] = digits[i];
  // -5 in width 4 is "00-5" at this point and becomes "-005".
  if (mode == 0 && negative && len > n)
  {
    // The sign goes before the leading zeros.
    for (int i = 0; i < len; i++)
      if (text[i] == '-')
        text[i] = '0';
    text[0] = '-';
  }
  if (mode == 2)
    while (len < width)
      text[len++] = ' ';
  text[len] = 0;
  return txt_print(column, row, text, colour);
}

void DrawCell(uint16_t* lfb, uint32_t stride, int column, int row, uint16_t cell)
{
  const uint16_t* glyph = g_cab_font[cell & 0x3FF];
  const uint16_t* palette = s_palettes[(cell >> 10) & 31];
  const bool opaque = cell & TXT_OPAQUE;
  const int x = 8 * column;
  for (int r = 0; r < 8; r++)
  {
    const uint32_t bits = glyph[r];
    if (!bits && !opaque)
      continue;
    uint16_t* line = lfb + size_t(376 - 8 * row + 7 - r) * stride + x;
    for (int px = 0; px < 8; px++)
    {
      const uint32_t v = (bits >> (2 * px)) & 3;
      if (v || opaque)
        line[px] = palette[v];
    }
  }
}
} // namespace

int txt_print(int column, int row, const char* text, uint32_t colour)
{
  if (!text || row >= TXT_ROWS)
    return 0;
  const int n = Lay(column, row, text, colour, false, nullptr);
  // Printing turns the overlay on but leaves a mode that is already nonzero as it is.
  if (s_overlay == 0)
  {
    s_overlay = 1;
    s_generation++;
  }
  return n;
}

int txt_print_here(const char* text, uint32_t colour)
{
  return txt_print(s_cursor_column, s_cursor_row, text, colour);
}

void txt_put(int column, int row, uint32_t glyph, uint32_t colour)
{
  Clamp(column, row);
  Set(column, row, CellWord(glyph, colour));
  if (s_overlay == 0)
  {
    s_overlay = 1;
    s_generation++;
  }
}

void txt_erase(int column, int row, int count)
{
  Clamp(column, row);
  for (int i = 0; i < count && column + i < TXT_COLUMNS; i++)
    Clear(column + i, row);
}

// Clears what the same print would cover and leaves the cursor where it is. A negative row takes
// the cursor's present place, not the one it had before the print.
void txt_erase_text(int column, int row, const char* text, uint32_t colour)
{
  if (text && row < TXT_ROWS)
    Lay(column, row, text, colour, true, nullptr);
}

int txt_width(const char* text, uint32_t colour)
{
  int w = 0;
  for (const char* p = text; p && *p; p++)
  {
    const CabBigGlyph* g = Big(colour) ? BigGlyph(uint8_t(*p)) : nullptr;
    w += g && g->tr ? 2 : 1;
  }
  return w;
}

int txt_height(uint32_t colour)
{
  return Big(colour) ? 2 : 1;
}

int txt_dec(int column, int row, int32_t value, int width, int mode, uint32_t colour)
{
  // Negating as unsigned also works for the lowest int32_t, whose magnitude 2147483648 doesn't fit
  // in an int32_t.
  const bool negative = value < 0;
  return Number(column, row, negative ? 0u - uint32_t(value) : uint32_t(value), negative, 10, width,
                mode, colour);
}

int txt_hex(int column, int row, uint32_t value, int width, int mode, uint32_t colour)
{
  return Number(column, row, value, false, 16, width, mode, colour);
}

int txt_dec_here(int32_t value, int width, int mode, uint32_t colour)
{
  return txt_dec(s_cursor_column, s_cursor_row, value, width, mode, colour);
}

int txt_hex_here(uint32_t value, int width, int mode, uint32_t colour)
{
  return txt_hex(s_cursor_column, s_cursor_row, value, width, mode, colour);
}

void txt_palette(uint32_t colour, uint32_t value)
{
  uint16_t* p = s_palettes[(colour >> 10) & 31];
  const uint16_t fg = uint16_t(value);
  p[0] = uint16_t(value >> 16);
  p[1] = DARK_GREY;
  // Halfway between the foreground and dark grey. The mask drops each 5-bit channel's low bit so
  // the shift can't spill into its neighbour, and 0x0C63 is dark grey halved the same way: 0x5EF7
  // gives 0x2D6B + 0x0C63 = 0x39CE.
  p[2] = uint16_t(((fg & 0xFBDE) >> 1) + 0x0C63);
  p[3] = fg;
  s_generation++;
}

void txt_palettes_default()
{
  for (uint32_t i = 0; i < 32; i++)
    txt_palette(i << 10, uint32_t(DARK_GREY) << 16 | DEFAULT_FOREGROUNDS[i & 7]);
}

void txt_clear()
{
  for (int r = 0; r < TXT_ROWS; r++)
  {
    s_shown[r] = 0;
    for (int c = 0; c < TXT_COLUMNS; c++)
      s_cells[r][c] = 0;
  }
  s_cursor_column = s_cursor_row = 0;
  s_generation++;
}

uint32_t txt_overlay(uint32_t mode)
{
  const uint32_t old = s_overlay;
  s_overlay = mode;
  // Only a change between zero and nonzero counts as a change to the picture. txt_draw itself
  // doesn't test the mode.
  if (!old != !mode)
    s_generation++;
  return old;
}

uint32_t txt_overlay_mode()
{
  return s_overlay;
}

void txt_draw(uint32_t flags)
{
  // The lock changes only the write mode: it is put back for the game's own writes.
  const uint32_t lfb_mode = cab_io_r32(CHIP_LFB_MODE);
  uint32_t stride;
  uint16_t* lfb = gfx_lock(&stride);
  if (!lfb)
    return;
  // The room the last status read showed, less what the cells since have queued: the status
  // is read again only once that estimate could fall short (the chip drains meanwhile, so it
  // errs on the safe side).
  uint32_t room = 0;
  for (int row = 0; row < TXT_ROWS; row++)
  {
    // A copy, so erasing cells as they are drawn doesn't disturb the scan of the row.
    const uint64_t shown = s_shown[row];
    for (int column = 0; column < TXT_COLUMNS; column++)
    {
      // Eight cells at a time are skipped while none of them is shown.
      if (!(column & 7) && !((shown >> column) & 0xFF))
      {
        // The loop's own increment adds the eighth column.
        column += 7;
        continue;
      }
      if (!((shown >> column) & 1))
        continue;
      if (flags & TXT_DRAW_FIFO_WAIT)
      {
        // Room starts at 0, so the first shown cell reads the status. A reading of 0xFFFF then
        // covers 768 cells at 32 entries each before the estimate drops below 0xA004. If the polls
        // run out, the cell is drawn anyway.
        for (int polls = FIFO_POLLS; room < FIFO_NEEDED && polls > 0; polls--)
        {
          room = (cab_io_r32(CAB_VIDEO_STATUS) >> 12) & 0xFFFF;
          if (room < s_fifo_low)
            s_fifo_low = room;
        }
        room = room > CELL_ENTRIES ? room - CELL_ENTRIES : 0;
      }
      DrawCell(lfb, stride, column, row, s_cells[row][column]);
      if (flags & TXT_DRAW_ERASE)
        Clear(column, row);
    }
  }
  gfx_unlock();
  cab_io_w32(CHIP_LFB_MODE, lfb_mode);
}

// Gives the stored word whether or not the cell is shown, and 0 outside the grid; txt_shown tells
// a blank from a hidden cell.
uint16_t txt_cell(int column, int row)
{
  return column >= 0 && column < TXT_COLUMNS && row >= 0 && row < TXT_ROWS ? s_cells[row][column]
                                                                           : 0;
}

bool txt_shown(int column, int row)
{
  return column >= 0 && column < TXT_COLUMNS && row >= 0 && row < TXT_ROWS &&
         (s_shown[row] >> column & 1);
}

void txt_cursor(int* column, int* row)
{
  *column = s_cursor_column;
  *row = s_cursor_row;
}

uint32_t txt_generation()
{
  return s_generation;
}

uint32_t txt_fifo_low()
{
  return s_fifo_low;
}

void txt_fifo_low_reset()
{
  s_fifo_low = 0xFFFF;
}
