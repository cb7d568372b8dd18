// PlovzekGspList.cpp -- the tube racer's display-list interpreter: its commands, the polygon
// records of the 3D pipeline's output, spans and lines in the byte view of frame memory.
#include "voruzid/Plovzek_Unit/include/PlovzekGspList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "console/base/fuzz_mark.h"
#include "voruzid/Plovzek_Unit/include/PlovzekAdsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGsp.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/GspDraw.h"
#include "voruzid/ClassicBoard/include/GspList.h"
#include "voruzid/ClassicBoard/include/GspView.h"

PlovzekGspDrawState g_plovzekGspDraw;

const GspBoardGeometry& PlovzekGspGeometry();

namespace
{
int32_t& B(int r)
{
  return reinterpret_cast<int32_t*>(BoardGspBFile())[r];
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

constexpr uint32_t WINDOW_START = static_cast<uint32_t>(PLOVZEK_FIRST_ROW) << 16;
constexpr uint32_t WINDOW_END = static_cast<uint32_t>(PLOVZEK_FIRST_ROW + PLOVZEK_FRAME_ROWS - 1)
                                    << 16 |
                                (PLOVZEK_FRAME_WIDTH - 1);
constexpr uint32_t LIST_SHIFT = 0xA000;

// Two bits a pixel in the VRAM view: frame memory (4 Mbit in the byte view) is 1 Mbit of VRAM
// view from frame 0, and OFFSET goes 40 rows below it while a list runs.
const GspBoardGeometry TUBE_BOARD = {
    4,
    PLOVZEK_FRAME0 - LIST_SHIFT,
    PLOVZEK_FRAME0 + BOARD_FRAME_MEMORY_SIZE * 2 - 1,
    8,
    2,
    false,
    true,
    2,
    2,
    0x400,
    PLOVZEK_FIRST_ROW,
    PLOVZEK_FIRST_ROW + PLOVZEK_FRAME_ROWS - 1,
    [](GspCursor& record)
    {
      PlovzekGspHleState& s = PlovzekGspHleInstance();
      s.polygonCount = PlovzekGspFillPolygon(record, s.polygonCount);
    },
    PlovzekGspLine,
    PlovzekGspPixBlt,
    [] { return PlovzekGspHleInstance().palette; },
    [] { PlovzekGspHleInstance().paletteChanged = 1; },
    [] { return static_cast<const uint16_t*>(PlovzekGspHleInstance().palette); },
};

FUZZ_NO_HOOKS bool InsideWindow(int x, int y)
{
  return x >= Lo(U(GSP_WSTART)) && x <= Lo(U(GSP_WEND)) && y >= Hi(U(GSP_WSTART)) &&
         y <= Hi(U(GSP_WEND));
}

// The frame-memory byte of pixel (x, y) of the frame OFFSET names (two bits a pixel in the VRAM
// view, so a byte per two bits of address), or -1 outside frame memory.
int64_t FrameByte(int x, int y)
{
  const int64_t at = ((static_cast<int64_t>(U(GSP_OFFSET)) - PLOVZEK_FRAME0) >> 1) +
                     static_cast<int64_t>(y) * (U(GSP_DPTCH) >> 1) + x;
  return at >= 0 && at < BOARD_FRAME_MEMORY_SIZE ? at : -1;
}
void PutPixel(int x, int y, uint8_t value)
{
  if (!InsideWindow(x, y))
    return;
  const int64_t at = FrameByte(x, y);
  if (at >= 0)
    BoardFrameMemory()[at] = value;
}

// A GSP RAM word by bit address; 0 outside GSP RAM.
uint16_t RamWord(uint64_t address)
{
  if (address < 0xFFC00000u || address >= 0x100000000ull)
    return 0;
  const uint64_t byte = ((address - 0xFFC00000u) >> 4) << 1;
  if (byte + 1 >= BOARD_GSP_RAM_SIZE)
    return 0;
  const uint8_t* p = BoardGspRam() + byte;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The edges are 16.16 registers of 32 bits: they wrap as the registers do.
int32_t Edge(int x, uint32_t half)
{
  return static_cast<int32_t>(static_cast<uint32_t>(x) * 65536u + half);
}
int32_t Step(int32_t edge, int64_t by)
{
  return static_cast<int32_t>(static_cast<uint32_t>(edge) + static_cast<uint32_t>(by));
}
// Pixels between two edges (right exclusive), at most a 16-bit plane's.
int Between(int32_t left, int32_t right)
{
  return static_cast<int>(std::min<int64_t>((static_cast<int64_t>(right) - left) >> 16, 0x7FFF));
}

uint32_t RotateLeft(uint32_t v, uint32_t n)
{
  n &= 31;
  return n == 0 ? v : (v << n | v >> (32 - n));
}

// The scaled image's pixels from source row `row` on, width x height at (x0, y0).
FUZZ_NO_HOOKS void ImagePixels(uint64_t row, uint64_t sptch, uint32_t x0, uint32_t y0,
                               uint32_t width, uint32_t height, uint32_t hstep, uint32_t vstep)
{
  uint32_t vfrac = 0;
  // Rows and columns only grow: the ones past the window's bottom and right edge draw nothing.
  const int64_t lastRow = Hi(U(GSP_WEND)), lastColumn = Lo(U(GSP_WEND));
  for (uint32_t r = 0; r < height && y0 + r <= lastRow; r++)
  {
    uint64_t src = row;
    uint32_t hfrac = 0;
    for (uint32_t col = 0; col < width && x0 + col <= lastColumn; col++)
    {
      const uint16_t word = RamWord(src & ~uint64_t{15});
      const uint8_t pixel = static_cast<uint8_t>((src & 15) ? word >> 8 : word);
      if (pixel != 0)
        PutPixel(static_cast<int>(x0 + col), static_cast<int>(y0 + r), pixel);
      hfrac += hstep & 0xFFFF;
      src += 8u * ((hstep >> 16) + (hfrac >> 16));
      hfrac &= 0xFFFF;
    }
    vfrac += vstep & 0xFFFF;
    row += sptch * ((vstep >> 16) + (vfrac >> 16));
    vfrac &= 0xFFFF;
  }
}

FUZZ_NO_HOOKS void FillRow(int y, int left, int width)
{
  B(GSP_DADDR) = static_cast<int32_t>(GspXy(left, y));
  B(GSP_DYDX) = static_cast<int32_t>(GspXy(width, 1));
  PlovzekGspSpanSetup();
  PlovzekGspSpanFill();
}

} // namespace

const GspBoardGeometry& PlovzekGspGeometry()
{
  return TUBE_BOARD;
}

void PlovzekGspResetColourTables()
{
  for (auto& table : g_plovzekGspDraw.colourTables)
    for (int i = 0; i < 256; i++)
      table[i] = static_cast<uint16_t>(i * 257);
}

void PlovzekGspSpanSetup()
{
  const GspGeometryScope tube(&PlovzekGspGeometry());
  GspSpanSetup();
}

void PlovzekGspSpanFill()
{
  const GspGeometryScope tube(&PlovzekGspGeometry());
  GspSpanFill();
}

void PlovzekGspLine(int mode)
{
  const GspGeometryScope tube(&PlovzekGspGeometry());
  GspLine(mode);
}

void PlovzekGspPixBlt(int mode)
{
  const GspGeometryScope tube(&PlovzekGspGeometry());
  GspPixBlt(mode);
}

void PlovzekGspDrawObject(uint32_t object, int x, int y, int transparent, const uint16_t* colours)
{
  const GspGeometryScope tube(&PlovzekGspGeometry());
  GspDrawImage(object, x, y, transparent, colours);
}

void PlovzekGspResetObjectGlobals()
{
  std::fill(std::begin(g_plovzekGspList.objectGlobals), std::end(g_plovzekGspList.objectGlobals),
            int16_t{0});
  g_plovzekGspList.objectGlobals[5] = -1;
}

int16_t PlovzekCos(uint32_t angle)
{
  return GspSin(angle + 0x4000);
}

// Scaled image of image slot (word & 63) into x0..x1 and yA..y1 from row y0: the corners are a
// four-corner polygon's, read up to its end mark whatever is drawn. Pixels land only inside the
// window and frame memory, and the image is read only from GSP RAM.
void PlovzekGspImageCommand(GspCursor& c, uint16_t w)
{
  const uint32_t image = g_gspList.imageSlots[w & 63];
  const uint32_t x0 = c.Read16(), y0 = c.Read16(), x1 = c.Read16(), yA = c.Read16();
  (void)c.Read16();
  const uint32_t y1 = c.Read16();
  const bool limits = !(PlovzekGspHleInstance().lineMarker & 0x10);
  const uint32_t width = x1 - x0 + 1, height = y1 - yA + 1;
  const bool reject = image < 0xFFC00000u || x0 >= 512 || y0 >= 279 || x1 >= 512 || x1 < x0 ||
                      y1 < 40 || y1 < yA || (limits && (width >= 350 || height >= 200));
  if (!reject)
  {
    const uint16_t saved = g_gsp.io[GSP_CONTROL];
    g_gsp.io[GSP_CONTROL] = 0xE0;
    const uint32_t sourceHeight = RamWord(image), sourceWidth = RamWord(uint64_t{image} + 16);
    const uint64_t sptch = uint64_t{sourceWidth} * 8;
    const uint32_t vstep = (sourceHeight << 16) / height, hstep = (sourceWidth << 16) / width;
    ImagePixels(uint64_t{image} + 96, sptch, x0, y0, width, height, hstep, vstep);
    g_gsp.io[GSP_CONTROL] = saved;
  }
  c.SkipPastEndMark();
  g_gsp.io[GSP_PSIZE] = 2;
}

uint16_t PlovzekGspFillPolygon(GspCursor& c, uint16_t count)
{
  const uint16_t h = c.Read16();
  if (h & 0x8000)
    return count;
  B(GSP_COLOR1) = -1;
  if (h & 0x1000)
  {
    PlovzekGspImageCommand(c, h);
    return count;
  }
  const uint32_t mode = h & 0xC00;
  g_gsp.fillColour = g_plovzekGspDraw.colourTables[(h >> 8) & 3][h & 0xFF];
  const int xl = static_cast<int16_t>(c.Read16()), xr = static_cast<int16_t>(c.Read16());
  int y = static_cast<int16_t>(c.Read16());
  const int lastRow = Hi(U(GSP_WEND));
  const bool outline = (g_plovzekGspList.drawFlags & 0x08) || mode == 0xC00;
  if (outline)
  {
    int32_t left = Edge(xl, 0x8000), right = Edge(xr, 0x8000);
    if (xr >= xl)
      FillRow(y, xl, xr - xl + 1);
    while (!c.AtEnd())
    {
      const uint32_t rs = c.Read32();
      if (rs == 0xFFFFFFFFu)
        break;
      const int32_t ls = static_cast<int32_t>(c.Read32());
      const int n = c.Read16();
      if (n == 1)
        continue;
      const int32_t nl = Step(left, static_cast<int64_t>(ls) * n);
      const int32_t nr = Step(right, static_cast<int64_t>(static_cast<int32_t>(rs)) * n);
      GspDrawLine(left >> 16, y, nl >> 16, y + n);
      if (!(g_plovzekGspList.drawFlags & 0x20))
        GspDrawLine(right >> 16, y, nr >> 16, y + n);
      left = nl;
      right = nr;
      y += n;
      if (y > lastRow)
        break;
    }
    if (right >= left)
      FillRow(y, left >> 16, Between(left, right) + 1);
    return static_cast<uint16_t>(count + 1);
  }
  uint32_t pattern = 0xFFFFFFFFu;
  if (mode == 0x800)
    pattern = 0x01010101u;
  else if (mode == 0x400 || (h & 0xFF) == 4)
    pattern = 0x15151515u;
  pattern = RotateLeft(pattern, (4u * static_cast<uint32_t>(y)) & 31);
  int32_t left = Edge(xl, 0x8000), right = Edge(xr, 0x18000);
  // Rows above the window draw nothing (a damaged record may start 32,768 rows above it): they
  // only set the registers a row sets, and the span's set-up of the last of them is made when
  // no row below it makes its own.
  const bool clipped = (g_gsp.io[GSP_CONTROL] & 0xC0) == 0xC0;
  const int firstRow = Hi(U(GSP_WSTART));
  bool setupPending = false;
  int32_t pendingColour = 0;
  const auto row = [&]
  {
    B(GSP_COLOR1) = static_cast<int32_t>(pattern);
    if (right >= left)
    {
      if (clipped && y < firstRow)
      {
        B(GSP_DADDR) = static_cast<int32_t>(GspXy(left >> 16, y));
        B(GSP_DYDX) = static_cast<int32_t>(GspXy(Between(left, right), 1));
        setupPending = true;
        pendingColour = B(GSP_COLOR1);
      }
      else
      {
        FillRow(y, left >> 16, Between(left, right));
        setupPending = false;
      }
    }
    if (pattern != 0xFFFFFFFFu)
      pattern = RotateLeft(pattern, 4);
  };
  row();
  while (!c.AtEnd() && y <= lastRow)
  {
    const uint32_t rs = c.Read32();
    if (rs == 0xFFFFFFFFu)
      break;
    const int32_t ls = static_cast<int32_t>(c.Read32());
    const int n = c.Read16();
    for (int i = 1; i < n && y <= lastRow; i++)
    {
      if (clipped && y + 1 < firstRow)
      {
        // The next rows are above the window: k of them at once, as row() would leave them
        // (the edges and the pattern stepped k times, the registers of the last of them that
        // has a span).
        const int64_t k =
            std::min({int64_t{n} - i, int64_t{firstRow} - 1 - y, int64_t{lastRow} - y + 1});
        const int32_t left0 = left, right0 = right;
        const uint32_t pattern0 = pattern;
        for (int64_t j = k; j >= 1; j--)
        {
          const int32_t l = Step(left0, int64_t{ls} * j),
                        r = Step(right0, static_cast<int64_t>(static_cast<int32_t>(rs)) * j);
          if (r < l)
            continue;
          B(GSP_DADDR) = static_cast<int32_t>(GspXy(l >> 16, static_cast<int>(y + j)));
          B(GSP_DYDX) = static_cast<int32_t>(GspXy(Between(l, r), 1));
          setupPending = true;
          pendingColour =
              static_cast<int32_t>(RotateLeft(pattern0, static_cast<uint32_t>(4 * (j - 1))));
          break;
        }
        left = Step(left0, int64_t{ls} * k);
        right = Step(right0, static_cast<int64_t>(static_cast<int32_t>(rs)) * k);
        y += static_cast<int>(k);
        B(GSP_COLOR1) =
            static_cast<int32_t>(RotateLeft(pattern0, static_cast<uint32_t>(4 * (k - 1))));
        pattern = RotateLeft(pattern0, static_cast<uint32_t>(4 * k));
        i += static_cast<int>(k) - 1;
        continue;
      }
      left = Step(left, ls);
      right = Step(right, static_cast<int32_t>(rs));
      y++;
      row();
    }
  }
  if (setupPending)
  {
    B(GSP_COLOR1) = pendingColour;
    GspSpanSetup();
  }
  B(GSP_COLOR1) = -1;
  return static_cast<uint16_t>(count + 1);
}

// The pipeline's output block: the word count to the depth-sorted offsets, then the offsets up to
// 0xFFFF. A record offset that leaves the block is skipped.
void PlovzekGspPolygonCommand(GspCursor& c)
{
  PlovzekGspHleState& s = PlovzekGspHleInstance();
  const uint32_t p = c.pos;
  const uint32_t n = c.Read16();
  GspCursor offsets = c;
  offsets.pos = p + 2 * n;
  const uint32_t end = std::min<uint32_t>(p + PLOVZEK_POLYGON_BLOCK_BYTES, c.size);
  // The pipeline orders at most PLOVZEK_ADSP_MAX_RECORDS records: a damaged block's offsets past
  // that many draw nothing (thousands of them, each a polygon of the window's height, took
  // seconds), though the list still goes on behind the last.
  int ordered = 0;
  while (offsets.pos < end)
  {
    const uint16_t offset = offsets.Read16();
    if (offset == 0xFFFF)
      break;
    const uint32_t at = p + 2u * offset;
    if (at >= end || ordered++ >= PLOVZEK_ADSP_MAX_RECORDS)
      continue;
    GspCursor record = c;
    record.pos = at;
    record.size = end;
    s.polygonCount = PlovzekGspFillPolygon(record, s.polygonCount);
  }
  // The list goes on after the block's offsets.
  c.pos = std::min(offsets.pos, c.size);
}

namespace
{
// The dissolve's pixels, read and written one at a time in the registers the command sets:
// frame memory as rows of 512 bytes.
FUZZ_NO_HOOKS void PlovzekGspDissolvePixels(int from, int to, uint32_t step)
{
  uint32_t a = 0;
  for (uint32_t k = 0; k < 0x1DE00; k++, a += step)
  {
    const int x = static_cast<int>(a & 0x1FF), y = static_cast<int>(((a >> 9) ^ a) & 0x1FF);
    GspPixelWriteXY(GspXy(x, y + to), GspPixelReadXY(GspXy(x, y + from)));
  }
}
} // namespace

// Command 8: x, y, control word, the object's address (high word, then low word).
void PlovzekGspObjectCommand(GspCursor& c)
{
  int x = 0, y = 0;
  const uint32_t object = GspListObjectOperands(c, x, y);
  PlovzekGspDrawObject(object, x, y, 0, PlovzekGspGeometry().objectPalette());
}

void PlovzekGspDissolveCommand(GspCursor& c)
{
  const uint32_t step = c.Read16();
  const uint16_t control = g_gsp.io[GSP_CONTROL], psize = g_gsp.io[GSP_PSIZE];
  const uint32_t offset = U(GSP_OFFSET);
  B(GSP_SPTCH) = B(GSP_DPTCH) = 0x1000;
  g_gsp.io[GSP_CONTROL] = 0;
  g_gsp.io[GSP_PSIZE] = 8;
  B(GSP_OFFSET) = static_cast<int32_t>(0xFF800000u);
  // Frame 0 (with the list's shift) dissolves into frame 1, frame 1 into frame 0.
  const int from = offset == PLOVZEK_FRAME0 - LIST_SHIFT ? 0 : PLOVZEK_FRAME_ROWS;
  PlovzekGspDissolvePixels(from, PLOVZEK_FRAME_ROWS - from, step);
  B(GSP_SPTCH) = B(GSP_DPTCH) = 0x200;
  g_gsp.io[GSP_CONTROL] = control;
  g_gsp.io[GSP_PSIZE] = psize;
  B(GSP_OFFSET) = static_cast<int32_t>(offset);
}

void PlovzekGspWindowCommand()
{
  B(GSP_WSTART) = static_cast<int32_t>(WINDOW_START);
  B(GSP_WEND) = static_cast<int32_t>(WINDOW_END);
  g_gsp.io[GSP_CONTROL] = 0xC0;
}

int PlovzekGspColourTableCommand(GspCursor& c, uint16_t w)
{
  uint16_t* table = g_plovzekGspDraw.colourTables[w & 3];
  const uint32_t first = c.Read16() & 0xFF, count = c.Read16();
  if (count == 0)
    return 0;
  if (first + count > 256)
    return -1;
  for (uint32_t i = 0; i < count; i++)
    table[first + i] = c.Read16();
  return 0;
}

int PlovzekGspSubCommand(GspCursor& c, uint16_t w)
{
  if ((w & 3) != 0)
    return 1;
  return GspListSubCmdParams(c);
}

void PlovzekGspRunDisplayList(uint32_t firstCommandByte)
{
  const GspGeometryScope tube(&PlovzekGspGeometry());
  B(GSP_OFFSET) = static_cast<int32_t>(U(GSP_OFFSET) - LIST_SHIFT);
  const int32_t colour0 = B(GSP_COLOR0);
  PlovzekGspWindowCommand();
  PlovzekGspHleInstance().paletteChanged = 0;
  GspCursor c = GspRamCursor(0xFFC00000u + firstCommandByte * 8u);
  bool more = true;
  int dissolves = 0;
  while (more && !c.AtEnd())
  {
    const uint16_t w = c.Read16();
    switch (w >> 12)
    {
    case 0:
    case 15:
      more = false;
      break;
    case 1:
      PlovzekGspImageCommand(c, w);
      break;
    case 7:
      PlovzekGspPolygonCommand(c);
      break;
    case 8:
      PlovzekGspObjectCommand(c);
      break;
    case 10:
      if (dissolves++ < PLOVZEK_LIST_MAX_DISSOLVES)
        PlovzekGspDissolveCommand(c);
      else
        c.Read16();
      break;
    case 11:
      PlovzekGspWindowCommand();
      break;
    case 12:
      more = PlovzekGspColourTableCommand(c, w) == 0;
      break;
    case 14:
      more = PlovzekGspSubCommand(c, w) == 0;
      break;
    // Lines, rectangles, text, windows, vertex-list polygons, palettes and row-copy entries are
    // the shared commands, drawn in this board's geometry.
    default:
      GspRunListCommand(c, w);
      break;
    }
  }
  g_plovzekGspList.listsRun++;
  B(GSP_COLOR0) = colour0;
  B(GSP_OFFSET) = static_cast<int32_t>(U(GSP_OFFSET) + LIST_SHIFT);
}
