// TarnveloBoard.cpp -- the polygon driving board's page table, its ROM window and its reset.
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/Tarnvelo_Unit/include/DspPort.h"
#include "voruzid/Tarnvelo_Unit/include/MathDevice.h"
#include "voruzid/Tarnvelo_Unit/include/RomHooks.h"
#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"
#include "voruzid/ClassicBoard/include/UnmappedPage.h"
#include "voruzid/common/ByteOrder.h"

namespace
{
using Unmapped = UnmappedPage<BoardUnmappedAccess>;
uint32_t s_romBank = 0;

// ---- page 0: program ROM and the banked window ----------------------------------------------
constexpr uint32_t WINDOW = 0x0E0000;

// ROM offset of a window byte: the current bank of the four at 0xE0000, repeated every 32 KB.
uint32_t WindowOffset(uint32_t a)
{
  return WINDOW + s_romBank * 0x8000 + (a & 0x7FFF);
}

uint8_t Page0Read8(uint32_t a)
{
  return BoardProgramRom()[a < WINDOW ? a : WindowOffset(a)];
}
uint16_t Page0Read16(uint32_t a)
{
  if (a < WINDOW)
    return Be16(BoardProgramRom() + a);
  return static_cast<uint16_t>(BoardProgramRom()[WindowOffset(a)] << 8 |
                               BoardProgramRom()[WindowOffset(a + 1)]);
}
uint32_t Page0Read32(uint32_t a)
{
  if (a < WINDOW)
    return Be32(BoardProgramRom() + a);
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4; i++)
    v = v << 8 | BoardProgramRom()[WindowOffset(a + i)];
  return v;
}
void Page0Write16(uint32_t a, uint16_t v)
{
  if (a < WINDOW)
  {
    BoardUnmappedAccess();
    return;
  }
  s_romBank = v & 3u;
}

// ---- page 8: the DSP ports and the sound board ------------------------------------------------
uint8_t Page8Read8(uint32_t a)
{
  if (a >= 0x808000 && a < 0x818000)
    return AdspRamRead8(a);
  if (a >= 0x818000 && a < 0x840000)
    return AdspRamRead8(a);
  if (a >= 0x850000 && a < 0x85C800)
    BoardUnmappedAccess();
  return 0;
}
void Page8Write8(uint32_t, uint8_t) {}
uint16_t Page8Read16(uint32_t a)
{
  if (a < 0x808000)
    return 0;
  if (a < 0x818000)
    return AdspRamRead16(a);
  if (a < 0x840000)
    return AdspPortRead16(a);
  if (a < 0x850000)
    return 0;
  if (a < 0x85C800)
    return DspPortRead16(a);
  return 0;
}
void Page8Write16(uint32_t a, uint16_t v)
{
  if (a < 0x808000)
    return;
  if (a < 0x818000)
    AdspRamWrite16(a, v);
  else if (a < 0x840000)
    AdspPortWrite16(a, v);
  else if (a < 0x850000)
    SoundPortWrite16(a, v);
  else if (a < 0x85C800)
    DspPortWrite16(a, v);
}
uint32_t Page8Read32(uint32_t a)
{
  if (a < 0x808000 || a >= 0x85C800)
    return 0;
  if (a < 0x840000)
    return AdspRamRead32(a);
  BoardUnmappedAccess();
  return 0;
}
void Page8Write32(uint32_t a, uint32_t v)
{
  if (a < 0x808000 || a >= 0x85C800)
    return;
  if (a < 0x840000)
    AdspRamWrite32(a, v);
  else
    BoardUnmappedAccess();
}

// ---- page 9: work RAM, the math device, the data ROM ------------------------------------------
constexpr uint32_t WORK_RAM = 0x900000;
constexpr uint32_t WORK_RAM_END = 0x911000;
constexpr uint32_t MATH = 0x911000;
constexpr uint32_t DATA_ROM = 0x940000;

// The data ROM repeats through its 768 KB window.
const uint8_t* DataRomAt(uint32_t a)
{
  return BoardDataRom() + ((a - DATA_ROM) & (BOARD_DATA_ROM_SIZE - 1));
}

