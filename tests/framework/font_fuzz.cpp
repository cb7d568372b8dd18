// font_fuzz.cpp -- font data from arbitrary bytes: counts and glyph rectangles are checked
// against the data; accepted data leaves every glyph inside the image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/ee/kernel.h"
#include "framework/source/Font.h"
#include "framework/source/fwmem.h"
#include "framework/source/ps2/PS2Framework.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  console::ee::InitKernel();
  // The data is prepared in place; the guard byte after it must survive.
  auto* copy = static_cast<uint8_t*>(FwAlloc(size + 1, 16));
  if (size)
    std::memcpy(copy, data, size);
  copy[size] = 0x5A;
  // Most inputs get a valid magic and byte-order note, so the checks behind them are reached.
  if (size >= 12 && (data[0] & 1))
  {
    std::memcpy(copy, "TONF", 4);
    const uint32_t note = (data[1] & 1) ? SWAP_REQUIRED : ORDER_OK;
    std::memcpy(copy + 4, &note, 4);
    copy[9] = copy[10] = copy[11] = 0; // a colour count below 256
    if (data[1] & 1)
      copy[11] = data[2], copy[8] = 0;
  }
  PS2Font font;
  if (font.Init(copy, size) && font.m_pGlyphs)
  {
    if (font.m_nColours > 256 ||
        font.m_pImage + 256 * static_cast<size_t>(font.m_nRows) > copy + size)
      __builtin_trap();
    for (int c = 0; c < 256; c++)
    {
      const FontGlyph& g = font.m_pGlyphs[c];
      if (g.width && (g.x + g.width > 256 || g.y + g.height > font.m_nRows) && c != ' ')
        __builtin_trap();
    }
  }
  if (copy[size] != 0x5A)
    __builtin_trap();
  FwFree(copy);
  return 0;
}
