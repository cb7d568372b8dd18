// GspList.cpp -- the display-list interpreter the frame flip runs, its sixteen commands and the
// sub-commands of command 14, and the reset of the list state.
//
// A list is read through a cursor over processor RAM: a list that reaches the end of the RAM
// stops as an unfinished one (no flip), and every operand loop (image corners, vertices, text)
// ends there too.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "console/base/fuzz_mark.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"
#include "voruzid/ClassicBoard/include/GspList.h"
#include "voruzid/ClassicBoard/include/GspView.h"

namespace
{
// The same registers that GspDrawRoutines.cpp writes; the commands pass operands to the drawing
// routines through them.
int32_t* const s_bfile = reinterpret_cast<int32_t*>(BoardGspBFile());
int32_t& B(int r)
{
  return s_bfile[r];
}
uint32_t U(int r)
{
  return static_cast<uint32_t>(B(r));
}
uint32_t C257(uint16_t w)
{
  return (w & 0xFFu) * 257u;
}

constexpr uint32_t LIST_Y0 = 0x00800000; // x 0, y 128
constexpr uint32_t LIST_Y1 = 0x017F01FF; // x 511, y 383

// A copy of the register file taken on construction. There is no destructor to put it back: each
// user has to call Restore on its way out. The I/O registers and the fill colour are not covered.
struct SavedBFile
{
  uint32_t words[BOARD_GSP_BFILE_WORDS];
  SavedBFile() { std::memcpy(words, BoardGspBFile(), sizeof words); }
  void Restore() const { std::memcpy(BoardGspBFile(), words, sizeof words); }
};

// VRAM view to byte view: OFFSET in frame-memory bit addresses (frame memory at 0xFF800000),
// DPTCH times the board's scale.
void ByteView()
{
  const uint32_t scale = GspGeometry().viewScale;
  g_gsp.io[GSP_PSIZE] = 8;
  B(GSP_OFFSET) = static_cast<int32_t>((U(GSP_OFFSET) - 0x02000000u) * scale + 0xFF800000u);
  B(GSP_DPTCH) = static_cast<int32_t>(U(GSP_DPTCH) * scale);
}

// The pixel a processor-RAM bit address holds (the high byte of its word at bit 3); 0 outside.
uint8_t ImageByte(uint64_t address)
{
  if (address < 0xFFC00000u || address >= 0x100000000ull)
    return 0;
  return BoardGspRam()[(address - 0xFFC00000u) >> 3];
}

void GspListCmd2(GspCursor& c, uint16_t w)
{
  // Declarators are evaluated in order, so the words are read left to right. The same reads
  // written as arguments of one call would have no fixed order.
  const int x0 = static_cast<int16_t>(c.Read16()), y0 = static_cast<int16_t>(c.Read16());
  const int x1 = static_cast<int16_t>(c.Read16()), y1 = static_cast<int16_t>(c.Read16());
  const SavedBFile saved;
  const uint16_t fill = g_gsp.fillColour;
  ByteView();
  g_gsp.io[GSP_CONTROL] = 0xE0;
  B(GSP_PATTRN) = -1;
  B(GSP_COLOR1) = static_cast<int32_t>(C257(w));
  // A byte-view span's pattern is all four bytes of COLOR1: the flat lines widen it to c in
  // every byte, or every other pair of their pixels would stay as they were.
  const auto flat = [&]
  {
    // COLOR1 for colour 0x2F is 0x2F2F2F2F here, against 0x2F2F for the sloped lines.
    B(GSP_COLOR1) = static_cast<int32_t>((w & 0xFFu) * 0x01010101u);
    g_gsp.fillColour = static_cast<uint16_t>(C257(w));
    GspDrawSpan();
  };
  const int dx = x1 - x0, dy = y1 - y0, ax = std::abs(dx), ay = std::abs(dy);
  // A single point has no direction to step in, so it is kept away from the line setup.
  if (dx == 0 && dy == 0)
  {
    int16_t x = static_cast<int16_t>(x0), y = static_cast<int16_t>(y0);
    GspFillSpanXY(0, 0, &x, &y);
  }
  else if (dy == 0)
  {
    // The fill runs to the right and downwards, so it starts at the smaller coordinate whichever
    // end the list gave first.
    B(GSP_DADDR) = static_cast<int32_t>(GspXy(std::min(x0, x1), y0));
    // Adds one to the width and sets a height of one, as both end points belong to the line: x 10
    // to 20 gives 0x1000B, 11 pixels on one row.
    B(GSP_DYDX) = ax + 0x10001;
    flat();
  }
  else if (dx == 0)
  {
    B(GSP_DADDR) = static_cast<int32_t>(GspXy(x0, std::min(y0, y1)));
    B(GSP_DYDX) = static_cast<int32_t>((static_cast<uint32_t>(ay) << 16) + 0x10001u);
    flat();
  }
  else
  {
    // Steps are packed as 16-bit halves, y above x; 0xFFFF is -1 in its half.
    const uint32_t sx = dx > 0 ? 1 : 0xFFFF, sy = dy > 0 ? 1 : 0xFFFF;
    // INC1 is the diagonal step and INC2, set below, the step along the longer axis alone.
    B(GSP_INC1) = static_cast<int32_t>(sy << 16 | sx);
    B(GSP_DADDR) = static_cast<int32_t>(GspXy(x0, y0));
    if (ay < ax)
    {
      B(GSP_SADDR) = 2 * ay - ax;
      B(GSP_DYDX) =
          static_cast<int32_t>(static_cast<uint32_t>(ay) << 16 | static_cast<uint32_t>(ax));
      B(GSP_COUNT) = ax;
      B(GSP_INC2) = static_cast<int32_t>(sx);
    }
    else
    {
      B(GSP_SADDR) = 2 * ax - ay;
      B(GSP_DYDX) =
          static_cast<int32_t>(static_cast<uint32_t>(ax) << 16 | static_cast<uint32_t>(ay));
      B(GSP_COUNT) = ay + 1;
      B(GSP_INC2) = static_cast<int32_t>(sy << 16);
    }
    GspGeometry().line(1);
  }
  // PSIZE takes the board's value for after a line, not the one found on entry. The fill colour is
  // put back by hand because the register copy does not hold it.
  g_gsp.io[GSP_PSIZE] = GspGeometry().linePsize;
  g_gsp.fillColour = fill;
  saved.Restore();
}

// Saves nothing: the cleared COLOR0, the new COLOR1 and the board's rectangle pitch in DPTCH stay
// in force for the commands that follow.
void GspListCmd3(GspCursor& c, uint16_t w)
{
  const uint32_t x = c.Read16(), y = c.Read16(), width = c.Read16(), height = c.Read16();
  B(GSP_COLOR0) = 0;
  g_gsp.fillColour = static_cast<uint16_t>(C257(w));
  B(GSP_DADDR) = static_cast<int32_t>(y << 16 | x);
  B(GSP_DYDX) = static_cast<int32_t>(height << 16 | width);
  B(GSP_COLOR1) = 0xFFFF;
  B(GSP_DPTCH) = static_cast<int32_t>(GspGeometry().rectanglePitch);
  GspDrawSpan();
}

// The polygon board's program draws its font-0 strings through GspDrawTextFont0, which holds
// the bit view's pitch over the string; the tube racer's lists (two bits a pixel) take the plain
// path at the pitch they have.
void GspListCmd4(GspCursor& c, uint16_t w, bool fontZeroAtBitPitch)
{
  const uint32_t start = c.pos;
  B(GSP_PATTRN) = -1;
  // Must be set before the text is drawn, as GspDrawTextFont0 takes its colour from this register.
  B(GSP_COLOR1) = static_cast<int32_t>(C257(w));
  B(GSP_COLOR0) = 0;
  const uint16_t font = c.Read16();
  const uint16_t xWord = c.Read16();
  const int16_t yWord = static_cast<int16_t>(c.Read16());
  // 0xFFFF keeps the font of the previous text command.
  if (font != 0xFFFF)
    g_gspList.font = font & 15;
  int16_t x = static_cast<int16_t>(xWord), y = yWord;
  // An x of 0xFFFF continues where the previous text ended. The y word is still in the list and
  // has been read, but is not used.
  if (xWord == 0xFFFF)
  {
    x = g_gspList.textX;
    y = g_gspList.textY;
  }
  if (fontZeroAtBitPitch && g_gspList.font == 0)
    c = GspDrawTextFont0(x, y, c);
  else
    GspDrawText(c, x, y, static_cast<uint16_t>(w & 0xFF), g_gspList.font);
  g_gspList.textX = x;
  g_gspList.textY = y;
  // Commands start on words. Three operand words and "HI" with its zero make 9 bytes, so one
  // padding byte is skipped; "HI!" makes 10 and needs none.
  if ((c.pos - start) & 1)
    c.pos++;
}

// The window stays in force for later commands until another sets it. Coordinates are compared
// unsigned, so a negative one is taken as very large and ends at the right or lower limit.
void GspListCmd5(GspCursor& c)
{
  const uint16_t x0 = c.Read16(), y0 = c.Read16(), x1 = c.Read16(), y1 = c.Read16();
  B(GSP_PATTRN) = -1;
  const GspBoardGeometry& g = GspGeometry();
  const auto xy = [&g](uint16_t x, uint16_t y)
  {
    const uint16_t row = std::clamp<uint16_t>(y, static_cast<uint16_t>(g.windowTop),
                                              static_cast<uint16_t>(g.windowBottom));
    return static_cast<int32_t>(static_cast<uint32_t>(row) << 16 | std::min<uint16_t>(x, 511));
  };
  B(GSP_WSTART) = xy(x0, y0);
  B(GSP_WEND) = xy(x1, y1);
}

// At most the record's vertex count; the rest up to the end word is skipped.
void GspListCmd6(GspCursor& c, uint16_t w)
{
  // The extra element is for the end mark, which GspListPolygon needs when fewer than the maximum
  // are stored.
  int16_t v[2 * GSP_MAX_LIST_VERTICES + 1];
  int n = 0;
  while (!c.AtEnd())
  {
    const uint16_t x = c.Read16();
    // Only an x can end the list; a y of 0xFFFF is an ordinary coordinate.
    if (x == 0xFFFF)
      break;
    const uint16_t y = c.Read16();
    if (n < GSP_MAX_LIST_VERTICES)
    {
      v[2 * n] = static_cast<int16_t>(x);
      v[2 * n + 1] = static_cast<int16_t>(y);
      n++;
    }
    else
      BoardRefuse("polygon vertices past 100");
  }
  v[2 * n] = static_cast<int16_t>(0xFFFF);
  B(GSP_PATTRN) = -1;
  B(GSP_COLOR0) = 0;
  GspListPolygon(v, static_cast<uint16_t>(w & 0xFF));
}

void GspListCmd8(GspCursor& c)
{
  int x = 0, y = 0;
  // This call also sets PATTRN and CONTROL, so it has to come before the image is drawn.
  const uint32_t image = GspListObjectOperands(c, x, y);
  GspDrawImage(image, x, y, 0, GspGeometry().objectPalette());
}

// Entries at 256 and above are read and dropped.
void GspListCmd9(GspCursor& c, uint16_t w)
{
  uint16_t* palette = GspGeometry().listPalette();
  const uint32_t n = c.Read16();
  // The first entry to load is the low byte of the command word; the count follows it in the list.
  uint32_t k = w & 0xFF;
  const auto put = [&](uint32_t i, uint16_t colour, uint16_t blue)
  {
    if (i < 256)
    {
      palette[i] = colour;
      palette[256 + i] = blue;
    }
    else
      BoardRefuse("palette entries past 256");
  };
  for (uint32_t p = 0; p < n / 2 && !c.AtEnd(); p++, k += 2)
  {
    const uint16_t w0 = c.Read16(), w1 = c.Read16(), w2 = c.Read16();
    // Two colours of three bytes are packed in three words. 0x1122, 0x3344, 0x5566 store 0x1122
    // with blue 0x3333, then 0x4455 with blue 0x6666.
    const uint32_t b2 = w1 & 0xFF, b3 = w1 >> 8, b4 = w2 & 0xFF, b5 = w2 >> 8;
    put(k, w0, static_cast<uint16_t>(b3 * 257));
    put(k + 1, static_cast<uint16_t>(b2 << 8 | b5), static_cast<uint16_t>(b4 * 257));
  }
  // A last single colour takes two words, and the low byte of the second is unused.
  if (n & 1)
  {
    const uint16_t w0 = c.Read16(), w1 = c.Read16();
    put(k, w0, static_cast<uint16_t>((w1 >> 8) * 257));
  }
  // Called once after the last entry, so the board sees the finished palette, and also when the
  // count was 0.
  GspGeometry().paletteLoaded();
}

// The dissolve's pixels, read and written one at a time in the registers Cmd10 sets: frame
// memory as a 512 x 768 byte image, frame k its rows 256k..256k+255.
FUZZ_NO_HOOKS void GspDissolvePixels(int from, int to, uint32_t step)
{
  const int source = 256 * from, target = 256 * to;
  uint32_t p = 0;
  // 0x1FE00 is 512 * 255 of the 512 * 256 pixels. An odd step visits that many different pixels
  // and leaves 512 uncopied; an even one comes back to the same pixels sooner.
  for (int i = 0; i < 0x1FE00; i++, p += step)
  {
    // x is the low 9 bits of p and y the next 8, scrambled with the low ones: p 0x200 is (0, 1)
    // and p 0x201 is (1, 0). Different values of the low 17 bits never share a pixel.
    const int x = static_cast<int>(p & 0x1FF), y = static_cast<int>(((p >> 9) ^ p) & 0xFF);
    GspPixelWriteXY(GspXy(x, y + target), GspPixelReadXY(GspXy(x, y + source)));
  }
}

void GspListCmd10(GspCursor& c)
{
  const uint32_t step = c.Read16();
  const uint16_t control = g_gsp.io[GSP_CONTROL], psize = g_gsp.io[GSP_PSIZE];
  const uint32_t offset = U(GSP_OFFSET);
  // 512 pixels of 8 bits are a pitch of 4096, which goes with the PSIZE of 8 set below.
  B(GSP_SPTCH) = B(GSP_DPTCH) = 4096;
  g_gsp.io[GSP_CONTROL] = 0;
  g_gsp.io[GSP_PSIZE] = 8;
  B(GSP_OFFSET) = static_cast<int32_t>(0xFF800000u);
  // The source is the frame OFFSET selects, less the 0x10000 GspRunDisplayList takes off. The
  // target is the one sub-command 3 of command 14 would select next: 0 to 2, 2 to 1, 1 to 0.
  int from = 2, to = 1;
  if (offset == 0x01FF0000u)
    from = 0, to = 2;
  else if (offset == 0x02010000u)
    from = 1, to = 0;
  GspDissolvePixels(from, to, step);
  // Both pitches end at the bit view's 512 whatever they were before, unlike OFFSET, CONTROL and
  // PSIZE, which return to their old values.
  B(GSP_SPTCH) = B(GSP_DPTCH) = 512;
  g_gsp.io[GSP_CONTROL] = control;
  g_gsp.io[GSP_PSIZE] = psize;
  B(GSP_OFFSET) = static_cast<int32_t>(offset);
}

void GspListCmd11()
{
  // Undoes the list's 128-row shift for the overlay, which is drawn in rows 0 to 255 of the frame.
  B(GSP_OFFSET) = static_cast<int32_t>(U(GSP_OFFSET) + 0x10000u);
  B(GSP_WSTART) = 0;
  B(GSP_WEND) = 0x00FF01FF;
  GspDrawPanelOverlay();
  B(GSP_OFFSET) = static_cast<int32_t>(U(GSP_OFFSET) - 0x10000u);
  // The whole list area becomes the window again, so one set earlier by command 5 does not outlast
  // this command.
  B(GSP_WSTART) = static_cast<int32_t>(LIST_Y0);
  B(GSP_WEND) = static_cast<int32_t>(LIST_Y1);
  g_gsp.io[GSP_CONTROL] = 0xC0;
}

int GspListCmd12(GspCursor& c, uint16_t w)
{
  // Table numbers 4 to 15 all select table 3.
  const uint32_t table = std::min<uint32_t>(w & 15, 3);
  const uint32_t start = c.Read16() & 0xFF, count = c.Read16();
  if (count == 0)
    return 0;
  // Refused before any entry is read or stored. The cursor still stands before the entries, so the
  // list cannot go on, and -1 ends it.
  if (start + count > 256)
  {
    BoardRefuse("colour translation entries past 256");
    return -1;
  }
  for (uint32_t i = 0; i < count; i++)
  {
    const uint16_t v = c.Read16();
    // Each entry is two bytes, low byte of the word first, the layout GspResetIdentityTable fills.
    g_gsp.colourRows[table][2 * (start + i)] = static_cast<uint8_t>(v);
    g_gsp.colourRows[table][2 * (start + i) + 1] = static_cast<uint8_t>(v >> 8);
  }
  return 0;
}

void GspListCmd13(GspCursor& c, uint16_t w)
{
  const uint32_t a = c.Read32(), b = c.Read32();
  g_gsp.slots[w & 3] = {a, b};
}

// Returns 0 to go on with the list and 1 to end it.
int GspListCmd14(GspCursor& c, uint16_t w)
{
  switch (w & 7)
  {
  case 0:
    return GspListSubCmdParams(c);
  case 1:
    // The block is read from the list first; the parameters must be set before the horizon is
    // drawn.
    GspLoadViewBlock(c);
    GspSetViewParams();
    GspDrawHorizon();
    return 0;
  case 2:
    GspDrawPipelinePolygonsChecked(GspHleInstance());
    return 0;
  case 3:
    // Adding 0x10000 gives the true base of the current frame; the values stored have it taken off
    // again. The frames, 256 rows or 0x20000 bits apart, are taken in the order 0, 2, 1.
    switch (U(GSP_OFFSET) + 0x10000u)
    {
    case 0x02000000u:
      B(GSP_OFFSET) = 0x02030000;
      break;
    case 0x02020000u:
      B(GSP_OFFSET) = 0x01FF0000;
      break;
    case 0x02040000u:
      B(GSP_OFFSET) = 0x02010000;
      break;
    default:
      break;
    }
    return 0;
  case 4:
    GspLoadPanelDescriptor(c);
    return 0;
  case 5:
  {
    const uint16_t index = c.Read16();
    // Only the measures are replaced. The glyph bits, their limit and the width table stay as
    // GspResetFonts set them, and the 8 bytes after the measures are passed over.
    GspFont& f = g_gspList.fonts[index & 15];
    f.width = static_cast<int16_t>(c.Read16());
    f.height = static_cast<int16_t>(c.Read16());
    f.advance = static_cast<int16_t>(c.Read16());
    c.pos += 8;
    return 0;
  }
  default:
    return 1;
  }
}
} // namespace

