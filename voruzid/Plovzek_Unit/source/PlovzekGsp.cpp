// PlovzekGsp.cpp -- the tube racer's graphics processor: host interfaces, address map, VRAM
// expansion, latches, list trigger, the replaced program's state, frames and video readout.
#include "voruzid/Plovzek_Unit/include/PlovzekGsp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "console/base/fuzz_mark.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGspList.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/GspList.h"
#include "voruzid/ClassicBoard/include/UnmappedPage.h"
#include "voruzid/common/ByteOrder.h"
#include "voruzid/mc68000/m68k.h"

// Does the work of the graphics processor's own program. The 68000's host-port writes go through
// an address map to video RAM, latches, registers or GSP RAM, and 0xFFFF written to a list's
// trigger word draws that list at once into the hidden one of two frames. PlovzekRenderFrame
// copies out the displayed frame and services the display interrupt, which switches frames, clears
// the next one and loads a waiting palette. Lists and interrupts have to alternate, because a list
// is refused while a clear is pending. The program's state is created on first use and starts
// halted.
PlovzekGspListState g_plovzekGspList;

namespace
{
using Unmapped = UnmappedPage<PlovzekUnmappedAccess>;
std::unique_ptr<PlovzekGspHleState> s_hle;

// Returns a reference into the register file, so assigning to the result writes the register.
int32_t& B(int r)
{
  return reinterpret_cast<int32_t*>(BoardGspBFile())[r];
}
// The unsigned view lets addresses above 0x80000000 be compared and shifted without a sign getting
// in the way.
uint32_t U(int r)
{
  return static_cast<uint32_t>(B(r));
}

// The GSP RAM byte of a processor address at 0xFFC00000 and up.
uint32_t RamByte(uint32_t address)
{
  // Addresses count bits, hence the shift by 3. The sum wraps at 32 bits: 0xFFC00000 becomes 0,
  // and 0xFFC00100 becomes 0x100 and then byte 0x20.
  return (address + 0x400000u) >> 3;
}

// ---- map handlers ---------------------------------------------------------------------------
uint16_t VramRead16(uint32_t)
{
  return 0;
}

// Every access of the graphics processor's address space passes through this scan, and which
// region an address falls in shows in that region's handler.
FUZZ_NO_HOOKS const GspMapRecord* FindRecord(uint32_t address)
{
  // Both ends are inclusive, which lets a region reach 0xFFFFFFFF. Null means the address is in a
  // gap, and the callers report it as unmapped.
  for (const GspMapRecord& r : g_plovzekGspMap)
    if (r.start <= address && address <= r.end)
      return &r;
  return nullptr;
}

// ---- built-in palettes (256 colour words red << 8 | green, then 256 blue words) -------------
// Bank 0 is the polygon board's 3-3-2 cube; bank 1 a grey ramp; bank 2 sixteen hue ramps.
constexpr std::array<uint16_t, 512> GreyRamp()
{
  std::array<uint16_t, 512> t{};
  for (int i = 0; i < 256; i++)
    t[i] = t[256 + i] = static_cast<uint16_t>(i << 8 | i);
  return t;
}
constexpr std::array<uint16_t, 512> HueRamps()
{
  std::array<uint16_t, 512> t{};
  for (int i = 0; i < 256; i++)
  {
    // The high four bits of the index choose the hue and the low four the brightness, from 15 to
    // 255. Index 0x1F has row 1 and level 255, so red is 255 and green and blue are 85, stored as
    // 0xFF55 and 0x5555.
    const int row = i >> 4, level = 15 + (i & 15) * 16;
    const int r = (row & 1) ? level : level / 3, g = (row & 2) ? level : level / 3,
              b = (row & 4)   ? level
                  : (row & 8) ? level / 2
                              : level / 3;
    t[i] = static_cast<uint16_t>(r << 8 | g);
    t[256 + i] = static_cast<uint16_t>(b << 8 | b);
  }
  return t;
}
constexpr std::array<uint16_t, 512> PALETTE_GREY = GreyRamp();
constexpr std::array<uint16_t, 512> PALETTE_HUES = HueRamps();

// Font 0: the polygon board's 8 x 8 glyphs.
struct PlovzekFont
{
  int16_t width, height;
  const uint8_t* glyphs;
};
PlovzekFont Font0()
{
  // The glyph table is filled when first needed, so text can be drawn before anything else has set
  // up the fonts.
  if (!g_gspList.fonts[0].glyphs)
    GspResetFonts();
  return {8, 8, g_gspList.fonts[0].glyphs};
}

void SetControl(GspHostPort& p)
{
  // control is derived from the two halves and has to be rebuilt whenever one of them changes.
  p.control = static_cast<uint16_t>(p.controlHigh | p.controlLow);
}

// One host interface's address, control and data registers; A's data goes into the map.
void HostWrite16(GspHostPort& p, bool a, uint32_t reg, uint16_t value)
{
  switch (reg)
  {
  case 0x0:
    p.address = static_cast<uint32_t>(value) << 16 | (p.address & 0xFFFF);
    return;
  case 0x4:
    p.address = (p.address & 0xFFFF0000u) | value;
    return;
  case 0x6:
    // Changes the high half and keeps the low one. The break leads to the common tail, which also
    // updates the halt state.
    p.controlHigh = value & 0xFF00;
    break;
  case 0x8:
    p.controlHigh = value & 0xFF00;
    p.controlLow = value & 0xFF;
    break;
  case 0xA:
    p.controlLow = value & 0xFF;
    SetControl(p);
    if (a)
      g_gspHostControl = p.control;
    // Returns before the tail because a write of the low half alone must not change the halt
    // state.
    return;
  case 0xC:
    if (a)
      PlovzekGspWrite16(p.address, value);
    // With bit 0x0800 set the address moves on by 16 bits, one word, so a block can be sent by
    // repeated data writes. The second interface advances too, although its data is not stored.
    if (p.control & 0x0800)
      p.address += 0x10;
    return;
  default:
    PlovzekUnmappedAccess();
    return;
  }
  SetControl(p);
  if (a)
  {
    g_gspHostControl = p.control;
    // Bit 15 of the written word halts the program, and a word with it clear lets it run. The
    // first such write to interface A also creates the state.
    PlovzekGspHleInstance().halted = (value >> 15) & 1;
  }
}

void SaveAndRestoreAround(void (*work)(PlovzekGspHleState&), PlovzekGspHleState& s)
{
  uint32_t bfile[BOARD_GSP_BFILE_WORDS];
  // The work changes the offset, COLOR1 and the fill colour, which belong to the list drawing that
  // comes next. The copies put back the registers as that drawing left them.
  std::memcpy(bfile, BoardGspBFile(), sizeof bfile);
  const uint16_t fill = g_gsp.fillColour, control = g_gsp.io[GSP_CONTROL];
  work(s);
  g_gsp.io[GSP_CONTROL] = control;
  g_gsp.fillColour = fill;
  std::memcpy(BoardGspBFile(), bfile, sizeof bfile);
}

void ClearPendingFrame(PlovzekGspHleState& s)
{
  B(GSP_OFFSET) = static_cast<int32_t>(s.pendingClear);
  B(GSP_COLOR1) = static_cast<int16_t>(g_plovzekGspList.clearColour);
  // The slots are copied after the clear, which would otherwise wipe them. The clear uses the low
  // byte of its colour, so 0x1C1C fills with 0x1C.
  PlovzekGspClearFrame(s);
  PlovzekGspBlitObjectSlots();
}

void DisplayService(PlovzekGspHleState& s)
{
  // Shows the frame that the last list finished. The clear below comes after this switch, so it
  // does not hit a frame that is still on display.
  g_gsp.io[GSP_DPYADR] = g_gsp.io[GSP_DPYSTRT] = static_cast<uint16_t>(s.displayStart);
  PlovzekGspLatchWrite16(0xF4800030, 0);
  PlovzekGspLatchWrite16(0xF4800020, 0);
  // The mask clears bits 2 to 9 and the OR puts 1 in that field; the other bits are kept.
  g_gsp.io[GSP_DPYCTL] = static_cast<uint16_t>((g_gsp.io[GSP_DPYCTL] & 0xFC03) | 4);
  PlovzekGspLatchWrite16(0xF4800010, 15);
  PlovzekGspLatchWrite16(0xF4800090, 15);
  s.frameCounter++;
  s.smallCounter++;
  s.lineMarker = 0xFFFF;
  if (s.pendingClear != 0)
  {
    SaveAndRestoreAround(&ClearPendingFrame, s);
    s.pendingClear = 0;
  }
  // The palette is loaded in the same interrupt that switches frames, so new colours appear
  // together with the picture drawn for them.
  if (s.palettePending)
  {
    GspLoadPalette(s.palette);
    s.palettePending = 0;
  }
}
} // namespace

