// clip.cpp -- the game flow's 2D clip window: the whole screen of the open mode, the one window
// the engine's blits read.
#include <cstdint>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"

int32_t gfx_ClipLeft, gfx_ClipRight, gfx_ClipTop, gfx_ClipBottom;

void gfx_FullScreenClip()
{
  int32_t w, h;
  gfx_GetScreenSize(&w, &h);
  gfx_ClipLeft = 0;
  gfx_ClipTop = 0;
  gfx_ClipRight = w - 1;
  gfx_ClipBottom = h - 1;
  grClipWindow(0, 0, static_cast<uint32_t>(gfx_ClipRight), static_cast<uint32_t>(gfx_ClipBottom));
}
