// PlovzekBoard.cpp -- the tube racer's memories, page table, resets, input channels, sound port
// and 3D-pipeline page.
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"

#include <cstring>

#include "voruzid/Plovzek_Unit/include/PlovzekGsp.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/UnmappedPage.h"
#include "voruzid/common/ByteOrder.h"

// Serves the 68000's address space through a table of sixteen pages, whose handlers reach ROM,
// work RAM, the input latches and the windows of two coprocessors. Most storage is a static buffer
// here or a block of the shared board, and machine flags live in g_plovzek. Some writes act at
// once: a zero at the pipeline's start word runs a whole pass inside that write, and a byte at the
// sound port marks a command for the frame loop to forward. PlovzekAllocMemory has to run before
// the ROM files are loaded, because it clears the buffers they go into.
PlovzekMachineState g_plovzek;
// Indexed by command number, so a command written twice before the frame loop forwards it is
// played once.
PlovzekSoundCommand g_plovzekSound[PLOVZEK_SOUND_COMMANDS];
// Channels 2 and 4 start at 128, the centre that PlovzekCurve maps to itself. Channel 1 starts
// with its bits set because a pressed button clears its bit.
const uint16_t g_plovzekInputInitial[PLOVZEK_INPUT_CHANNELS] = {33, 0xFFFF, 128, 0, 128, 0, 0,
                                                                0,  0,      0,   0, 0,   0, 0};