// The latch read, the palettes, the GSP RAM read and the low mirror are the polygon board's
// handlers, reached through its own map (which holds each of these ranges in one record).
const GspMapRecord g_plovzekGspMap[GSP_MAP_RECORDS] = {
    {0, 0x02000000, 0x02FFFFFF, 0x0FFFFFFF, Unmapped::Read8, Unmapped::Write8, VramRead16,
     PlovzekGspVramWrite16, Unmapped::Read32, Unmapped::Write32},
    {1, 0xC0000000, 0xC00001FF, 0xFFFFFFFF, Unmapped::Read8, Unmapped::Write8, GspReadIoReg,
     GspWriteIoReg, Unmapped::Read32, Unmapped::Write32},
    {2, 0xF4000000, 0xF4FFFFFF, 0xFFFFFFFF, Unmapped::Read8, Unmapped::Write8, GspRead16,
     PlovzekGspLatchWrite16, Unmapped::Read32, Unmapped::Write32},
    {3, 0xF5000000, 0xF7FFFFFF, 0xFFFFFFFF, Unmapped::Read8, Unmapped::Write8, GspRead16,
     GspWrite16, Unmapped::Read32, Unmapped::Write32},
    {4, 0xFF800000, 0xFFBFFFFF, 0xFFFFFFFF, Unmapped::Read8, Unmapped::Write8, GspFrameRead16,
     GspFrameWrite16, Unmapped::Read32, Unmapped::Write32},
    {5, 0xFFC00000, 0xFFFFFFFF, 0xFFFFFFFF, Unmapped::Read8, Unmapped::Write8, GspRead16,
     PlovzekGspHighWrite16, Unmapped::Read32, Unmapped::Write32},
    {6, 0x00000000, 0x0000200F, 0x00FFFFFF, Unmapped::Read8, Unmapped::Write8, GspRead16,
     GspWrite16, Unmapped::Read32, Unmapped::Write32},
};

