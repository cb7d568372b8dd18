// Kelvrin_Video.cpp -- the off-road board's video: the overlay's ports, the palette, the tile
// cache and the renderer that lays the tiles under the overlay into the layer.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "console/base/fuzz_mark.h"
#include "framework/source/layer.h"
#include "voruzid/Kelvrin_Unit/include/Kelvrin_Unit.h"
#include "voruzid/common/MachineAssert.h"

namespace
{
// A transparent store: a zero nibble of the value lets the byte's nibble show through.
uint8_t Transparent(uint8_t old, uint8_t value)
{
  uint8_t out = old;
  if (value & 0xF0)
    out = static_cast<uint8_t>((out & 0x0F) | (value & 0xF0));
  if (value & 0x0F)
    out = static_cast<uint8_t>((out & 0xF0) | (value & 0x0F));
  return out;
}

// The shift of lane k (lane 0 at the lowest address) of a word of `lanes` lanes of `bits` bits
// each, as loaded from memory or stored to it.
constexpr uint32_t LaneShift(uint32_t k, uint32_t bits, uint32_t lanes)
{
  return bits * (std::endian::native == std::endian::little ? k : lanes - 1 - k);
}

// One tile's 8 x 8 pixels under the overlay's nibbles (a row of the overlay is 256 bytes, two
// pixels a byte), each through the palette row of its overlay colour and the tile's group.
// A row's overlay and tile bytes are read as one word each and its pixels stored as two: under
// the sanitizers every load and store is checked, and byte arrays on the stack are shadowed at
// every call.
FUZZ_NO_HOOKS void KelvrinTilePixels(uint8_t* out, uint32_t pitch, const uint8_t* overlay,
                                     const uint16_t (&palette)[1024], uint32_t group,
                                     const uint8_t (&pixels)[64])
{
  for (uint32_t r = 0; r < 8; ++r, out += pitch, overlay += 256)
  {
    uint32_t pairs;
    uint64_t tile;
    std::memcpy(&pairs, overlay, sizeof pairs);
    std::memcpy(&tile, &pixels[r * 8], sizeof tile);
    for (uint32_t half = 0; half < 2; ++half)
    {
      uint64_t colours = 0;
      for (uint32_t k = 0; k < 4; ++k)
      {
        const uint32_t c = half * 4 + k;
        const uint32_t pair = (pairs >> LaneShift(c / 2, 8, 4)) & 0xFF;
        const uint32_t nibble = (c & 1) ? (pair & 0x0F) : (pair >> 4);
        const uint32_t colour =
            palette[nibble * 64 + group * 8 + ((tile >> LaneShift(c, 8, 8)) & 0xFF)];
        colours |= uint64_t{colour} << LaneShift(k, 16, 4);
      }
      std::memcpy(out + half * 8, &colours, 8);
    }
  }
}
} // namespace

void Kelvrin_Unit::MarkDirty(uint32_t pair)
{
  const uint32_t byte = (pair & 0x7FFF) * 2;
  const uint32_t row = byte >> 8, column = byte & 0xFF;
  m_DirtyCounters[(row / 8) * 64 + column / 4] = 2;
}

void Kelvrin_Unit::SetVideoAddressByte(int which, uint8_t value, uint32_t nWhichCPU)
{
  KelvrinVideoRegs& regs = m_VideoRegs[nWhichCPU & 1];
  if (which == 0)
    regs.address = static_cast<uint16_t>((regs.address & 0x7F00) | value);
  else
    regs.address = static_cast<uint16_t>((regs.address & 0x00FF) | ((value & 0x7F) << 8));
  regs.toggle = 0;
}