namespace
{
using Unmapped = UnmappedPage<PlovzekUnmappedAccess>;
// The buffers the flat blocks reach carry 4 guard bytes: a word or long at a memory's last byte
// is served whole from the buffer, by the flat path and the handlers alike.
constexpr uint32_t GUARD = 4;
uint8_t s_rom[PLOVZEK_ROM_SIZE + GUARD];
uint8_t s_mainRam[PLOVZEK_MAIN_RAM_SIZE + GUARD];
// Needs no guard bytes: words and longs are put together from single bytes whose offsets wrap, so
// a word at offset 0xFFF takes its second byte from offset 0.
uint8_t s_zpr[PLOVZEK_ZPR_SIZE];
uint8_t s_adspDataRom[PLOVZEK_ADSP_DATA_ROM_SIZE];

constexpr uint32_t MAIN_RAM = 0xFF8000;
constexpr uint32_t ZPR = 0xFF4000;
constexpr uint32_t ADSP_START = 0x80BFFE;

// ---- page 0: the ROM image, read and written -------------------------------------------------
uint8_t RomRead8(uint32_t a)
{
  return s_rom[a & 0xFFFFF];
}
uint16_t RomRead16(uint32_t a)
{
  return Be16(s_rom + (a & 0xFFFFF));
}
uint32_t RomRead32(uint32_t a)
{
  // The mask applies to the first byte's offset alone. A long at 0xFFFFF reads on to 0x100002
  // instead of wrapping to 0.
  return Be32(s_rom + (a & 0xFFFFF));
}
void RomWrite8(uint32_t a, uint8_t v)
{
  // Writes land in the buffer that reads use, so a program that writes to page 0 sees its own
  // change afterwards.
  s_rom[a & 0xFFFFF] = v;
}
void RomWrite16(uint32_t a, uint16_t v)
{
  PutBe16(s_rom + (a & 0xFFFFF), v);
}
void RomWrite32(uint32_t a, uint32_t v)
{
  PutBe32(s_rom + (a & 0xFFFFF), v);
}

// ---- page 6: sound-command port and I/O ------------------------------------------------------
void SoundCommand(uint8_t v)
{
  // The pending value decides what survives a stop in PlovzekForwardSoundCommands, which masks it
  // with 0x10. With command 0 pending, a later command 0x20 gets 0x11, is masked to 0x10 and still
  // plays; one that was already waiting with 1 is masked to 0 and dropped.
  PlovzekSoundCommand& r = g_plovzekSound[v];
  if (v <= 1)
  {
    r.command = v;
    r.pending = 1;
    return;
  }
  // Command 1 is tested first, so when both 0 and 1 are pending a new command is dropped rather
  // than kept for after the stop.
  if (g_plovzekSound[1].pending)
    r.pending = 0;
  else if (g_plovzekSound[0].pending)
    r.pending = 0x11;
  else
    r.pending = 1;
  r.command = v;
}

uint8_t Page6Read8Plovzek(uint32_t a)
{
  if (a <= 0x603FFF)
    return 0;
  if (a >= 0x608000)
  {
    if (a == 0x60C000)
      return static_cast<uint8_t>(g_ioPorts.p0 >> 8);
    // Bits 3 and 4 are forced on in this byte form. After a reset channel 0 is 0x21, so the byte
    // reads 0x39.
    if (a == 0x60C001)
      return static_cast<uint8_t>(PlovzekInputRead8(0) | 0x18);
  }
  PlovzekUnmappedAccess();
  return 0;
}
uint16_t Page6Read16Plovzek(uint32_t a)
{
  if (a == 0x604000)
    return 0;
  if (a == 0x60C000)
    return g_ioPorts.p0;
  PlovzekUnmappedAccess();
  return 0;
}
void Page6Write8Plovzek(uint32_t a, uint8_t v)
{
  if (a > 0x603FFF)
  {
    PlovzekUnmappedAccess();
    return;
  }
  // Other byte writes up to 0x603FFF are accepted and do nothing.
  if (a == 0x600000)
    SoundCommand(v);
}
void Page6Write16Plovzek(uint32_t a, uint16_t v)
{
  if (a > 0x603FFF)
  {
    Page6Write16(a, v);
    return;
  }
  // A word does not issue a sound command here: zero is ignored and a non-zero word is refused.
  if (a == 0x600000 && v != 0)
    PlovzekUnmappedAccess();
}

// ---- page 8: the 3D pipeline's memories and ports ---------------------------------------------
uint16_t Page8Read16(uint32_t a)
{
  if (a <= 0x817FFF)
    return AdspRamRead16(a);
  if (a <= 0x83FFFF)
    return AdspPortRead16(a);
  PlovzekUnmappedAccess();
  return 0;
}

// Runs one whole pass inside the 68000's write, so the program finds it finished at its next
// instruction. The flag picks the bank: with flag 0 the pass uses bank 2, bank 1 is selected
// afterwards and the flag becomes 1; the next pass uses bank 1 and leaves bank 2 selected.
void StartPipeline()
{
  const bool flag = g_plovzek.adspBankFlag != 0;
  g_adsp.bank = flag ? 1 : 2;
  g_plovzek.adspBusy = 1;
  PlovzekAdspStart();
  // Has to follow the start call, since it tests the status word as the pass left it.
  PlovzekAdspCompletion();
  g_plovzek.adspBusy = 0;
  g_adsp.bank = flag ? 2 : 1;
  // The pass is charged to the current slice's cycle budget, which shortens the time the 68000 has
  // left in it.
  g_m68k.cycles -= PLOVZEK_COPROCESSOR_CYCLES;
  g_plovzek.adspBankFlag = g_plovzek.adspBankFlag == 0 ? 1 : 0;
}

void Page8Write16(uint32_t a, uint16_t v)
{
  // Word writes outside this range are dropped without counting as unmapped.
  if (a < 0x808000 || a > 0x83FFFF)
    return;
  if (a >= 0x818000)
  {
    AdspPortWrite16(a, v);
    return;
  }
  // Up to 0x80FFFF the target is data RAM, and from 0x810000 to 0x817FFF the selected program
  // bank. The mask gives an even offset within 16 KB, so 0x80BFFE lands at 0x3FFE. Words are
  // stored low byte first.
  uint8_t* memory = a <= 0x80FFFF ? BoardAdspDataRam() : AdspCurrentBank();
  PutLe16(memory + (a & 0x3FFE), v);
  // The word is stored before the pass starts, and a non-zero value here is a plain store.
  if (a == ADSP_START && v == 0)
    StartPipeline();
}

// ---- pages 10 and 11: switches and converters (word and long forms through the words) ---------
uint8_t Page10Read8(uint32_t a)
{
  if (a == 0xA80001)
    return PlovzekInputRead8(1);
  if (a == 0xA80000)
    return static_cast<uint8_t>((g_ioPorts.p1 >> 8) | 0x80);
  PlovzekUnmappedAccess();
  return 0;
}
uint32_t Page10Read32(uint32_t a)
{
  // The word at the lower address is the high half: 0x1234 at a and 0x5678 at a + 2 give
  // 0x12345678.
  return static_cast<uint32_t>(PageARead16(a)) << 16 | PageARead16(a + 2);
}
void Page10Write32(uint32_t a, uint32_t v)
{
  PageAWrite16(a, static_cast<uint16_t>(v >> 16));
  PageAWrite16(a + 2, static_cast<uint16_t>(v));
}
uint32_t Page11Read32(uint32_t a)
{
  return static_cast<uint32_t>(PageBRead16(a)) << 16 | PageBRead16(a + 2);
}
void Page11Write32(uint32_t a, uint32_t v)
{
  PageBWrite16(a, static_cast<uint16_t>(v >> 16));
  PageBWrite16(a + 2, static_cast<uint16_t>(v));
}

// ---- page 12: the graphics processor's host interfaces ----------------------------------------
uint8_t Page12Read8(uint32_t)
{
  return 0;
}
void Page12Write8(uint32_t, uint8_t) {}
void Page12Write16(uint32_t a, uint16_t v)
{
  // Interface A's data goes into the graphics processor's map. The second interface keeps
  // registers of its own, but its data words are not stored.
  if (a <= 0xC03FFF)
    PlovzekGspHostAWrite16(a, v);
  else
    PlovzekGspHostWrite16(a, v);
}

// ---- page 15: main RAM and the zero-power RAM window -------------------------------------------
// A word or long is served whole by the memory of its first byte; the zero-power window repeats
// its 4 KB image (every byte offset taken & 0xFFF).
uint8_t ZprByte(uint32_t a)
{
  // The mask works because the size is a power of two: 0xFF5003 is offset 0x1003 and reads byte 3.
  return s_zpr[(a - ZPR) & (PLOVZEK_ZPR_SIZE - 1)];
}
void PutZprByte(uint32_t a, uint8_t v)
{
  s_zpr[(a - ZPR) & (PLOVZEK_ZPR_SIZE - 1)] = v;
}

uint8_t Page15Read8(uint32_t a)
{
  // Main RAM lies above the zero-power window, so it is tested first. Its offset is not masked, so
  // the address has to be a 24-bit one. Below 0xFF4000 a byte reads 0 quietly, while words and
  // longs count as unmapped.
  if (a >= MAIN_RAM)
    return s_mainRam[a - MAIN_RAM];
  if (a >= ZPR)
    return ZprByte(a);
  return 0;
}
void Page15Write8(uint32_t a, uint8_t v)
{
  if (a >= MAIN_RAM)
    s_mainRam[a - MAIN_RAM] = v;
  else if (a >= ZPR)
    PutZprByte(a, v);
}
uint16_t Page15Read16(uint32_t a)
{
  if (a >= MAIN_RAM)
    return Be16(s_mainRam + (a - MAIN_RAM));
  // A word at 0xFF7FFF stays in the zero-power image: its bytes come from offsets 0xFFF and 0, not
  // from main RAM at 0xFF8000.
  if (a >= ZPR)
    return static_cast<uint16_t>(ZprByte(a) << 8 | ZprByte(a + 1));
  PlovzekUnmappedAccess();
  return 0;
}
void Page15Write16(uint32_t a, uint16_t v)
{
  if (a >= MAIN_RAM)
    PutBe16(s_mainRam + (a - MAIN_RAM), v);
  else if (a >= ZPR)
  {
    PutZprByte(a, static_cast<uint8_t>(v >> 8));
    PutZprByte(a + 1, static_cast<uint8_t>(v));
  }
  else
    PlovzekUnmappedAccess();
}
uint32_t Page15Read32(uint32_t a)
{
  if (a >= MAIN_RAM)
    return Be32(s_mainRam + (a - MAIN_RAM));
  if (a >= ZPR)
    return static_cast<uint32_t>(ZprByte(a)) << 24 | static_cast<uint32_t>(ZprByte(a + 1)) << 16 |
           static_cast<uint32_t>(ZprByte(a + 2)) << 8 | ZprByte(a + 3);
  PlovzekUnmappedAccess();
  return 0;
}
void Page15Write32(uint32_t a, uint32_t v)
{
  // In the zero-power branch the shift runs 24, 16, 8, 0, so 0x11223344 is stored as 11, 22, 33,
  // 44 at rising addresses.
  if (a >= MAIN_RAM)
    PutBe32(s_mainRam + (a - MAIN_RAM), v);
  else if (a >= ZPR)
    for (uint32_t i = 0; i < 4; i++)
      PutZprByte(a + i, static_cast<uint8_t>(v >> (24 - 8 * i)));
  else
    PlovzekUnmappedAccess();
}

// Pages 1-5, 7, 9, D and E.
constexpr PageHandlers UNMAPPED = Unmapped::HANDLERS;
constexpr PageHandlers ROM = {RomRead8, RomWrite8, RomRead16, RomWrite16, RomRead32, RomWrite32};
// Long accesses to this page are refused instead of being split into words.
constexpr PageHandlers IO = {Page6Read8Plovzek,   Page6Write8Plovzek, Page6Read16Plovzek,
                             Page6Write16Plovzek, Unmapped::Read32,   Unmapped::Write32};
constexpr PageHandlers ADSP = {AdspRamRead8, Unmapped::Write8, Page8Read16,
                               Page8Write16, AdspRamRead32,    AdspRamWrite32};
constexpr PageHandlers SWITCHES = {Page10Read8,  PageAWrite8,  PageARead16,
                                   PageAWrite16, Page10Read32, Page10Write32};
constexpr PageHandlers ADC = {PageBRead8,   PageBWrite8,  PageBRead16,
                              PageBWrite16, Page11Read32, Page11Write32};
constexpr PageHandlers HOST = {Page12Read8,   Page12Write8,  GspHostRead16,
                               Page12Write16, GspHostRead32, PlovzekGspHostWrite32};
constexpr PageHandlers RAM = {Page15Read8,   Page15Write8, Page15Read16,
                              Page15Write16, Page15Read32, Page15Write32};
} // namespace

