// GspView.h -- the graphics program's fixed-point trigonometry (angles 0x10000 a turn, values
// 16384 = 1.0), the view block a display list hands over and what it derives from it (view
// flags, background, panel sources, the horizon), and the horizon's sheared strips.
#pragma once

#include <cstdint>

struct GspCursor;

constexpr int GSP_SINE_ENTRIES = 257; // a quarter wave in 256 steps
constexpr int GSP_ATAN_ENTRIES = 257; // ratios 0..1 in 256 steps
// Entry i: round(sin(i pi / 512) x 16384), and round(atan(i / 256) x 32768 / pi).
const int16_t* GspSineTable();
const int16_t* GspAtanTable();

int16_t GspSin(uint32_t angle);
int16_t GspCos(uint32_t angle);
// atan2(y, x) x 32768 / pi in 16 bits (0x4000 straight along +y).
uint16_t GspAtan2(int32_t x, int32_t y);

// The 196-byte view block from the list cursor (advanced past it).
void GspLoadViewBlock(GspCursor& cursor);
// The view outputs from the view block (Gsp.h's GspViewOutputs).
void GspSetViewParams();
struct GspPoint
{
  int32_t x, y;
};
// The two horizon end points of the view block's vectors; 0 when there is no horizon to draw.
int GspVectorLength(GspPoint& p0, GspPoint& p1, const uint8_t* block);
// The two horizon strips at the horizon's phase and heights; always updates the copies of the
// horizon middle and phase.
void GspDrawHorizon();
// The strip image at `address` (processor RAM: word 0 its rows w, word 1 its columns h, pixels
// from address + 0x60) from x on, its top edge sheared from row a to row b across it.
void GspDrawStrip(uint32_t address, int x, int a, int b);

// The byte view for strips (PSIZE 8, DPTCH x 8), the sheared column copy and the bit view
// again (PSIZE 1, DPTCH 0x200). The column copy: `count` steps of x (16.16) by `step`, each
// drawing the columns from `column` to the new x of `height` rows from `source`, its top at
// row `y` (16.16), which moves by `direction` a step.
void GspSelectByteView();
void GspBlitShearedColumns(int count, int32_t x, int32_t step, int column, int height,
                           uint32_t source, int32_t y, int32_t direction);
void GspSelectBitView();