void Kelvrin_Unit::VideoPortWrite(uint32_t port, uint8_t value, uint32_t nWhichCPU)
{
  if (port >= 32)
  {
    MACHINE_REPORT("Video Port is out of range!", "VideoPort < 32");
    return;
  }
  if (nWhichCPU != 0 && nWhichCPU != 1)
  {
    MACHINE_REPORT("VideoPortWrite called with invalid CPU!", "nWhichCPU == 0 || nWhichCPU == 1");
    return;
  }
  KelvrinVideoRegs& regs = m_VideoRegs[nWhichCPU];
  const uint32_t a = regs.address & 0x7FFF;
  MarkDirty(a);
  const uint32_t mode = port & 7;
  bool increment = (port & 8) != 0;
  const bool transparent = (port & 0x10) != 0 && nWhichCPU == 1; // the master's never are
  uint8_t* first = Pixel(a, 0);
  uint8_t* second = Pixel(a, 1);
  auto store = [transparent](uint8_t* b, uint8_t v) { *b = transparent ? Transparent(*b, v) : v; };
  switch (mode)
  {
  case 1:
    *first = regs.lowLatch;
    *second = value;
    break;
  case 2:
    *first = value;
    *second = regs.highLatch;
    break;
  case 3:
    store(regs.toggle ? second : first, value);
    regs.toggle ^= 1;
    increment = increment && regs.toggle == 0;
    break;
  case 5:
    regs.highLatch = value;
    store(second, value);
    break;
  case 6:
    regs.lowLatch = value;
    store(first, value);
    break;
  default:
    break;
  }
  // The bitmap holds 0x8000 pairs: the address wraps within them.
  if (increment)
    regs.address = static_cast<uint16_t>((regs.address + 1) & 0x7FFF);
}

uint8_t Kelvrin_Unit::VideoPortRead(uint32_t port, uint32_t nWhichCPU)
{
  if (port >= 16)
  {
    // Reachable by any slave program reading ports 0x50-0x5F.
    Notice(m_bReportedReadPort, "Video Port Read is out of range!", "VideoPort < 16", __LINE__);
    return 0;
  }
  KelvrinVideoRegs& regs = m_VideoRegs[nWhichCPU & 1];
  const uint32_t a = regs.address & 0x7FFF;
  bool increment = (port & 8) != 0;
  uint8_t value = 0;
  switch (port & 7)
  {
  case 5:
    value = *Pixel(a, 1);
    break;
  case 6:
    value = *Pixel(a, 0);
    break;
  case 3:
    value = *Pixel(a, regs.toggle ? 1 : 0);
    regs.toggle ^= 1;
    increment = increment && regs.toggle == 0;
    break;
  default:
    Notice(m_bReportedReadMode, "Unknown video port read mode!", "false", __LINE__);
    value = 0;
    break;
  }
  if (increment)
    regs.address = static_cast<uint16_t>((regs.address + 1) & 0x7FFF);
  return value;
}

void Kelvrin_Unit::PaletteWrite(uint32_t index, uint8_t value)
{
  const int r = (value & 7) * 36;
  const int g = ((value >> 3) & 7) * 36;
  const int b = (value >> 6) * 72;
  m_Palette[index & 1023] =
      m_pLayer ? static_cast<uint16_t>(m_pLayer->PackColour(r, g, b)) : static_cast<uint16_t>(0);
  m_bFullRedraw = 1;
}

FUZZ_NO_HOOKS void Kelvrin_Unit::BuildTileCache()
{
  // Plane bytes the image does not hold read 0. Eight at a time, as one word: under the
  // sanitizers every load is checked.
  const uint8_t* const planes = m_pPlayfieldROM;
  const uint32_t have = planes != nullptr ? m_nPlayfieldSize : 0;
  auto eight = [planes, have](uint32_t at)
  {
    uint64_t bytes = 0;
    if (at + 8 <= have)
      std::memcpy(&bytes, planes + at, 8);
    else if (at < have)
    {
      uint8_t part[8] = {};
      std::memcpy(part, planes + at, have - at);
      std::memcpy(&bytes, part, 8);
    }
    return bytes;
  };
  // A plane byte spread to one bit per pixel byte, leftmost pixel (bit 7) first, by one
  // multiply (no table look-ups to check): the byte shifted by 9c for c = 0..7 puts its bit
  // 7 - c at bit 7 of little-endian lane c, and the shifted copies never overlap, so nothing
  // carries. A row is the three planes' bits moved down to bits 2, 1 and 0 of each lane.
  constexpr uint64_t kSpread = 0x8040201008040201;
  constexpr uint64_t kLanes = 0x0101010101010101;
  // Row r of tile t is plane byte t * 8 + r and the cache's bytes from (t * 8 + r) * 8.
  constexpr uint32_t kPlane = kPlayfieldSize / 3;
  static_assert(kPlane == kTiles * 8);
  uint8_t* out = reinterpret_cast<uint8_t*>(m_TileCache);
  for (uint32_t at = 0; at < kPlane; at += 8)
  {
    // A tile's eight bytes of each plane at once.
    const uint64_t p0 = eight(at), p1 = eight(kPlane + at), p2 = eight(2 * kPlane + at);
    for (uint32_t r = 0; r < 8; ++r)
    {
      const uint32_t shift = LaneShift(r, 8, 8);
      uint64_t row = ((((p0 >> shift) & 0xFF) * kSpread) >> 5 & kLanes << 2) |
                     ((((p1 >> shift) & 0xFF) * kSpread) >> 6 & kLanes << 1) |
                     ((((p2 >> shift) & 0xFF) * kSpread) >> 7 & kLanes);
      if constexpr (std::endian::native == std::endian::big)
        row = __builtin_bswap64(row);
      std::memcpy(out + (at + r) * 8, &row, 8);
    }
  }
}

