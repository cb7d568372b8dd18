// Gsp.cpp -- the graphics processor's host ports, address map, registers, latches and palette
// RAMs, and the replaced program's frame control.
#include "voruzid/ClassicBoard/include/Gsp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "console/base/fuzz_mark.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/GspList.h"
#include "voruzid/ClassicBoard/include/UnmappedPage.h"
#include "voruzid/common/ByteOrder.h"
#include "voruzid/mc68000/m68k.h"

// Presents the graphics processor to the 68010 as two host ports and does its program's frame work
// in C++. A port holds an address and a control word; data written to the first port goes through
// GspWrite16, which finds the map record for the address and calls its handler, while the second
// port reaches a single record of its own. The handlers and the frame code share g_gsp, the B
// registers and the board's memories. GspHleInstance builds the frame state on first use, halted
// until a control write releases it. GspFlipFrame then runs the display list and picks the buffer
// to show, and GspDisplayInterrupt puts that buffer on screen, alternating between an upper and a
// lower screen.
GspModule g_gsp;
GspHostPort g_gspPort;
GspHostPort g_gspSecondPort;
// The GSP port's control word, shared with the ROM hooks (bit 7 the interrupt request).
uint16_t g_gspHostControl = 0;
int g_simResetPending = 0;

namespace
{
using Unmapped = UnmappedPage<BoardUnmappedAccess>;
// Null until GspHleInstance first runs. GspResetHostPort and GspDestroyHle free the object, so a
// reference taken earlier must not be kept across either call.
std::unique_ptr<GspHleState> s_hle;
// May stay null; PortWrite16 tests it before the call.
void (*s_secondPortStep)() = nullptr;

// Returns a reference straight into the board's B file, so a write takes effect at once and is
// covered by the save and restore in UpperScreen. The index is not range checked.
int32_t& B(int r)
{
  return reinterpret_cast<int32_t*>(BoardGspBFile())[r];
}

// Word-aligned byte offsets of the memory views (the bit address inside a word is dropped).
uint32_t FrameOffset(uint32_t address)
{
  // The addition wraps in 32 bits, taking 0xFF800000 to 0. Addresses count bits, so >> 4 gives the
  // word and << 1 its byte: 0xFF800010 becomes 2. The mask keeps the result inside 512 KB.
  return ((address + 0x800000u) >> 4) << 1 & 0x7FFFE;
}
uint32_t RamOffset(uint32_t address)
{
  // The high range folds to offset 0 at 0xFFC00000, so the low mirror shares its first bytes: 0x10
  // and 0xFFC00010 both give offset 2.
  if (address >= 0xFFC00000u)
    return ((address + 0x400000u) >> 4) << 1 & 0x7FFFE;
  return (address >> 4) << 1; // the low mirror, below 0x2010
}

// ---- constant palettes --------------------------------------------------------------------
// Table A (bank 0): a 3-3-2 colour cube, red in the high byte of RAM 1, green in its low byte,
// blue in RAM 2. The bank-1 tables: sixteen rows of 16; rows 6 and 12 grey ramps in both RAMs,
// the others a hue ramp of their own per row.
constexpr std::array<uint16_t, 512> PaletteA()
{
  std::array<uint16_t, 512> t{};
  for (int i = 0; i < 256; i++)
  {
    // Each field is scaled to the full 0 to 255 range. Index 0x49 has red 2, green 2 and blue 1,
    // giving 72, 72 and 85, so RAM 1 gets 0x4848 and RAM 2 gets 0x5555.
    const int r = (i >> 5) * 255 / 7, g = ((i >> 2) & 7) * 255 / 7, b = (i & 3) * 85;
    t[i] = static_cast<uint16_t>(r << 8 | g);
    t[256 + i] = static_cast<uint16_t>(b << 8 | b);
  }
  return t;
}
// Has the same layout as PaletteA: words 0 to 255 are for RAM 1 and words 256 to 511 for RAM 2, at
// the same entry index.
constexpr std::array<uint16_t, 512> PaletteBank1()
{
  std::array<uint16_t, 512> t{};
  for (int row = 0; row < 16; row++)
    for (int k = 0; k < 16; k++)
    {
      const int i = row * 16 + k;
      if (row == 6 || row == 12)
      {
        // Row 6 climbs from 50 to 200 in steps of 10. Row 12 climbs from 8 to 144, the + 7
        // rounding the division to the nearest value. Both stay within a byte, so v << 8 | v
        // repeats it cleanly in the two halves.
        const int v = row == 6 ? 0x32 + 0x0A * k : 0x08 + (0x88 * k + 7) / 15;
        t[i] = t[256 + i] = static_cast<uint16_t>(v << 8 | v);
        continue;
      }
      // Runs from 16 to 241, so no channel overflows its byte. The row's bits choose the strong
      // channels: row 3 at k = 15 has red and green 241 and blue 241 / 4 = 60.
      const int level = 16 + k * 15;
      const int r = (row & 1) ? level : level / 4, g = (row & 2) ? level : level / 4,
                b = (row & 4)   ? level
                    : (row & 8) ? level / 2
                                : level / 4;
      t[i] = static_cast<uint16_t>(r << 8 | g);
      t[256 + i] = static_cast<uint16_t>(b << 8 | b);
    }
  return t;
}
constexpr std::array<uint16_t, 512> PALETTE_A = PaletteA();
constexpr std::array<uint16_t, 512> PALETTE_BANK1 = PaletteBank1();

// ---- map handlers ---------------------------------------------------------------------------

uint16_t VramRead16(uint32_t)
{
  return 0;
}
// Each bit of the value becomes one pixel byte: the colour latch's low byte, or 0.
void VramWrite16(uint32_t address, uint16_t value)
{
  // One 16-bit word address covers 16 bytes of frame memory, so the word index is multiplied by
  // 16. The 0x3FFF mask wraps the target within the first 256 KB.
  uint8_t* p = BoardFrameMemory() + (((address >> 4) & 0x3FFF) << 4);
  const uint8_t colour = static_cast<uint8_t>(g_gsp.colourLatch);
  // Bit 0 goes to the lowest byte. Clear bits store 0 and do not leave the old pixel: value 0x0005
  // with colour 0x1C writes 1C 00 1C and then thirteen zeros.
  for (int k = 0; k < 16; k++)
    p[k] = (value >> k) & 1 ? colour : 0;
}

// Control latch index of a latch address, or -1; inverse for the reading/setting half.
int LatchIndex(uint32_t address, bool& upper)
{
  static constexpr int8_t INDEX[8] = {0, 1, 2, 3, -1, -1, 4, 5};
  if (address < 0xF4800000u || address > 0xF48000FFu)
    return -1;
  const uint32_t n = (address & 0xFF) >> 4;
  upper = n >= 8;
  return INDEX[n & 7];
}
uint16_t LatchRead16(uint32_t address)
{
  if ((address & ~0xFu) == 0xF4000000u)
    return g_gsp.colourLatch;
  bool upper = false;
  const int i = LatchIndex(address, upper);
  if (i < 0)
  {
    BoardUnmappedAccess();
    return 0;
  }
  // The upper half reads as a logical inverse, not a bitwise one: a latch holding 0xF reads 0xF
  // below and 0 above.
  return upper ? g_gsp.latch[i] == 0 : g_gsp.latch[i];
}
void LatchWrite16(uint32_t address, uint16_t value)
{
  if ((address & ~0xFu) == 0xF4000000u)
  {
    g_gsp.colourLatch = value;
    return;
  }
  bool upper = false;
  const int i = LatchIndex(address, upper);
  if (i < 0)
  {
    BoardUnmappedAccess();
    return;
  }
  // Latch 1 stores the low byte of the value from either half. For the other latches the value is
  // ignored and the address alone decides: the lower half clears, the upper half sets.
  if (i == 1)
    g_gsp.latch[1] = static_cast<uint8_t>(value);
  else
    g_gsp.latch[i] = upper ? 1 : 0;
}

// Entry index of a palette address; -1 past the 1,024 entries (bank 3 with a high index).
int PaletteIndex(uint32_t address)
{
  // The 10-bit index is added to the start of the bank and may run on into later banks. In bank 1,
  // index 0x2FF gives 256 + 767 = 1023, the last entry, and 0x300 gives -1.
  const int index = GspPaletteBank() * 256 + static_cast<int>((address >> 4) & 0x3FF);
  return index < 1024 ? index : -1;
}
uint16_t PaletteRead16(uint32_t address)
{
  const int i = PaletteIndex(address);
  if (i < 0)
  {
    BoardUnmappedAccess();
    return 0;
  }
  return Le16((address <= 0xF57FFFFFu ? BoardPaletteRam1() : BoardPaletteRam2()) + 2 * i);
}
void PaletteWrite16(uint32_t address, uint16_t value)
{
  const int i = PaletteIndex(address);
  // Writes above this bound are dropped before the index is judged, so they never reach
  // BoardUnmappedAccess. Reads have no such cut and take RAM 2 there.
  if (address > 0xF5FFFFFFu)
    return;
  if (i < 0)
  {
    BoardUnmappedAccess();
    return;
  }
  PutLe16((address <= 0xF57FFFFFu ? BoardPaletteRam1() : BoardPaletteRam2()) + 2 * i, value);
}

uint16_t RamRead16(uint32_t address)
{
  return Le16(BoardGspRam() + RamOffset(address));
}
void RamWrite16(uint32_t address, uint16_t value)
{
  PutLe16(BoardGspRam() + RamOffset(address), value);
}

// The second port's 4-byte store: words at 0x700000 and 0x700010; the rest of the region is
// wider than the store and reads 0.
uint16_t SecondRead16(uint32_t address)
{
  // Bit address to byte offset: 0x700000 gives 0 and 0x700010 gives 2, the last offset at which a
  // whole word fits in the 4 bytes.
  const uint32_t o = (address - 0x700000u) >> 3;
  if (o + 2 > 4)
  {
    BoardUnmappedAccess();
    return 0;
  }
  return Le16(BoardSecondHostStore() + (o & ~1u));
}
void SecondWrite16(uint32_t address, uint16_t value)
{
  const uint32_t o = (address - 0x700000u) >> 3;
  if (o + 2 > 4)
  {
    BoardUnmappedAccess();
    return;
  }
  PutLe16(BoardSecondHostStore() + (o & ~1u), value);
}

uint16_t IoRead16(uint32_t address)
{
  return GspReadIoReg(address);
}
void IoWrite16(uint32_t address, uint16_t value)
{
  GspWriteIoReg(address, value);
}
uint16_t FrameRead16(uint32_t address)
{
  return GspFrameRead16(address);
}
void FrameWrite16(uint32_t address, uint16_t value)
{
  GspFrameWrite16(address, value);
}

// Every access of the graphics processor's address space passes through this scan, and which
// region an address falls in shows in that region's handler.
FUZZ_NO_HOOKS const GspMapRecord* FindRecord(uint32_t address)
{
  for (const GspMapRecord& r : g_gspMap)
    if (r.start <= address && address <= r.end)
      return &r;
  return nullptr;
}

// ---- host ports -------------------------------------------------------------------------
void SetControl(GspHostPort& p, uint16_t& control)
{
  p.control = static_cast<uint16_t>(p.controlHigh | p.controlLow);
  control = p.control;
}

uint16_t PortRead16(GspHostPort& p, uint16_t control, uint32_t reg, bool second)
{
  switch (reg)
  {
  case 0x0:
    return static_cast<uint16_t>(p.address >> 16);
  case 0x4:
    return static_cast<uint16_t>(p.address);
  case 0x6:
    return p.controlHigh;
  case 0x8:
    return control;
  case 0xA:
    return p.controlLow;
  case 0xC:
    (void)second;
    // No word is fetched, yet the address still moves on by 16 bits when control bit 0x1000 asks
    // for it, so a host that reads in a loop keeps its place.
    if (control & 0x1000)
      p.address += 0x10;
    return 0;
  default:
    return p.readLatch;
  }
}

void DataWrite(uint32_t address, uint16_t value, bool second)
{
  // The first port sees the whole map, while the second is confined to its one record.
  if (!second)
  {
    GspWrite16(address, value);
    return;
  }
  if (address >= g_gspSecondPortRecord.start && address <= g_gspSecondPortRecord.end)
    g_gspSecondPortRecord.write16(address, value);
  else
    BoardUnmappedAccess();
}

void PortWrite16(GspHostPort& p, uint16_t& control, uint32_t reg, uint16_t value, bool second)
{
  switch (reg)
  {
  case 0x0:
    p.address = static_cast<uint32_t>(value) << 16 | (p.address & 0xFFFF);
    return;
  case 0x4:
    p.address = (p.address & 0xFFFF0000u) | value;
    return;
  // Registers 0x6 and 0x8 carry the high control byte, so these two cases break out to the halt
  // handling below. The other cases return, since they cannot change bit 15.
  case 0x6:
    p.controlHigh = value & 0xFF00;
    SetControl(p, control);
    break;
  case 0x8:
    p.controlHigh = value & 0xFF00;
    p.controlLow = value & 0xFF;
    SetControl(p, control);
    break;
  case 0xA:
    p.controlLow = value & 0xFF;
    SetControl(p, control);
    return;
  case 0xC:
    DataWrite(p.address, value, second);
    // Bit 0x0800 advances after a write, independently of 0x1000 for reads. The word is stored at
    // the old address first.
    if (control & 0x0800)
      p.address += 0x10;
    return;
  default:
    return;
  }
  if (!second)
  {
    // Bit 15 halts and a clear bit releases. The first such write also builds the frame state
    // through GspHleInstance, which starts it halted, before the bit is applied.
    GspHleInstance().halted = (value >> 15) & 1;
    return;
  }
  if (reg != 0x8)
    return;
  g_gsp.simRunning = (value & 0x8000) == 0;
  // Bit 3 of the control word requests a step, which is taken only with bit 15 clear. Writing
  // 0x0008 sets simRunning, clears bit 3 again, runs the step, charges 4000 cycles and raises the
  // interrupt; 0x8008 leaves bit 3 set and runs nothing.
  if ((control & 0x8) && g_gsp.simRunning)
  {
    // Bit 3 is cleared in the half and the word rebuilt before the callback, so the step already
    // sees the request as taken.
    p.controlLow = static_cast<uint16_t>(p.controlLow & ~0x8u);
    SetControl(p, control);
    if (s_secondPortStep)
      s_secondPortStep();
    g_m68k.cycles -= 4000;
    M68kInterrupt(1);
  }
}

bool IsSecond(uint32_t address)
{
  // Compares the low 24 bits, ignoring the top address byte.
  return (address & 0xFFFFFF) >= 0xC04000;
}
uint16_t& SecondControl()
{
  return g_gspSecondPort.control;
}
} // namespace

