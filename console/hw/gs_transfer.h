// gs_transfer.h -- host-to-local image data written a row span or a band of whole rows at a
// time from the swizzle tables (whole blocks by byte shuffles where the CPU has them), instead of
// one pixel at a time through the address functions.
#pragma once

#include <cstdint>

#include "console/hw/gs_memory.h"

namespace console::hw::gs
{
class RowPool;

// The destination of a host-to-local transfer.
struct TransferRect
{
  uint32_t psm, bp, bw; // BITBLTBUF's DPSM, DBP, DBW
  uint32_t x, y;        // TRXPOS's DSAX, DSAY
  uint32_t w, h;        // TRXREG
};

// Whether spans of this transfer may be written here: a storage mode with a span writer and a
// rectangle that does not wrap at 2048 pixels.
bool CanWriteSpans(const TransferRect& r);
// Bits per pixel of the transfer's data.
unsigned TransferBits(uint32_t psm);

// Writes `n` pixels of rectangle row `row` starting at column `col` from packed data (the first
// pixel at the start of `src`; 4-bit pixels low nibble first).
void WriteSpan(GsMemory& m, const TransferRect& r, uint32_t row, uint32_t col, uint32_t n,
               const uint8_t* src);
// Writes whole rows [row, row + rows) from packed rows of w * bits / 8 bytes each (whole bytes).
// When no two pixels of the rectangle share an address, rows go in bands over `pool` and
// block-aligned parts a block at a time; otherwise row by row in order.
void WriteRows(GsMemory& m, const TransferRect& r, uint32_t row, uint32_t rows, const uint8_t* src,
               RowPool* pool);
} // namespace console::hw::gs