uint16_t PlovzekGspRead16(uint32_t address)
{
  if (const GspMapRecord* r = FindRecord(address))
    return r->read16(address);
  PlovzekUnmappedAccess();
  return 0;
}

void PlovzekGspWrite16(uint32_t address, uint16_t value)
{
  if (const GspMapRecord* r = FindRecord(address))
    r->write16(address, value);
  else
    PlovzekUnmappedAccess();
}

void PlovzekGspVramWrite16(uint32_t address, uint16_t value)
{
  // One word covers eight bytes of frame memory, and the word index wraps at 0x4000. Address
  // 0x02000010 is word 1 and starts at byte 8.
  uint8_t* p = BoardFrameMemory() + (((address >> 4) & 0x3FFF) << 3);
  const uint8_t colour = static_cast<uint8_t>(g_gsp.colourLatch);
  // Each pair of bits, lowest first, makes one pixel: non-zero gives the latched colour and zero
  // gives 0. The value 0x000D has pairs 1 and 3 at the bottom, so it colours the first two pixels
  // and clears the other six.
  for (int k = 0; k < 8; k++)
    p[k] = (value >> (2 * k)) & 3 ? colour : 0;
}

void PlovzekGspLatchWrite16(uint32_t address, uint16_t value)
{
  if (address == 0xF4000000u)
  {
    g_gsp.colourLatch = value;
    return;
  }
  // Writes elsewhere in the latch region are ignored, not refused.
  if (address < 0xF4800000u || address > 0xF48000FFu)
    return;
  // Offsets 0-3, 6, 7 clear L0-L3, L4, L5; 8, 10, 11, 14, 15 set L0, L2, L3, L4, L5; 9 loads L1.
  static constexpr int8_t LATCH[16] = {0, 1, 2, 3, -1, -1, 4, 5, 0, -1, 2, 3, -1, -1, 4, 5};
  const uint32_t r = (address & 0xFF) >> 4;
  // Apart from offset 9 the address alone decides and the value is ignored: 0xF48000A0 gives r =
  // 10, which sets latch 2, and 0xF4800020 clears it again.
  if (r == 9)
    g_gsp.latch[1] = static_cast<uint8_t>(value);
  else if (LATCH[r] >= 0)
    g_gsp.latch[LATCH[r]] = r >= 8 ? 1 : 0;
}

