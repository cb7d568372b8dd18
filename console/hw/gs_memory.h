// gs_memory.h -- GS local memory: 4 MiB with the page, block and column layouts of every pixel
// storage mode, backed by a shared mapping so that it survives a program switch.
//
// Units as the hardware counts them: a page is 8 KiB (32 blocks), a block 256 bytes, buffer
// widths are in 64-pixel units. Addresses wrap at 4 MiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/hw/gs_regs.h"

namespace console::hw::gs
{
constexpr uint32_t LOCAL_MEMORY_SIZE = 4u << 20;
constexpr uint32_t PAGE_BYTES = 8192;
constexpr uint32_t BLOCK_BYTES = 256;

// Offsets of a pixel inside its page, per layout (units of the layout's pixel size: words for
// 32-bit, halfwords for 16-bit, bytes for 8-bit, nibbles for 4-bit).
struct SwizzleTables
{
  uint16_t ct32[32][64];
  uint16_t z32[32][64];
  uint16_t ct16[64][64];
  uint16_t ct16s[64][64];
  uint16_t z16[64][64];
  uint16_t z16s[64][64];
  uint16_t t8[64][128];
  uint16_t t4[128][128];
};
const SwizzleTables& Swizzle();

// Width and height of a page in pixels of a storage mode, and bits per pixel.
struct PsmInfo
{
  uint16_t page_w, page_h;
  uint8_t bpp;
  bool valid;
};
// Inline: the transfers ask for it per row and per block.
constexpr PsmInfo GetPsmInfo(uint32_t psm)
{
  switch (psm)
  {
  case PSMCT32:
  case PSMCT24:
  case PSMZ32:
  case PSMZ24:
  case PSMT8H:
  case PSMT4HL:
  case PSMT4HH:
    return {64, 32, 32, true};
  case PSMCT16:
  case PSMCT16S:
  case PSMZ16:
  case PSMZ16S:
    return {64, 64, 16, true};
  case PSMT8:
    return {128, 64, 8, true};
  case PSMT4:
    return {128, 128, 4, true};
  default:
    return {64, 32, 32, false};
  }
}

// The file that backs graphics memory for this run: CONSOLE_GS_FILE, or, when unset, a new
// unlinked file held open on a descriptor that every program exec'd from here inherits (the
// setting is then pointed at it), so graphics memory survives program switches and nothing is
// left behind. Empty with a message when no file can be made.
std::string SharedMemoryFile();

class GsMemory
{
public:
  // Maps the memory: from `path` (created and sized when needed, MAP_SHARED) or, when the path
  // is empty, an anonymous shared mapping. An unusable path is fatal: the console has no
  // graphics memory without it.
  explicit GsMemory(const std::string& path = "");
  // A view for reading a copy: addresses [lo, lo + n) read copy[0, n). Nothing else may be read
  // through it, and nothing written.
  GsMemory(const uint8_t* copy, uint64_t lo);
  ~GsMemory();
  GsMemory(const GsMemory&) = delete;
  GsMemory& operator=(const GsMemory&) = delete;

  uint8_t* Bytes() { return m_bytes; }
  const uint8_t* Bytes() const { return m_bytes; }
  uint32_t* Words() { return reinterpret_cast<uint32_t*>(m_bytes); }
  const uint32_t* Words() const { return reinterpret_cast<const uint32_t*>(m_bytes); }
  uint16_t* Halves() { return reinterpret_cast<uint16_t*>(m_bytes); }
  const uint16_t* Halves() const { return reinterpret_cast<const uint16_t*>(m_bytes); }

  // Element addresses (in the layout's unit, already wrapped) of pixel (x, y) of a buffer at
  // block `bp` with width `bw`.
  static uint32_t Addr32(uint32_t x, uint32_t y, uint32_t bp, uint32_t bw)
  {
    const uint32_t page = (y >> 5) * bw + (x >> 6);
    return (bp * 64 + page * 2048 + Swizzle().ct32[y & 31][x & 63]) & 0xFFFFF;
  }
  static uint32_t AddrZ32(uint32_t x, uint32_t y, uint32_t bp, uint32_t bw)
  {
    const uint32_t page = (y >> 5) * bw + (x >> 6);
    return (bp * 64 + page * 2048 + Swizzle().z32[y & 31][x & 63]) & 0xFFFFF;
  }
  static uint32_t Addr16(const uint16_t (*table)[64], uint32_t x, uint32_t y, uint32_t bp,
                         uint32_t bw)
  {
    const uint32_t page = (y >> 6) * bw + (x >> 6);
    return (bp * 128 + page * 4096 + table[y & 63][x & 63]) & 0x1FFFFF;
  }
  // 8- and 4-bit pages are 128 pixels wide: an odd buffer width is rounded up to whole pages.
  static uint32_t Addr8(uint32_t x, uint32_t y, uint32_t bp, uint32_t bw)
  {
    const uint32_t page = (y >> 6) * ((bw + 1) >> 1) + (x >> 7);
    return (bp * 256 + page * 8192 + Swizzle().t8[y & 63][x & 127]) & 0x3FFFFF;
  }
  static uint32_t Addr4(uint32_t x, uint32_t y, uint32_t bp, uint32_t bw)
  {
    const uint32_t page = (y >> 7) * ((bw + 1) >> 1) + (x >> 7);
    return (bp * 512 + page * 16384 + Swizzle().t4[y & 127][x & 127]) & 0x7FFFFF;
  }

  // The raw value of a pixel in storage mode `psm` (24-bit modes: low 24 bits; 8H/4HL/4HH: the
  // index). Unknown modes read 0.
  uint32_t ReadPixel(uint32_t psm, uint32_t x, uint32_t y, uint32_t bp, uint32_t bw) const;
  // Stores the raw value (masked to the mode's bits; 24-bit modes keep the top byte).
  void WritePixel(uint32_t psm, uint32_t x, uint32_t y, uint32_t bp, uint32_t bw, uint32_t v);

private:
  uint8_t* m_bytes = nullptr;
  int m_fd = -1;
  bool m_view = false;
};
} // namespace console::hw::gs
