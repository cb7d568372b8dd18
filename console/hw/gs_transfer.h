// gs_transfer.h -- host-to-local image data written a row span or a band of whole rows at a
// time from the swizzle tables (whole blocks by byte shuffles where the CPU has them), and
// local-to-host data read a row span at a time, instead of one pixel at a time through the
// address functions.
#pragma once

#include <cstdint>

#include "console/hw/gs_memory.h"

namespace console::hw::gs
{
class RowPool;

// The rectangle of a transfer in local memory: the destination of a host-to-local transfer, the
// source of a local-to-host one.
struct TransferRect
{
  uint32_t psm, bp, bw; // BITBLTBUF's DPSM, DBP, DBW (SPSM, SBP, SBW when reading)
  uint32_t x, y;        // TRXPOS's DSAX, DSAY (SSAX, SSAY)
  uint32_t w, h;        // TRXREG
};

// Whether spans of this transfer may be written or read here: a storage mode with a span writer
// and reader, and a rectangle that does not wrap at 2048 pixels.
bool CanTransferSpans(const TransferRect& r);
// Bits per pixel of the transfer's data.
unsigned TransferBits(uint32_t psm);

// Writes `n` pixels of rectangle row `row` starting at column `col` from packed data (the first
// pixel at the start of `src`; 4-bit pixels low nibble first).
void WriteSpan(GsMemory& m, const TransferRect& r, uint32_t row, uint32_t col, uint32_t n,
               const uint8_t* src);
// Reads `n` pixels of rectangle row `row` starting at column `col` into packed data (as
// WriteSpan takes it; 24-bit pixels as 3 bytes; 4-bit pixels in pairs, so `n` is even).
void ReadSpan(const GsMemory& m, const TransferRect& r, uint32_t row, uint32_t col, uint32_t n,
              uint8_t* dst);
// Writes whole rows [row, row + rows) from packed rows of w * bits / 8 bytes each (whole bytes).
// When no two pixels of the rectangle share an address, rows go in bands over `pool` and
// block-aligned parts a block at a time; otherwise row by row in order.
void WriteRows(GsMemory& m, const TransferRect& r, uint32_t row, uint32_t rows, const uint8_t* src,
               RowPool* pool);
// Copies a rectangle of `from`'s size within local memory, pixel by pixel through the address
// functions, coordinates wrapping at 2048: every source pixel is read before any is written, so
// the two may overlap.
void CopyRect(GsMemory& m, const TransferRect& from, const TransferRect& to);
} // namespace console::hw::gs