// Bounds are bit addresses. Only the word entries have real handlers, so the 8-bit and 32-bit
// entries lead to Unmapped; GspHostWrite32 splits a long into words before it gets here.
const GspMapRecord g_gspMap[GSP_MAP_RECORDS] = {
    {0xF0000, 0x02000000, 0x02FFFFFF, 0x0FFFFFFF, Unmapped::Read8, Unmapped::Write8, VramRead16,
     VramWrite16, Unmapped::Read32, Unmapped::Write32},
    {0x100000, 0xC0000000, 0xC00001FF, 0xFFFFFFFF, Unmapped::Read8, Unmapped::Write8, IoRead16,
     IoWrite16, Unmapped::Read32, Unmapped::Write32},
    {0x110000, 0xF4000000, 0xF4FFFFFF, 0xFFFFFFFF, Unmapped::Read8, Unmapped::Write8, LatchRead16,
     LatchWrite16, Unmapped::Read32, Unmapped::Write32},
    {0x120000, 0xF5000000, 0xF7FFFFFF, 0xFFFFFFFF, Unmapped::Read8, Unmapped::Write8, PaletteRead16,
     PaletteWrite16, Unmapped::Read32, Unmapped::Write32},
    {0x130000, 0xFF800000, 0xFFBFFFFF, 0xFFFFFFFF, Unmapped::Read8, Unmapped::Write8, FrameRead16,
     FrameWrite16, Unmapped::Read32, Unmapped::Write32},
    {0x140000, 0xFFC00000, 0xFFFFFFFF, 0xFFFFFFFF, Unmapped::Read8, Unmapped::Write8, RamRead16,
     RamWrite16, Unmapped::Read32, Unmapped::Write32},
    {0x150000, 0x00000000, 0x0000200F, 0x00FFFFFF, Unmapped::Read8, Unmapped::Write8, RamRead16,
     RamWrite16, Unmapped::Read32, Unmapped::Write32},
};
const GspMapRecord g_gspSecondPortRecord = {
    0x160000,         0x00700000,   0x007FFFFF,    0x00FFFFFF,       Unmapped::Read8,
    Unmapped::Write8, SecondRead16, SecondWrite16, Unmapped::Read32, Unmapped::Write32};

