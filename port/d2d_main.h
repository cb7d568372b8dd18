// d2d_main.h -- the port layer's 2D layer on the GS: the display and draw surfaces, screen
// mode, output on/off, one general blit (flat or textured, optionally blended) sent at once on
// the GIF channel, and the present of the draw surface.
#pragma once

#include <cstdint>

#include "port/d2d_mem.h"
#include "port/port_program.h"

struct D2dSurface
{
  int16_t width;
  int16_t height;
  int16_t base;        // graphics-memory base in 8 KB frame-buffer pages
  int16_t bufferWidth; // width / 64
  uint8_t depth;       // 16, 24 or 32
  uint8_t format;      // 0 (32-bit), 1 (24-bit) or 10 (16-bit "S" layout)
  uint8_t alpha;       // non-zero: the picture's alpha is used when it is drawn
};

// Debug builds stop after "d2dAssert Failed: %s[%d]" with the module's name and the line;
// release builds go on. Used by the 2D layer's modules.
void d2dCheck(bool ok, const char* module, int line);

// Blit parameters: colour 0-255, alpha 0-128 (128 opaque) and switches.
struct D2dDrawParams
{
  int32_t red;
  int32_t green;
  int32_t blue;
  int32_t alpha;
  int32_t textured;       // draw a source surface rather than a flat colour
  int32_t blend;          // blend into the destination, modulate the texture by the colour
  int32_t useSourceAlpha; // alpha from the source's pixels
  int32_t useColour;      // the three colour words; otherwise 128, 128, 128
};
static_assert(sizeof(D2dDrawParams) == 32);

// Records the screen mode (NTSC 640 x 448, or PAL 512 x 512 moved by 20, magnification 5) and
// sets up the boot-time buffers. Loading-screen start-up.
void d2dInitScreen(int pal);
// 640 x 448 16-bit display, 640 x 480 16-bit draw surface; the display shown at screen size.
void d2dInitBuffersDefault();
// 16-bit display and 32-bit draw surfaces at screen size (the launcher, after a movie).
void d2dInitBuffers16();
#if PORT_PROGRAM == PORT_PROGRAM_KESH
// 16-bit display surface at page 0 and a draw surface of `drawDepth` bits behind it, both at
// screen size; the display surface shown (the car racer's GS start-up).
void d2dInitBuffers16(int drawDepth);
#endif
// Both surfaces 32-bit (the movie player).
void d2dInitBuffers32();
// Programs the read circuits to show the surface.
void d2dSetDisplay(const D2dSurface* surface);
// Both read circuits on or off (black).
void d2dSetOutput(int on);
void d2dEnableOutput(int on);
D2dSurface* d2dGetDisplaySurface();
D2dSurface* d2dGetDrawSurface();
// Screen size of the mode recorded last.
int d2dScreenWidth();
int d2dScreenHeight();

// The blit: the source rectangle (or a flat colour) to (x, y, w, h) of dest; waits for the GS.
void d2dDrawSprite(const D2dSurface* dest, float x, float y, float w, float h,
                   const D2dSurface* source, float sx, float sy, float sw, float sh,
                   const D2dDrawParams* params);
// A flat blended rectangle, alpha 0-1.
void d2dFillRect(const D2dSurface* dest, float x, float y, float w, float h, int red, int green,
                 int blue, float alpha);
void d2dFillDrawRect(float x, float y, float w, float h, int red, int green, int blue, float alpha);
// A source rectangle stretched onto the draw surface, blended at alpha 0-1.
void d2dDrawSubRectAlpha(const D2dSurface* source, float sx, float sy, float sw, float sh, float x,
                         float y, float w, float h, float alpha);
void d2dDrawAlpha(const D2dSurface* source, float x, float y, float w, float h, float alpha);
// A source rectangle stretched over the whole destination, opaque.
void d2dDraw(const D2dSurface* dest, const D2dSurface* source, float sx, float sy, float sw,
             float sh);
// The draw surface over the display surface, after a vertical blank when asked.
void d2dPresent(int waitVSync);
// One rectangle of the draw surface onto the same pixels of the display surface, as d2dPresent
// puts them there; false (nothing drawn) when the two surfaces differ in size.
bool d2dPresentArea(int x, int y, int w, int h);
