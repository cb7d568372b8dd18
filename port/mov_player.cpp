// mov_player.cpp -- the full-screen movie player and the menu's preview movie.
#include "port/mov_player.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"
#include "console/ee/pad.h"
#include "console/ee/sif.h"
#include "console/hw/gs_regs.h"
#include "port/d2d_main.h"
#include "port/di_rpc_ee.h"
#include "port/mov_decode.h"
#include "port/mov_loader.h"
#include "port/ps2Helper.h"
#if PORT_PROGRAM == PORT_PROGRAM_KESH
#include "car/core/heap.h"
#endif

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

#ifdef NDEBUG
constexpr bool CHECKED_BUILD = false;
#else
constexpr bool CHECKED_BUILD = true;
#endif

#define MOV_ASSERT(condition) Check((condition), #condition, __LINE__)

void Check(bool ok, const char* text, int line)
{
  if (!CHECKED_BUILD || ok)
    return;
  std::printf("assert failed: %s, %s[%d]\n", text, "mov_player", line);
  ps2Stop("a check of the movie player failed");
}

constexpr int PREFETCH = 1048576;
constexpr int IPU_RING = 196608;
constexpr int AUDIO_RING = 49152;
constexpr int ZERO_BLOCK = 2048;
constexpr int IOP_BUFF = 24576;
constexpr uint16_t PAD_START = 0x0800;
constexpr uint16_t PAD_CROSS = 0x0040;

void* movMemCache[1] = {nullptr};
uint8_t* s_previewPicture = nullptr;
uint8_t* s_previewPacket = nullptr;
MovInfo s_mip;

size_t BlockSize(int width, int height)
{
  return static_cast<size_t>(width) * height * 4 + static_cast<size_t>(width) * height * 9 / 2 +
         0x13F03F;
}

uint8_t* Aligned(void* block)
{
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) + 63) & ~uintptr_t{63});
}

void FillInfo(MovInfo* mip, uint8_t* start, int width, int height)
{
  std::memset(mip, 0, sizeof(*mip));
  uint8_t* picture = start + PREFETCH;
  mip->workSize = width * height * 9 / 2 + 10240;
  mip->workBuff = picture + static_cast<size_t>(width) * height * 4;
  mip->ipuRingBuff = mip->workBuff + mip->workSize;
  mip->ipuRingSize = IPU_RING;
  mip->audioRingBuff = mip->ipuRingBuff + IPU_RING;
  mip->audioRingSize = AUDIO_RING;
  mip->zeroBuff = mip->ipuRingBuff + IPU_RING + AUDIO_RING;
  mip->iopBuff = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sceSifAllocIopHeap(IOP_BUFF)));
  mip->iopZeroBuff =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sceSifAllocIopHeap(ZERO_BLOCK)));
  mip->iopBuffSize = IOP_BUFF;
  mip->zeroBuffSize = ZERO_BLOCK;
  mip->readFunc = movLdrRead;
}

void FreeIop(MovInfo* mip)
{
  if (mip->iopBuff)
    sceSifFreeIopHeap(reinterpret_cast<void*>(static_cast<uintptr_t>(mip->iopBuff)));
  if (mip->iopZeroBuff)
    sceSifFreeIopHeap(reinterpret_cast<void*>(static_cast<uintptr_t>(mip->iopZeroBuff)));
  mip->iopBuff = mip->iopZeroBuff = 0;
}

void WaitBoth()
{
  sceGsSyncV(0);
  sceGsSyncPath(0, 0);
}

uint64_t Frame()
{
  return ee::VBlankCount() / 2;
}

// Feeds the decoder until the next display frame. Feeds go on while they take data of the
// file. One that takes nothing means the rings are full or nothing is loaded yet, which only
// the next picture or a finished load changes; once the file is delivered whole, feeds only
// scan zero blocks (the decoder's own feeds find the stream's end in them). Then the thread
// sleeps to the next vertical blank, where the loader is polled again, instead of spinning on
// the frame counter. A feed that took data counts as a poll, so the virtual clock moves.
void FeedUntilNextFrame(uint64_t frame)
{
  for (uint64_t field = ee::VBlankCount(); field / 2 == frame; field = ee::VBlankCount())
  {
    const MovLdrInfo* loader = movLdrInfo();
    if (!movIsEnd() && loader->_nReadSize < loader->_nFileSize && movDemuxFeed(0) != 0)
      ee::PollHardware();
    else if (ee::VBlankCount() == field)
      ee::WaitVBlankStart(); // a blank during the feed is not waited for again
  }
}

// Port 1's buttons, a controller in digital mode switched to analog first.
void ReadPad(uint16_t* previous, uint16_t* current)
{
  if (ee::PadCurrentId(0, 0) == 4)
    ee::PadSetMainMode(0, 0, 1, 3);
  if (ee::PadGetState(0, 0) != 6)
    return;
  uint8_t data[32] = {};
  if (ee::PadRead(0, 0, data) < 1)
  {
    *previous = *current = 0;
    return;
  }
  *previous = *current;
  *current = static_cast<uint16_t>(~(data[2] << 8 | data[3]));
}
} // namespace