// The scaled image of image slot w & 63 over the corners x0..x1, y_top..y1; the operands are a
// four-corner polygon's, read up to its end mark whatever is drawn.
void GspListCmd1(GspCursor& c, uint16_t w)
{
  const SavedBFile saved;
  g_gsp.io[GSP_PSIZE] = 8;
  ByteView();
  g_gsp.io[GSP_CONTROL] = 0xE0;
  // The corners come as (x0, y0), (x1, yTop), then an x that is dropped and y1. The remaining
  // words are left to SkipPastEndMark.
  const uint32_t x0 = c.Read16(), y0 = c.Read16(), x1 = c.Read16(), yTop = c.Read16();
  c.Read16();
  const uint32_t y1 = c.Read16();
  const uint32_t image = g_gspList.imageSlots[w & 63];
  B(GSP_DADDR) = static_cast<int32_t>(y0 << 16 | x0);
  const bool limits = !(GspHleInstance().lineMark & 0x10);
  // Unsigned, so reversed corners wrap to a wrong size; the x1 >= x0 and y1 >= yTop tests below
  // reject them. Both sizes are therefore at least 1 where they divide.
  const uint32_t width = x1 - x0 + 1, height = y1 - yTop + 1;
  bool draw = image >= 0xFFC00000u && x0 < 512 && x1 < 512 && y0 < 383 && x1 >= x0 && y1 >= 128 &&
              y1 >= yTop && !(limits && (width >= 350 || height >= 200));
  // The header is read only for an image that passed the tests: height first, then width, as in
  // GspDrawImage.
  const uint32_t sourceHeight = draw ? GspRamRead16(image) : 0,
                 sourceWidth = draw ? GspRamRead16(image + 16) : 0;
  if (sourceWidth == 0xFCFC)
    draw = false;
  if (draw)
  {
    // Source pixels per drawn pixel in 16.16 fixed point: 64 pixels over 100 give 41943, about
    // 0.64.
    const uint32_t vstep = (sourceHeight << 16) / height, hstep = (sourceWidth << 16) / width;
    B(GSP_SPTCH) = static_cast<int32_t>(sourceWidth * 8);
    B(GSP_SADDR) = static_cast<int32_t>(image + 96);
    uint64_t row = static_cast<uint64_t>(image) + 96;
    // The fraction is kept in the top 16 bits so that a wrap of the 32-bit sum is the carry into
    // the whole step. It starts one step in.
    uint32_t vfrac = vstep << 16;
    uint32_t y = y0;
    const int wy0 = static_cast<int16_t>(U(GSP_WSTART) >> 16),
              wy1 = static_cast<int16_t>(U(GSP_WEND) >> 16);
    for (uint32_t r = 0; r < height; r++, y++)
    {
      // A row the window leaves out writes nothing: only its source moves on.
      const int16_t yr = static_cast<int16_t>(y);
      uint64_t src = row;
      uint32_t hfrac = hstep << 16;
      for (uint32_t x = x0; x < x0 + width && (y & 0xFFFF) >= 128 && yr >= wy0 && yr <= wy1; x++)
      {
        GspPixelWriteXYClipped(GspXy(static_cast<int>(x), static_cast<int>(y)), ImageByte(src));
        const uint32_t before = hfrac;
        hfrac += hstep << 16;
        // With a step of one half the fraction starts at 0x80000000 and wraps after the first
        // pixel, so the source pixels drawn are 0, 1, 1, 2, 2 and so on.
        src += 8u * ((hstep >> 16) + (hfrac < before ? 1u : 0u));
      }
      const uint32_t before = vfrac;
      vfrac += vstep << 16;
      row += static_cast<uint64_t>(sourceWidth) * 8u * ((vstep >> 16) + (vfrac < before ? 1u : 0u));
    }
  }
  // Runs whether or not anything was drawn, as the next command starts after the polygon's end
  // mark.
  c.SkipPastEndMark();
  g_gsp.io[GSP_PSIZE] = 1;
  saved.Restore();
}

