// GspList.h -- the graphics program's display lists: the drawing routines above the primitives
// of GspDraw.h (images in processor RAM, vertex-list polygons, rectangles, text in the built-in
// fonts), the instrument panel, and the list interpreter the frame flip runs.
//
// Every read of a list, an image or a glyph stays inside the memory it names: processor RAM
// (0xFFC00000 and up) for lists and images, the built-in tables for glyphs. A list that reaches
// the end of processor RAM stops as an unfinished one.
#pragma once

#include <cstdint>

struct GspCursor;

// ---- list state -------------------------------------------------------------------------------
constexpr int GSP_IMAGE_SLOTS = 64;
// An image's planes: one per colour of the 8-bit frame at most.
constexpr int GSP_IMAGE_MAX_PLANES = 256;
constexpr int GSP_FONTS = 16;
constexpr int GSP_MAX_LIST_VERTICES = 100;

struct GspFont
{
  int16_t width, height, advance;
  const uint8_t* widths; // per character code, or null
  const uint8_t* glyphs; // glyph b at bit b x width x height
  uint32_t glyphBits;    // bits of the glyph block
};

struct GspImageRecord
{
  uint32_t address;
  int16_t x, y;
};
struct GspGaugeSlot
{
  GspImageRecord image;
  int16_t pivotX, pivotY, length, width, pivotOffset;
  uint16_t baseAngle;
  int16_t multiplier, divisor, colour;
};
// The panel descriptor, field by field in list order (396 bytes in the list).
struct GspPanelDescriptor
{
  uint16_t word0, word2;
  GspImageRecord overlay[5];
  GspGaugeSlot gauges[6];
  GspImageRecord bezel;
  uint16_t lampBlock[32];
  uint16_t lampOn[4], lampOff[4];
  GspImageRecord modeImageSet, modeImageZero;
  uint16_t gearBlock[32];
  uint16_t gearLit[4], gearUnlit[4];
  int16_t boxes[3][2];
};
constexpr uint32_t GSP_PANEL_DESCRIPTOR_BYTES = 396;

struct GspPanelState
{
  uint16_t lastGauge[6];
  uint16_t lastGear, lastLamps, lastMode;
  uint8_t bezelDrawn;
  int phaseA, phaseB;
  int32_t shown0; // slot 0's smoothed value (reset only with the program)
  int16_t overlayOffset;
};

struct GspListState
{
  uint32_t imageSlots[GSP_IMAGE_SLOTS];
  uint16_t font;
  int16_t textX, textY;
  GspFont fonts[GSP_FONTS];
  GspPanelDescriptor panel;
  GspPanelState panelState;
};
extern GspListState g_gspList;

// ---- drawing routines -------------------------------------------------------------------------
// The built-in palette (256 colour words red << 8 | green, then 256 blue words).
const uint16_t* GspBuiltinPalette();
// Draws the image whose header is at processor address `image` at (x, y); mode 1 leaves value-0
// pixels of an 8-bit image. `palette` serves planes whose index is 0xFFFF (null: the built-in
// palette).
void GspDrawImage(uint32_t image, int x, int y, int mode, const uint16_t* palette);
void GspPixBltSetup(uint32_t source, uint16_t colour, int width, int height, int x, int y);
// Components compared as unsigned bytes.
uint32_t GspColourDistance(const uint16_t rgb[3], uint16_t colour, uint16_t blue);
int GspNearestColour(const uint16_t rgb[3], const uint16_t* palette);

// n vertices (x, y pairs) of a clockwise polygon into the record buffer, then filled.
void GspFillPolygonFromList(const int16_t* vertices, int n, uint16_t colour);
// Vertices ended by an x of 0xFFFF, at most GSP_MAX_LIST_VERTICES of them.
void GspListPolygon(const int16_t* vertices, uint16_t colour);
// The record the last GspFillPolygonFromList built, and its length in words.
const uint16_t* GspPolygonRecord(int* words);
void GspFillRectColour(int x, int y, int width, int height, uint16_t fill);

// Text from the cursor up to its NUL (or the cursor's end), the cursor left after the NUL; the
// position is left where the text ended. Font changes inside the text last to its end.
void GspDrawText(GspCursor& text, int16_t& x, int16_t& y, uint16_t colour, uint16_t font);
// Font 0 in COLOR1 at the bit view's pitch (restored after); the cursor after the NUL, the
// position left where the text ended.
GspCursor GspDrawTextFont0(int16_t& x, int16_t& y, GspCursor text);
int GspTextWidth(GspCursor text, uint16_t font);
void GspDrawTextCentred(GspCursor text, int x, int y, uint16_t colour, uint16_t font);
// The built-in fonts' metrics and glyphs (14.5 of the lists changes the metrics).
void GspResetFonts();

// ---- instrument panel -------------------------------------------------------------------------
// The descriptor (then the panel reset, GspPanelReset of Gsp.h).
void GspLoadPanelDescriptor(GspCursor& cursor);
void GspDrawPanelOverlay();
void GspPanelSetGearLamps(int16_t previous, int16_t gear);
void GspPanelSetWarningLamps(uint16_t lamps);
void GspDrawNeedle(int px, int py, int length, int width, int offset, int angle, uint16_t colour);
// Slot k's value from the frame parameter block, by its rule.
int GspGaugeValue(int slot);

// ---- interpreter ------------------------------------------------------------------------------
// Runs the list at processor address `address`: 0 when it ends normally, 1 when it stops
// (command 0, a bad command 15 or 14 word, a range error of 14.0, the end of processor RAM).
// GspResetListState (Gsp.h) resets the list state.
int GspRunDisplayList(uint32_t address);
// One command of a list another board's interpreter shares, drawn under the geometry in force
// (GspGeometryScope): line 2, rectangle 3, text 4, window 5, vertex-list polygon 6, object 8,
// palette 9, the row-copy entries of 13 and the sub-commands of 14 (whose result it returns);
// any other command word returns 1 without reading operands.
int GspRunListCommand(GspCursor& cursor, uint16_t word);
// Sub-command 14.0: image slots start..start + count - 1 from the list's addresses (high word
// first); 1 and nothing written when they would pass the 64th slot.
int GspListSubCmdParams(GspCursor& cursor);
// Command 8's operands: x and y out, PATTRN and CONTROL set from them; returns the image address.
uint32_t GspListObjectOperands(GspCursor& cursor, int& x, int& y);
// The image slot table to 0, and the colour translation rows to the identity (i x 257).
void GspClearObjectSlots();
void GspResetIdentityTable();