uint32_t movUncachedAddr(uint32_t address)
{
  return (address & 0x0FFFFFFF) | 0x20000000;
}

// The address a DMA tag carries: main memory keeps its cached-view address here (it is mapped
// at 0x10000000, not at 0), so the console's masking to the low 28 bits is not applied.
uint32_t movPhysAddr(uint32_t address)
{
  return ee::DmaAddr(address);
}

void movUploadFrame(const D2dSurface* surface, const uint8_t* picture)
{
  ee::GsImageTransfer transfer;
  for (int x = 0; x < surface->width; x += 16)
    for (int y = 0; y < surface->height; y += 16)
    {
      sceGsSyncPath(0, 0);
      sceGsSetDefLoadImage(&transfer, static_cast<short>(surface->base * 32), surface->bufferWidth,
                           surface->format, static_cast<short>(x), static_cast<short>(y), 16, 16);
      FlushCache(0);
      sceGsExecLoadImage(&transfer, picture);
      picture += 1024;
    }
  sceGsSyncPath(0, 0);
}

void movUploadToDrawSurface(const uint8_t* picture)
{
  movUploadFrame(d2dGetDrawSurface(), picture);
}

#if PORT_PROGRAM == PORT_PROGRAM_KESH
// The car racer's player: its block from the game's heap, the file opened before the display is
// touched, the screen's settings' size uploaded, every picture presented, and the game's own
// buffers rebuilt at the end.
int movPlay(const char* name, int width, int height)
{
  if (!diIsImageOpen())
    return 0;
  void* mem = heap_Alloc(nullptr, static_cast<int>(BlockSize(width, height)));
  if (!mem)
    return 0;
  uint8_t* start = Aligned(mem);
  uint8_t* picture = start + PREFETCH;
  if (!movLdrOpen(name, start, PREFETCH))
  {
    heap_Free(mem);
    return 0;
  }
  WaitBoth();
  d2dClearVram();
  WaitBoth();
  d2dInitBuffers32();
  WaitBoth();
  movLdrLoadNext(MOV_LDR_MAX_LOAD);
  MovInfo mip;
  FillInfo(&mip, start, width, height);
  movDecoderInit(&mip);
  movFeedSync();
  sceGsSyncV(0);
  uint64_t frame = Frame();
  uint16_t previous = 0, current = 0;
  D2dSurface screen = *d2dGetDrawSurface();
  screen.width = GSettings.width;
  screen.height = GSettings.height;
  while (!movIsEnd())
  {
    movLdrLoadNext(-1);
    movGetPicture(picture);
    ReadPad(&previous, &current);
    if (((previous & PAD_START) && !(current & PAD_START)) ||
        ((previous & PAD_CROSS) && !(current & PAD_CROSS)))
      break;
    movUploadFrame(&screen, picture);
    sceGsSyncPath(0, 0);
    FeedUntilNextFrame(frame);
    frame = Frame();
    d2dPresent(0);
  }
  FlushCache(0);
  WaitBoth();
  movDecoderDelete();
  movLdrClose();
  heap_Free(mem);
  FreeIop(&mip);
  sceGsSyncV(0);
  d2dClearVram();
  WaitBoth();
  d2dInitBuffers16(GSettings.bLinearSave);
  WaitBoth();
  return 1;
}
#else
int movPlay(const char* name, int width, int height)
{
  // 1, 2.
  if (!diIsImageOpen())
    return 0;
  WaitBoth();
  d2dClearVram();
  WaitBoth();
  d2dInitBuffers32();
  WaitBoth();
  // 3.
  void* mem = ee::HeapAlloc(BlockSize(width, height));
  MOV_ASSERT(mem);
  if (!mem)
  {
    d2dInitBuffers16();
    return 0;
  }
  uint8_t* start = Aligned(mem);
  uint8_t* picture = start + PREFETCH;
  // 4, 5.
  if (!movLdrOpen(name, start, PREFETCH))
  {
    ee::HeapFree(mem);
    d2dInitBuffers16();
    return 0;
  }
  movLdrLoadNext(MOV_LDR_MAX_LOAD);
  // 6.
  MovInfo mip;
  FillInfo(&mip, start, width, height);
  MOV_ASSERT(mip.iopBuff);
  MOV_ASSERT(mip.iopZeroBuff);
  movDecoderInit(&mip);
  movFeedSync();
  sceGsSyncV(0);
  // 7.
  uint64_t frame = Frame();
  int hold_back = 3;
  uint16_t previous = 0, current = 0;
  // 8.
  while (!movIsEnd())
  {
    movLdrLoadNext(-1);

    movGetPicture(picture);
    ReadPad(&previous, &current);
    if (((previous & PAD_START) && !(current & PAD_START)) ||
        ((previous & PAD_CROSS) && !(current & PAD_CROSS)))
      break;
    movUploadToDrawSurface(picture);
    sceGsSyncPath(0, 0);
    FeedUntilNextFrame(frame);
    frame = Frame();
    if (hold_back == 0)
      d2dPresent(0);
    else
      hold_back--;
  }
  // 9. A skipped or failed movie is cleaned up as one that ran to its end.
  FlushCache(0);
  WaitBoth();
  movDecoderDelete();
  movLdrClose();
  ee::HeapFree(mem);
  FreeIop(&mip);
  sceGsSyncV(0);
  d2dClearVram();
  WaitBoth();
  d2dInitBuffers16();
  WaitBoth();
  return 1;
}
#endif

