// Fuzz target: the top-down racer board's traffic over one board loaded once. Each input is a
// program the 68000 runs from reset for a few slices, writes to the I/O region (sound commands
// and their replies, the tile bank, the sound reset), RAM for the picture, the players and the
// score table's pointer; then, as the input asks, a frame of the board (inputs, slices, the
// blank's and the sound reply's interrupts, into the input's program or a wait loop), a picture
// and the scores saved and restored. The board's state starts every input as the load left it.
// Any crash or sanitizer report fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "framework/source/PersistentData.h"
#include "framework/source/layer.h"
#include "framework/source/resfile.h"
#include "tests/kelvrin/kelvrin_fake_framework.h"
#include "tests/support/classic_archive.h"
#include "tests/support/fuzz_seeds.h"
#include "voruzid/common/MachineAssert.h"
#include "voruzid/Scorvale_Unit/include/Scorvale_Unit.h"
#include "voruzid/mc68000_paged/mc68000.h"

namespace
{
void IgnoreReport(const char*, const char*, bool*, const char*, int) {}
void IgnoreCall(int) {}

struct Reader
{
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word() { return Byte() | Byte() << 8; }
};

// The ROM: the stack in RAM, every vector to a wait loop at 0x300 (interrupts enabled, then a
// division and a branch back: few interpreter steps a frame), the program area (kProgramSize
// bytes at 0x400) followed by a jump to the loop. Each input sets the reset and interrupt
// vectors.
constexpr uint32_t kRomSize = 0x1000, kLoop = 0x300, kProgram = 0x400, kProgramSize = 0x800;
// The level 1 and 2 interrupts' vectors (the blank, the sound reply).
constexpr uint32_t kAutoVectors = 0x64;
constexpr uint32_t kIoBytes[] = {
    0xFC0000, Scorvale_Unit::kReplyLatch, Scorvale_Unit::kSwitches, 0xFE6001, 0xFE6003, 0xFE6005,
    0xFE6007};
// The addresses the I/O writes choose from: the sound reset, the tile bank, the sound command,
// the watchdog.
constexpr uint32_t kIoWrites[] = {0xFC0000, 0xFEC000, 0xFE8000, 0xFE0000};

void Put32(uint8_t* at, uint32_t v)
{
  for (int b = 0; b < 4; ++b)
    at[b] = static_cast<uint8_t>(v >> (24 - 8 * b));
}

std::vector<uint8_t> Rom()
{
  std::vector<uint8_t> rom(kRomSize, 0);
  Put32(rom.data(), 0xFFFE00);
  for (uint32_t v = 1; v < 256; ++v)
    Put32(rom.data() + 4 * v, kLoop);
  // move.w #$2000,sr; loop: divu.w #1,d0; bra.s loop
  const uint8_t loop[] = {0x46, 0xFC, 0x20, 0x00, 0x80, 0xFC, 0x00, 0x01, 0x60, 0xFA};
  std::memcpy(rom.data() + kLoop, loop, sizeof loop);
  const uint8_t jump[] = {0x4E, 0xF8, 0x03, 0x00}; // jmp (kLoop).w
  std::memcpy(rom.data() + kProgram + kProgramSize, jump, sizeof jump);
  return rom;
}

// Graphics of the board's own sizes in a fixed pattern: every tile and object draws pixels.
std::vector<uint8_t> Graphics(uint32_t seed)
{
  std::vector<uint8_t> bytes(0x80000);
  for (size_t k = 0; k < bytes.size(); ++k)
    bytes[k] = static_cast<uint8_t>((k * 2654435761u + seed) >> 13);
  return bytes;
}

struct Board
{
  kelvrintest::FakeFramework fw;
  std::vector<uint8_t> block = std::vector<uint8_t>(PD_BLOCK_SIZE, 0), pristineBlock;
  Scorvale_Unit unit;
  Layer* pf = nullptr;
  Layer* mo = nullptr;
  uint8_t io[std::size(kIoBytes)] = {};

  Board()
  {
    test_support::ClassicHostRoot("scorvale-traffic-fuzz-");
    SetMachineAssertHandler(&IgnoreReport);
    SetMachineNoticeHandler(&IgnoreReport);
    Scorvale_Unit::s_pfnSoundCall = &IgnoreCall;
    test_support::WriteArchive(test_support::ClassicHostRoot(nullptr) / "classic" / "scorvale.sr",
                               {{"scorvale.rom", Rom()},
                                {"scorvaleplayfield.rom", Graphics(1)},
                                {"scorvalesprite.rom", Graphics(2)}},
                               0);
    fw.keepPrinted = false;
    fw.LoadGameInfoFromStorage(block.data());
    pristineBlock = block;
    gFramework = &fw;
    unit.Init(1);
    const LayerDesc desc = MakeDesc(0, 0, 336, 240);
    pf = fw.CreateLayer(5, desc, 1, 1);
    mo = fw.CreateLayer(5, desc, 2, 1);
    for (size_t k = 0; k < std::size(kIoBytes); ++k)
      io[k] = Scorvale_Unit::IoByte(kIoBytes[k]);
  }