// Runs one command for a caller that holds its own cursor. Commands 0, 1, 7, 10, 11, 12 and 15
// return 1 with no operand read.
int GspRunListCommand(GspCursor& c, uint16_t w)
{
  switch (w >> 12)
  {
  case 2:
    GspListCmd2(c, w);
    return 0;
  case 3:
    GspListCmd3(c, w);
    return 0;
  case 4:
    GspListCmd4(c, w, false);
    return 0;
  case 5:
    GspListCmd5(c);
    return 0;
  case 6:
    GspListCmd6(c, w);
    return 0;
  case 8:
    GspListCmd8(c);
    return 0;
  case 9:
    GspListCmd9(c, w);
    return 0;
  case 13:
    GspListCmd13(c, w);
    return 0;
  case 14:
    return GspListCmd14(c, w);
  default:
    return 1;
  }
}

int GspRunDisplayList(uint32_t address)
{
  GspHleState& hle = GspHleInstance();
  GspCursor c = GspRamCursor(address);
  // The list area starts at row 128, and 128 rows of 512 bits are 0x10000. With the offset lowered
  // by that much, row 128 lands on the first row of the frame.
  B(GSP_OFFSET) = static_cast<int32_t>(U(GSP_OFFSET) - 0x10000u);
  B(GSP_WSTART) = static_cast<int32_t>(LIST_Y0);
  B(GSP_WEND) = static_cast<int32_t>(LIST_Y1);
  g_gsp.io[GSP_CONTROL] = 0xC0;
  // Kept here because commands 3, 4 and 6 clear COLOR0.
  const int32_t colour0 = B(GSP_COLOR0);
  // 0 goes on. 1 ends the list and is returned as 1, while 2 from the end word 0xFFFF and -1 from
  // command 12 end it with a result of 0.
  int s = 0;
  while (s == 0)
  {
    if (c.AtEnd())
    {
      BoardRefuse("a display list past the end of processor RAM");
      s = 1;
      break;
    }
    const uint16_t w = c.Read16();
    switch (w >> 12)
    {
    case 0:
      s = 1;
      break;
    case 1:
      GspListCmd1(c, w);
      break;
    case 2:
      GspListCmd2(c, w);
      break;
    case 3:
      GspListCmd3(c, w);
      break;
    case 4:
      GspListCmd4(c, w, true);
      break;
    case 5:
      GspListCmd5(c);
      break;
    case 6:
      GspListCmd6(c, w);
      break;
    case 7:
      GspDrawPipelinePolygons(hle);
      break;
    case 8:
      GspListCmd8(c);
      break;
    case 9:
      GspListCmd9(c, w);
      break;
    case 10:
      GspListCmd10(c);
      break;
    case 11:
      GspListCmd11();
      break;
    case 12:
      s = GspListCmd12(c, w);
      break;
    case 13:
      GspListCmd13(c, w);
      break;
    case 14:
      s = GspListCmd14(c, w);
      break;
    default:
      s = w == 0xFFFF ? 2 : 1;
      break;
    }
  }
  B(GSP_COLOR0) = colour0;
  // Added to the current OFFSET and not to a saved one, so a frame chosen by command 14 stays
  // selected: a start at 0x02000000 can end at 0x02040000.
  B(GSP_OFFSET) = static_cast<int32_t>(U(GSP_OFFSET) + 0x10000u);
  return s == 1 ? 1 : 0;
}