int movPreviewStart(const char* name, int width, int height)
{
  if (!diIsImageOpen())
    return 0;
  movMemCache[0] = ee::HeapAlloc(BlockSize(width, height));
  MOV_ASSERT(movMemCache[0]);
  if (!movMemCache[0])
    return 0;
  uint8_t* start = Aligned(movMemCache[0]);
  if (!movLdrOpen(name, start, PREFETCH))
  {
    ee::HeapFree(movMemCache[0]);
    movMemCache[0] = nullptr;
    return 0;
  }
  movLdrLoadNext(MOV_LDR_MAX_LOAD);
  s_previewPicture = start + PREFETCH;
  FillInfo(&s_mip, start, width, height);
  MOV_ASSERT(s_mip.iopBuff);
  MOV_ASSERT(s_mip.iopZeroBuff);
  movDecoderInit(&s_mip);
  return movFeedSync();
}

void movPreviewDraw(uint8_t* packet, const uint8_t* picture, int width, int height)
{
  auto* q = ee::HostPtr<uint64_t>(movUncachedAddr(ee::AddrOf(packet)));
  auto ad = [&q](uint64_t reg, uint64_t value)
  {
    q[0] = value;
    q[1] = reg;
    q += 2;
  };
  auto cnt = [&q](uint64_t qwc)
  {
    q[0] = qwc | uint64_t{1} << 28;
    q[1] = 0;
    q += 2;
  };
  // 1.
  cnt(3);
  q[0] = 2 | uint64_t{1} << 60;
  q[1] = gs::GIF_REG_AD;
  q += 2;
  ad(gs::GS_BITBLTBUF, uint64_t{0x1A40} << 32 | static_cast<uint64_t>(width / 64) << 48);
  ad(gs::GS_TRXREG, 16 | uint64_t{16} << 32);
  // 2.
  for (int i = 0; i < width / 16; i++)
    for (int j = 0; j < height / 16; j++)
    {
      cnt(4);
      q[0] = 2 | uint64_t{1} << 60;
      q[1] = gs::GIF_REG_AD;
      q += 2;
      ad(gs::GS_TRXPOS, static_cast<uint64_t>(16 * i) << 32 | static_cast<uint64_t>(16 * j) << 48);
      ad(gs::GS_TRXDIR, 0);
      q[0] = 64 | uint64_t{gs::GIF_IMAGE} << 58;
      q[1] = 0;
      q += 2;
      q[0] = 64 | uint64_t{3} << 28 | static_cast<uint64_t>(movPhysAddr(ee::AddrOf(picture))) << 32;
      q[1] = 0;
      q += 2;
      picture += 1024;
    }
  // 3.
  q[0] = 2 | uint64_t{7} << 28;
  q[1] = 0;
  q += 2;
  q[0] = 1 | 0x8000 | uint64_t{1} << 60;
  q[1] = gs::GIF_REG_AD;
  q += 2;
  ad(gs::GS_TEXFLUSH, 0);
}

int movPreviewUpdate(int width, int height)
{
  const uint64_t frame = Frame();
  if (!diIsImageOpen() || movIsEnd())
    return 0;
  movLdrLoadNext(-1);
  movGetPicture(s_previewPicture);
  if (s_previewPacket)
    movPreviewDraw(s_previewPacket, s_previewPicture, width, height);
  sceGsSyncPath(0, 0);
  FeedUntilNextFrame(frame);
  return 1;
}

int movPreviewStop()
{
  if (!diIsImageOpen())
    return 0;
  FlushCache(0);
  WaitBoth();
  movDecoderDelete();
  movLdrClose();
  if (movMemCache[0])
    ee::HeapFree(movMemCache[0]);
  movMemCache[0] = nullptr;
  FreeIop(&s_mip);
  return 1;
}

void movPreviewSetPacket(uint8_t* packet)
{
  s_previewPacket = packet;
}

const uint8_t* movPreviewPicture()
{
  return s_previewPicture;
}