// ---- 68010 side ---------------------------------------------------------------------------
uint16_t GspHostRead16(uint32_t address)
{
  const bool second = IsSecond(address);
  return second ? PortRead16(g_gspSecondPort, SecondControl(), address & 0xF, true)
                : PortRead16(g_gspPort, g_gspHostControl, address & 0xF, false);
}

void GspHostWrite16(uint32_t address, uint16_t value)
{
  if (IsSecond(address))
    PortWrite16(g_gspSecondPort, SecondControl(), address & 0xF, value, true);
  else
    PortWrite16(g_gspPort, g_gspHostControl, address & 0xF, value, false);
}

// A long at the data register moves two words at the port address and 0x10 above it, the
// address advancing once by 0x20; elsewhere it is two word accesses at a and a + 2.
uint32_t GspHostRead32(uint32_t address)
{
  if ((address & 0xF) != 0xC)
    return static_cast<uint32_t>(GspHostRead16(address)) << 16 | GspHostRead16(address + 2);
  GspHostPort& p = IsSecond(address) ? g_gspSecondPort : g_gspPort;
  const uint16_t control = IsSecond(address) ? SecondControl() : g_gspHostControl;
  // Replaces the two single advances of 0x10 that separate word reads would make. The control word
  // is tested once for the pair.
  if (control & 0x1000)
    p.address += 0x20;
  return 0;
}