uint8_t Page9Read8(uint32_t a)
{
  if (a < WORK_RAM_END)
    return BoardWorkRam()[a - WORK_RAM];
  if (a < DATA_ROM)
    return a > 0x917FFF ? 0x40 : 0;
  return *DataRomAt(a);
}
void Page9Write8(uint32_t a, uint8_t v)
{
  if (a < WORK_RAM_END)
    BoardWorkRam()[a - WORK_RAM] = v;
  else
    BoardUnmappedAccess();
}
uint16_t Page9Read16(uint32_t a)
{
  if (a < WORK_RAM_END)
    return Be16(BoardWorkRam() + (a - WORK_RAM));
  if (a < DATA_ROM)
    return MathDeviceRead16(a);
  return Be16(DataRomAt(a));
}
void Page9Write16(uint32_t a, uint16_t v)
{
  if (a < WORK_RAM_END)
    PutBe16(BoardWorkRam() + (a - WORK_RAM), v);
  else if (a < DATA_ROM)
    MathDeviceWrite16(a, v);
  else
    BoardUnmappedAccess();
}
uint32_t Page9Read32(uint32_t a)
{
  if (a < WORK_RAM_END)
    return Be32(BoardWorkRam() + (a - WORK_RAM));
  if (a < DATA_ROM)
  {
    BoardUnmappedAccess();
    return 0;
  }
  return Be32(DataRomAt(a));
}
void Page9Write32(uint32_t a, uint32_t v)
{
  if (a < WORK_RAM_END)
    PutBe32(BoardWorkRam() + (a - WORK_RAM), v);
  else
    BoardUnmappedAccess();
}

// ---- page C: the graphics processor's host ports ----------------------------------------------
uint8_t PageCRead8(uint32_t)
{
  return 0;
}
void PageCWrite8(uint32_t, uint8_t) {}

// ---- page F: NVRAM image and main RAM ---------------------------------------------------------
// Main RAM's block is flat: its handlers do what the flat path does, a long at the last bytes
// landing in the guard bytes. The NVRAM image's window is 16 KB over 4 KB: the bytes past its
// end read 0 and ignore writes, also inside a word or long that starts in the image.
constexpr uint32_t NVRAM = 0xFF4000;
constexpr uint32_t NVRAM_END = NVRAM + BOARD_NVRAM_SIZE;
constexpr uint32_t MAIN_RAM = 0xFF8000;

uint32_t NvramLoad(uint32_t a, int n)
{
  uint32_t v = 0;
  for (int i = 0; i < n; i++)
  {
    const uint32_t b = a + static_cast<uint32_t>(i);
    v = v << 8 | (b < NVRAM_END ? BoardNvram()[b - NVRAM] : 0);
  }
  return v;
}
void NvramStore(uint32_t a, uint32_t v, int n)
{
  for (int i = 0; i < n; i++)
  {
    const uint32_t b = a + static_cast<uint32_t>(i);
    if (b < NVRAM_END)
      BoardNvram()[b - NVRAM] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
  }
}

uint8_t PageFRead8(uint32_t a)
{
  if (a >= MAIN_RAM)
    return BoardMainRam()[a - MAIN_RAM];
  return a >= NVRAM ? static_cast<uint8_t>(NvramLoad(a, 1)) : 0;
}
uint16_t PageFRead16(uint32_t a)
{
  if (a >= MAIN_RAM)
    return Be16(BoardMainRam() + (a - MAIN_RAM));
  if (a >= NVRAM)
    return static_cast<uint16_t>(NvramLoad(a, 2));
  BoardUnmappedAccess();
  return 0;
}
uint32_t PageFRead32(uint32_t a)
{
  if (a >= MAIN_RAM)
    return Be32(BoardMainRam() + (a - MAIN_RAM));
  if (a >= NVRAM)
    return NvramLoad(a, 4);
  BoardUnmappedAccess();
  return 0;
}
void PageFWrite8(uint32_t a, uint8_t v)
{
  if (a >= MAIN_RAM)
    BoardMainRam()[a - MAIN_RAM] = v;
  else if (a >= NVRAM)
    NvramStore(a, v, 1);
}
void PageFWrite16(uint32_t a, uint16_t v)
{
  if (a >= MAIN_RAM)
    PutBe16(BoardMainRam() + (a - MAIN_RAM), v);
  else if (a >= NVRAM)
    NvramStore(a, v, 2);
  else
    BoardUnmappedAccess();
}
void PageFWrite32(uint32_t a, uint32_t v)
{
  if (a >= MAIN_RAM)
    PutBe32(BoardMainRam() + (a - MAIN_RAM), v);
  else if (a >= NVRAM)
    NvramStore(a, v, 4);
  else
    BoardUnmappedAccess();
}