void PlovzekGspHighWrite16(uint32_t address, uint16_t value)
{
  // The word is stored before the trigger test. PlovzekGspRunList sets it back to 0 after drawing,
  // which would be undone if the store came later.
  GspRamWrite16(address, value);
  if ((address != PLOVZEK_LIST0 && address != PLOVZEK_LIST1) || value != 0xFFFF)
    return;
  g_plovzek.gspBusy = 1;
  // The list is drawn before this write returns, and gspBusy is 1 only for that time.
  PlovzekGspRunList(PlovzekGspHleInstance(), address == PLOVZEK_LIST1 ? 1 : 0);
  g_plovzek.gspBusy = 0;
  // The frame end and the cycle charge follow even if the list was refused, since the result of
  // PlovzekGspRunList is not looked at.
  PlovzekFrameEnd();
  g_m68k.cycles -= PLOVZEK_COPROCESSOR_CYCLES;
}

void PlovzekGspHostAWrite16(uint32_t address, uint16_t value)
{
  // Only the low four address bits select a register, so the interface repeats every 16 bytes.
  HostWrite16(g_gspPort, true, address & 0xF, value);
}

void PlovzekGspHostWrite16(uint32_t address, uint16_t value)
{
  HostWrite16(g_gspSecondPort, false, address & 0xF, value);
}

// A long at a data register writes its two words at the interface's address and 0x10 above it,
// the address advancing once by 0x20; elsewhere it is two word writes at a and a + 2.
void PlovzekGspHostWrite32(uint32_t address, uint32_t value)
{
  const bool a = (address & 0xFFFFFF) <= 0xC03FFF;
  if ((address & 0xF) != 0xC)
  {
    (a ? PlovzekGspHostAWrite16 : PlovzekGspHostWrite16)(address,
                                                         static_cast<uint16_t>(value >> 16));
    (a ? PlovzekGspHostAWrite16 : PlovzekGspHostWrite16)(address + 2, static_cast<uint16_t>(value));
    return;
  }
  GspHostPort& p = a ? g_gspPort : g_gspSecondPort;
  const uint32_t at = p.address;
  if (a)
  {
    PlovzekGspWrite16(at, static_cast<uint16_t>(value >> 16));
    PlovzekGspWrite16(at + 0x10, static_cast<uint16_t>(value));
  }
  // Moves past both words at once, which is why the second word is written at a fixed 0x10 from
  // the saved address.
  if (p.control & 0x0800)
    p.address += 0x20;
}

// ---- the replaced program ----------------------------------------------------------------------
bool PlovzekGspHleExists()
{
  // Lets a caller ask about the state without creating it, as PlovzekGspHleInstance would.
  return s_hle != nullptr;
}
void PlovzekGspResetHle()
{
  // The next call of PlovzekGspHleInstance builds the state again and repeats the whole start-up,
  // including both frame clears.
  s_hle.reset();
}

void PlovzekGspResetListTables()
{
  std::memset(g_plovzekGspList.header, 0, sizeof g_plovzekGspList.header);
  g_plovzekGspList.drawFlags = g_plovzekGspList.headerWord = 0;
  // The start-up code sets these to -1 after calling this function, so that order has to be kept.
  g_plovzekGspList.globals[0] = g_plovzekGspList.globals[1] = 0;
  for (GspObjectSlot& slot : g_gsp.slots)
    slot = GspObjectSlot{};
  GspClearObjectSlots();
  PlovzekGspResetObjectGlobals();
  PlovzekGspResetColourTables();
  GspResetFonts();
}