void GspHostWrite32(uint32_t address, uint32_t value)
{
  if ((address & 0xF) != 0xC)
  {
    GspHostWrite16(address, static_cast<uint16_t>(value >> 16));
    GspHostWrite16(address + 2, static_cast<uint16_t>(value));
    return;
  }
  const bool second = IsSecond(address);
  GspHostPort& p = second ? g_gspSecondPort : g_gspPort;
  const uint16_t control = second ? SecondControl() : g_gspHostControl;
  // The high word goes to the lower address. Both writes use p.address before it moves, so with
  // 0x0800 clear a repeated long write hits the same two words again.
  DataWrite(p.address, static_cast<uint16_t>(value >> 16), second);
  DataWrite(p.address + 0x10, static_cast<uint16_t>(value), second);
  if (control & 0x0800)
    p.address += 0x20;
}

void GspClearHostInterrupt()
{
  // The bit has to go from the stored half as well: SetControl rebuilds the word from the halves,
  // so clearing just the shared word would be undone by the next write to register 0x6.
  g_gspPort.controlLow = static_cast<uint16_t>(g_gspPort.controlLow & ~0x80u);
  SetControl(g_gspPort, g_gspHostControl);
}

void GspResetHostPort()
{
  // 0x3800 includes both 0x1000 and 0x0800, so after a reset data reads and writes advance the
  // address.
  g_gspPort = GspHostPort{0, 0x3800, 0, 0x3800, 0};
  g_gspHostControl = 0x3800;
  std::memset(g_gsp.io, 0, sizeof g_gsp.io);
  std::memset(g_gsp.latch, 0, sizeof g_gsp.latch);
  g_gsp.colourLatch = 0;
  // Dropping the state makes the next GspHleInstance call repeat the full start-up, palettes and
  // buffers included.
  s_hle.reset();
}

