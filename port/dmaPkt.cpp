// dmaPkt.cpp -- the GS packet buffers, the packet writer, the frame prologue and screen scaling.
#include "port/dmaPkt.h"

#include <cstdio>

#include "console/base/fuzz_mark.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"
#include "console/hw/gs_regs.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
#include "port/ps2LoadEffect.h"
#endif
#if PORT_PROGRAM == PORT_PROGRAM_KESH
// The car racer's frame packet and flip count (car/core/pkt.h, gs.h), which its program links.
extern console::ee::Ptr32<uint8_t> g_pktBase;
extern uint64_t g_pktUsed;
extern int32_t g_frameCounter;
// Makes room at the end of the game's frame packet (the frame goes on in its other buffer).
void pkt_Ensure(uint64_t count);
// The game's texture memory: what it last sent to the shared texture place and the registers
// it last wrote, both changed behind it by the port's pieces.
void tex_ForgetUploads();
#endif

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

constexpr uint32_t VIF1_CHCR = ee::D1_BASE + ee::DN_CHCR;
constexpr uint32_t VIF1_QWC = ee::D1_BASE + ee::DN_QWC;
constexpr uint32_t VIF1_TADR = ee::D1_BASE + ee::DN_TADR;
constexpr uint32_t CHCR_STR = 0x100;
constexpr uint64_t DMA_TAG_CNT = 0x10000000;
constexpr uint64_t DMA_TAG_END = 0x70000000;
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
constexpr uint64_t VIF_DIRECTHL = 0x50000000; // the boat racer's pieces go with DIRECT
#else
constexpr uint64_t VIF_DIRECTHL = 0x51000000;
#endif

uint8_t* s_buffers[2] = {};
int s_state[2] = {DMA_PKT_FREE, DMA_PKT_FREE};
int s_building = -1;
bool s_overrun = false;
uint32_t s_dropped = 0;

uint8_t* s_dmaTag = nullptr;
uint8_t* s_gifTag = nullptr;

int s_drawPage = 0;
unsigned s_frameCount = 0;
int s_depthPage = 0;

struct Quad
{
  uint64_t lo, hi;
};

void StoreQuad(uint8_t* address, uint64_t lo, uint64_t hi)
{
  auto* q = reinterpret_cast<Quad*>(address);
  q->lo = lo;
  q->hi = hi;
}

#if PORT_PROGRAM == PORT_PROGRAM_KESH
// The car racer has no buffers of its own here: the port's screens write into the game's frame
// packet, after what the game put there, and count their quadwords into it.
uint8_t* Base()
{
  return g_pktBase.get();
}

uint64_t& Count()
{
  return g_pktUsed;
}

constexpr uint64_t BUFFER_QWC = DMA_PKT_GAME_QWC;

// Where the port's last piece ended: a texture it bound is still in place only while nothing
// else was written since, in the same frame.
const uint8_t* s_lastBase = nullptr;
uint64_t s_lastEnd = 0;
int32_t s_lastFrame = -1;

void NoteEnd()
{
  s_lastBase = Base();
  s_lastEnd = Count();
  s_lastFrame = g_frameCounter;
}
#else
uint8_t* s_base = nullptr;
uint64_t s_count = 0;

uint8_t* Base()
{
  return s_base;
}

uint64_t& Count()
{
  return s_count;
}

constexpr uint64_t BUFFER_QWC = DMA_PKT_BUFFER_QWC;
#endif

// The last quadword of a buffer is kept for the end tag.
uint8_t* Limit()
{
  return Base() + (BUFFER_QWC - 1) * 16;
}

void MarkOverrun(uint64_t need)
{
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  // The truck racer's build stopped here; its frame is dropped as the others' are.
  if (!s_overrun)
    std::printf("ERROR! No memory for DMA list! need %ld\n", static_cast<long>(need));
#else
  if (!s_overrun)
    std::printf("dmaPkt: frame needs %llu quadwords of %u, dropped\n",
                static_cast<unsigned long long>(need), static_cast<unsigned>(BUFFER_QWC));
#endif
  s_overrun = true;
}

#if PORT_PROGRAM != PORT_PROGRAM_KESH
bool ChannelBusy()
{
  return (ee::ReadHwReg(VIF1_CHCR) & CHCR_STR) != 0;
}

void FreeFinished()
{
  if (ChannelBusy())
    return;
  for (int& state : s_state)
    if (state == DMA_PKT_SENT)
      state = DMA_PKT_FREE;
}
#endif
} // namespace

uint8_t* g_gsPktPtr = nullptr;