PlovzekGspHleState& PlovzekGspHleInstance()
{
  if (s_hle)
    return *s_hle;
  s_hle = std::make_unique<PlovzekGspHleState>();
  PlovzekGspHleState& s = *s_hle;
  // Starts halted: lists and display interrupts do nothing until the host writes a control word
  // with bit 15 clear.
  s.halted = 1;
  s.constant114 = 114;
  s.constant1 = 1;
  g_gsp.io[GSP_PSIZE] = 2;
  g_gsp.io[GSP_PMASK] = 0;
  g_gsp.io[GSP_DPYSTRT] = 0xFFC;
  s.displayStart = PLOVZEK_DISPLAY_START0;
  B(GSP_COLOR0) = 0;
  B(GSP_SPTCH) = B(GSP_DPTCH) = 0x400;
  g_gsp.io[GSP_CONTROL] = 0;
  // Banks 0, 1 and 2 by the latches, then bank 0 again.
  PlovzekGspLatchWrite16(0xF4800020, 0);
  PlovzekGspLatchWrite16(0xF4800030, 0);
  GspLoadPalette(GspBuiltinPalette());
  // Sets latch 2 with latch 3 clear, which selects bank 1 for the grey ramp. The pair further down
  // clears latch 2 and sets latch 3, which selects bank 2 for the hues.
  PlovzekGspLatchWrite16(0xF48000A0, 0);
  PlovzekGspLatchWrite16(0xF4800030, 0);
  GspLoadPalette(PALETTE_GREY.data());
  PlovzekGspLatchWrite16(0xF4800020, 0);
  PlovzekGspLatchWrite16(0xF48000B0, 0);
  GspLoadPalette(PALETTE_HUES.data());
  PlovzekGspLatchWrite16(0xF4800020, 0);
  PlovzekGspLatchWrite16(0xF4800030, 0);
  g_plovzekGspList.clearColour = 0x1C1C;
  g_gsp.io[GSP_DPYINT] = 2;
  s.pendingClear = 0;
  PlovzekGspResetListTables();
  s.palettePending = 0;
  s.paletteChanged = 0;
  PlovzekGspLatchWrite16(0xF4800010, 15);
  PlovzekGspLatchWrite16(0xF4800090, 15);
  g_plovzekGspList.globals[0] = g_plovzekGspList.globals[1] = -1;
  B(GSP_WSTART) = 0;
  // Window corners hold the row in the high half and the column in the low half, so this is row
  // 239, column 511, both inclusive.
  B(GSP_WEND) = 0x00EF01FF;
  g_gsp.io[GSP_CONTROL] = 0xC0;
  // Frame 0 in 0xCC, frame 1 in 0xFF (the first clear leaves COLOR1 all ones).
  B(GSP_OFFSET) = static_cast<int32_t>(PLOVZEK_FRAME0);
  B(GSP_COLOR1) = 0xCCCC;
  PlovzekGspClearFrame(s);
  B(GSP_OFFSET) = static_cast<int32_t>(PLOVZEK_FRAME1);
  PlovzekGspClearFrame(s);
  B(GSP_OFFSET) = static_cast<int32_t>(PLOVZEK_FRAME0);
  B(GSP_COLOR1) = 0x0F0F0F0F;
  B(GSP_WSTART) = 0;
  // The offset is on frame 0 here, so the message goes there, in colour 0x0F. The next line moves
  // drawing to frame 1.
  PlovzekGspDrawText(20, 40, "Waiting for polygons...");
  B(GSP_OFFSET) = static_cast<int32_t>(PLOVZEK_FRAME1);
  g_gsp.io[GSP_DPYSTRT] = 0xE1C;
  s.displayStart = PLOVZEK_DISPLAY_START0;
  g_gsp.io[GSP_HSTCTLL] |= 0x80;
  s.smallCounter = 0;
  s.polygonCount = 0;
  for (uint32_t list : {PLOVZEK_LIST0, PLOVZEK_LIST1})
  {
    // A trigger of 0 means no list is waiting. GspRamWrite16 stores without the trigger test in
    // PlovzekGspHighWrite16, so these writes cannot start one. The factor 8 turns a byte offset
    // into a bit address.
    GspRamWrite16(list, 0);
    GspRamWrite16(list + PLOVZEK_FIRST_COMMAND_BYTES * 8, 0xFFFF);
  }
  return s;
}

