// GspDraw.cpp -- the graphics program's drawing primitives over the B-file, the I/O registers,
// the fill colour and frame memory. Drawing writes only frame memory; pixel-block transfers
// also reach processor RAM where the address map puts them. Every address outside the memories
// reads 0 and drops its write.
#include "voruzid/ClassicBoard/include/GspDraw.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "console/base/fuzz_mark.h"
#include "framework/source/image.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspList.h"
#include "voruzid/common/ByteOrder.h"

static_assert(std::endian::native == std::endian::little, "frame words are read as host words");

namespace
{
// The B-file is a fixed buffer of the board: its address is taken once.
int32_t* const s_bfile = reinterpret_cast<int32_t*>(BoardGspBFile());
int32_t& B(int r)
{
  return s_bfile[r];
}
uint32_t U(int r)
{
  return static_cast<uint32_t>(B(r));
}
int16_t Lo(uint32_t xy)
{
  return static_cast<int16_t>(xy & 0xFFFF);
}
int16_t Hi(uint32_t xy)
{
  return static_cast<int16_t>(xy >> 16);
}
// XY addition: x and y add separately in 16 bits.
uint32_t AddXy(uint32_t a, uint32_t b)
{
  return GspXy(Lo(a) + Lo(b), Hi(a) + Hi(b));
}

constexpr uint32_t FRAME_BITS = BOARD_FRAME_MEMORY_SIZE * 8;
constexpr uint32_t RAM_BITS = BOARD_GSP_RAM_SIZE * 8;

// Frame memory spans the bit addresses 0xFF800000-0xFFBFFFFF; processor RAM follows it.
bool FrameBit(uint32_t address, uint32_t& bit)
{
  bit = address + 0x800000u;
  return bit < FRAME_BITS;
}
// The byte holding bit `address` of frame memory or processor RAM, or null.
uint8_t* MemoryByte(uint32_t address)
{
  const uint32_t bit = address + 0x800000u;
  if (bit < FRAME_BITS)
    return BoardFrameMemory() + (bit >> 3);
  if (bit - FRAME_BITS < RAM_BITS)
    return BoardGspRam() + ((bit - FRAME_BITS) >> 3);
  return nullptr;
}

uint32_t PixelMask(uint32_t psize)
{
  return psize == 0 ? 0 : psize >= 16 ? 0xFFFF : 0xFFFFu >> (16 - psize);
}

// A pixel of `psize` bits read from the 16-bit word that holds it (frame memory and processor
// RAM; 0 elsewhere).
uint32_t ReadPixel(uint32_t address, uint32_t psize)
{
  const uint8_t* p = MemoryByte(address & ~15u);
  return p ? (static_cast<uint32_t>(Le16(p)) >> (address & 15)) & PixelMask(psize) : 0;
}
// The pixel merged into its word: only the pixel's bits inside the word change; 16 and more
// bits replace the word.
void MergePixel(uint8_t* word, uint32_t address, uint32_t psize, uint32_t colour)
{
  uint16_t w = Le16(word);
  if (psize >= 16)
    w = static_cast<uint16_t>(colour);
  else
  {
    const uint16_t mask = static_cast<uint16_t>(PixelMask(psize) << (address & 15));
    w = static_cast<uint16_t>((w & ~mask) | (colour & mask));
  }
  PutLe16(word, w);
}
// A line's or a span's pixel in frame memory, its word read and written back through the frame
// memory's word access.
FUZZ_NO_HOOKS void MergeFramePixel(uint32_t address, uint32_t psize, uint32_t colour)
{
  uint32_t bit = 0;
  if (!FrameBit(address & ~15u, bit))
    return;
  uint8_t word[2];
  PutLe16(word, GspFrameRead16(address));
  MergePixel(word, address, psize, colour);
  GspFrameWrite16(address, Le16(word));
}
// Pixel values placed where the pixel lies: a colour replicated across the word in pixel-size
// fields, as the drawing registers hold it.
uint32_t Replicate(uint32_t value, uint32_t psize)
{
  if (psize == 0 || psize >= 32)
    return value;
  value &= psize >= 32 ? 0xFFFFFFFFu : (1u << psize) - 1;
  uint32_t r = 0;
  for (uint32_t s = 0; s < 32; s += psize)
    r |= value << s;
  return r;
}

const GspBoardGeometry POLYGON_BOARD = {
    8,
    0x1FF0000u,
    0x207FFFFu,
    4,
    1,
    true,
    false,
    1,
    1,
    512,
    128,
    383,
    [](GspCursor& record) { GspDrawPolygon(record); },
    GspLine,
    GspPixBlt,
    [] { return GspHleInstance().palette; },
    [] { GspHleInstance().pendingPalette = 1; },
    [] { return GspBuiltinPalette(); },
};
const GspBoardGeometry* s_geometry = &POLYGON_BOARD;

bool IsBufferOffset(uint32_t offset)
{
  return offset >= s_geometry->bufferFirst && offset <= s_geometry->bufferLast;
}
// The byte view's frame memory starts at bit address 0xFF800000.
uint32_t BufferBitAddress(uint32_t offset)
{
  return (offset - GSP_BUFFER0) * s_geometry->viewScale + 0xFF800000u;
}

// Where a primitive draws: OFFSET, DPTCH and PSIZE, after the buffer conversion.
struct Target
{
  uint32_t base;
  uint32_t pitch;
  uint32_t psize;
  bool buffer;
};
Target DrawTarget()
{
  const uint32_t offset = U(GSP_OFFSET);
  if (IsBufferOffset(offset))
    return {BufferBitAddress(offset), U(GSP_DPTCH) * s_geometry->viewScale,
            g_gsp.io[GSP_PSIZE] * s_geometry->viewScale, true};
  return {offset, U(GSP_DPTCH), g_gsp.io[GSP_PSIZE], false};
}
uint32_t PixelAddress(const Target& t, int x, int y)
{
  return t.base + static_cast<uint32_t>(y) * t.pitch + static_cast<uint32_t>(x) * t.psize;
}

bool WindowMode()
{
  return (g_gsp.io[GSP_CONTROL] & 0xC0) == 0xC0;
}
bool Transparent()
{
  return (g_gsp.io[GSP_CONTROL] & 0x20) != 0;
}
FUZZ_NO_HOOKS bool InsideWindow(int x, int y)
{
  return x >= Lo(U(GSP_WSTART)) && x <= Lo(U(GSP_WEND)) && y >= Hi(U(GSP_WSTART)) &&
         y <= Hi(U(GSP_WEND));
}

// ---- spans ---------------------------------------------------------------------------------
struct Span
{
  int x, y, width, height;
  bool clip;
  uint64_t fill; // the colour where the span changes bits
  uint64_t keep; // bits that keep the destination
  Target target;
  int xmin, ymin, xmax, ymax;
};
Span s_span{};

uint64_t Load64(const uint8_t* p)
{
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
void Store64(uint8_t* p, uint64_t v)
{
  std::memcpy(p, &v, 8);
}

// The bits of a span's 64-bit fill word that keep the destination: pixels COLOR1's mask leaves
// alone and, when transparent, pixels whose value is 0. Every row of a polygon sets up its
// span.
FUZZ_NO_HOOKS uint64_t SpanKeepMask(uint32_t mask, uint64_t fill, bool transparent, uint32_t psize)
{
  uint64_t keep = 0;
  // Byte b of each 64-bit word is pixel b: its field in COLOR1 repeats every maskFields pixels.
  for (uint32_t b = 0; b < 8; b++)
    if (!((mask >> ((b % s_geometry->maskFields) * s_geometry->maskFieldBits)) & 1))
      keep |= 0xFFull << (8 * b);
  const bool noZeroByte = ((fill - 0x0101010101010101ull) & ~fill & 0x8080808080808080ull) == 0;
  if (transparent && psize > 0 && psize <= 32 && (psize & (psize - 1)) == 0 &&
      !(psize == 8 && noZeroByte))
  {
    const uint64_t field = psize == 32 ? 0xFFFFFFFFull : (1ull << psize) - 1;
    for (uint32_t at = 0; at < 64; at += psize)
      if (((fill >> at) & field) == 0)
        keep |= field << at;
  }
  return keep;
}

// One row of `bits` bits from frame bit `bit`, as whole 64-bit words of frame memory: in the
// partial words at both ends only the row's bits change; a changed word becomes
// (word AND keep) OR fill. The row is cut where frame memory ends.
FUZZ_NO_HOOKS void FillRow(uint32_t bit, uint32_t bits, uint64_t fill, uint64_t keep)
{
  if (bit >= FRAME_BITS || bits == 0)
    return;
  bits = std::min(bits, FRAME_BITS - bit);
  uint8_t* fm = BoardFrameMemory();
  uint32_t first = bit >> 6;
  const uint32_t last = (bit + bits - 1) >> 6;
  const uint32_t head = bit & 63, tail = (bit + bits - 1) & 63;
  const uint64_t headMask = ~0ull << head;
  const uint64_t tailMask = tail == 63 ? ~0ull : (2ull << tail) - 1;
  if (first == last)
  {
    const uint64_t m = headMask & tailMask;
    const uint64_t w = Load64(fm + 8 * first);
    Store64(fm + 8 * first, (w & ~m) | (((w & keep) | fill) & m));
    return;
  }
  if (head != 0)
  {
    const uint64_t w = Load64(fm + 8 * first);
    Store64(fm + 8 * first, (w & ~headMask) | (((w & keep) | fill) & headMask));
    first++;
  }
  uint32_t end = last;
  if (tail != 63)
  {
    const uint64_t w = Load64(fm + 8 * last);
    Store64(fm + 8 * last, (w & ~tailMask) | (((w & keep) | fill) & tailMask));
  }
  else
    end = last + 1;
  uint8_t* p = fm + 8 * first;
  const uint32_t n = end - first;
  if (keep == 0 && fill == (fill & 0xFF) * 0x0101010101010101ull)
    std::memset(p, static_cast<int>(fill & 0xFF), 8u * n); // one colour: the common solid span
  else if (keep == 0)
    for (uint32_t i = 0; i < n; i++)
      Store64(p + 8 * i, fill);
  else
    for (uint32_t i = 0; i < n; i++)
      Store64(p + 8 * i, (Load64(p + 8 * i) & keep) | fill);
}

// The prepared span's rectangle at (x, y), width by height.
void FillSpan(int x, int y, int width, int height)
{
  const Span& s = s_span;
  if (s.clip)
  {
    if (x < s.xmin)
    {
      width -= s.xmin - x;
      x = s.xmin;
    }
    if (y < s.ymin)
    {
      height -= s.ymin - y;
      y = s.ymin;
    }
  }
  if (width < 1 || width > 1023 || height < 1 || height > 1023)
    return;
  if (s.clip)
  {
    if (x > s.xmax || y > s.ymax)
      return;
    width = std::min(width, s.xmax - x);
    height = std::min(height, s.ymax - y);
    if (width < 1 || height < 1)
      return;
  }
  const uint32_t bits = static_cast<uint32_t>(width) * s.target.psize;
  for (int r = 0; r < height; r++)
  {
    uint32_t bit = 0;
    const uint32_t start = PixelAddress(s.target, x, y + r);
    if (!FrameBit(start, bit))
    {
      // A row that starts before frame memory may still reach into it.
      const int64_t into = -static_cast<int64_t>(static_cast<int32_t>(start + 0x800000u));
      if (into <= 0 || into >= bits)
        continue;
      FillRow(0, bits - static_cast<uint32_t>(into), s.fill, s.keep);
      continue;
    }
    FillRow(bit, bits, s.fill, s.keep);
  }
}

// ---- debug console -------------------------------------------------------------------------
char s_debugText[96];
uint32_t s_debugCount = 0;
} // namespace

const GspBoardGeometry& GspPolygonBoardGeometry()
{
  return POLYGON_BOARD;
}
const GspBoardGeometry& GspGeometry()
{
  return *s_geometry;
}
GspGeometryScope::GspGeometryScope(const GspBoardGeometry* geometry) : m_previous(s_geometry)
{
  s_geometry = geometry ? geometry : &POLYGON_BOARD;
}
GspGeometryScope::~GspGeometryScope()
{
  s_geometry = m_previous;
}

void GspDebugPrint(const char* text)
{
  std::snprintf(s_debugText, sizeof s_debugText, "%s", text);
  s_debugCount++;
}
const char* GspLastDebugText()
{
  return s_debugText;
}
uint32_t GspDebugTextCount()
{
  return s_debugCount;
}

// ---- cursors -------------------------------------------------------------------------------
uint8_t GspCursor::Read8()
{
  const uint32_t at = pos++;
  return base && at < size ? base[at] : 0;
}
uint16_t GspCursor::Read16()
{
  const uint32_t at = pos;
  pos += 2;
  return base && at < size && size - at >= 2 ? Le16(base + at) : 0;
}
uint32_t GspCursor::Read32()
{
  const uint32_t lo = Read16();
  return lo | static_cast<uint32_t>(Read16()) << 16;
}

void GspCursor::SkipPastEndMark()
{
  // The mark is four 0xFF bytes in a word at pos + 4k: the search goes from one 0xFF byte to the
  // next instead of reading every word.
  if (base != nullptr)
    for (uint32_t at = pos; at < size && size - at >= 4;)
    {
      const void* ff = std::memchr(base + at, 0xFF, size - at);
      if (ff == nullptr)
        break;
      const uint32_t word =
          at + ((static_cast<uint32_t>(static_cast<const uint8_t*>(ff) - base) - at) & ~3u);
      if (size - word < 4)
        break;
      // A word compare, not memcmp: the fuzz build's memcmp hook costs more than the search.
      uint32_t mark;
      std::memcpy(&mark, base + word, 4);
      if (mark == 0xFFFFFFFFu)
      {
        pos = word + 4;
        return;
      }
      at = word + 4;
    }
  // No mark: the words run out at the first one that starts at or past the end.
  if (pos < size)
    pos += (size - pos + 3) & ~3u;
}

GspCursor GspRamCursor(uint32_t address)
{
  if (address < 0xFFC00000u)
    return {BoardGspRam(), 0, 0};
  return {BoardGspRam(), BOARD_GSP_RAM_SIZE, ((address + 0x400000u) >> 4) << 1};
}

// ---- polygons --------------------------------------------------------------------------------
const GspPatternGroup g_gspPatternGroups[16] = {
    {0, 0xFFFF, 0}, {0, 0xFFFF, 1}, {0, 0xFFFF, 2}, {0, 0xFFFF, 3}, {0, 0x0101, 0}, {0, 0x0101, 1},
    {0, 0xFFFF, 2}, {0, 0x0101, 3}, {0, 0x1515, 0}, {0, 0x1515, 1}, {0, 0x1515, 2}, {0, 0x1515, 3},
    {1, 0xFFFF, 0}, {1, 0xFFFF, 1}, {1, 0xFFFF, 2}, {1, 0xFFFF, 3},
};

namespace
{
// Integer part of a 16.16 edge position.
int Whole(uint32_t edge)
{
  return static_cast<int16_t>(edge >> 16);
}
uint32_t Step(uint32_t edge, uint32_t slope, int lines)
{
  return edge + static_cast<uint32_t>(static_cast<int64_t>(static_cast<int32_t>(slope)) * lines);
}

uint16_t LineCountError(int lines)
{
  char text[64];
  std::snprintf(text, sizeof text, "ERROR in nextp, linecount = %d!!!\n", lines);
  GspDebugPrint(text);
  return GSP_POLYGON_ERROR;
}

// Reads a segment; false at the end of the list.
bool NextSegment(GspCursor& cursor, uint32_t& right, uint32_t& left, int& lines)
{
  const uint16_t lo = cursor.Read16();
  if (lo == 0xFFFF)
    return false;
  right = lo | static_cast<uint32_t>(cursor.Read16()) << 16;
  left = cursor.Read32();
  lines = static_cast<int>(cursor.Read16()) - 1;
  return true;
}

void OutlineSpan(int y, int left, int right)
{
  if (right < left)
    return;
  B(GSP_DADDR) = static_cast<int32_t>(GspXy(left, y));
  B(GSP_DYDX) = static_cast<int32_t>(GspXy(right - left + 1, 1));
  GspDrawSpan();
}

uint16_t Outline(GspCursor& cursor, uint16_t count, uint32_t left, uint32_t right, int y)
{
  B(GSP_COLOR1) = -1;
  OutlineSpan(y, Whole(left), Whole(right));
  uint32_t rs = 0, ls = 0;
  int lines = 0;
  while (NextSegment(cursor, rs, ls, lines))
  {
    if (lines < 0 || lines > 512)
      return LineCountError(lines);
    const uint32_t newLeft = Step(left, ls, lines), newRight = Step(right, rs, lines);
    GspDrawLine(Whole(left), y, Whole(newLeft), y + lines);
    if (!(g_gsp.view.flags & 0x20))
      GspDrawLine(Whole(right), y, Whole(newRight), y + lines);
    left = newLeft;
    right = newRight;
    y = static_cast<int16_t>(y + lines);
  }
  OutlineSpan(y, Whole(left), Whole(right));
  return count;
}

uint16_t Fill(GspCursor& cursor, uint16_t count, uint32_t left, uint32_t right, int y,
              uint8_t colour, uint16_t pattern)
{
  uint32_t c1 = colour == 4 ? 0x15151515u : (pattern | static_cast<uint32_t>(pattern) << 16);
  c1 = std::rotl(c1, (2 * y) & 31);
  B(GSP_COLOR1) = static_cast<int32_t>(c1);
  B(GSP_DADDR) = static_cast<int32_t>(GspXy(Whole(left), y));
  B(GSP_DYDX) = static_cast<int32_t>(GspXy(Whole(right) - Whole(left), 1));
  GspSpanSetup();
  const auto line = [&]()
  {
    const int l = Whole(left), r = Whole(right);
    if (r >= l)
    {
      if (B(GSP_COLOR1) != -1)
        GspSpanSetup();
      FillSpan(l, y, r - l, 1);
    }
    B(GSP_COLOR1) = static_cast<int32_t>(std::rotl(U(GSP_COLOR1), 4));
  };
  line();
  uint32_t rs = 0, ls = 0;
  int lines = 0;
  while (NextSegment(cursor, rs, ls, lines))
  {
    if (lines < 0 || lines > 512)
      return LineCountError(lines);
    for (int i = 0; i < lines; i++)
    {
      y = static_cast<int16_t>(y + 1);
      left += ls;
      right += rs;
      line();
    }
  }
  return count;
}
} // namespace

uint16_t GspFillPolygon(GspCursor& cursor, uint16_t count)
{
  const uint16_t h = cursor.Read16();
  if (h & 0x8000)
    return count;
  if (h & 0x1000)
  {
    GspListCmd1(cursor, h);
    return count;
  }
  count = static_cast<uint16_t>(count + 1);
  const GspPatternGroup& group = g_gspPatternGroups[(h >> 8) & 0xF];
  const uint8_t colour = g_gsp.colourRows[group.colourRow][2 * (h & 0xFF)];
  g_gsp.fillColour = colour;
  const bool outline = (g_gsp.view.flags & 8) != 0 || group.outline != 0;
  const uint32_t xl = cursor.Read16(), xr = cursor.Read16();
  const int y = static_cast<int16_t>(cursor.Read16());
  const uint32_t left = xl << 16 | 0x8000, right = xr << 16 | 0x8000;
  return outline ? Outline(cursor, count, left, right, y)
                 : Fill(cursor, count, left, right, y, colour, group.pattern);
}

uint16_t GspDrawPolygon(GspCursor& cursor)
{
  B(GSP_COLOR1) = -1;
  return GspFillPolygon(cursor, 0);
}

namespace
{
// The output bank's drawing order: word 1 holds k; word 1 + k on lists word offsets from word 1
// up to 0xFFFF. A list that reaches the bank's end ends there.
void DrawPipelineList(GspHleState& s, bool checked)
{
  const uint8_t* bank = AdspCurrentBank();
  constexpr uint32_t WORDS = BOARD_ADSP_PROGRAM_RAM_SIZE / 2;
  const uint32_t k = Le16(bank + 2);
  for (uint32_t i = 1 + k; i < WORDS; i++)
  {
    const uint16_t offset = Le16(bank + 2 * i);
    if (offset == 0xFFFF)
      return;
    GspCursor cursor{bank, BOARD_ADSP_PROGRAM_RAM_SIZE, 2u * (1u + offset)};
    const uint16_t r = GspFillPolygon(cursor, s.polygonCount);
    s.polygonCount = r;
    if (checked && r == GSP_POLYGON_ERROR)
      return;
  }
}
} // namespace

void GspDrawPipelinePolygons(GspHleState& s)
{
  DrawPipelineList(s, false);
}

void GspDrawPipelinePolygonsChecked(GspHleState& s)
{
  s.polygonCount = 0;
  DrawPipelineList(s, true);
}

// ---- lines ---------------------------------------------------------------------------------
void GspDrawLine(int x0, int y0, int x1, int y1)
{
  if (y1 < y0)
    return;
  B(GSP_PATTRN) = -1;
  int dx = std::abs(x1 - x0);
  B(GSP_INC1) = x1 >= x0 ? 0x00010001 : 0x0001FFFF;
  B(GSP_INC2) = x1 >= x0 ? 1 : 0xFFFF;
  int dy = y1 - y0;
  if (dx < dy)
  {
    std::swap(dx, dy);
    B(GSP_INC2) = 0x00010000;
  }
  const int a = dx, b = dy;
  B(GSP_DYDX) = static_cast<int32_t>(GspXy(a, b));
  B(GSP_SADDR) = 2 * b - a;
  B(GSP_COUNT) = a + 1;
  B(GSP_DADDR) = static_cast<int32_t>(GspXy(x0, y0));
  s_geometry->line(0);
}

namespace
{
// A line in the registers' terms: DYDX's a and b, the increments of the two kinds of step and
// the decision mode (0: step by INC1 when the decision is >= 0, 1: when it is > 0).
struct LineSteps
{
  uint32_t inc1, inc2;
  int64_t a, b;
  int mode;
};

// A run of a line's pixels, one step of the decision variable each.
FUZZ_NO_HOOKS void GspLinePixels(const Target& t, bool clip, uint32_t colour, const LineSteps& l,
                                 uint32_t xy, int64_t d, int32_t count)
{
  // The window, as InsideWindow reads it, once.
  const int wx0 = Lo(U(GSP_WSTART)), wx1 = Lo(U(GSP_WEND)), wy0 = Hi(U(GSP_WSTART)),
            wy1 = Hi(U(GSP_WEND));
  for (int32_t i = 0; i < count; i++)
  {
    const int x = Lo(xy), y = Hi(xy);
    if (!clip || (x >= wx0 && x <= wx1 && y >= wy0 && y <= wy1))
      MergeFramePixel(PixelAddress(t, x, y), t.psize, colour);
    if (l.mode == 0 ? d >= 0 : d > 0)
    {
      xy = AddXy(xy, l.inc1);
      d += 2 * (l.b - l.a);
    }
    else
    {
      xy = AddXy(xy, l.inc2);
      d += 2 * l.b;
    }
  }
}

// Draws only the steps whose coordinate along the line's major axis lies in the window: a line
// may be 65,536 pixels, nearly all outside it. The steps are those of a line whose both kinds of
// step move one pixel along one axis and whose decision starts in the range it then stays in
// (every line GspDrawLine sets up); there the decision after k steps has a closed form: with
// e = d - (2b - 2a) (less one in mode 1) in [0, 2a), k steps take floor((e + 2bk) / 2a) INC1
// steps. Other lines step every pixel. Returns false when the line is not of that kind.
bool GspLineClipped(const Target& t, uint32_t colour, const LineSteps& l, uint32_t xy0, int64_t d0,
                    int32_t count)
{
  const int x1 = Lo(l.inc1), y1 = Hi(l.inc1), x2 = Lo(l.inc2), y2 = Hi(l.inc2);
  const bool xMajor = x1 == x2 && (x1 == 1 || x1 == -1);
  const bool yMajor = y1 == y2 && (y1 == 1 || y1 == -1);
  const int64_t e0 = d0 - (2 * l.b - 2 * l.a) - (l.mode == 0 ? 0 : 1);
  if ((!xMajor && !yMajor) || l.a <= 0 || l.b < 0 || l.b > l.a || e0 < 0 || e0 >= 2 * l.a)
    return false;
  const int sign = xMajor ? x1 : y1;
  const int major = xMajor ? Lo(xy0) : Hi(xy0);
  const int w0 = xMajor ? Lo(U(GSP_WSTART)) : Hi(U(GSP_WSTART));
  const int w1 = xMajor ? Lo(U(GSP_WEND)) : Hi(U(GSP_WEND));
  if (w0 > w1)
    return true; // an empty window: no pixel is inside it
  // The major coordinate takes each 16-bit value at most once (at most 65,536 steps): the steps
  // inside the window's span are one run of w1 - w0 + 1 steps modulo 65,536, so at most two
  // runs of the line, drawn in step order.
  const int64_t first = (sign > 0 ? w0 - major : major - w1) & 0xFFFF;
  const int64_t last = first + (w1 - w0);
  const auto run = [&](int64_t from, int64_t to)
  {
    to = std::min<int64_t>(to, count - 1);
    if (from > to)
      return;
    const int64_t diagonal = (e0 + 2 * l.b * from) / (2 * l.a);
    const int64_t axial = from - diagonal;
    const uint32_t xy = GspXy(Lo(xy0) + static_cast<int>((diagonal * x1 + axial * x2) & 0xFFFF),
                              Hi(xy0) + static_cast<int>((diagonal * y1 + axial * y2) & 0xFFFF));
    const int64_t d = d0 + 2 * l.b * from - 2 * l.a * diagonal;
    GspLinePixels(t, true, colour, l, xy, d, static_cast<int32_t>(to - from + 1));
  };
  if (last > 0xFFFF)
    run(0, last - 0x10000);
  run(first, std::min<int64_t>(last, 0xFFFF));
  return true;
}
} // namespace

void GspLine(int mode)
{
  const Target t = DrawTarget();
  const bool clip = WindowMode();
  const uint32_t colour = t.buffer && s_geometry->lineFillColour
                              ? (g_gsp.fillColour & 0xFFu) * 0x01010101u
                              : U(GSP_COLOR1);
  // x and y are 16-bit: a longer line would only go over its own pixels again.
  const int32_t count = std::clamp<int32_t>(B(GSP_COUNT), 0, 0x10000);
  const LineSteps l{U(GSP_INC1), U(GSP_INC2), U(GSP_DYDX) & 0xFFFF, U(GSP_DYDX) >> 16, mode};
  const uint32_t xy = U(GSP_DADDR);
  const int64_t d = B(GSP_SADDR);
  if (clip && GspLineClipped(t, colour, l, xy, d, count))
    return;
  GspLinePixels(t, clip, colour, l, xy, d, count);
}

// ---- spans ---------------------------------------------------------------------------------
void GspSpanSetup()
{
  Span& s = s_span;
  const uint32_t daddr = U(GSP_DADDR), dydx = U(GSP_DYDX);
  s.x = Lo(daddr);
  s.y = Hi(daddr);
  s.width = Lo(dydx);
  s.height = Hi(dydx);
  s.clip = WindowMode();
  bool transparent = Transparent();
  s.target = DrawTarget();
  uint32_t mask = 0xFFFFFFFFu, colour = U(GSP_COLOR1);
  if (s.target.buffer)
  {
    transparent = transparent || s_geometry->zeroKeeps;
    mask = U(GSP_COLOR1);
    colour = (g_gsp.fillColour & 0xFFu) * 0x01010101u;
  }
  s.fill = colour | static_cast<uint64_t>(colour) << 32;
  s.keep = SpanKeepMask(mask, s.fill, transparent, s.target.psize);
  s.fill &= ~s.keep;
  s.xmin = Lo(U(GSP_WSTART));
  s.ymin = Hi(U(GSP_WSTART));
  s.xmax = Lo(U(GSP_WEND)) + 1;
  s.ymax = Hi(U(GSP_WEND)) + 1;
}

void GspSpanFill()
{
  FillSpan(s_span.x, s_span.y, s_span.width, s_span.height);
}

void GspDrawSpan()
{
  GspSpanSetup();
  GspSpanFill();
}

void GspFillSpanXY(int dx, int dy, int16_t* x, int16_t* y)
{
  if (!WindowMode() || InsideWindow(*x, *y))
  {
    const Target t = DrawTarget();
    MergeFramePixel(PixelAddress(t, *x, *y), t.psize, U(GSP_COLOR1));
  }
  *x = static_cast<int16_t>(*x + dx);
  *y = static_cast<int16_t>(*y + dy);
}

// ---- 1-bit patterns ------------------------------------------------------------------------
void GspDrawBitPattern(const uint8_t* source, uint32_t bits)
{
  const int x = Lo(U(GSP_DADDR)), y = Hi(U(GSP_DADDR));
  const int width = Lo(U(GSP_DYDX)), height = Hi(U(GSP_DYDX));
  if (width <= 0 || height <= 0)
    return;
  const int x0 = std::max(x, static_cast<int>(Lo(U(GSP_WSTART))));
  const int x1 = std::min(x + width, Lo(U(GSP_WEND)) + 1);
  const int y0 = std::max(y, static_cast<int>(Hi(U(GSP_WSTART))));
  const int y1 = std::min(y + height, Hi(U(GSP_WEND)) + 1);
  if (x1 - x0 < 1 || x1 - x0 > 1023 || y1 - y0 < 1 || y1 - y0 > 1023)
    return;
  const int64_t stride = (width + 7) / 8 * 8; // bits a row of the whole pattern
  // VRAM-view bits to frame-memory bytes.
  const int64_t scale = s_geometry->viewScale;
  const int64_t base = (static_cast<int64_t>(U(GSP_OFFSET)) - GSP_BUFFER0) * scale / 8;
  const int64_t pitch = static_cast<int64_t>(B(GSP_DPTCH)) * scale / 8;
  const uint8_t colour = static_cast<uint8_t>(U(GSP_COLOR1));
  for (int r = y0; r < y1; r++)
    for (int c = x0; c < x1; c++)
    {
      const int64_t bit = (r - y) * stride + (c - x);
      if (!source || bit >= bits || !((source[bit >> 3] >> (bit & 7)) & 1))
        continue;
      const int64_t at = base + r * pitch + c;
      if (at >= 0 && at < BOARD_FRAME_MEMORY_SIZE)
        BoardFrameMemory()[at] = colour;
    }
}

// ---- pixel-block transfers -------------------------------------------------------------------
namespace
{
// A host range for `bytes` bytes at each of `rows` rows `pitch` bytes apart from bit address
// `address`, or null when any of it leaves the memory GspAddrToHost maps there.
uint8_t* HostRows(uint32_t address, int64_t pitch, int width, int rows)
{
  if (address & 7)
    return nullptr;
  uint8_t* p = GspAddrToHost(address);
  if (!p)
    return nullptr;
  const bool frame = address < 0xFFC00000u;
  const uint8_t* start = frame ? BoardFrameMemory() : BoardGspRam();
  const int64_t size = frame ? BOARD_FRAME_MEMORY_SIZE : BOARD_GSP_RAM_SIZE;
  const int64_t first = p - start, last = first + pitch * (rows - 1);
  if (std::min(first, last) < 0 || std::max(first, last) + width > size)
    return nullptr;
  return p;
}

void WritePixel(uint32_t address, uint32_t psize, uint32_t value)
{
  if (uint8_t* p = MemoryByte(address & ~15u))
    MergePixel(p, address, psize, Replicate(value, psize));
}
} // namespace

void GspPixBlt(int binary)
{
  const uint32_t daddr = U(GSP_DADDR);
  int x = Lo(daddr);
  int y = static_cast<int16_t>((daddr >> 16) + ((daddr >> 15) & 1));
  const uint32_t s = binary ? s_geometry->expandBits : 8;
  int width = Lo(U(GSP_DYDX)), height = Hi(U(GSP_DYDX));
  uint32_t saddr = U(GSP_SADDR);
  const uint32_t sptch = U(GSP_SPTCH);
  const int wx0 = Lo(U(GSP_WSTART)), wy0 = Hi(U(GSP_WSTART));
  const int wx1 = Lo(U(GSP_WEND)) + 1, wy1 = Hi(U(GSP_WEND)) + 1;
  if (x < wx0)
  {
    saddr += static_cast<uint32_t>(wx0 - x) * s;
    width -= wx0 - x;
    x = wx0;
  }
  if (y < wy0)
  {
    saddr += static_cast<uint32_t>(wy0 - y) * sptch;
    height -= wy0 - y;
    y = wy0;
  }
  width = std::min(width, wx1 - x);
  height = std::min(height, wy1 - y);
  if (width < 1 || width > 1023 || height < 1 || height > 1023)
    return;

  const uint32_t offset = U(GSP_OFFSET);
  uint32_t base = offset, dptch = U(GSP_DPTCH), dsize = s;
  bool transparent = Transparent();
  if (IsBufferOffset(offset))
  {
    base = BufferBitAddress(offset);
    dsize = 8;
    if (binary)
    {
      dptch *= s_geometry->viewScale;
      transparent = true;
    }
  }
  const uint32_t dest = base + static_cast<uint32_t>(y) * dptch + static_cast<uint32_t>(x) * dsize;

  if (!binary && dsize == 8 && !(sptch & 7) && !(dptch & 7))
  {
    const int64_t sp = static_cast<int32_t>(sptch) / 8, dp = static_cast<int32_t>(dptch) / 8;
    const uint8_t* src = HostRows(saddr, sp, width, height);
    uint8_t* dst = HostRows(dest, dp, width, height);
    if (src && dst)
    {
      if (transparent)
        BlitTransparent(dst, static_cast<int>(dp), src, static_cast<int>(sp), width, height);
      else
        BlitCopy(dst, static_cast<int>(dp), src, static_cast<int>(sp), width, height);
      return;
    }
  }

  const uint8_t fill = static_cast<uint8_t>(g_gsp.fillColour);
  if (binary && dsize == 8)
  {
    for (int r = 0; r < height; r++)
    {
      const uint32_t srow = saddr + static_cast<uint32_t>(r) * sptch;
      const int64_t drow =
          static_cast<int64_t>((dest + static_cast<uint32_t>(r) * dptch + 0x800000u) >> 3);
      for (int c = 0; c < width; c++)
      {
        const uint32_t bit = srow + static_cast<uint32_t>(c) * s;
        const uint32_t byte = (bit + 0x400000u) >> 3;
        if (byte >= BOARD_GSP_RAM_SIZE || !((BoardGspRam()[byte] >> (bit & 7)) & ((1u << s) - 1)))
          continue;
        const int64_t at = drow + c;
        if (at < BOARD_FRAME_MEMORY_SIZE)
          BoardFrameMemory()[at] = fill;
      }
    }
    return;
  }

  // Per pixel: pixels of the source size into destination pixels; a pixel operation other
  // than replace gives 0, which is written only with transparency off.
  const bool pixelOp = (g_gsp.io[GSP_CONTROL] & 0x7C00) != 0;
  for (int r = 0; r < height; r++)
    for (int c = 0; c < width; c++)
    {
      uint32_t v =
          pixelOp ? 0
                  : ReadPixel(
                        saddr + static_cast<uint32_t>(r) * sptch + static_cast<uint32_t>(c) * s, s);
      if (binary)
        v = v ? fill : 0;
      if (v == 0 && transparent)
        continue;
      WritePixel(dest + static_cast<uint32_t>(r) * dptch + static_cast<uint32_t>(c) * dsize, dsize,
                 v);
    }
}

void GspPixBltBinary()
{
  g_gsp.fillColour = static_cast<uint16_t>(U(GSP_COLOR1) & 0xFFFF);
  s_geometry->pixBlt(1);
}

// ---- single pixels -------------------------------------------------------------------------
FUZZ_NO_HOOKS uint16_t GspPixelReadXY(uint32_t xy)
{
  const uint32_t psize = g_gsp.io[GSP_PSIZE];
  const uint32_t address = U(GSP_OFFSET) + static_cast<uint32_t>(Hi(xy)) * U(GSP_SPTCH) +
                           static_cast<uint32_t>(Lo(xy)) * psize;
  uint32_t bit = 0;
  if (!FrameBit(address & ~15u, bit))
    return 0;
  return static_cast<uint16_t>((Le16(BoardFrameMemory() + (bit >> 3)) >> (address & 15)) &
                               PixelMask(psize));
}

FUZZ_NO_HOOKS void GspPixelWriteXY(uint32_t xy, uint16_t value)
{
  if (Transparent() && value == 0)
    return;
  const int64_t at =
      static_cast<int64_t>(
          (U(GSP_OFFSET) + 0x800000u + static_cast<uint32_t>(Hi(xy)) * U(GSP_DPTCH)) >> 3) +
      Lo(xy);
  if (at >= 0 && at < BOARD_FRAME_MEMORY_SIZE)
    BoardFrameMemory()[at] = static_cast<uint8_t>(value);
}

FUZZ_NO_HOOKS void GspPixelWriteXYClipped(uint32_t xy, uint16_t value)
{
  if (InsideWindow(Lo(xy), Hi(xy)))
    GspPixelWriteXY(xy, value);
}