void GspResetSecondHostPort()
{
  g_gspSecondPort = GspHostPort{0, 0x3800, 0, 0x3800, 0};
  // Stays 0 until the host writes register 0x8 with bit 15 clear.
  g_gsp.simRunning = 0;
  g_simResetPending = 1;
}

void GspSetSecondPortStep(void (*step)())
{
  s_secondPortStep = step;
}

void GspFlipFrame()
{
  // If no state exists yet, this call creates it. The new state is halted, so the flip does
  // nothing.
  GspFlipFrame(GspHleInstance());
}

void GspDestroyHle()
{
  s_hle.reset();
}

// ---- processor side ------------------------------------------------------------------------
uint16_t GspRead16(uint32_t address)
{
  if (const GspMapRecord* r = FindRecord(address))
    return r->read16(address);
  BoardUnmappedAccess();
  // An address in no region reads 0xAAAA, while unmapped spots inside the latch, palette and
  // register regions read 0.
  return 0xAAAA;
}

void GspWrite16(uint32_t address, uint16_t value)
{
  if (const GspMapRecord* r = FindRecord(address))
    r->write16(address, value);
  else
    BoardUnmappedAccess();
}

uint16_t GspReadIoReg(uint32_t address)
{
  const uint32_t n = (address & 0x1FF) >> 4;
  // Registers lie 0x10 bits apart, so 0xC0000170 is number 23. Reads of 23 to 26 are reported as
  // unmapped, while writes to them are silently dropped.
  if (n >= 23 && n <= 26)
  {
    BoardUnmappedAccess();
    return 0;
  }
  return g_gsp.io[n];
}

void GspWriteIoReg(uint32_t address, uint16_t value)
{
  const uint32_t n = (address & 0x1FF) >> 4;
  if (n >= 23 && n <= 26)
    return;
  g_gsp.io[n] = value;
}

uint16_t GspFrameRead16(uint32_t address)
{
  return Le16(BoardFrameMemory() + FrameOffset(address));
}
void GspFrameWrite16(uint32_t address, uint16_t value)
{
  PutLe16(BoardFrameMemory() + FrameOffset(address), value);
}
uint16_t GspRamRead16(uint32_t address)
{
  return Le16(BoardGspRam() + (((address + 0x400000u) >> 4) << 1 & 0x7FFFE));
}
void GspRamWrite16(uint32_t address, uint16_t value)
{
  PutLe16(BoardGspRam() + (((address + 0x400000u) >> 4) << 1 & 0x7FFFE), value);
}

uint8_t* GspAddrToHost(uint32_t address)
{
  // Callers must handle null: it comes back for addresses outside the two high ranges, the low
  // mirror included, and for the whole map unless the test switch is 1.
  if (g_input.testSwitch != 1)
    return nullptr;
  // Keeps byte precision, unlike the word handlers: bit offset 0x18 gives byte 3.
  if (address >= 0xFF800000u && address <= 0xFFBFFFFFu)
    return BoardFrameMemory() + ((address & 0x3FFFFF) >> 3);
  if (address >= 0xFFC00000u)
    return BoardGspRam() + ((address & 0x3FFFFF) >> 3);
  return nullptr;
}