// Pages 1-5, 7, D and E.
constexpr PageHandlers UNMAPPED = Unmapped::HANDLERS;
constexpr PageHandlers PAGE0 = {Page0Read8,   Unmapped::Write8, Page0Read16,
                                Page0Write16, Page0Read32,      Unmapped::Write32};
constexpr PageHandlers PAGE6 = {Page6Read8,   Page6Write8,      Page6Read16,
                                Page6Write16, Unmapped::Read32, Unmapped::Write32};
constexpr PageHandlers PAGE8 = {Page8Read8,   Page8Write8, Page8Read16,
                                Page8Write16, Page8Read32, Page8Write32};
constexpr PageHandlers PAGE9 = {Page9Read8,   Page9Write8, Page9Read16,
                                Page9Write16, Page9Read32, Page9Write32};
constexpr PageHandlers PAGEA = {PageARead8,   PageAWrite8,      PageARead16,
                                PageAWrite16, Unmapped::Read32, Unmapped::Write32};
constexpr PageHandlers PAGEB = {PageBRead8,   PageBWrite8,      PageBRead16,
                                PageBWrite16, Unmapped::Read32, Unmapped::Write32};
constexpr PageHandlers PAGEC = {PageCRead8,     PageCWrite8,   GspHostRead16,
                                GspHostWrite16, GspHostRead32, GspHostWrite32};
constexpr PageHandlers PAGEF = {PageFRead8,   PageFWrite8, PageFRead16,
                                PageFWrite16, PageFRead32, PageFWrite32};
} // namespace

const PageHandlers g_boardPages[16] = {PAGE0, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED,
                                       PAGE6, UNMAPPED, PAGE8,    PAGE9,    PAGEA,    PAGEB,
                                       PAGEC, UNMAPPED, UNMAPPED, PAGEF};

void BoardAllocate()
{
  BoardClearMemories();
  BoardResetIoState();
  GspResetHostPort();
  SimResetState();
  GspResetSecondHostPort();
  GspSetSecondPortStep(SimStep);
  AdspResetState();
  BoardResetDspPort();
  InputReset();
  BoardResetHooks();
  s_romBank = 0;
  g_ioPorts.port608000Writes = 0;
  BoardResetRefusals();
}

namespace
{
// A processor reset also starts the graphics program afresh; the memories keep their contents.
void RecreateGraphicsProgram()
{
  GspDestroyHle();
  GspHleInstance();
}
} // namespace

void BoardConnectCpu()
{
  M68kSetPageTable(g_boardPages);
  M68kUnmapFlat(0, 0xFFFFFF);
  M68kMapFlat(0x000000, WINDOW - 1, BoardProgramRom(), false);
  // Work RAM up to the block the math device shares.
  M68kMapFlat(WORK_RAM, WORK_RAM + 0xFFFF, BoardWorkRam(), true);
  for (uint32_t mirror = DATA_ROM; mirror < 0xA00000; mirror += BOARD_DATA_ROM_SIZE)
    M68kMapFlat(mirror, mirror + BOARD_DATA_ROM_SIZE - 1, BoardDataRom(), false);
  M68kMapFlat(MAIN_RAM, 0xFFFFFF, BoardMainRam(), true);
  M68kSetJsrHook(BoardCheckRomHook);
  M68kSetResetHook(RecreateGraphicsProgram);
  M68kSetSliceEnd(nullptr);
}

uint32_t BoardRomBank()
{
  return s_romBank;
}
uint32_t BoardPort608000Writes()
{
  return g_ioPorts.port608000Writes;
}