#if PORT_PROGRAM == PORT_PROGRAM_KESH
// Nothing to set up: the pieces go into the game's frame packet.
void dmaPktInit() {}
#else
void dmaPktInit()
{
  // The buffers live as long as the program: a second set-up reuses them rather than taking
  // another pair from the heap.
  for (uint8_t*& buffer : s_buffers)
  {
    if (!buffer)
      buffer = static_cast<uint8_t*>(ee::HeapAllocAligned(64, DMA_PKT_BUFFER_SIZE));
    if (!buffer)
    {
      std::printf("dmaPkt: no memory for a packet buffer of %u bytes\n", DMA_PKT_BUFFER_SIZE);
      ps2Stop("dmaPktInit: the packet buffers do not fit the heap");
    }
  }
  s_state[0] = s_state[1] = DMA_PKT_FREE;
  s_building = -1;
  dmaPktBegin();
}

void dmaPktBegin()
{
  s_count = 0;
  s_overrun = false;
  int taken = -1;
  for (int pass = 0; pass < 2 && taken < 0; pass++)
  {
    for (int i = 0; i < 2 && taken < 0; i++)
      if (s_state[i] == DMA_PKT_FREE)
        taken = i;
    for (int i = 0; i < 2 && taken < 0; i++)
      if (s_state[i] == DMA_PKT_READY)
        taken = i;
    if (taken < 0)
    {
      // Both buffers are still on their way: a buffer is reused only once its transfer is over.
      ee::DmaWait(ee::DMA_VIF1);
      FreeFinished();
    }
  }
  s_building = taken;
  s_state[taken] = DMA_PKT_BUILDING;
  s_base = s_buffers[taken];
  g_gsPktPtr = s_base;
}

#endif

void* dmaPktAlloc(uint32_t n)
{
  if (!Base() || Count() + n > BUFFER_QWC - 1)
  {
    MarkOverrun(Count() + n + 1);
    return nullptr;
  }
  void* p = Base() + Count() * 16;
  Count() += n;
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  s_overrun = false; // nothing of the game's frame is dropped for a piece that did not fit
  NoteEnd();
#endif
  return p;
}

void dmaPktAddTag(uint64_t data, uint64_t tag)
{
  auto* q = static_cast<uint8_t*>(dmaPktAlloc(1));
  if (q)
    StoreQuad(q, tag, data);
}

#if PORT_PROGRAM != PORT_PROGRAM_KESH
void dmaPktEnd()
{
  if (s_building < 0 || s_state[s_building] != DMA_PKT_BUILDING)
  {
    std::printf("dmaPktEnd: no buffer is being built\n");
    ps2Stop("dmaPktEnd without a packet buffer being built");
  }
  if (s_overrun)
  {
    s_dropped++;
    s_state[s_building] = DMA_PKT_FREE;
    s_building = -1;
    return;
  }
  StoreQuad(s_base + s_count * 16, DMA_TAG_END, 0);
  s_count++;
  s_state[s_building] = DMA_PKT_READY;
  s_building = -1;
}

void dmaPktKick()
{
  FreeFinished();
  if (ChannelBusy())
    return;
  int ready = -1;
  for (int i = 0; i < 2 && ready < 0; i++)
    if (s_state[i] == DMA_PKT_READY)
      ready = i;
  if (ready < 0)
    return;
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  if (loadEffectThreadId() != -1)
  {
    s_state[ready] = DMA_PKT_SENT;
    return;
  }
#endif
  ee::WriteHwReg(VIF1_QWC, 0);
  ee::WriteHwReg(VIF1_TADR, ee::DmaAddr(ee::AddrOf(s_buffers[ready])));
  ee::WriteHwReg(ee::D_STAT, 2);
  FlushCache(0);
  ee::WriteHwReg(VIF1_CHCR, 0x145);
  s_state[ready] = DMA_PKT_SENT;
}

#endif

void dmaPktClearFlag()
{
  texForgetBound();
}

int dmaPktBuilding()
{
  return s_building;
}

uint32_t dmaPktCount()
{
  return static_cast<uint32_t>(Count());
}

int dmaPktState(int index)
{
  return s_state[index];
}

const void* dmaPktBuffer(int index)
{
  return s_buffers[index];
}

uint32_t dmaPktDropped()
{
  return s_dropped;
}

bool gsPktFits(const uint8_t* address)
{
  if (Base() && address >= Base() && address + 16 <= Limit())
    return true;
  MarkOverrun(Base() ? static_cast<uint64_t>(address - Base()) / 16 + 2 : 0);
  return false;
}

void gsPktOpen()
{
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  tex_ForgetUploads();
  pkt_Ensure(256); // a piece is written in place and cannot move once begun
#endif
  g_gsPktPtr = Base() + Count() * 16;
  gsPktOpenDmaTag();
}