void PlovzekGspClearFrame(PlovzekGspHleState&)
{
  g_gsp.fillColour = static_cast<uint16_t>(U(GSP_COLOR1));
  B(GSP_COLOR1) = -1;
  const uint32_t offset = U(GSP_OFFSET);
  // With an offset that is neither frame's start, no pixels change, though the fill colour and
  // COLOR1 have already been updated.
  if (offset == PLOVZEK_FRAME0)
    std::memset(BoardFrameMemory(), g_gsp.fillColour & 0xFF, PLOVZEK_FRAME_BYTES);
  else if (offset == PLOVZEK_FRAME1)
    std::memset(BoardFrameMemory() + PLOVZEK_FRAME1_BYTE, g_gsp.fillColour & 0xFF,
                PLOVZEK_FRAME_BYTES);
}

void PlovzekGspSetupDrawEnv()
{
  B(GSP_OFFSET) = static_cast<int32_t>(g_gsp.savedOffset);
  B(GSP_DPTCH) = 0x400;
  g_gsp.io[GSP_PSIZE] = 2;
  B(GSP_WSTART) = PLOVZEK_FIRST_ROW << 16;
  // The window's end is inclusive, hence the two subtractions of 1.
  B(GSP_WEND) = (PLOVZEK_FIRST_ROW + PLOVZEK_FRAME_ROWS - 1) << 16 | (PLOVZEK_FRAME_WIDTH - 1);
  g_gsp.io[GSP_CONTROL] = 0xC0;
}

int PlovzekGspRunList(PlovzekGspHleState& s, int which)
{
  // A pending clear means the display has not yet switched away from the frame this list would
  // draw into. The caller gets 0 and the trigger word is left as it was.
  if (s.halted || s.pendingClear != 0)
    return 0;
  const uint32_t trigger = which ? PLOVZEK_LIST1 : PLOVZEK_LIST0;
  const uint32_t byte = RamByte(trigger);
  // The header starts 2 bytes after the trigger word. The three fields below are read from this
  // copy.
  std::memcpy(g_plovzekGspList.header, BoardGspRam() + byte + 2, PLOVZEK_LIST_HEADER_BYTES);
  GspSaveOffset();
  PlovzekGspSetupDrawEnv();
  g_plovzekGspList.drawFlags = Le16(g_plovzekGspList.header + 0x22);
  g_plovzekGspList.headerWord = Le16(g_plovzekGspList.header + 0x24);
  // Used later, when the display interrupt clears the frame for the next list.
  g_plovzekGspList.clearColour = Le16(g_plovzekGspList.header + 0x26);
  PlovzekGspRunDisplayList(byte + PLOVZEK_FIRST_COMMAND_BYTES);
  GspRamWrite16(trigger, 0);
  // Swaps the frames: after drawing frame 0, frame 0 is queued for display and frame 1 becomes the
  // drawing target and is marked for clearing. The other branch does the reverse.
  if (U(GSP_OFFSET) == PLOVZEK_FRAME0)
  {
    B(GSP_OFFSET) = static_cast<int32_t>(PLOVZEK_FRAME1);
    s.pendingClear = PLOVZEK_FRAME1;
    s.displayStart = PLOVZEK_DISPLAY_START0;
    s.palettePending = s.paletteChanged;
  }
  else if (U(GSP_OFFSET) == PLOVZEK_FRAME1)
  {
    B(GSP_OFFSET) = static_cast<int32_t>(PLOVZEK_FRAME0);
    s.pendingClear = PLOVZEK_FRAME0;
    s.displayStart = PLOVZEK_DISPLAY_START1;
    s.palettePending = s.paletteChanged;
  }
  return 1;
}

int PlovzekGspDisplayInterrupt(PlovzekGspHleState& s)
{
  if (s.halted)
    return 0;
  DisplayService(s);
  // Takes the request bit 0x400 away once the service is done and leaves the other pending bits
  // alone.
  g_gsp.io[GSP_INTPEND] = static_cast<uint16_t>(g_gsp.io[GSP_INTPEND] & ~0x400u);
  return 1;
}

int PlovzekGspDisplayedFrame(const PlovzekGspHleState& s)
{
  // While halted, frame index 1 is shown, whatever the display address holds.
  if (s.halted)
    return 1;
  return g_gsp.io[GSP_DPYADR] == 0xE1C ? 2 : 1;
}

