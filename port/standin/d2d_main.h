// d2d_main.h -- stand-in of the 2D display layer, as far as the start-up and the loading
// screen use it: screen mode, output switch, graphics-memory clear, display and draw surfaces,
// surfaces in graphics memory, uploads, blits, flat rectangles and presenting the draw surface.
#pragma once

#include <cstdint>

// A picture in graphics memory.
struct D2dSurface
{
  int32_t basePage; // in 8 KB pages
  int32_t width;
  int32_t height;
  int32_t format; // GS storage mode: 0 32-bit, 10 16-bit
  int32_t alpha;  // 16-bit pictures: bit 15 of a pixel is its alpha (0 transparent)
};

// Records the screen mode and lays out the display surface (page 0) and the draw surface after
// it; allocations start after both. Shows the display surface.
void d2dInitScreen(int pal);
// Video output on (both read circuits) or off (black).
void d2dSetOutput(int on);
// Zeroes the first 2 MB of graphics memory in bands of 16 rows; the upper half, where the
// hand-off block lies, is kept.
void d2dClearVram();
// Programs the display to show surface.
void d2dSetDisplay(const D2dSurface* surface);
D2dSurface* d2dGetDisplaySurface();
D2dSurface* d2dGetDrawSurface();
// Places a surface after the last one: 1, or 0 when graphics memory is full.
int d2dAllocSurface(D2dSurface* surface, int width, int height, int depth, int alpha);
// Frees every allocated surface at once.
void d2dResetVram();
// Uploads 16-bit pixels (64-byte aligned, row after row) to a 16-bit surface.
void d2dUploadImage(const D2dSurface* surface, const void* pixels, int bytesPerPixel);
// Draws the source rectangle of source into the destination rectangle of dest at alpha 0..1
// (a 16-bit source's transparent pixels stay transparent).
void d2dDrawSprite(const D2dSurface* dest, float x, float y, float w, float h,
                   const D2dSurface* source, float sx, float sy, float sw, float sh, float alpha);
// A flat rectangle of colour (0-255 components) at alpha 0..1.
void d2dDrawRect(const D2dSurface* dest, float x, float y, float w, float h, int red, int green,
                 int blue, float alpha);
// Copies the draw surface onto the display surface (after a vertical-blank wait when vsync).
void d2dPresent(int vsync);
