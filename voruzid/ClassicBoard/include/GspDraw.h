// GspDraw.h -- the replaced graphics program's drawing primitives on the module-level state of
// Gsp.h: polygon records (dithered fills and outlines), the 3D pipeline's polygon lists, lines,
// spans, plotted points, 1-bit patterns, pixel-block transfers and single pixels.
//
// Every access is bounded: frame-memory reads outside the 512 KB read 0 and writes there are
// dropped, processor-RAM sources outside the 512 KB read 0, and record cursors read 0 past the
// end of the memory they walk.
#pragma once

#include <cstddef>
#include <cstdint>

struct GspHleState;

// A read position in one of the memories that holds records (processor RAM for display lists,
// the 3D pipeline's output bank for its polygon lists). Words are little-endian; past `size`
// every word reads 0 and the position still advances.
struct GspCursor
{
  const uint8_t* base = nullptr;
  uint32_t size = 0;
  uint32_t pos = 0;

  uint8_t Read8();
  uint16_t Read16();
  bool AtEnd() const { return pos >= size; }
  uint32_t Read32(); // low word first
  // Reads 32-bit words up to and including 0xFFFFFFFF, or until the end (a damaged list may
  // hold no mark in the rest of its memory): where Read32 would leave the cursor.
  void SkipPastEndMark();
};
// A cursor at a processor-RAM address (0xFFC00000 and up; below that it reads only 0s).
GspCursor GspRamCursor(uint32_t address);

// How a board's frames sit in frame memory, for the shared drawing code: the VRAM-view OFFSETs
// that name them, how such a bit address becomes a byte-view one (one bit a pixel in the view:
// x 8; two bits: x 4), the span mask's layout in COLOR1, and the list constants that follow from
// the frame's place. The polygon board's is in force unless a board installs its own while it
// draws (GspGeometryScope); the hooks are where the two boards' list commands differ in what they
// hand a record, an object or a palette to.
struct GspBoardGeometry
{
  uint32_t viewScale;               // byte-view bits per VRAM-view bit
  uint32_t bufferFirst, bufferLast; // OFFSETs converted to the byte view
  uint32_t maskFields;              // pixels a span's COLOR1 mask repeats over (4 or 8)
  uint32_t maskFieldBits;           // COLOR1 bits a pixel (its lowest one counts)
  bool zeroKeeps;                   // a byte-view span of colour 0 keeps the destination
  bool lineFillColour;              // byte-view lines draw the fill colour (else COLOR1)
  uint32_t expandBits;              // source bits a pixel of an expanding pixel-block transfer
  uint16_t linePsize;               // PSIZE the line command leaves
  uint32_t rectanglePitch;          // DPTCH of the rectangle command
  int16_t windowTop, windowBottom;  // rows the window command holds its corners to
  // The record a vertex-list polygon builds, drawn.
  void (*fillPolygon)(GspCursor& record);
  // The board's LINE and pixel-block transfer, which the shared commands and objects run.
  void (*line)(int mode);
  void (*pixBlt)(int mode);
  // The palette image (256 colour words, 256 blue words) the palette command loads, and the mark
  // it leaves; the colour look-up of the object command's planes.
  uint16_t* (*listPalette)();
  void (*paletteLoaded)();
  const uint16_t* (*objectPalette)();
};
const GspBoardGeometry& GspPolygonBoardGeometry();
const GspBoardGeometry& GspGeometry();
// Installs `geometry` (null: the polygon board's) until the scope ends.
class GspGeometryScope
{
public:
  explicit GspGeometryScope(const GspBoardGeometry* geometry);
  ~GspGeometryScope();
  GspGeometryScope(const GspGeometryScope&) = delete;
  GspGeometryScope& operator=(const GspGeometryScope&) = delete;

private:
  const GspBoardGeometry* m_previous;
};

// The constant pattern-group table of the polygon fill.
struct GspPatternGroup
{
  uint16_t outline;
  uint16_t pattern;
  uint16_t colourRow;
};
extern const GspPatternGroup g_gspPatternGroups[16];

// The result of a polygon whose edge list holds a line count outside 0..512.
constexpr uint16_t GSP_POLYGON_ERROR = 0xF0F0;

// One polygon record at the cursor; returns `count` (+1 for a drawn polygon) or
// GSP_POLYGON_ERROR.
uint16_t GspFillPolygon(GspCursor& cursor, uint16_t count);
uint16_t GspDrawPolygon(GspCursor& cursor);
// The polygon list of the pipeline's current output bank, in its drawing order.
void GspDrawPipelinePolygons(GspHleState& s);
// The same from polygonCount 0, stopping at the first polygon in error.
void GspDrawPipelinePolygonsChecked(GspHleState& s);

// Lines: the set-up from two end points, and the line walk over COUNT pixels from DADDR
// (mode 0 steps diagonally at d >= 0, mode 1 only at d > 0).
void GspDrawLine(int x0, int y0, int x1, int y1);
void GspLine(int mode);

// Spans: the set-up from the B-file and I/O registers, the fill of the prepared rectangle, and
// the two together.
void GspSpanSetup();
void GspSpanFill();
void GspDrawSpan();

// One pixel of COLOR1 at (*x, *y), then the point steps by (dx, dy).
void GspFillSpanXY(int dx, int dy, int16_t* x, int16_t* y);

// A 1-bit pattern of DYDX pixels at DADDR into the 8-bit buffer OFFSET names; `bits` bounds the
// source (bits past it read 0). A rectangle cut by the window shows the part of the whole
// pattern that lies inside it: rows keep the whole pattern's stride.
void GspDrawBitPattern(const uint8_t* source, uint32_t bits);

// Pixel-block transfer to the XY destination DADDR: 8-bit source pixels, or 1-bit ones in the
// fill colour (`binary`); GspPixBltBinary takes the fill colour from COLOR1 first.
void GspPixBlt(int binary);
void GspPixBltBinary();

// An XY address: y in the high half, x (its low 16 bits) in the low half.
inline uint32_t GspXy(int x, int y)
{
  return static_cast<uint32_t>(y) << 16 | (static_cast<uint32_t>(x) & 0xFFFF);
}

// Single pixels at XY addresses (y << 16 | x).
uint16_t GspPixelReadXY(uint32_t xy);
void GspPixelWriteXY(uint32_t xy, uint16_t value);
void GspPixelWriteXYClipped(uint32_t xy, uint16_t value);

// The display-list command a polygon record with bit 12 hands over (its operands follow at the
// cursor): the scaled image of the image slot the word's low six bits name (GspList.cpp).
void GspListCmd1(GspCursor& cursor, uint16_t word);

// Debug console of the graphics program: the last text and how many were printed.
void GspDebugPrint(const char* text);
const char* GspLastDebugText();
uint32_t GspDebugTextCount();
