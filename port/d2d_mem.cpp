// d2d_mem.cpp -- the 2D layer's graphics memory: surfaces, the page allocator, clearing and
// 16-bit uploads.
#include "port/d2d_mem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/hw/gs_regs.h"
#include "port/d2d_main.h"
#include "port/ps2Helper.h"

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

void D2dAssert(bool ok, int line)
{
  d2dCheck(ok, "d2d_mem", line);
}

int s_vramBase = 0;
int s_vramNext = 0;
void* s_zeros = nullptr;
constexpr int ZERO_BLOCK = 64 * 1024;
constexpr int PAGE_BYTES = 8192;
} // namespace

int d2dInitSurface(D2dSurface* surface, int basePage, int width, int height, int depth)
{
  uint8_t format;
  switch (depth)
  {
  case 32:
    format = gs::PSMCT32;
    break;
  case 24:
    format = gs::PSMCT24;
    break;
  case 16:
    format = gs::PSMCT16S;
    break;
  default:
    std::printf("%s\n", "unknown depth");
    ps2Stop("a surface of unknown depth");
  }
  D2dAssert(depth != 24, __LINE__);
  surface->width = static_cast<int16_t>(width);
  surface->height = static_cast<int16_t>(height);
  surface->base = static_cast<int16_t>(basePage);
  surface->bufferWidth = static_cast<int16_t>(width / 64);
  surface->depth = static_cast<uint8_t>(depth);
  surface->format = format;
  const int w = (width + 63) & ~63;
  const int h = depth == 16 ? (height + 63) & ~63 : (height + 31) & ~31;
  return basePage + w * h * (depth / 8) / PAGE_BYTES;
}

int d2dAllocSurface(D2dSurface* surface, int width, int height, int depth, int alpha)
{
  if (width <= 0 || height <= 0 || width > 2048 || height > 2048)
    return 0;
  D2dSurface record;
  const int next = d2dInitSurface(&record, s_vramNext, width, height, depth);
  if (next > D2D_VRAM_LIMIT)
    return 0;
  const int w = (width + 63) & ~63;
  const int h = depth == 16 ? (height + 63) & ~63 : (height + 31) & ~31;
  D2dAssert(w * h * (depth / 8) % 2048 == 0, __LINE__);
  record.alpha = static_cast<uint8_t>(alpha);
  *surface = record;
  s_vramNext = next;
  return 1;
}

void d2dResetVram()
{
  s_vramNext = s_vramBase;
}

void d2dSetVramBase(int page)
{
  s_vramBase = s_vramNext = page;
}

int d2dVramBase()
{
  return s_vramBase;
}

int d2dVramNext()
{
  return s_vramNext;
}

void d2dClearVram()
{
  if (!s_zeros)
    s_zeros = d2dMalloc(ZERO_BLOCK);
  if (!s_zeros)
    return;
  std::memset(s_zeros, 0, ZERO_BLOCK);
  FlushCache(0);
  ee::GsImageTransfer transfer;
  for (int y = 0; y < 512; y += 16)
  {
    sceGsSetDefLoadImage(&transfer, 0, 1024 / 64, gs::PSMCT32, 0, static_cast<short>(y), 1024, 16);
    sceGsExecLoadImage(&transfer, s_zeros);
    sceGsSyncPath(0, 0);
  }
}

void d2dLoadSurface(const D2dSurface* surface, const void* pixels)
{
  D2dAssert((reinterpret_cast<uintptr_t>(pixels) & 63) == 0, __LINE__);
  d2dUploadImage(surface, pixels, 2);
}

void d2dUploadImage(const D2dSurface* surface, const void* pixels, int bytesPerPixel)
{
  D2dAssert(bytesPerPixel == 2 && surface->format == gs::PSMCT16S, __LINE__);
  if (bytesPerPixel != 2 || surface->format != gs::PSMCT16S || surface->width <= 0)
    return;
  const int width = surface->width;
  auto* staging = static_cast<uint8_t*>(d2dMalloc(static_cast<size_t>(width) * 64 * 2));
  D2dAssert((reinterpret_cast<uintptr_t>(staging) & 63) == 0, __LINE__);
  if (!staging)
  {
    std::printf("d2dUploadImage: no memory for a %d-pixel staging block\n", width);
    return;
  }
  const auto* src = static_cast<const uint8_t*>(pixels);
  ee::GsImageTransfer transfer;
  for (int y = 0; y < surface->height; y += 64)
  {
    const int rows = surface->height - y < 64 ? surface->height - y : 64;
    const size_t bytes = static_cast<size_t>(width) * rows * 2;
    std::memcpy(staging, src + static_cast<size_t>(y) * width * 2, bytes);
    FlushCache(0);
    sceGsSetDefLoadImage(&transfer, static_cast<short>(surface->base * 32), surface->bufferWidth,
                         surface->format, 0, static_cast<short>(y), static_cast<short>(width),
                         static_cast<short>(rows));
    sceGsExecLoadImage(&transfer, staging);
    sceGsSyncPath(0, 0);
  }
  d2dFree(staging);
}

bool d2dX16Valid(const X16Header& header, uint32_t fileSize)
{
  if (header.width == 0 || header.height == 0 || header.width > 1024 || header.height > 1024)
    return false;
  const uint64_t pixels = uint64_t{header.width} * header.height * 2;
  return header.bytes == pixels && fileSize >= X16_HEADER_SIZE &&
         fileSize - X16_HEADER_SIZE >= pixels;
}

void* d2dMalloc(size_t size)
{
  void* p = ee::HeapAllocAligned(64, size);
  D2dAssert((reinterpret_cast<uintptr_t>(p) & 63) == 0, __LINE__);
  return p;
}

void d2dFree(void* p)
{
  ee::HeapFree(p);
}

void d2dMemset(void* p, int value, size_t size)
{
  std::memset(p, value, size);
}

void d2dMemcpy(void* dst, const void* src, size_t size)
{
  std::memcpy(dst, src, size);
}