uint32_t PlovzekFrameBase(int index)
{
  // Index 2 is the second frame; any other index gives the start of frame memory.
  return index == 2 ? PLOVZEK_FRAME1_BYTE : 0;
}

// The source stays in GSP RAM and the destination in frame memory: a block that would run past
// either is cut where it ends.
void PlovzekGspBlitObjectSlots()
{
  // Signed 64-bit, so an offset below frame 0 comes out negative and is rejected by the range test
  // below instead of wrapping.
  const int64_t frame = (static_cast<int64_t>(U(GSP_OFFSET)) - PLOVZEK_FRAME0) >> 1;
  for (const GspObjectSlot& slot : g_gsp.slots)
  {
    if (slot.address == 0)
      continue;
    // The high half is the number of rows and the low half the first screen row.
    const uint32_t rows = slot.heightRow >> 16, first = slot.heightRow & 0xFFFF;
    const uint64_t src = RamByte(slot.address);
    // The row is rounded down to a multiple of 4, so 6 rows below the first visible one becomes 4.
    // A row above the first visible one wraps to a very large number.
    const int64_t dst =
        frame + static_cast<int64_t>((first - PLOVZEK_FIRST_ROW) & 0xFFFC) * PLOVZEK_FRAME_WIDTH;
    // Comes before the size is worked out, so the subtractions below cannot go under zero.
    if (src >= BOARD_GSP_RAM_SIZE || dst < 0 || dst >= BOARD_FRAME_MEMORY_SIZE)
      continue;
    const uint64_t bytes =
        std::min<uint64_t>({uint64_t{rows} * PLOVZEK_FRAME_WIDTH, BOARD_GSP_RAM_SIZE - src,
                            BOARD_FRAME_MEMORY_SIZE - static_cast<uint64_t>(dst)});
    std::memmove(BoardFrameMemory() + dst, BoardGspRam() + src, bytes);
  }
}

namespace
{
// The first 256 entries of both palette RAMs (as GspPaletteEntry reads them) as RGBA: every
// entry of every frame, whatever the program did.
FUZZ_NO_HOOKS void ReadOutPalette(uint8_t* palette)
{
  const uint8_t* const ram1 = BoardPaletteRam1();
  const uint8_t* const ram2 = BoardPaletteRam2();
  for (int i = 0; i < 256; i++)
  {
    // Red is the high byte and green the low byte of the first RAM, and blue is the low byte of
    // the second. Words 0xFF55 and 0x5555 give 255, 85, 85 with alpha 255.
    const uint16_t rg = Le16(ram1 + 2 * i), b = Le16(ram2 + 2 * i);
    palette[4 * i] = static_cast<uint8_t>(rg >> 8);
    palette[4 * i + 1] = static_cast<uint8_t>(rg);
    palette[4 * i + 2] = static_cast<uint8_t>(b);
    palette[4 * i + 3] = 255;
  }
}
} // namespace

void PlovzekRenderFrame(uint8_t* pixels, int pitch, uint8_t* palette)
{
  PlovzekGspHleState& s = PlovzekGspHleInstance();
  uint32_t line = g_gsp.io[GSP_DPYINT];
  const uint8_t* frame = BoardFrameMemory() + PlovzekFrameBase(PlovzekGspDisplayedFrame(s));
  const auto interrupt = [&]
  {
    PlovzekGspDisplayInterrupt(s);
    // Line and frame are read again because the service moves the display address; a pointer kept
    // from before would still show the old frame.
    line = g_gsp.io[GSP_DPYINT];
    frame = BoardFrameMemory() + PlovzekFrameBase(PlovzekGspDisplayedFrame(s));
  };
  // An interrupt above the visible rows is serviced before the palette is read, so this picture
  // gets the new frame together with its colours.
  if (line < PLOVZEK_FIRST_ROW)
    interrupt();
  ReadOutPalette(palette);
  for (int r = 0; r < PLOVZEK_FRAME_ROWS; r++)
  {
    // A service in the middle of the picture takes the remaining rows from the new frame, while
    // the palette stays as already read.
    if (static_cast<uint32_t>(r + PLOVZEK_FIRST_ROW) == line)
      interrupt();
    std::memcpy(pixels + static_cast<ptrdiff_t>(r) * pitch, frame + r * PLOVZEK_FRAME_WIDTH,
                PLOVZEK_FRAME_WIDTH);
  }
  // An interrupt this far down is serviced after the rows are copied, so its frame switch shows in
  // the next picture.
  if (line > 520)
  {
    PlovzekGspDisplayInterrupt(s);
    line = g_gsp.io[GSP_DPYINT];
  }
}

