// raster_exact.h -- the pixel pipeline's reference: every pixel computed from the planes on its
// own, as the board drew it before its drawing was made fast. The fast pipeline must give the
// same 16 bits in colour and depth for every triangle and state.
#pragma once

#include "board/video/raster.h"

namespace rasterexact
{
uint64_t DrawTriangle(const board::Triangle& tri, const board::RasterState& state,
                      const board::RasterMemory& mem, uint32_t line0, uint32_t line1);
uint32_t WDepth(float oow);
} // namespace rasterexact