uint32_t GspListObjectOperands(GspCursor& c, int& x, int& y)
{
  x = static_cast<int16_t>(c.Read16());
  y = static_cast<int16_t>(c.Read16());
  const uint16_t control = c.Read16();
  const uint32_t hi = c.Read16(), lo = c.Read16();
  B(GSP_PATTRN) = -1;
  // The list chooses only the bits in 0x7C20, and 0xC0 is always set: a control word of 0x8421
  // gives 0x04E0.
  g_gsp.io[GSP_CONTROL] = static_cast<uint16_t>((control & 0x7C20) | 0xC0);
  return hi << 16 | lo;
}

int GspListSubCmdParams(GspCursor& c)
{
  const uint32_t start = c.Read16(), count = c.Read16();
  // Both operands are 16-bit values held in 32 bits, so the sum cannot wrap. A refusal stores
  // nothing and ends the list, as its entries have not been read.
  if (start >= GSP_IMAGE_SLOTS || start + count > GSP_IMAGE_SLOTS)
  {
    BoardRefuse("image slots past the table of 64");
    return 1;
  }
  for (uint32_t i = 0; i < count; i++)
  {
    const uint32_t hi = c.Read16(), lo = c.Read16();
    g_gspList.imageSlots[start + i] = hi << 16 | lo;
  }
  return 0;
}

