// video.h -- the graphics chip's start: its reset and PCI window, the graphics library's open,
// the state direct frame-buffer writes need, rectangles and the screen clear.
//
// Serves the self-test start, the memory tests and the test pictures: gfx_reset, gfx_direct,
// gfx_rect, gfx_lock, gfx_unlock, gfx_wait_idle, video_clear, video_init, video_ready.
#pragma once

#include <cstdint>

void gfx_reset();
// The colour-combine and texture-combine settings every direct write relies on.
void gfx_direct();
// Corners in either order, kept within x 0-511 and y 0-1023 (lower-left origin); the border
// is one pixel, the fill strictly inside.
void gfx_rect(int x0, int y0, int x1, int y1, uint32_t border, uint32_t fill);
// The back buffer locked for direct writes: its first pixel (line 0 the bottom) with the
// pixels a line in `stride`, or null when the library cannot lock it. gfx_unlock ends it.
uint16_t* gfx_lock(uint32_t* stride);
void gfx_unlock();
// Waits (bounded) until the chip's busy bit is clear.
void gfx_wait_idle();
void video_clear();
void video_init();
bool video_ready();
