// GspDrawRoutines.cpp -- the drawing routines of the display lists and the panel above the
// primitives: images held in processor RAM (8-bit, or 1-bit colour planes matched to a
// palette), polygons from vertex lists, one-colour rectangles and text in the built-in fonts.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"
#include "voruzid/ClassicBoard/include/GspList.h"

// Only zeroed at start-up: text can be drawn once GspResetFonts has filled the font entries, which
// GspResetListState does together with the rest of this state.
GspListState g_gspList{};

namespace
{
// The address is fetched once, during static initialisation, so the register file must stay in one
// place for the whole run.
int32_t* const s_bfile = reinterpret_cast<int32_t*>(BoardGspBFile());
int32_t& B(int r)
{
  return s_bfile[r];
}
// The unsigned reading of a register, for sums and products that must wrap modulo 2^32 where
// signed arithmetic would be undefined.
uint32_t U(int r)
{
  return static_cast<uint32_t>(B(r));
}

// A processor-RAM word at a bit address; outside processor RAM it reads 0.
uint16_t RamWord(uint64_t address)
{
  // 0xFFFFFFF0 is the last address with a whole word behind it. The address is 64 bits wide so
  // that RamLong's address + 16 goes past the top and reads 0, not round to a low address.
  if (address < 0xFFC00000u || address > 0xFFFFFFF0u)
    return 0;
  // Four bits are dropped to get the word number, then doubled to a byte offset: 0xFFC00010 is
  // word 1, bytes 2 and 3. An address inside a word reads that whole word.
  const uint8_t* p = BoardGspRam() + (((address - 0xFFC00000u) >> 4) << 1);
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
// The low half comes first in memory. Each half is range-checked separately, so a long that
// straddles the end of RAM keeps its low half and gets 0 above it.
uint32_t RamLong(uint64_t address)
{
  return RamWord(address) | static_cast<uint32_t>(RamWord(address + 16)) << 16;
}

// ---- fonts ---------------------------------------------------------------------------------
// Glyphs are strokes between nine anchors of the glyph box (0 1 2 / 3 4 5 / 6 7 8, left to
// right, top to bottom); each pair of digits is one stroke.
struct Strokes
{
  char c;
  // Pairs are parted by exactly one character, since MakeBlock steps by three. A pair of equal
  // digits is a dot: ':' is "44 77".
  const char* s;
};
// Letters are listed in upper case only, because MakeBlock folds lower case onto them. 'L' is "06
// 68": down the left side, then along the bottom.
constexpr Strokes STROKES[] = {
    {'0', "02 28 86 60 26"},
    {'1', "17 31 68"},
    {'2', "02 25 53 36 68"},
    {'3', "02 28 86 45"},
    {'4', "03 35 28"},
    {'5', "20 03 34 48 86"},
    {'6', "20 06 68 85 53"},
    {'7', "02 27"},
    {'8', "02 28 86 60 35"},
    {'9', "35 30 02 28 86"},
    {'A', "06 02 28 35"},
    {'B', "06 01 15 53 58 86"},
    {'C', "20 06 68"},
    {'D', "06 01 15 57 76"},
    {'E', "20 06 68 34"},
    {'F', "20 06 34"},
    {'G', "20 06 68 85 54"},
    {'H', "06 28 35"},
    {'I', "02 17 68"},
    {'J', "12 28 86 63"},
    {'K', "06 32 38"},
    {'L', "06 68"},
    {'M', "60 04 42 28"},
    {'N', "60 08 82"},
    {'O', "02 28 86 60"},
    {'P', "60 02 25 53"},
    {'Q', "02 28 86 60 48"},
    {'R', "60 02 25 53 48"},
    {'S', "20 03 35 58 86"},
    {'T', "02 17"},
    {'U', "06 68 82"},
    {'V', "07 72"},
    {'W', "06 64 48 82"},
    {'X', "08 26"},
    {'Y', "04 24 47"},
    {'Z', "02 26 68"},
    {'-', "35"},
    {'.', "77"},
    {':', "44 77"},
    {'/', "62"},
    {'!', "14 77"},
    {'%', "62 00 88"},
    {'+', "35 17"},
    {'<', "23 38"},
    {'>', "05 56"},
    {'(', "13 37"},
    {')', "15 57"},
    {'=', "34 67"},
};

// A glyph block: 256 glyphs of w x h bits; characters without strokes are a box outline, and
// glyph codes below 32 are their own stroke digits' box (so every code draws something).
struct Block
{
  int w = 0, h = 0;
  // Glyphs follow one another in code order and rows are packed without padding; the first pixel
  // of a byte is its bit 0.
  std::vector<uint8_t> bits;
  // The pen advance of each glyph in pixels, used by the fonts that GspResetFonts sets up as
  // proportional.
  std::array<uint8_t, 256> widths{};
};

void Plot(Block& b, int code, int x, int y)
{
  // Points off the box are dropped, as they would otherwise land in the next row or the next
  // glyph. The code is not checked here; MakeBlock passes 0 to 255.
  if (x < 0 || y < 0 || x >= b.w || y >= b.h)
    return;
  // In an 8 x 8 block, code 65 at x 3, y 2 is bit 65 * 64 + 2 * 8 + 3 = 4179, which is bit 3 of
  // byte 522.
  const size_t bit = static_cast<size_t>(code) * b.w * b.h + static_cast<size_t>(y) * b.w + x;
  b.bits[bit >> 3] = static_cast<uint8_t>(b.bits[bit >> 3] | 1u << (bit & 7));
}
// Walks one pixel at a time along the longer axis and interpolates the other, so a stroke has no
// gaps and both end points are drawn.
void Stroke(Block& b, int code, int x0, int y0, int x1, int y1)
{
  const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  // Half of n is added with the sign of the difference because integer division truncates towards
  // zero; this rounds to the nearest pixel in both directions. With n = 0 the start point is
  // plotted once and nothing is divided.
  for (int i = 0; i <= n; i++)
    Plot(b, code, n ? x0 + ((x1 - x0) * i + (x1 > x0 ? n / 2 : -n / 2)) / n : x0,
         n ? y0 + ((y1 - y0) * i + (y1 > y0 ? n / 2 : -n / 2)) / n : y0);
}

Block MakeBlock(int w, int h)
{
  Block b;
  b.w = w;
  b.h = h;
  // 256 glyphs make the bit count a multiple of 8 whatever w and h are, so the division is exact:
  // 2048 bytes for 8 x 8, 6144 for 16 x 12.
  b.bits.assign(static_cast<size_t>(256) * w * h / 8, 0);
  // One blank column and row at the right and bottom; the anchors split the rest.
  const int aw = w - 2, ah = h - 2;
  // The column of an anchor is its digit modulo 3 and the row its digit divided by 3. A 16-wide
  // box puts the columns at 0, 7 and 14, an 8-wide one at 0, 3 and 6.
  const auto ax = [&](int a) { return (a % 3) * aw / 2; };
  const auto ay = [&](int a) { return (a / 3) * ah / 2; };
  for (int code = 0; code < 256; code++)
  {
    int c = code >= 'a' && code <= 'z' ? code - 32 : code;
    const char* s = nullptr;
    for (const Strokes& st : STROKES)
      if (st.c == c)
        s = st.s;
    // A space keeps its bits clear and must leave here, or the fallback below would give it a box
    // outline.
    if (code == ' ')
    {
      b.widths[static_cast<size_t>(code)] = static_cast<uint8_t>(w / 2);
      continue;
    }
    // Codes below 32 get the box with a diagonal from top left to bottom right, which tells them
    // from '0', whose diagonal runs the other way.
    if (!s)
      s = code < 32 ? "02 28 86 60 08" : "02 28 86 60";
    int right = 0;
    // p[2] may be read because p[1] is not the terminator; it is either the separator or the end
    // of the string.
    for (const char* p = s; p[0] && p[1]; p += p[2] ? 3 : 2)
    {
      const int a = p[0] - '0', e = p[1] - '0';
      Stroke(b, code, ax(a), ay(a), ax(e), ay(e));
      right = std::max({right, ax(a), ax(e)});
      if (!p[2])
        break;
    }
    // The rightmost inked column plus one makes the ink's width, plus one more for the gap. In the
    // 8-wide block 'L' reaches column 6 and gets 8, while '.' stays in column 3 and gets 5.
    b.widths[static_cast<size_t>(code)] = static_cast<uint8_t>(right + 2);
  }
  return b;
}

// Built on the first call and kept until the program ends. The font table holds bare pointers into
// the block's vector and width array, so the block must never be moved or changed.
const Block& Block8()
{
  static const Block b = MakeBlock(8, 8);
  return b;
}
const Block& Block16()
{
  static const Block b = MakeBlock(16, 16);
  return b;
}
const Block& Block12()
{
  static const Block b = MakeBlock(16, 12);
  return b;
}

// The record buffer of GspFillPolygonFromList: 4 words, 5 a segment, 3 end words.
constexpr int RECORD_WORDS = 4 + 5 * GSP_MAX_LIST_VERTICES + 3;
// One buffer shared by all polygons: each call of GspFillPolygonFromList overwrites it, and
// GspPolygonRecord hands out a pointer to it.
uint16_t s_record[RECORD_WORDS];
int s_recordWords = 0;
} // namespace

void GspResetFonts()
{
  const Block& b8 = Block8();
  const Block& b16 = Block16();
  const Block& b12 = Block12();
  // The parameter is a reference to a function-local static, so the pointers stored in GspFont
  // outlive this call. A null width table marks a fixed-width font.
  const auto font = [](const Block& b, int advance, bool widths)
  {
    return GspFont{static_cast<int16_t>(b.w),
                   static_cast<int16_t>(b.h),
                   static_cast<int16_t>(advance),
                   widths ? b.widths.data() : nullptr,
                   b.bits.data(),
                   static_cast<uint32_t>(b.bits.size() * 8)};
  };
  // Every slot gets the 8 x 8 font first, so that a font number without a face of its own still
  // draws something; the lines after it replace slots 1, 2, 3, 5 and 6.
  for (int i = 0; i < GSP_FONTS; i++)
    g_gspList.fonts[i] = font(b8, 8, false);
  g_gspList.fonts[1] = g_gspList.fonts[3] = font(b16, 16, false);
  g_gspList.fonts[2] = font(b12, 11, false);
  g_gspList.fonts[5] = font(b8, 8, true);
  g_gspList.fonts[6] = font(b16, 16, true);
}

// ---- images ----------------------------------------------------------------------------------
uint32_t GspColourDistance(const uint16_t rgb[3], uint16_t colour, uint16_t blue)
{
  const int r = colour >> 8, g = colour & 0xFF, b = blue >> 8;
  return static_cast<uint32_t>(std::abs(rgb[0] - r) + std::abs(rgb[1] - g) + std::abs(rgb[2] - b));
}

// The palette is 512 words: 256 of red and green, then the 256 blue words in the same order.
int GspNearestColour(const uint16_t rgb[3], const uint16_t* palette)
{
  int best = 0;
  uint32_t bestDistance = GspColourDistance(rgb, palette[0], palette[256]);
  for (int i = 1; i < 256; i++)
  {
    const uint32_t d = GspColourDistance(rgb, palette[i], palette[256 + i]);
    // The strict comparison lets the lowest index win when several entries are equally near.
    if (d < bestDistance)
    {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

void GspPixBltSetup(uint32_t source, uint16_t colour, int width, int height, int x, int y)
{
  // The pixel byte is repeated in both halves of the word: 0x12 becomes 0x1212.
  B(GSP_COLOR1) = static_cast<int32_t>((colour & 0xFFu) * 257u);
  B(GSP_SADDR) = static_cast<int32_t>(source);
  B(GSP_DADDR) = static_cast<int32_t>((static_cast<uint32_t>(y) << 16) + static_cast<uint32_t>(x));
  B(GSP_SPTCH) = width * static_cast<int>(GspGeometry().expandBits);
  B(GSP_DYDX) =
      static_cast<int32_t>((static_cast<uint32_t>(height) << 16) + static_cast<uint32_t>(width));
  // The transfer takes its operands from the registers, so it has to come after all of them are
  // set.
  GspPixBltBinary();
}

void GspDrawImage(uint32_t image, int x, int y, int mode, const uint16_t* palette)
{
  if (image == 0)
    return;
  // The header holds height, width, a 32-bit stride and the plane count at bit offsets 0, 16, 32
  // and 64; the image data starts at 96.
  const int h = RamWord(image), w = RamWord(image + 16);
  const uint32_t stride = RamLong(image + 32);
  const int planes = static_cast<int16_t>(RamWord(image + 64));
  // An address outside processor RAM reads as zeros and leaves here. Sizes that pass are at most
  // 1024, so the 0x7FF masks further down do not change them.
  if (h == 0 || h > 1024 || w == 0 || w > 1024 || planes < 0)
    return;
  if (planes == 0)
  {
    // The bit stays set after the call. With another mode CONTROL is used as the caller left it,
    // which for list command 8 is the value built in GspListObjectOperands.
    if (mode == 1)
      g_gsp.io[GSP_CONTROL] |= 0x20;
    const uint32_t scale = GspGeometry().viewScale;
    // The pitch is scaled in place for this transfer and divided back afterwards. That gives the
    // old value only while the product fits 32 bits.
    B(GSP_DPTCH) = static_cast<int32_t>(U(GSP_DPTCH) * scale);
    B(GSP_SADDR) = static_cast<int32_t>(image + 96);
    B(GSP_DADDR) =
        static_cast<int32_t>(static_cast<uint32_t>(x) + (static_cast<uint32_t>(y) << 16));
    B(GSP_SPTCH) = (w & 0x7FF) * 8;
    B(GSP_DYDX) = ((h & 0x7FF) << 16) + (w & 0x7FF);
    GspGeometry().pixBlt(0);
    B(GSP_DPTCH) = static_cast<int32_t>(U(GSP_DPTCH) / scale);
    return;
  }
  // Plane k's header follows plane k - 1's header by `stride` bits; the bits follow the header.
  // A plane is one colour of the 8-bit frame, and its mask (h rows of w pixels) lies between
  // its header and the next one's (the last plane's stride is never used), inside processor
  // memory: a header that says otherwise is damaged (its plane count alone could ask for 32,767
  // full-size transfers), and nothing is drawn.
  const uint64_t mask =
      static_cast<uint64_t>(h) * static_cast<uint64_t>(w & 0x7FF) * GspGeometry().expandBits;
  // Computed in 64 bits so that a huge stride cannot wrap. With 3 planes, a stride of 512 and a
  // mask of 512 the image takes 96 + 2 * 576 + 64 + 512 = 1824 bits.
  const uint64_t end = static_cast<uint64_t>(image) + 96 +
                       static_cast<uint64_t>(planes - 1) * (64 + static_cast<uint64_t>(stride)) +
                       64 + mask;
  // The end is exclusive, so an image that finishes on the last bit of memory passes. The stride
  // is compared only when there is a second plane to reach with it.
  if (planes > GSP_IMAGE_MAX_PLANES || (planes > 1 && stride < mask) || end > 0x100000000ull)
  {
    BoardRefuse("an image header past its limits");
    return;
  }
  uint64_t header = static_cast<uint64_t>(image) + 96;
  for (int k = 0; k < planes && header < 0x100000000ull; k++)
  {
    const uint16_t rgb[3] = {RamWord(header), RamWord(header + 16), RamWord(header + 32)};
    uint16_t colour = RamWord(header + 48);
    // 0xFFFF asks for the palette entry nearest to the plane's own red, green and blue; another
    // value is used as the colour number itself, of which GspPixBltSetup keeps the low byte.
    if (colour == 0xFFFF)
      colour =
          static_cast<uint16_t>(GspNearestColour(rgb, palette ? palette : GspBuiltinPalette()));
    GspPixBltSetup(static_cast<uint32_t>(header + 64), colour, w & 0x7FF, h, x, y);
    header += 64 + static_cast<uint64_t>(stride);
  }
}

// ---- polygons and rectangles ---------------------------------------------------------------
void GspFillPolygonFromList(const int16_t* v, int n, uint16_t colour)
{
  int words = 0;
  const auto put = [&](uint32_t w)
  {
    if (words < RECORD_WORDS)
      s_record[words++] = static_cast<uint16_t>(w);
  };
  const auto put32 = [&](int32_t w)
  {
    put(static_cast<uint32_t>(w));
    put(static_cast<uint32_t>(w) >> 16);
  };
  // Bounds both the reads of v and the size of the record; v must hold at least n pairs.
  n = std::clamp(n, 0, GSP_MAX_LIST_VERTICES);
  const auto X = [&](int i) { return static_cast<int>(v[2 * i]); };
  const auto Y = [&](int i) { return static_cast<int>(v[2 * i + 1]); };
  put(colour);
  if (n > 0)
  {
    // Among the vertices of the smallest y these become the leftmost and the rightmost, so a flat
    // top edge is the starting span and not part of either chain.
    int leftTop = 0, rightTop = 0;
    for (int i = 1; i < n; i++)
    {
      if (Y(i) < Y(leftTop))
        leftTop = rightTop = i;
      else if (Y(i) == Y(leftTop))
      {
        if (X(i) < X(leftTop))
          leftTop = i;
        if (X(i) > X(rightTop))
          rightTop = i;
      }
    }
    put(static_cast<uint32_t>(X(leftTop)));
    put(static_cast<uint32_t>(X(rightTop)));
    put(static_cast<uint32_t>(Y(leftTop)));
    int r = rightTop, l = leftTop;
    const auto nextR = [&](int i) { return i + 1 < n ? i + 1 : 0; };
    const auto nextL = [&](int i) { return i > 0 ? i - 1 : n - 1; };
    int y = Y(leftTop);
    int32_t rs = 0, ls = 0;
    // Each step moves at least one chain down a vertex: at most n segments.
    for (int guard = 0; guard < 2 * n && Y(nextR(r)) > Y(r) && Y(nextL(l)) > Y(l); guard++)
    {
      // A slope is 16.16 fixed point and is worked out only when its chain stands at a vertex; in
      // between the old one goes on. From (10,0) to (20,4) it is 10 * 65536 / 4 = 163840, or 2.5
      // pixels a line.
      if (Y(r) == y)
        rs = static_cast<int32_t>((static_cast<int64_t>(X(nextR(r)) - X(r)) * 65536) /
                                  (Y(nextR(r)) - Y(r)));
      if (Y(l) == y)
        ls = static_cast<int32_t>((static_cast<int64_t>(X(nextL(l)) - X(l)) * 65536) /
                                  (Y(nextL(l)) - Y(l)));
      // A segment ends at the nearer of the two next vertices. For (10,0), (20,4), (0,8) the first
      // runs to y 4 with slopes 2.5 and -1.25, the second to y 8 with -5 and the unchanged -1.25.
      const int ny = std::min(Y(nextR(r)), Y(nextL(l)));
      put32(rs);
      put32(ls);
      // Both end lines are counted, so consecutive segments share the line of the vertex between
      // them: y 0 to 4 is 5 lines.
      put(static_cast<uint32_t>(ny - y + 1));
      y = ny;
      // Both chains move when their next vertices are on the same line.
      if (Y(nextR(r)) == ny)
        r = nextR(r);
      if (Y(nextL(l)) == ny)
        l = nextL(l);
    }
  }
  else
  {
    // Without vertices the two x words and the y are still written, so the end words always follow
    // a full four-word head.
    put(0);
    put(0);
    put(0);
  }
  put(0xFFFF);
  put(0xFFFF);
  put(0xFFFF);
  s_recordWords = words;
  GspCursor cursor{reinterpret_cast<const uint8_t*>(s_record), static_cast<uint32_t>(2 * words), 0};
  GspGeometry().fillPolygon(cursor);
}

// The pointer refers to the shared buffer and describes the latest polygon only until the next one
// is filled. The count is optional and is 0 before the first fill.
const uint16_t* GspPolygonRecord(int* words)
{
  if (words)
    *words = s_recordWords;
  return s_record;
}

// An x of 0xFFFF ends the list, so -1 cannot be used as an x coordinate. The count is tested
// first: a full list of GSP_MAX_LIST_VERTICES needs no end mark.
void GspListPolygon(const int16_t* vertices, uint16_t colour)
{
  int n = 0;
  while (n < GSP_MAX_LIST_VERTICES && static_cast<uint16_t>(vertices[2 * n]) != 0xFFFF)
    n++;
  GspFillPolygonFromList(vertices, n, colour);
}

// CONTROL, COLOR1 and the fill colour keep the values set here after the return; a caller that
// needs the old ones has to save them.
void GspFillRectColour(int x, int y, int width, int height, uint16_t fill)
{
  B(GSP_DADDR) = static_cast<int32_t>(GspXy(x, y));
  B(GSP_DYDX) = static_cast<int32_t>(GspXy(width, height));
  g_gsp.fillColour = fill;
  g_gsp.io[GSP_CONTROL] = 0;
  B(GSP_COLOR1) = -1;
  GspDrawSpan();
}

// ---- text ------------------------------------------------------------------------------------
namespace
{
constexpr uint8_t ESC = 27;
}

void GspDrawText(GspCursor& text, int16_t& x, int16_t& y, uint16_t colour, uint16_t font)
{
  g_gsp.fillColour = static_cast<uint16_t>((colour & 0xFF) * 257);
  int32_t colour0 = B(GSP_COLOR0), colour1 = B(GSP_COLOR1);
  const GspFont* f = nullptr;
  const auto restart = [&]()
  {
    f = &g_gspList.fonts[font & 15];
    B(GSP_DYDX) = static_cast<int32_t>(GspXy(f->width, f->height));
    colour0 = B(GSP_COLOR0);
    colour1 = B(GSP_COLOR1);
    B(GSP_COLOR0) = 0;
    g_gsp.fillColour = static_cast<uint16_t>(U(GSP_COLOR1));
    // The pen is brought into range at the start and after each escape that restarts, not after
    // each glyph.
    x = static_cast<int16_t>(std::clamp<int>(x, 0, 503));
    y = static_cast<int16_t>(std::clamp<int>(y, 0, 1016));
  };
  restart();
  while (!text.AtEnd())
  {
    uint8_t b = text.Read8();
    if (b == 0)
      break;
    if (b == ESC)
    {
      const uint8_t letter = text.Read8();
      const uint8_t operand = text.AtEnd() ? 0 : text.base[text.pos];
      switch (letter)
      {
      case 'A':
        font = static_cast<uint16_t>((font + operand) & 15);
        restart();
        continue;
      case 'S':
        font = static_cast<uint16_t>((font - operand) & 15);
        restart();
        continue;
      case 'F':
        font = static_cast<uint16_t>(operand & 15);
        restart();
        continue;
      case 'Y':
        y = static_cast<int16_t>(y + static_cast<int8_t>(operand) - 128);
        restart();
        continue;
      case 'C':
        restart();
        continue;
      // After an escape any other letter is drawn as a plain character, so two escape bytes in a
      // row draw glyph 27. A zero ends the string here too.
      default:
        b = letter;
        if (b == 0)
          goto done;
        break;
      }
    }
    {
      B(GSP_DADDR) = static_cast<int32_t>(GspXy(x, y));
      // A list can set the cell size through command 14, so a negative product is possible and
      // counts as no bits.
      const uint32_t bits = static_cast<uint32_t>(std::max(0, f->width * f->height));
      // The glyph's first bit is rounded down to a whole byte because the pattern is passed as a
      // byte pointer. A 7 x 9 cell has 63 bits, so code 3 starts at 184 and not at 189.
      const uint64_t start = static_cast<uint64_t>(b) * bits / 8 * 8;
      // A cell larger than the stored glyphs can point past their end: such a glyph is cut short
      // or left out, and the pen still moves on.
      if (start < f->glyphBits)
        GspDrawBitPattern(f->glyphs + start / 8,
                          static_cast<uint32_t>(std::min<uint64_t>(bits, f->glyphBits - start)));
      x = static_cast<int16_t>(x + (f->widths ? f->widths[b] : f->width));
    }
  }
done:
  B(GSP_COLOR0) = colour0;
  B(GSP_COLOR1) = colour1;
}

// The cursor is taken by value, and the copy, moved past the string, is returned for the caller to
// go on from. The colour comes from COLOR1, which must be set beforehand.
GspCursor GspDrawTextFont0(int16_t& x, int16_t& y, GspCursor text)
{
  // The glyph rows step by the bit view's pitch whatever view the caller left selected.
  const int32_t pitch = B(GSP_DPTCH);
  B(GSP_DPTCH) = 512;
  GspDrawText(text, x, y, static_cast<uint16_t>(U(GSP_COLOR1)), 0);
  B(GSP_DPTCH) = pitch;
  return text;
}

// Reads its own copy of the cursor, so the caller can still draw the string from the start. It
// draws nothing and changes no register.
int GspTextWidth(GspCursor text, uint16_t font)
{
  int adv = g_gspList.fonts[font & 15].advance, total = 0;
  while (!text.AtEnd())
  {
    const uint8_t b = text.Read8();
    if (b == 0)
      break;
    if (b != ESC)
    {
      total += adv;
      continue;
    }
    const uint8_t letter = text.Read8();
    switch (letter)
    {
    case 'F':
    case 'A':
    case 'S':
    {
      const uint8_t n = text.Read8();
      // The mask makes font numbers wrap within 0 to 15: font 1 less 3 is font 14.
      font = static_cast<uint16_t>((letter == 'F' ? n : letter == 'A' ? font + n : font - n) & 15);
      adv = g_gspList.fonts[font].advance;
      break;
    }
    // These two change no font and add no width, but their operand byte must be read or it would
    // be counted as a character.
    case 'C':
    case 'Y':
      text.Read8();
      break;
    default:
      total += adv;
      break;
    }
  }
  return total;
}

void GspDrawTextCentred(GspCursor text, int x, int y, uint16_t colour, uint16_t font)
{
  // Half the width is taken off x: five characters of font 0 are 40 pixels, so centring on 256
  // starts at 236. The moved pen stays in these locals and is dropped.
  int16_t tx = static_cast<int16_t>(x - (GspTextWidth(text, font) >> 1)),
          ty = static_cast<int16_t>(y);
  GspDrawText(text, tx, ty, colour, font);
}