void GspClearObjectSlots()
{
  // An address of 0 draws nothing: command 1 wants an image at 0xFFC00000 or above.
  std::fill(std::begin(g_gspList.imageSlots), std::end(g_gspList.imageSlots), 0u);
}

void GspResetIdentityTable()
{
  // Both bytes of entry i become i, so every colour translates to itself until command 12 loads
  // other values.
  for (auto& row : g_gsp.colourRows)
    for (int i = 0; i < 256; i++)
      row[2 * i] = row[2 * i + 1] = static_cast<uint8_t>(i);
}

void GspResetListState()
{
  std::memset(g_gsp.slots, 0, sizeof g_gsp.slots);
  GspResetIdentityTable();
  GspClearObjectSlots();
  g_gspList.font = 0;
  g_gspList.textX = g_gspList.textY = 0;
  // Also takes back the cell sizes and advances that a list changed through command 14.
  GspResetFonts();
  // The built-in panel: no images, the message boxes side by side at the panel's foot.
  g_gspList.panel = GspPanelDescriptor{};
  for (GspImageRecord& r : g_gspList.panel.overlay)
    r.address = 0xFFFFFFFFu;
  for (int i = 0; i < 3; i++)
  {
    // The boxes start at x 8, 120 and 232.
    g_gspList.panel.boxes[i][0] = static_cast<int16_t>(8 + 112 * i);
    g_gspList.panel.boxes[i][1] = 100;
  }
  g_gspList.panelState = GspPanelState{};
}