void gsPktOpenDmaTag()
{
  s_dmaTag = g_gsPktPtr;
  g_gsPktPtr += 16;
}

void gsPktOpenGifTag()
{
  s_gifTag = g_gsPktPtr;
  g_gsPktPtr += 16;
}

void gsPktWriteAD(uint8_t* address, uint64_t reg, uint64_t value)
{
  if (gsPktFits(address))
    StoreQuad(address, value, reg);
}

FUZZ_NO_HOOKS void gsPktWrite4(uint8_t* address, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
  if (gsPktFits(address))
    StoreQuad(address, w0 | static_cast<uint64_t>(w1) << 32, w2 | static_cast<uint64_t>(w3) << 32);
}

void gsPktCloseGifTag()
{
  const int64_t n = (g_gsPktPtr - s_gifTag) / 16 - 1;
  if (n == 0)
  {
    g_gsPktPtr -= 16;
    return;
  }
  gsPktWriteAD(s_gifTag, gs::GIF_REG_AD, static_cast<uint64_t>(n) | 0x8000 | 1ull << 60);
}

void gsPktWriteDmaTag()
{
  const int64_t n = (g_gsPktPtr - s_dmaTag) / 16 - 1;
  if (n == 0)
  {
    g_gsPktPtr -= 16;
    return;
  }
  if (gsPktFits(s_dmaTag))
    StoreQuad(s_dmaTag, static_cast<uint64_t>(n) + DMA_TAG_CNT,
              (VIF_DIRECTHL | static_cast<uint64_t>(n)) << 32);
}

void gsPktClose()
{
  gsPktWriteDmaTag();
  const int64_t n = (g_gsPktPtr - s_dmaTag) / 16;
  // A piece that ran past the buffer was never stored whole: the frame is dropped at its end,
  // and the count stays inside the buffer.
  if (!s_overrun)
    Count() += static_cast<uint64_t>(n);
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  // The game's frame goes on without the piece.
  s_overrun = false;
  NoteEnd();
#endif
}

#if PORT_PROGRAM == PORT_PROGRAM_KESH
bool gsPktOthersWrote()
{
  return Base() != s_lastBase || Count() != s_lastEnd || g_frameCounter != s_lastFrame;
}
#endif

void gsPktBeginFrame(int clear)
{
  const int w = GSettings.width;
  const int h = GSettings.height;
  const int pages = ((w + 63) / 64) * ((h + 31) / 32);
  s_drawPage = pages / 2;
  s_depthPage = s_drawPage + pages;
  s_frameCount++;
  gsPktOpen();
  gsPktOpenGifTag();
  gsPktWriteAD(g_gsPktPtr, gs::GS_FRAME_1,
               static_cast<uint64_t>(s_drawPage) | static_cast<uint64_t>(w / 64) << 16 |
                   static_cast<uint64_t>(gs::PSMCT32) << 24);
  g_gsPktPtr += 16;
  gsPktWriteAD(g_gsPktPtr, gs::GS_TEST_1, 0x30000);
  g_gsPktPtr += 16;
  gsPktWriteAD(g_gsPktPtr, gs::GS_ZBUF_1,
               static_cast<uint64_t>(s_depthPage) | static_cast<uint64_t>(gs::PSMZ24) << 24 |
                   1ull << 32);
  g_gsPktPtr += 16;
  gsPktCloseGifTag();
  if (clear)
  {
    auto* tag = g_gsPktPtr;
    g_gsPktPtr += 16;
    if (gsPktFits(tag))
      StoreQuad(tag, 0x3003400000008001ull, 0x441);
    gsPktWrite4(g_gsPktPtr, 40, 49, 55, 0);
    g_gsPktPtr += 16;
    gsPktWrite4(g_gsPktPtr, static_cast<uint32_t>((2048 - w / 2) * 16),
                static_cast<uint32_t>((2048 - h / 2) * 16), 0, 0);
    g_gsPktPtr += 16;
    gsPktWrite4(g_gsPktPtr, static_cast<uint32_t>((2048 + w / 2) * 16),
                static_cast<uint32_t>((2048 + h / 2) * 16), 0, 0);
    g_gsPktPtr += 16;
  }
  gsPktClose();
}

unsigned gsPktFrameCount()
{
  return s_frameCount;
}

int gsPktDrawPage()
{
  return s_drawPage;
}

int gsPktDepthPage()
{
  return s_depthPage;
}

int ps2ScaleX(int x)
{
  return static_cast<int>(static_cast<float>(x) * static_cast<float>(GSettings.width) / 640.0f);
}

int ps2ScaleY(int y)
{
  return static_cast<int>(static_cast<float>(y) * static_cast<float>(GSettings.height) / 448.0f);
}
