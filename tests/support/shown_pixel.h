// shown_pixel.h -- the pixel the 2D layer's display surface shows at (x, y), read back from GS
// memory (16- or 32-bit surfaces) as 8-bit components.
#pragma once

#include <cstdint>

#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "port/d2d_main.h"

namespace shown_pixel
{
struct Rgb
{
  int r, g, b;
  int Sum() const { return r + g + b; }
};

inline Rgb Shown(int x, int y)
{
  static uint32_t* pixel = static_cast<uint32_t*>(console::ee::HeapAllocAligned(64, 64));
  const D2dSurface* display = d2dGetDisplaySurface();
  console::ee::GsImageTransfer transfer;
  *pixel = 0;
  console::ee::GsSetDefStoreImage(&transfer, display->base * 32, display->bufferWidth,
                                  display->format, x, y, 1, 1);
  sceGsExecStoreImage(&transfer, pixel);
  if (display->depth == 16)
    return {static_cast<int>((*pixel & 0x1F) << 3), static_cast<int>((*pixel >> 5 & 0x1F) << 3),
            static_cast<int>((*pixel >> 10 & 0x1F) << 3)};
  return {static_cast<int>(*pixel & 0xFF), static_cast<int>(*pixel >> 8 & 0xFF),
          static_cast<int>(*pixel >> 16 & 0xFF)};
}
} // namespace shown_pixel