// The index is bits 20 to 23 of the address: 0x600000 uses entry 6, 0xA80000 entry 10 and 0xFF8000
// entry 15.
const PageHandlers g_plovzekPages[16] = {ROM,  UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED, UNMAPPED,
                                         IO,   UNMAPPED, ADSP,     UNMAPPED, SWITCHES, ADC,
                                         HOST, UNMAPPED, UNMAPPED, RAM};

uint8_t* PlovzekRom()
{
  return s_rom;
}
uint8_t* PlovzekMainRam()
{
  return s_mainRam;
}
// PlovzekLoadRoms compares an entry's destination with this function to pick out the zero-power
// RAM, whose file may be short or absent.
uint8_t* PlovzekZpr()
{
  return s_zpr;
}
uint8_t* PlovzekAdspDataRom()
{
  return s_adspDataRom;
}

void PlovzekUnmappedAccess()
{
  g_plovzek.unmapped++;
  BoardRefuse("an access to an address no tube racer device serves");
}

void PlovzekAllocMemory()
{
  std::memset(s_rom, 0, sizeof s_rom);
  std::memset(s_mainRam, 0, sizeof s_mainRam);
  // Filled with 0xFF, unlike the other memories; these bytes remain wherever the saved image is
  // missing or short.
  std::memset(s_zpr, 0xFF, sizeof s_zpr);
  std::memset(s_adspDataRom, 0, sizeof s_adspDataRom);
  std::memset(BoardGspRam(), 0, BOARD_GSP_RAM_SIZE);
  std::memset(BoardAdspDataRam(), 0, BOARD_ADSP_DATA_RAM_SIZE);
  std::memset(BoardAdspProgramRam(0), 0, BOARD_ADSP_PROGRAM_RAM_SIZE);
  std::memset(BoardAdspProgramRam(1), 0, BOARD_ADSP_PROGRAM_RAM_SIZE);
  std::memset(BoardFrameMemory(), 0, BOARD_FRAME_MEMORY_SIZE);
  std::memset(BoardPaletteRam1(), 0, BOARD_PALETTE_RAM_SIZE);
  std::memset(BoardPaletteRam2(), 0, BOARD_PALETTE_RAM_SIZE);
  std::memset(BoardGspBFile(), 0, BOARD_GSP_BFILE_WORDS * sizeof(uint32_t));
  g_plovzek = PlovzekMachineState{};
  // Has to follow the assignment above, which resets the whole state including the level.
  g_plovzek.level = 14;
  // The small blocks: switch and converter latches, the graphics processor's latches, registers
  // and both host interfaces (A's control 0x3800), the pipeline's ports and state.
  BoardResetIoState();
  g_gsp = GspModule{};
  g_gspSecondPort = GspHostPort{};
  // Control 0x3800 includes bit 0x0800, so from reset each data word moves the interface's address
  // on by 0x10.
  g_gspPort = GspHostPort{0, 0x3800, 0, 0x3800, 0};
  g_gspHostControl = 0x3800;
  g_adspPort = AdspPortState{};
  g_adsp = AdspPipeline{};
  // Agrees with bank flag 0, the state in which a pass uses bank 2 and returns to bank 1.
  g_adsp.bank = 1;
  g_plovzekGspList = PlovzekGspListState{};
  PlovzekGspResetListTables();
  PlovzekResetInputs();
  PlovzekResetSoundPort();
  PlovzekInstallRomHooks();
  g_plovzek.adspBankFlag = 0;
  g_plovzek.spare = 0;
}