// ---- text
// ----------------------------------------------------------------------------------------
void PlovzekGspDrawText(int x, int y, const char* text)
{
  // x and y are this function's own copies, so the font routine's changes to them do not reach the
  // caller.
  PlovzekGspDrawTextFont(text, x, y, static_cast<uint16_t>(U(GSP_COLOR1)), 0);
}

void PlovzekGspDrawTextFont(const char* text, int& x, int& y, uint16_t, int)
{
  const PlovzekFont font = Font0();
  B(GSP_DYDX) = font.height << 16 | font.width;
  const int32_t colour0 = B(GSP_COLOR0), colour1 = B(GSP_COLOR1);
  B(GSP_COLOR0) = 0;
  g_gsp.fillColour = static_cast<uint16_t>(colour1);
  // The start is clamped once, and the caller's variables change with it. Later characters may run
  // past the right edge, where the window test in PlovzekGspDrawGlyph drops their pixels.
  x = std::clamp(x, 0, 503);
  y = std::clamp(y, 0, 503);
  // Characters are taken as 7 bits, so the text ends at a byte of 0 or of 0x80.
  for (const char* p = text; *p & 0x7F; p++)
  {
    const int c = *p & 0x7F;
    B(GSP_DADDR) =
        static_cast<int32_t>(static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x & 0xFFFF));
    // An 8 x 8 glyph takes 8 bytes, so character 65 starts at byte 520.
    PlovzekGspDrawGlyph(font.glyphs + ((c * font.width * font.height) >> 3), font.width,
                        font.height);
    x += font.width;
  }
  // Puts both colours back, so text in the middle of other drawing leaves them unchanged. The fill
  // colour is not restored.
  B(GSP_COLOR0) = colour0;
  B(GSP_COLOR1) = colour1;
}

void PlovzekGspDrawGlyph(const uint8_t* glyph, int width, int height)
{
  // Both halves are read as signed, so a glyph may start above or left of the screen and be cut by
  // the window test.
  const int x = static_cast<int16_t>(U(GSP_DADDR)), y = static_cast<int16_t>(U(GSP_DADDR) >> 16);
  const int wx0 = static_cast<int16_t>(U(GSP_WSTART)),
            wy0 = static_cast<int16_t>(U(GSP_WSTART) >> 16);
  const int wx1 = static_cast<int16_t>(U(GSP_WEND)), wy1 = static_cast<int16_t>(U(GSP_WEND) >> 16);
  const int64_t base = (static_cast<int64_t>(U(GSP_OFFSET)) - PLOVZEK_FRAME0) >> 1;
  // The pitch register's 0x400 gives 512 bytes per row, so column 20 of row 40 in frame 0 is byte
  // 40 * 512 + 20 = 20500.
  const int64_t pitch = U(GSP_DPTCH) >> 1;
  const uint8_t colour = static_cast<uint8_t>(U(GSP_COLOR1));
  for (int r = 0; r < height; r++)
    for (int c = 0; c < width; c++)
    {
      const int bit = r * width + c;
      // Glyph bits run on from row to row with the lowest bit of a byte first: in an 8-wide glyph,
      // bit 10 is byte 1, bit 2, which is row 1, column 2.
      if (!((glyph[bit >> 3] >> (bit & 7)) & 1))
        continue;
      const int px = x + c, py = y + r;
      if (px < wx0 || px > wx1 || py < wy0 || py > wy1)
        continue;
      const int64_t at = base + py * pitch + px;
      // The window does not limit the offset and pitch registers, so the final position is checked
      // as well, and a pixel outside frame memory is dropped.
      if (at >= 0 && at < BOARD_FRAME_MEMORY_SIZE)
        BoardFrameMemory()[at] = colour;
    }
}