int GspPaletteBank()
{
  // LatchWrite16 stores 0 or 1 in these two latches, which gives bank 0 to 3. Latch 3 alone set
  // means bank 2.
  return g_gsp.latch[2] | g_gsp.latch[3] << 1;
}

// The index counts from the start of the RAM, whatever bank is selected. An index out of range
// reads 0.
uint16_t GspPaletteEntry(int ram, int index)
{
  if (index < 0 || index >= 1024)
    return 0;
  return Le16((ram == 1 ? BoardPaletteRam1() : BoardPaletteRam2()) + 2 * index);
}

const uint16_t* GspBuiltinPalette()
{
  return PALETTE_A.data();
}

bool GspHleExists()
{
  return s_hle != nullptr;
}

GspHleState& GspHleInstance()
{
  if (s_hle)
    return *s_hle;
  // The pointer is set before the setup below, so a helper that asks for the instance gets this
  // object and does not start a second setup.
  s_hle = std::make_unique<GspHleState>();
  GspHleState& s = *s_hle;
  s = GspHleState{};
  s.phase = 1;
  s.halted = 1;
  // Registers.
  g_gsp.io[GSP_PSIZE] = 1;
  g_gsp.io[GSP_PMASK] = 0;
  g_gsp.io[GSP_DPYSTRT] = 0xFFD;
  s.displayStart = 0xFFD;
  B(GSP_COLOR0) = 0;
  B(GSP_SPTCH) = B(GSP_DPTCH) = 0x200;
  g_gsp.io[GSP_CONTROL] = 0;
  // Palettes: table A in bank 0, the bank-1 tables in bank 1, bank 2 one colour.
  g_gsp.latch[2] = g_gsp.latch[3] = 0;
  GspLoadPalette(PALETTE_A.data());
  g_gsp.latch[2] = 1;
  GspLoadPalette(PALETTE_BANK1.data());
  g_gsp.latch[2] = 0;
  g_gsp.latch[3] = 1;
  GspFillPalette(0, 0x8060);
  g_gsp.latch[3] = 0;
  // Display state.
  g_gsp.io[GSP_DPYINT] = 2;
  g_gsp.view = GspViewOutputs{};
  std::memset(g_gsp.viewBlock, 0, sizeof g_gsp.viewBlock); // no boxes' text from the last program
  g_gsp.view.background = 0x1C1C;
  g_gsp.view.panelOffsetSource = 0;
  s.panelOffset = 114;
  g_gsp.view.flags = 1;
  s.nextDrawBuffer = 0;
  GspResetListState();
  s.paletteChanged = s.pendingPalette = 0;
  GspPanelReset();
  g_gsp.latch[1] = 0xF;
  g_gsp.view.horizonPending = -1;
  g_gsp.view.horizonMiddleCopy = -1;
  g_gsp.view.horizonMiddle = -1;
  B(GSP_WSTART) = 0;
  // The window end packs y in the high half and x in the low half: y 255, x 511.
  B(GSP_WEND) = 0x00FF01FF;
  g_gsp.io[GSP_CONTROL] = 0xC0;
  // Buffers: 0 black, 1 the background grey, 2 all ones (COLOR1 as the clear before left it).
  B(GSP_OFFSET) = static_cast<int32_t>(GSP_BUFFER0);
  B(GSP_COLOR1) = 0;
  GspClearFrame(s);
  B(GSP_OFFSET) = static_cast<int32_t>(GSP_BUFFER1);
  B(GSP_COLOR1) = 0x1C1C;
  GspClearFrame(s);
  B(GSP_OFFSET) = static_cast<int32_t>(GSP_BUFFER2);
  GspClearFrame(s);
  // Drawing starts in buffer 1, so the first completed flip shows buffer 1 and moves on to buffer
  // 0.
  B(GSP_OFFSET) = static_cast<int32_t>(GSP_BUFFER1);
  g_gsp.io[GSP_DPYSTRT] = 0xDFD;
  s.displayStart = 0xFFD;
  GspRamWrite16(GSP_LIST_A, 0xF000);
  GspRamWrite16(GSP_LIST_B, 0xF000);
  g_gsp.io[GSP_HSTCTLL] |= 0x80;
  // Bank 1 preset.
  for (int i = 0; i < 256; i++)
  {
    // Goes straight to entries 256 to 511 of both RAMs, whatever bank the latches select.
    PutLe16(BoardPaletteRam1() + 2 * (256 + i), PALETTE_BANK1[i]);
    PutLe16(BoardPaletteRam2() + 2 * (256 + i), PALETTE_BANK1[256 + i]);
  }
  return s;
}

