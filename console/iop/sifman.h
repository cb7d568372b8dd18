// sifman.h -- SIF DMA from the I/O processor to main memory (sceSifSetDma, sceSifDmaStat).
//
// A transfer copies size bytes rounded up to whole 16-byte units, as the SIF moves them, from
// I/O-processor RAM to a 32-bit main-memory address; both ranges are checked and a bad one
// refuses the whole set-up (id 0) with a message. Transfers finish at once; the status poll
// still lets the virtual clock move.
#pragma once

#include <cstdint>

namespace console::iop
{
struct SifDmaTransfer
{
  uint32_t src = 0;  // I/O-processor address
  uint32_t dest = 0; // main-memory address
  int32_t size = 0;  // bytes
  int32_t attr = 0;  // 0 in every caller
};
static_assert(sizeof(SifDmaTransfer) == 16);

constexpr uint32_t SIF_DMA_UNIT = 16;

// Queues count transfers; the id (> 0) for sceSifDmaStat, 0 when refused.
unsigned sceSifSetDma(const SifDmaTransfer* transfers, int count);
// Negative once the transfer has finished, >= 0 while it runs.
int sceSifDmaStat(unsigned id);

// Marks SIF set up (the modules ask before they initialise it).
void sceSifInit();
int sceSifCheckInit();
} // namespace console::iop
