// image.cpp -- ".ia" pictures checked against their length, layers made from them, the byte
// blitters and the free-memory estimate.
#include "framework/source/image.h"

#include <cstdio>
#include <cstring>

#include "framework/source/fw.h"
#include "framework/source/fwassert.h"
#include "framework/source/fwmem.h"
#include "framework/source/layer.h"
#include "framework/source/resfile.h"

namespace
{
constexpr const char* SOURCE = "framework/source/image";
} // namespace

const uint8_t* ReadIAValue(const uint8_t* p, const uint8_t* end, uint32_t* value)
{
  uint64_t v = 0;
  for (int i = 0; i < 5; i++)
  {
    if (p >= end)
      return nullptr;
    const uint8_t b = *p++;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80))
    {
      if (v > 0xFFFFFFFFu)
        return nullptr;
      *value = static_cast<uint32_t>(v);
      return p;
    }
  }
  return nullptr;
}

bool ParseIAHeader(const uint8_t* data, size_t size, IAHeader* out)
{
  if (!data || size < 2 || data[0] != 'i' || data[1] != 'a')
    return false;
  const uint8_t* end = data + size;
  const uint8_t* p = data + 2;
  IAHeader h{};
  if (!(p = ReadIAValue(p, end, &h.width)) || !(p = ReadIAValue(p, end, &h.height)) ||
      !(p = ReadIAValue(p, end, &h.colours)))
    return false;
  if (h.colours > IA_MAX_COLOURS)
    return false;
  h.palette_offset = static_cast<size_t>(p - data);
  h.pixel_offset = h.palette_offset + 4 * size_t{h.colours};
  if (h.pixel_offset > size)
    return false;
  const uint64_t pixels = uint64_t{h.width} * h.height;
  if (pixels > size - h.pixel_offset)
    return false;
  *out = h;
  return true;
}

void GetIASize(const uint8_t* data, size_t size, int* width, int* height)
{
  IAHeader h;
  if (!ParseIAHeader(data, size, &h))
    return;
  *width = static_cast<int>(h.width);
  *height = static_cast<int>(h.height);
}

bool DecodeIAToLayer(const uint8_t* data, size_t size, Layer* layer, int clamp)
{
  IAHeader h;
  if (!ParseIAHeader(data, size, &h))
    return false;
  FW_CHECK(layer->m_pPalette != 0, "IA can only go on a paletted layer", SOURCE, 1);
  if (!layer->m_pPalette || !layer->m_format.paletted)
    return false;
  for (uint32_t i = 0; i < h.colours; i++)
    for (int c = 0; c < 4; c++)
    {
      uint8_t v = data[h.palette_offset + 4 * i + c];
      if (clamp && c < 3)
        v = v >= 236 ? 235 : v < 15 ? 15 : v;
      layer->m_pPalette[4 * i + c] = v;
    }
  const int lw = layer->m_desc.right - layer->m_desc.left;
  const int lh = layer->m_desc.bottom - layer->m_desc.top;
  const int rows = static_cast<int>(h.height) < lh ? static_cast<int>(h.height) : lh;
  const int cols = static_cast<int>(h.width) < lw ? static_cast<int>(h.width) : lw;
  uint8_t* buffer = layer->GetBuffer();
  if (buffer && cols > 0)
    for (int y = 0; y < rows; y++)
      std::memcpy(buffer + static_cast<size_t>(y) * static_cast<size_t>(layer->m_nPitch),
                  data + h.pixel_offset + static_cast<size_t>(y) * h.width,
                  static_cast<size_t>(cols));
  layer->m_bChanged = 1;
  return true;
}

Layer* CreateLayerFromIA(const char* name)
{
  const int handle = ResFileOpen(name);
  if (handle < 0)
  {
    if (gFramework)
      gFramework->ConsolePrintf("Looking for '%s'\n", name);
    FW_CHECK(0, "CreateLayerFromIA - file not found", SOURCE, 1);
    return nullptr;
  }
  const int size = ResFileSize(handle);
  auto* buffer = static_cast<uint8_t*>(FwAlloc(static_cast<size_t>(size > 0 ? size : 1)));
  const int got = buffer ? ResFileRead(handle, buffer, size) : -1;
  ResFileClose(handle);
  IAHeader h;
  Layer* layer = nullptr;
  // A resource that is not a whole picture is refused like a missing one.
  if (got == size && ParseIAHeader(buffer, static_cast<size_t>(size), &h) && h.width && h.height &&
      gFramework)
  {
    layer = gFramework->CreateLayer(
        5, MakeDesc(0, 0, static_cast<int>(h.width), static_cast<int>(h.height)), 0, 2);
    layer->m_virtualRect = MakeDesc(0, 0, 640, 480);
    layer->m_bVisible = 0;
    DecodeIAToLayer(buffer, static_cast<size_t>(size), layer, 1);
  }
  FwFree(buffer);
  return layer;
}

void BlitCopy(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int width, int rows)
{
  if (width <= 0 || rows <= 0)
    return;
  for (int y = 0; y < rows; y++)
    std::memcpy(dst + static_cast<ptrdiff_t>(y) * dst_pitch,
                src + static_cast<ptrdiff_t>(y) * src_pitch, static_cast<size_t>(width));
}

void BlitTransparent(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int width,
                     int rows)
{
  if (width <= 0 || rows <= 0)
    return;
  for (int y = 0; y < rows; y++)
  {
    uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dst_pitch;
    const uint8_t* s = src + static_cast<ptrdiff_t>(y) * src_pitch;
    for (int x = 0; x < width; x++)
      d[x] = s[x] ? s[x] : d[x];
  }
}

void BlitPriorityRow(uint8_t* dst, const uint8_t* prio, const uint8_t* src, uint8_t mask, int width,
                     uint8_t add)
{
  for (int i = 0; i < width; i++)
    if (src[i] != 0 && (prio[i] & mask) == 0)
    {
      const int v = src[i] + add;
      dst[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
}

float EstimateFreeMemory()
{
  // Counting 256 KB blocks that the heap could hand out, from its own figures: allocating
  // until failure would take every byte from the rest of the program meanwhile.
  const float blocks = static_cast<float>(FwHeapFreeTotal() / 262144);
  float mb = blocks * 0.25f;
  if (mb > 32.0f)
    mb -= 96.0f;
  return mb;
}

void UnpackBits(uint32_t bit_address, const uint8_t* base, int n, uint8_t* dst, int count)
{
  if (count <= 0 || n <= 0)
    return;
  uint64_t bit = bit_address;
  for (int i = 0; i < count; i++)
  {
    uint32_t v = 0;
    for (int b = 0; b < n && b < 32; b++, bit++)
      v |= static_cast<uint32_t>((base[bit >> 3] >> (bit & 7)) & 1) << b;
    if (n > 32)
      bit += static_cast<uint64_t>(n - 32);
    dst[i] = static_cast<uint8_t>(v);
  }
}
