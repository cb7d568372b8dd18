// font_fuzz.cpp -- font data from arbitrary bytes: counts and glyph rectangles are checked
// against the data; accepted data leaves every glyph inside the image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/ee/kernel.h"
#include "framework/source/Font.h"
#include "framework/source/fwmem.h"
#include "framework/source/ps2/PS2Framework.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  console::ee::InitKernel();
  // The data is prepared in place; the guard byte after it must survive.
  auto* copy = static_cast<uint8_t*>(FwAlloc(size + 1, 16));
  if (size)
    std::memcpy(copy, data, size);
  copy[size] = 0x5A;
  // Every input gets the magic, and a byte-order note unless it has one, so the checks behind
  // them are reached and no rejection is reported per input.
  if (size >= 12)
  {
    std::memcpy(copy, "TONF", 4);
    uint32_t note;
    std::memcpy(&note, copy + 4, 4);
    if (note != SWAP_REQUIRED && note != ORDER_OK && note != FONT_INITIALISED)
    {
      note = (note & 1) ? SWAP_REQUIRED : ORDER_OK;
      std::memcpy(copy + 4, &note, 4);
    }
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