int GspFlipFrame(GspHleState& s)
{
  if (s.halted)
    return 0;
  GspFrameStart();
  GspSaveOffset();
  GspSetupDrawEnv();
  const int r = GspRunDisplayList(GSP_LIST_A);
  // Both list heads are put back to their start-up word before the result is looked at, so this
  // happens on the early return too.
  GspRamWrite16(GSP_LIST_A, 0xF000);
  GspRamWrite16(GSP_LIST_B, 0xF000);
  // A nonzero result leaves the shown buffer, the draw buffer and the palette flags as they were.
  // The return value 1 says that the processor was running, not that the buffers changed.
  if (r != 0)
    return 1;
  // A pending palette becomes loadable together with the frame whose list has just run;
  // LoadStagedPalette ignores it until then.
  if (s.pendingPalette != 0)
    s.paletteChanged = s.pendingPalette;
  // The buffer just drawn becomes the one to show, and drawing moves on in the order 0, 2, 1, 0. A
  // nonzero nextDrawBuffer also tells UpperScreen that a new frame is ready.
  switch (static_cast<uint32_t>(B(GSP_OFFSET)))
  {
  case GSP_BUFFER0:
    s.displayStart = 0xFFD;
    s.nextDrawBuffer = GSP_BUFFER2;
    break;
  case GSP_BUFFER1:
    s.displayStart = 0xDFD;
    s.nextDrawBuffer = GSP_BUFFER0;
    break;
  case GSP_BUFFER2:
    s.displayStart = 0xBFD;
    s.nextDrawBuffer = GSP_BUFFER1;
    break;
  default:
    break;
  }
  g_gsp.view.horizonPending = -1;
  B(GSP_OFFSET) = static_cast<int32_t>(s.nextDrawBuffer);
  // Must be set before each clear, because GspClearFrame takes its fill from COLOR1 and leaves all
  // ones behind. The object slots are copied afterwards, or the clear would wipe them.
  B(GSP_COLOR1) = static_cast<int16_t>(g_gsp.view.background);
  GspClearFrame(s);
  GspBlitObjectSlots();
  return 1;
}

int GspDisplayIndex(const GspHleState& s)
{
  if (s.halted)
    return 1;
  // Tells which start address the last display interrupt set: 2 for buffer 1, 3 for buffer 2, 4
  // for the lower screen. Buffer 0, any other value and a halted processor give 1.
  switch (g_gsp.io[GSP_DPYADR])
  {
  case 0xDFD:
    return 2;
  case 0xBFD:
    return 3;
  case 0x9FC:
    return 4;
  default:
    return 1;
  }
}

namespace
{
// Clearing both flags makes the load happen once per staged palette, so UpperScreen can call this
// twice in one pass.
void LoadStagedPalette(GspHleState& s)
{
  if (s.paletteChanged == 0)
    return;
  GspLoadPalette(s.palette);
  s.paletteChanged = s.pendingPalette = 0;
}

void UpperScreen(GspHleState& s)
{
  // A flip takes effect here: displayStart may change at any time, but it reaches the display
  // registers at the start of an upper screen.
  g_gsp.io[GSP_DPYADR] = g_gsp.io[GSP_DPYSTRT] = static_cast<uint16_t>(s.displayStart);
  g_gsp.latch[3] = g_gsp.latch[2] = 0;
  // Replaces bits 2 to 9 with the value 4 and keeps the others: 0x03FF becomes 0x0007.
  g_gsp.io[GSP_DPYCTL] = static_cast<uint16_t>((g_gsp.io[GSP_DPYCTL] & 0xFC03) | 4);
  g_gsp.latch[1] = 0xF;
  g_gsp.io[GSP_HEBLNK] = 0x3A;
  g_gsp.io[GSP_HSBLNK] = 0x13A;
  s.frameCount++;
  s.frameTick++;
  s.lineMark = 0xFFFF;
  if (s.nextDrawBuffer != 0)
  {
    // Panel drawing uses the same registers as the frame being built. The B file, CONTROL and the
    // fill colour are saved here and restored below, so the OFFSET that GspFlipFrame chose
    // survives.
    uint32_t bfile[BOARD_GSP_BFILE_WORDS];
    std::memcpy(bfile, BoardGspBFile(), sizeof bfile);
    const uint16_t fill = g_gsp.fillColour, control = g_gsp.io[GSP_CONTROL];
    if (g_gsp.view.flags & 1)
    {
      // PSIZE is an I/O register outside the B file copy, so it is saved separately, before
      // GspSetupPanelEnv.
      const uint16_t psize = g_gsp.io[GSP_PSIZE];
      if (g_gsp.paletteBlock32Pending)
      {
        GspLoadPanelPaletteA(g_gsp.paletteBlock32);
        g_gsp.paletteBlock32Pending = 0;
      }
      if (g_gsp.paletteBlock48Pending)
      {
        GspLoadPanelPaletteB(g_gsp.paletteBlock48);
        g_gsp.paletteBlock48Pending = 0;
      }
      LoadStagedPalette(s);
      GspSetupPanelEnv();
      GspPanelUpdateGauges();
      if (g_gsp.optionalOverlayPending)
        GspPanelDrawMessages();
      GspPanelDrawModeImage();
      GspPanelDrawBezel();
      GspSetupDrawEnv();
      g_gsp.io[GSP_PSIZE] = psize;
    }
    g_gsp.io[GSP_CONTROL] = control;
    g_gsp.fillColour = fill;
    std::memcpy(BoardGspBFile(), bfile, sizeof bfile);
    // Marks the frame as handled: until the next completed flip, later upper screens skip the
    // panel work.
    s.nextDrawBuffer = 0;
  }
  // Covers the passes that skipped the panel branch; after a load inside it this does nothing.
  LoadStagedPalette(s);
  g_gsp.io[GSP_DPYINT] = 284;
}

void LowerScreen(GspHleState& s)
{
  g_gsp.io[GSP_DPYADR] = g_gsp.io[GSP_DPYSTRT] = 0x9FC;
  g_gsp.io[GSP_HEBLNK] = 0x16;
  // The panel values are copied once per lower screen, so later changes to the view wait for the
  // next pass.
  s.panelOffset = g_gsp.view.panelOffsetSource;
  s.panelParam = g_gsp.view.panelParamSource;
  // With the flag set the lower screen uses bank 1; otherwise it uses bank 2, which start-up
  // filled with a single colour.
  if (g_gsp.view.flags & 1)
  {
    g_gsp.latch[3] = 0;
    g_gsp.latch[2] = 1;
  }
  else
  {
    g_gsp.latch[3] = 1;
    g_gsp.latch[2] = 0;
  }
  g_gsp.io[GSP_DPYINT] = 2;
}
} // namespace