// A loop over the screen's 1,200 tiles: its branches follow the dirty counters, not the
// structure of an input.
void Kelvrin_Unit::DrawTiles(uint8_t* buffer, uint32_t pitch, bool fullRedraw)
{
  const uint32_t tileX0 = m_nScrollX / 8u, tileY0 = m_nScrollY / 8u;
  const uint32_t controlBit3 = (m_nRenderControl >> 3) & 1;
  const uint32_t controlHigh = (m_nRenderControl >> 4) & 3;
  // Read once: the tiles' pixels are stored through pointers the compiler cannot tell from the
  // board's fields.
  const uint8_t* const screenROM = m_pScreenROM;
  for (uint32_t ty = 0; ty < kScreenHeight / 8; ++ty)
  {
    const uint32_t my = tileY0 + ty;
    for (uint32_t tx = 0; tx < kScreenWidth / 8; ++tx)
    {
      uint32_t& counter = m_DirtyCounters[ty * 64 + tx];
      if (counter != 0)
        --counter;
      else if (!fullRedraw)
        continue;
      const uint32_t mx = (tileX0 + tx) & 0xFF;
      const uint32_t mapAddress = mx | (my & 0x1F) << 8 | controlBit3 << 13 | ((my >> 5) & 7) << 14;
      // Map rows past the screen ROM (bits 5-7 of the row all set) read 0.
      const uint32_t mapByte = mapAddress < kScreenRomSize && screenROM ? screenROM[mapAddress] : 0;
      const uint32_t tile = mapByte | ((my >> 6) & 3) << 8 | controlHigh << 10;
      const uint32_t group = (tile >> 5) & 7;
      KelvrinTilePixels(buffer + ty * 8 * pitch + tx * 16, pitch,
                        m_DisplayCopy + ty * 8 * 256 + tx * 4, m_Palette, group, m_TileCache[tile]);
    }
  }
}

void Kelvrin_Unit::Render()
{
  if (m_nScrollX != m_nLastScrollX || m_nScrollY != m_nLastScrollY)
  {
    m_nLastScrollX = m_nScrollX;
    m_nLastScrollY = m_nScrollY;
    m_bFullRedraw = 1;
  }
  const uint32_t xfine = m_nScrollX & 7u, yfine = m_nScrollY & 7u;
  if (!(xfine == 0 && yfine == 0))
    // A fine scroll is drawn to whole tiles.
    Notice(m_bReportedFineScroll, "xfine and yfine are always zero -- can optimise them away!",
           "xfine == 0 && yfine == 0", __LINE__);
  if (m_pLayer == nullptr)
    return;
  m_pLayer->m_bChanged = 1;
  uint8_t* buffer = m_pLayer->GetBuffer();
  const int32_t pitch = m_pLayer->m_nPitch;
  if (buffer == nullptr)
    return;
  DrawTiles(buffer, static_cast<uint32_t>(pitch), m_bFullRedraw != 0);
  m_bFullRedraw = 0;
}