  // Everything an input can change, back as the load left it (RAM, the program area and the
  // vectors are written whole by every input).
  void Reset()
  {
    std::memcpy(block.data(), pristineBlock.data(), block.size());
    for (size_t k = 0; k < std::size(kIoBytes); ++k)
      Scorvale_Unit::IoByte(kIoBytes[k]) = io[k];
    Scorvale_Unit::s_nTileBank = 0;
    Scorvale_Unit::s_bSoundReset = false;
    for (int p = 0; p < 2; ++p)
    {
      Scorvale_Unit::s_nSteer[p] = Scorvale_Unit::s_nPrevSteer[p] = 0;
      Scorvale_Unit::s_nPedal[p] = 128;
      Scorvale_Unit::s_LastShoulder[p] = {};
    }
    Scorvale_Unit::s_nSlice = 0;
    Scorvale_Unit::s_bEchoPending = false;
    Scorvale_Unit::s_nMusicCommand = 0;
    Scorvale_Unit::s_bSubstitute = false;
    Scorvale_Unit::s_nGameRunning = 0;
    Scorvale_Unit::s_nIdleCounter = 0;
    unit.m_bRaceLatch = false;
    unit.m_nLatchedCount[0] = unit.m_nLatchedCount[1] = 0;
    unit.m_bSingleStart = false;
  }
};

Board& TheBoard()
{
  // Never destroyed: the board's address space outlives the process's exit handlers.
  static Board& board = *new Board;
  return board;
}

// Seeds: a program that writes a sound command and the tile bank through the 68000; I/O writes
// of the echo command and the byte it echoes, with a frame and a save of the scores.
void WriteSeeds()
{
  // btst d0,d0; move.w #$0900,($FE8000).l; move.w #$0001,($FEC000).l
  fuzz_seeds::Write("program", {0x01, 0x00, 0x33, 0xFC, 0x09, 0x00, 0x00, 0xFE, 0x80, 0x00, 0x33,
                                0xFC, 0x00, 0x01, 0x00, 0xFE, 0xC0, 0x00});
  fuzz_seeds::Write("echo", {0x0D, 0x02, 0x02, 0x00, 0x09, 0x02, 0x00, 0x2A});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(&WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Board& board = TheBoard();
  board.Reset();
  Scorvale_Unit& unit = board.unit;
  gFramework = &board.fw;
  Reader in{data, size};

  // The input's first bytes are also the program.
  uint8_t* rom = unit.m_pRom;
  const size_t code = std::min<size_t>(size, kProgramSize);
  if (code > 0)
    std::memcpy(rom + kProgram, data, code);
  std::memset(rom + kProgram + code, 0, kProgramSize - code);
  // RAM repeats the input, each byte mixed with the input from its middle on.
  test_support::RepeatInput(unit.m_pRam, 0x4000, data, size, 7, 0);
  for (size_t k = size / 2, at = 0; k < size && at < 0x4000; ++k, ++at)
    unit.m_pRam[at] ^= data[k];

  const uint8_t flags = in.Byte();
  for (int n = in.Byte() % 8; n > 0; --n)
  {
    const uint8_t which = in.Byte();
    Scorvale_Unit::IoWrite(kIoWrites[which % 4], in.Word());
  }
  // The program from reset for 1-16 slices (flags bits 4-7); then (bit 0) the board's frame
  // from a reset into the wait loop, since a program that loops would run the whole frame.
  // Bit 3 points the interrupts into the program.
  const uint32_t handler = flags & 8 ? kProgram : kLoop;
  Put32(rom + kAutoVectors, handler);
  Put32(rom + kAutoVectors + 4, handler);
  Put32(rom + 4, kProgram);
  Mc68000Reset();
  Mc68000Run(Scorvale_Unit::kSliceCycles * (1 + (flags >> 4)));
  if (flags & 1)
  {
    Put32(rom + 4, kLoop);
    Mc68000Reset();
    unit.RunFrame();
  }
  Scorvale_Unit::s_nTileBank = flags >> 1 & 1;
  unit.Render(board.pf, board.mo);
  // Bit 2: the scores saved (the persistent data's bookkeeping costs as much as the rest).
  if (flags & 4)
    unit.SaveScores();
  unit.RestoreScores();
  unit.GetPlayersInGame();
  return 0;
}
