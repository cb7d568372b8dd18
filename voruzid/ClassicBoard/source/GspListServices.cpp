// GspListServices.cpp -- the display-list side's operations that the frame control calls: the
// drawing environments and the palette and palette-block loads. The interpreter, the list state's
// reset and the panel are GspList.cpp and GspPanel.cpp.
#include <cstring>

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Gsp.h"

namespace
{
int32_t& B(int r)
{
  return reinterpret_cast<int32_t*>(BoardGspBFile())[r];
}

// Palette entry i of the selected bank, through the address map.
void WritePaletteEntry(int i, uint16_t ram1, uint16_t ram2)
{
  GspWrite16(0xF5000000u + 0x10u * static_cast<uint32_t>(i), ram1);
  GspWrite16(0xF5800000u + 0x10u * static_cast<uint32_t>(i), ram2);
}

// Bank 1 for a block load, the latches as they were afterwards.
void LoadBlock(const uint16_t* words, int first)
{
  const uint8_t l2 = g_gsp.latch[2], l3 = g_gsp.latch[3];
  g_gsp.latch[3] = 0;
  g_gsp.latch[2] = 1;
  for (int i = 0; i < 16; i++)
    WritePaletteEntry(first + i, words[i], words[16 + i]);
  g_gsp.latch[2] = l2;
  g_gsp.latch[3] = l3;
}
} // namespace

void GspFrameStart() {}

void GspSaveOffset()
{
  g_gsp.savedOffset = static_cast<uint32_t>(B(GSP_OFFSET));
}

void GspSetupDrawEnv()
{
  B(GSP_OFFSET) = static_cast<int32_t>(g_gsp.savedOffset);
  B(GSP_DPTCH) = 0x200;
  g_gsp.io[GSP_PSIZE] = 1;
  B(GSP_WSTART) = 0x00800000;
  B(GSP_WEND) = 0x017F01FF;
  g_gsp.io[GSP_CONTROL] = 0xC0;
}

void GspLoadPalette(const uint16_t* words)
{
  for (int i = 0; i < 256; i++)
    WritePaletteEntry(i, words[i], words[256 + i]);
}

void GspFillPalette(uint16_t ram2Value, uint16_t ram1Value)
{
  for (int i = 0; i < 256; i++)
    WritePaletteEntry(i, ram1Value, ram2Value);
}

void GspLoadPanelPaletteA(const uint16_t* words)
{
  LoadBlock(words, 32);
}
void GspLoadPanelPaletteB(const uint16_t* words)
{
  LoadBlock(words, 48);
}

void GspSetupPanelEnv()
{
  B(GSP_OFFSET) = static_cast<int32_t>(GSP_PANEL_BUFFER);
  B(GSP_DPTCH) = 0x400;
  g_gsp.io[GSP_PSIZE] = 1;
  B(GSP_WSTART) = 0;
  B(GSP_WEND) = 0x008003FF;
  g_gsp.io[GSP_CONTROL] = 0xC0;
}