void PlovzekResetInputs()
{
  for (int i = 0; i < PLOVZEK_INPUT_CHANNELS; i++)
    g_input.channels[i] = g_plovzekInputInitial[i];
  // Word reads take these port copies while low-byte reads take the channel, so the two have to be
  // kept equal.
  g_ioPorts.p0 = g_input.channels[0];
  g_ioPorts.p1 = g_input.channels[1];
  // The initial 33 is 0x21, and its bit 5 falls under 0xF0, so the test switch starts as 1.
  g_input.testSwitch = (g_input.channels[0] & 0xF0) != 0 ? 1 : 0;
  g_plovzek.flagBytes[0] = g_plovzek.flagBytes[1] = 0;
}

void PlovzekResetSoundPort()
{
  for (PlovzekSoundCommand& r : g_plovzekSound)
    r = {0, 0, 0, 0x2000};
  g_plovzek.modeFlag = 0;
  g_plovzek.romScale = 3;
}

uint8_t PlovzekInputRead8(int channel)
{
  // A channel number outside the table reads as 0, so callers need no check of their own.
  return channel >= 0 && channel < PLOVZEK_INPUT_CHANNELS
             ? static_cast<uint8_t>(g_input.channels[channel])
             : 0;
}

uint16_t PlovzekInputRead16(int channel)
{
  return channel >= 0 && channel < PLOVZEK_INPUT_CHANNELS ? g_input.channels[channel] : 0;
}

// ---- the 3D pipeline ---------------------------------------------------------------------------
// Through the page table: the data-RAM status word and the program's two main-RAM words.
void PlovzekAdspCompletion()
{
  // A non-zero status word is just cleared, and the program's two main-RAM words stay as they are.
  // They are set when the status is already zero.
  if (M68kRead16(0x80BFC6) != 0)
  {
    // This zero goes through Page8Write16 but is not at the start address, so it does not begin
    // another pass.
    M68kWrite16(0x80BFC6, 0);
    return;
  }
  M68kWrite16(0xFF9BB4, 1);
  M68kWrite16(0xFF9C72, 0);
}