int GspDisplayInterrupt(GspHleState& s)
{
  // While halted, neither the phase nor the pending bit changes, so the alternation resumes where
  // it stopped.
  if (s.halted)
    return 0;
  if (s.phase == 1)
    UpperScreen(s);
  else
    LowerScreen(s);
  s.phase = s.phase == 1 ? 2 : 1;
  // Acknowledges the display interrupt, bit 10 of INTPEND, and leaves the other pending bits
  // alone.
  g_gsp.io[GSP_INTPEND] = static_cast<uint16_t>(g_gsp.io[GSP_INTPEND] & ~0x400u);
  return 1;
}

void GspClearFrame(GspHleState&)
{
  g_gsp.fillColour = static_cast<uint16_t>(B(GSP_COLOR1) & 0xFFFF);
  B(GSP_COLOR1) = -1;
  const uint32_t offset = static_cast<uint32_t>(B(GSP_OFFSET));
  // An OFFSET other than these four fills nothing, though the fill colour and COLOR1 have already
  // changed. The fill uses the low byte alone, so 0x1C1C fills with 0x1C, and the distance from
  // GSP_BUFFER0 counts bytes.
  if (offset == GSP_BUFFER0 || offset == GSP_BUFFER1 || offset == GSP_BUFFER2 ||
      offset == GSP_PANEL_BUFFER)
    std::memset(BoardFrameMemory() + (offset - GSP_BUFFER0), g_gsp.fillColour & 0xFF,
                GSP_BUFFER_BYTES);
}

// The source stays in processor RAM and the destination in frame memory: a block that would run
// past either is cut where it ends.
void GspBlitObjectSlots()
{
  const uint32_t offset = static_cast<uint32_t>(B(GSP_OFFSET));
  for (const GspObjectSlot& slot : g_gsp.slots)
  {
    // Address 0 marks an empty slot.
    if (slot.address == 0)
      continue;
    const uint32_t height = slot.heightRow >> 16, y = slot.heightRow & 0xFFFF;
    const uint32_t src = ((slot.address + 0x400000u) >> 3) & 0x1FFFFFFF;
    // Rows start at y 128 and y is cut to a multiple of 4. In buffer 0, y 136 gives 8 << 10 = 8192
    // bytes, which is row 16 at 512 bytes a row.
    const uint32_t dst = ((((y - 128) & 0xFFFC) << 10) + offset - GSP_BUFFER0) & 0x1FFFFFFF;
    // Rejecting starts past the end also keeps the two subtractions below from wrapping to huge
    // sizes.
    if (src >= BOARD_GSP_RAM_SIZE || dst >= BOARD_FRAME_MEMORY_SIZE)
      continue;
    const uint32_t bytes =
        std::min({height * 512, BOARD_GSP_RAM_SIZE - src, BOARD_FRAME_MEMORY_SIZE - dst});
    std::memmove(BoardFrameMemory() + dst, BoardGspRam() + src, bytes);
  }
}
