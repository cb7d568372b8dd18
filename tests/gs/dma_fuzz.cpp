// dma_fuzz.cpp -- arbitrary bytes as a DMA chain in main memory, sent on VIF1 and GIF.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/ee/dma.h"
#include "console/ee/memory.h"
#include "console/ee/vif.h"
#include "console/hw/gs.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace console::ee;
  namespace gs = console::hw::gs;
  static gs::Gs* g = nullptr;
  static Vif1* vif = nullptr;
  static Dmac* dmac = nullptr;
  if (!g)
  {
    InitMemory();
    g = new gs::Gs();
    // A chain of a few hundred bytes can kick tens of thousands of screen-sized primitives
    // (through its loops and long GIF tags) or copy rectangles of 16 million pixels: seconds
    // an input. Every path needs a few: 32 primitives (each can still cover the screen; at 250
    // their pixels were most of an input's time) and a million pixels copied.
    g->SetWorkLimit(32, 1u << 20);
    vif = new Vif1(*g);
    dmac = new Dmac(*g, *vif);
  }
  g->Reset();
  vif->Reset();
  dmac->Reset();
  if (size < 1)
    return 0;
  const uint32_t base = RAM_BASE + 0x200000;
  uint8_t* mem = HostPtr<uint8_t>(base);
  const size_t n = std::min<size_t>(size - 1, 0x10000);
  std::memset(mem, 0, 0x10000 + 16);
  std::memcpy(mem, data + 1, n);
  // Addresses in the input that point near the buffer keep the walk interesting.
  const int ch = (data[0] & 1) ? DMA_VIF1 : DMA_GIF;
  dmac->WriteReg(DmaChannelBase(ch) + DN_QWC, 0);
  dmac->WriteReg(DmaChannelBase(ch) + DN_TADR, base);
  dmac->WriteReg(DmaChannelBase(ch) + DN_CHCR, (data[0] & 2) ? 0x145 : 0x105);
  return 0;
}
